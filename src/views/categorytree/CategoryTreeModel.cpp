/*
 * Builds a tree of value nodes that mirrors the category manager's tree, serves it to Qt views as
 * three columns, and keeps it in step with the manager's category events. Rebuild reads the whole
 * tree through addSubtree, while the event handlers insert, remove, move or reorder single nodes
 * between the matching begin and end notifications. When an event does not fit, they fall back to
 * Verify, which compares the tree node by node and rebuilds on any mismatch. m_nodes maps each
 * identifier to its node and must follow every node that is added or dropped; model indexes carry
 * raw node pointers as their internal pointers. RefreshCounts counts the tasks in one pass and
 * then sums them from the leaves up.
 */
#include "views/categorytree/CategoryTreeModel.h"

#include "views/framework/CategoryImages.h"

#include <QFont>
#include <QMimeData>
#include <algorithm>

namespace qel {

TTMCategoryTreeModel::TTMCategoryTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// Leaving the manager's listeners keeps it from calling back into a destroyed model.
TTMCategoryTreeModel::~TTMCategoryTreeModel() {
    if (m_manager)
        m_manager->RemoveListener(*this);
}

// Rebuild runs even when the manager is unchanged, so passing the same manager again re-reads the
// tree.
void TTMCategoryTreeModel::SetCategoryManager(ITMCategoryManager* manager) {
    if (manager != m_manager) {
        if (m_manager)
            m_manager->RemoveListener(*this);
        m_manager = manager;
        if (m_manager)
            m_manager->AddListener(*this);
    }
    Rebuild();
}

void TTMCategoryTreeModel::SetLookup(TCategoryLookupList* lookup) {
    m_lookup = lookup;
    // With no top-level rows there is no valid range to signal, so nothing is emitted.
    if (m_root.Children.empty())
        return;
    // Only the name column of the top-level rows is signalled, for both the text and the picture
    // roles.
    emit dataChanged(index(0, ccName), index(rowCount() - 1, ccName), {Qt::DisplayRole, Qt::DecorationRole});
}

// ---- structure

TTMCategoryTreeModel::TNode* TTMCategoryTreeModel::nodeOf(const QModelIndex& index) const {
    // The invalid index stands for the root. The const_cast lets const members hand out a mutable
    // node.
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : const_cast<TNode*>(&m_root);
}

// Linear search among the siblings. It returns -1 for the root, which has no parent, and for a
// node missing from its parent's list.
int TTMCategoryTreeModel::rowOf(const TNode* node) const {
    if (!node || !node->Parent)
        return -1;
    const auto& siblings = node->Parent->Children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return static_cast<int>(i);
    return -1;
}

QModelIndex TTMCategoryTreeModel::indexOfNode(const TNode* node, int column) const {
    // The root maps to the invalid index, the counterpart of nodeOf.
    if (!node || node == &m_root)
        return {};
    const int row = rowOf(node);
    return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<TNode*>(node));
}

TTMCategoryTreeModel::TNode* TTMCategoryTreeModel::findNode(std::string_view id) const {
    // The map is keyed by std::string, so the view is copied into a string for the lookup.
    const auto it = m_nodes.find(std::string(id));
    return it == m_nodes.end() ? nullptr : it->second;
}

TTMCategoryTreeModel::TNode* TTMCategoryTreeModel::nodeOfCategory(const ITMCategory* category) const {
    if (!category)
        return nullptr;
    // m_root is never entered in m_nodes, so the root category is resolved here rather than by
    // identifier.
    if (category->IsRoot())
        return const_cast<TNode*>(&m_root);
    return findNode(category->GetId());
}

void TTMCategoryTreeModel::indexSubtree(TNode& node) {
    m_nodes[node.Id] = &node;
    for (auto& child : node.Children)
        indexSubtree(*child);
}

void TTMCategoryTreeModel::unindexSubtree(const TNode& node) {
    // The entry is erased only while it still points at this node, so an entry for the same
    // identifier that points at another node stays.
    const auto it = m_nodes.find(node.Id);
    if (it != m_nodes.end() && it->second == &node)
        m_nodes.erase(it);
    for (const auto& child : node.Children)
        unindexSubtree(*child);
}

void TTMCategoryTreeModel::addSubtree(TNode& parent, const ITMCategory& category) {
    auto node = std::make_unique<TNode>();
    node->Id = category.GetId();
    node->Parent = &parent;
    // The reference is taken before the unique_ptr moves into the vector. The node's address stays
    // fixed when the vector grows, so the pointer in m_nodes stays valid.
    TNode& added = *node;
    parent.Children.push_back(std::move(node));
    m_nodes[added.Id] = &added;
    for (int i = 0; i < category.GetChildCount(); ++i)
        addSubtree(added, category.GetChild(i));
}

void TTMCategoryTreeModel::Rebuild() {
    beginResetModel();
    // Nodes are freed only between beginResetModel and endResetModel, so views drop their indexes
    // before the pointers in them dangle.
    m_root.Children.clear();
    m_nodes.clear();
    if (m_manager) {
        const ITMCategory& root = m_manager->GetRoot();
        m_root.Id = root.GetId();
        for (int i = 0; i < root.GetChildCount(); ++i)
            addSubtree(m_root, root.GetChild(i));
    }
    endResetModel();
    // New nodes start at zero, so every node that has tasks reports its counts through dataChanged
    // here.
    RefreshCounts();
}

// Compares child counts and identifiers in order, recursively. Names and pictures are not
// compared.
bool TTMCategoryTreeModel::mirrors(const TNode& node, const ITMCategory& category) const {
    if (static_cast<int>(node.Children.size()) != category.GetChildCount())
        return false;
    for (int i = 0; i < category.GetChildCount(); ++i) {
        const ITMCategory& child = category.GetChild(i);
        const TNode& childNode = *node.Children[static_cast<std::size_t>(i)];
        if (childNode.Id != child.GetId() || !mirrors(childNode, child))
            return false;
    }
    return true;
}

bool TTMCategoryTreeModel::Verify() {
    // Without a manager, an empty model counts as mirroring. A non-empty one returns false but is
    // not rebuilt.
    if (!m_manager)
        return m_root.Children.empty();
    if (mirrors(m_root, m_manager->GetRoot()))
        return true;
    Rebuild();
    return false;
}

void TTMCategoryTreeModel::moveNode(TNode& node, TNode& newParent, int row) {
    TNode* oldParent = node.Parent;
    const int from = rowOf(&node);
    if (!oldParent || from < 0) {
        Rebuild();
        return;
    }
    // Example: with 4 children the row is clamped to 0..4, where 4 means after the last child.
    row = std::clamp(row, 0, static_cast<int>(newParent.Children.size()));
    if (!beginMoveRows(indexOfNode(oldParent), from, from, indexOfNode(&newParent), row)) {
        // A move the views cannot follow (onto itself): the tree says where the node belongs.
        if (oldParent != &newParent)
            Rebuild();
        return;
    }
    std::unique_ptr<TNode> taken = std::move(oldParent->Children[static_cast<std::size_t>(from)]);
    oldParent->Children.erase(oldParent->Children.begin() + from);
    // Qt's destination row counts positions before the removal. Moving down within one parent
    // therefore lands one lower after the erase. Example: from 1 to row 3 among 4 children inserts
    // at 2, between the old rows 2 and 3.
    if (oldParent == &newParent && row > from)
        --row;
    taken->Parent = &newParent;
    newParent.Children.insert(newParent.Children.begin() + row, std::move(taken));
    endMoveRows();
}

void TTMCategoryTreeModel::reorderChildren(TNode& node) {
    // The root node is matched with the manager's root, and any other node with its category by
    // identifier.
    const ITMCategory* category =
        &node == &m_root ? (m_manager ? &m_manager->GetRoot() : nullptr) : m_manager->FindCategory(node.Id);
    if (!category || category->GetChildCount() != static_cast<int>(node.Children.size())) {
        Rebuild();
        return;
    }
    // order[i] is the current position of the category's i-th child. Example: nodes A,B,C with the
    // category order C,A,B give order = 2,0,1.
    std::vector<std::size_t> order;
    order.reserve(node.Children.size());
    for (int i = 0; i < category->GetChildCount(); ++i) {
        const std::string& id = category->GetChild(i).GetId();
        const auto it = std::find_if(node.Children.begin(), node.Children.end(),
                                     [&](const auto& n) { return n->Id == id; });
        if (it == node.Children.end()) {
            Rebuild();
            return;
        }
        order.push_back(static_cast<std::size_t>(it - node.Children.begin()));
    }
    // Every node was found: the same children, to be put in the tree's order.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes' nodes are recorded before the children move. Afterwards, only those
    // directly under this node get new rows; deeper rows do not change.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<TNode*> moved;
    for (const QModelIndex& index : persistent)
        moved.push_back(nodeOf(index));
    std::vector<std::unique_ptr<TNode>> ordered;
    ordered.reserve(order.size());
    for (const std::size_t j : order)
        ordered.push_back(std::move(node.Children[j]));
    node.Children = std::move(ordered);
    for (int i = 0; i < persistent.size(); ++i) {
        TNode* n = moved[static_cast<std::size_t>(i)];
        if (n->Parent == &node)
            changePersistentIndex(persistent[i], createIndex(rowOf(n), persistent[i].column(), n));
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TTMCategoryTreeModel::emitRowChanged(const TNode& node) {
    const QModelIndex first = indexOfNode(&node, ccName);
    // Covers every column of the row, from the name to the last count.
    if (first.isValid())
        emit dataChanged(first, first.siblingAtColumn(ccCount - 1));
}

// ---- counts

void TTMCategoryTreeModel::RefreshCounts() {
    if (!m_manager)
        return;
    // Category pointers map to nodes, so each task finds its node by its category pointer. Tasks
    // whose category has no node, the root category among them, are not counted.
    std::unordered_map<const ITMCategory*, TNode*> nodeByCategory;
    nodeByCategory.reserve(m_nodes.size());
    for (const auto& [id, node] : m_nodes)
        if (const ITMCategory* category = m_manager->FindCategory(id))
            nodeByCategory.emplace(category, node);
    // Each task counts for its own category first; the sums over descendants follow.
    struct TCounts {
        int UnDone = 0;
        int Total = 0;
    };
    std::unordered_map<const TNode*, TCounts> counts;
    counts.reserve(m_nodes.size());
    if (ITMTaskManager* tasks = m_manager->GetFacade().GetTaskManager()) {
        const int count = tasks->GetCount();
        for (int i = 0; i < count; ++i) {
            const ITMTask& task = tasks->GetTask(i);
            const auto it = nodeByCategory.find(task.GetCategory());
            if (it == nodeByCategory.end())
                continue;
            TCounts& own = counts[it->second];
            ++own.Total;
            if (!task.GetDone())
                ++own.UnDone;
        }
    }
    bool changed = false;
    // Each node's total is its own tasks plus the totals returned by its children; counts[&node]
    // yields zeros for a node without its own tasks. Example: 2 own tasks with 1 not done, plus a
    // child with 3 undone tasks, give UnDone 4 and Total 5.
    std::function<TCounts(TNode&)> sum = [&](TNode& node) {
        TCounts total = counts[&node];
        for (auto& child : node.Children) {
            const TCounts c = sum(*child);
            total.UnDone += c.UnDone;
            total.Total += c.Total;
        }
        // The root's own counts are never stored or signalled. Only the nodes whose sums changed
        // emit, covering the UnDone and Total columns.
        if (&node != &m_root && (node.UnDone != total.UnDone || node.Total != total.Total)) {
            node.UnDone = total.UnDone;
            node.Total = total.Total;
            const QModelIndex first = indexOfNode(&node, ccUnDone);
            emit dataChanged(first, first.siblingAtColumn(ccTotal), {Qt::DisplayRole});
            changed = true;
        }
        return total;
    };
    sum(m_root);
    if (changed)
        emit countsChanged();
}

std::int64_t TTMCategoryTreeModel::SumUnDone() const {
    std::int64_t total = 0;
    // Each top-level node already includes its descendants, so adding only the top level counts
    // every task once.
    for (const auto& node : m_root.Children)
        total += node->UnDone;
    return total;
}

std::int64_t TTMCategoryTreeModel::SumTotal() const {
    std::int64_t total = 0;
    for (const auto& node : m_root.Children)
        total += node->Total;
    return total;
}

int TTMCategoryTreeModel::UnDoneOf(std::string_view id) const {
    const TNode* node = findNode(id);
    return node ? node->UnDone : 0;
}

int TTMCategoryTreeModel::TotalOf(std::string_view id) const {
    const TNode* node = findNode(id);
    return node ? node->Total : 0;
}

void TTMCategoryTreeModel::RefreshHighlight() {
    // Emits the font role over each parent's block of children, all columns, going down the whole
    // tree. Leaves have no block to emit.
    std::function<void(const TNode&)> walk = [&](const TNode& node) {
        if (node.Children.empty())
            return;
        const QModelIndex parentIndex = indexOfNode(&node);
        emit dataChanged(index(0, ccName, parentIndex),
                         index(static_cast<int>(node.Children.size()) - 1, ccCount - 1, parentIndex),
                         {Qt::FontRole});
        for (const auto& child : node.Children)
            walk(*child);
    };
    walk(m_root);
}

// ---- look-ups

QModelIndex TTMCategoryTreeModel::IndexOfId(std::string_view id, int column) const {
    const TNode* node = findNode(id);
    return node ? indexOfNode(node, column) : QModelIndex();
}

QModelIndex TTMCategoryTreeModel::IndexOfCategory(const ITMCategory* category, int column) const {
    return category && !category->IsRoot() ? IndexOfId(category->GetId(), column) : QModelIndex();
}

std::string TTMCategoryTreeModel::IdOf(const QModelIndex& index) const {
    // Indexes from another model, such as a proxy, are rejected rather than read as node pointers.
    return index.isValid() && index.model() == this ? nodeOf(index)->Id : std::string();
}

ITMCategory* TTMCategoryTreeModel::CategoryOf(const QModelIndex& index) const {
    if (!m_manager || !index.isValid() || index.model() != this)
        return nullptr;
    return m_manager->FindCategory(nodeOf(index)->Id);
}

// ---- QAbstractItemModel

QModelIndex TTMCategoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only the name column has children, so a parent in any other column yields no index.
    if (column < 0 || column >= ccCount || row < 0 || (parent.isValid() && parent.column() != ccName))
        return {};
    const TNode* node = nodeOf(parent);
    if (row >= static_cast<int>(node->Children.size()))
        return {};
    return createIndex(row, column, node->Children[static_cast<std::size_t>(row)].get());
}

QModelIndex TTMCategoryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexOfNode(nodeOf(child)->Parent);
}

int TTMCategoryTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != ccName)
        return 0;
    return static_cast<int>(nodeOf(parent)->Children.size());
}

int TTMCategoryTreeModel::columnCount(const QModelIndex&) const {
    return ccCount;
}

QVariant TTMCategoryTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this)
        return {};
    const TNode& node = *nodeOf(index);
    // A count of zero is shown as an empty cell.
    const auto count = [](int value) { return value == 0 ? QString() : QString::number(value); };
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ccName:
            // The look-up entry wins. Then the category's own name is used, and an unknown node
            // shows empty.
            if (m_lookup)
                if (const TCategoryLookupEntry* entry = m_lookup->Find(node.Id))
                    return QString::fromStdString(entry->Name);
            if (const ITMCategory* category = m_manager ? m_manager->FindCategory(node.Id) : nullptr)
                return QString::fromStdString(category->GetName());
            return QString();
        case ccUnDone:
            return count(node.UnDone);
        case ccTotal:
            return count(node.Total);
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() != ccName)
            return {};
        if (m_lookup)
            if (const TCategoryLookupEntry* entry = m_lookup->Find(node.Id))
                return CategoryImage(entry->ImageIndex);
        if (const ITMCategory* category = m_manager ? m_manager->FindCategory(node.Id) : nullptr)
            return CategoryImage(category->GetImageIndex());
        return {};
    case Qt::FontRole:
        // With no highlight query set, nothing is bold.
        if (m_highlighted && m_highlighted(node.Id)) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        // Both count columns are right-aligned, while the name keeps the default alignment.
        if (index.column() != ccName)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case kCategoryIdRole:
        return QString::fromStdString(node.Id);
    default:
        return {};
    }
}

QVariant TTMCategoryTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ccName:
        return tr("Category");
    case ccUnDone:
        return QStringLiteral("UnDone");
    case ccTotal:
        return QStringLiteral("Total");
    default:
        return {};
    }
}

Qt::ItemFlags TTMCategoryTreeModel::flags(const QModelIndex& index) const {
    // The empty area below the rows accepts drops but cannot be selected or dragged.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList TTMCategoryTreeModel::mimeTypes() const {
    return {QString::fromLatin1(kCategoryIdsMimeType)};
}

QMimeData* TTMCategoryTreeModel::mimeData(const QModelIndexList& indexes) const {
    QByteArray data;
    std::vector<const TNode*> seen;
    for (const QModelIndex& index : indexes) {
        const TNode* node = index.isValid() && index.model() == this ? nodeOf(index) : nullptr;
        // A row selection gives one index per column, so each node is written once. Example: two
        // rows across 3 columns give 6 indexes but 2 lines.
        if (!node || std::find(seen.begin(), seen.end(), node) != seen.end())
            continue;
        seen.push_back(node);
        data.append(node->Id.data(), static_cast<qsizetype>(node->Id.size()));
        data.append('\n');
    }
    // By Qt's convention, the caller takes ownership of the returned mime data.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kCategoryIdsMimeType), data);
    return mime;
}

Qt::DropActions TTMCategoryTreeModel::supportedDragActions() const {
    return Qt::MoveAction;
}

Qt::DropActions TTMCategoryTreeModel::supportedDropActions() const {
    // Drags start only as moves, but drops also accept copies, since the view switches the drop
    // action to copy.
    return Qt::MoveAction | Qt::CopyAction;
}

// ---- category events

void TTMCategoryTreeModel::CategoryAdded(ITMCategory& category, int position) {
    TNode* parent = nodeOfCategory(category.GetParent());
    // A missing parent node, or a node that already exists for the identifier, does not fit an
    // insert, so the tree is checked and rebuilt if needed.
    if (!parent || findNode(category.GetId())) {
        Verify();
        return;
    }
    // Positions outside 0..child count are clamped to the nearest end.
    const int row = std::clamp(position, 0, static_cast<int>(parent->Children.size()));
    beginInsertRows(indexOfNode(parent), row, row);
    auto node = std::make_unique<TNode>();
    node->Id = category.GetId();
    node->Parent = parent;
    TNode& added = *node;
    parent->Children.insert(parent->Children.begin() + row, std::move(node));
    m_nodes[added.Id] = &added;
    for (int i = 0; i < category.GetChildCount(); ++i)
        addSubtree(added, category.GetChild(i));
    endInsertRows();
}

// Nothing is left to do here, because CategoryDeleting already removed the node.
void TTMCategoryTreeModel::CategoryDeleted(int) {}

void TTMCategoryTreeModel::CategoryDeleting(ITMCategory& category, int) {
    // The node goes with its subtree at once; the subcategories' own announcements that follow find
    // nothing left to remove.
    TNode* node = findNode(category.GetId());
    if (!node)
        return;
    TNode* parent = node->Parent;
    const int row = rowOf(node);
    if (!parent || row < 0)
        return;
    beginRemoveRows(indexOfNode(parent), row, row);
    // The subtree is unindexed before the erase frees it, so m_nodes never holds freed pointers.
    unindexSubtree(*node);
    parent->Children.erase(parent->Children.begin() + row);
    endRemoveRows();
}

void TTMCategoryTreeModel::CategoryChanged(ITMCategory& category, int) {
    // Unknown identifiers are ignored. A known one repaints every column of its row.
    if (const TNode* node = findNode(category.GetId()))
        emitRowChanged(*node);
}

void TTMCategoryTreeModel::CategoryMoved(ITMCategory& parent, int, int) {
    // The from and to positions are unused: the whole child list is put in the category's order.
    if (TNode* node = nodeOfCategory(&parent))
        reorderChildren(*node);
    else
        Verify();
}

void TTMCategoryTreeModel::CategoriesSorted(ITMCategory& parent) {
    // A sort is handled like a move, by reordering all of the parent's children.
    CategoryMoved(parent, 0, 0);
}

void TTMCategoryTreeModel::CategoriesReparented(const TIdList& ids) {
    if (!m_manager)
        return;
    for (const std::string& id : ids) {
        TNode* node = findNode(id);
        const ITMCategory* category = m_manager->FindCategory(id);
        TNode* newParent = category ? nodeOfCategory(category->GetParent()) : nullptr;
        // An identifier without a node or new parent stops the loop, and Verify settles the tree.
        if (!node || !newParent) {
            Verify();
            return;
        }
        // Each reparented node goes to the end of its new parent. The Verify at the end rebuilds
        // if the manager put it elsewhere.
        if (node->Parent != newParent)
            moveNode(*node, *newParent, static_cast<int>(newParent->Children.size()));
    }
    Verify();
}

void TTMCategoryTreeModel::CategoryOutdented(ITMCategory& category) {
    TNode* node = findNode(category.GetId());
    TNode* newParent = nodeOfCategory(category.GetParent());
    // The node moves only when its parent changed, to the category's position. Verify then catches
    // any remaining difference.
    if (node && newParent && node->Parent != newParent)
        moveNode(*node, *newParent, category.GetPosition());
    Verify();
}

} // namespace qel
