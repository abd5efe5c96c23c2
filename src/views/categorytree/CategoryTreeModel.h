#pragma once

// The item model of the category tree. Its nodes hold values, not objects: each node keeps its
// category's identifier and the counts of tasks, so the model never points at a category that the
// manager may have freed meanwhile. The invisible root index stands for the root category; its
// children are the top-level categories, in the order of the category tree.
//
// Columns: the category (its name and picture, looked up by identifier), "UnDone" (tasks of the
// category and its descendants not done) and "Total" (all of them); a count of 0 is shown empty.
//
// The model follows the category manager's events with incremental changes (insert, remove, move,
// reorder). A change that does not fit what the model holds (a category created without an
// announcement, for example) is caught by Verify, which rebuilds the model.

#include "model/TMCategory.h"
#include "model/TMInterface.h"

#include <QAbstractItemModel>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qel {

class TCategoryLookupList;

// The MIME type of categories dragged within the tree: their identifiers, one per line.
inline constexpr const char* kCategoryIdsMimeType = "application/x-qeltasks-category-ids";

class TTMCategoryTreeModel final : public QAbstractItemModel, public ICategoryEventListener {
    Q_OBJECT
public:
    enum EColumn { ccName = 0, ccUnDone = 1, ccTotal = 2, ccCount = 3 };
    // The category identifier of a node (QString) under this role.
    static constexpr int kCategoryIdRole = Qt::UserRole + 1;

    explicit TTMCategoryTreeModel(QObject* parent = nullptr);
    ~TTMCategoryTreeModel() override;

    // Follows the manager's events and rebuilds (nullptr empties the model). Detach before the
    // manager goes.
    void SetCategoryManager(ITMCategoryManager* manager);
    ITMCategoryManager* GetCategoryManager() const { return m_manager; }
    // Names and pictures come from the look-up when one is set, else from the categories.
    void SetLookup(TCategoryLookupList* lookup);
    // Whether a category is drawn in bold (it belongs to the task filter's category condition).
    void SetHighlightQuery(std::function<bool(std::string_view id)> query) {
        m_highlighted = std::move(query);
    }

    // Reads the whole tree again, counts included.
    void Rebuild();
    // Counts the tasks of every category again, in one pass over the tasks.
    void RefreshCounts();
    // Repaints every name (after the task filter changed).
    void RefreshHighlight();
    // Rebuilds when the model no longer mirrors the category tree; true when it did.
    bool Verify();

    QModelIndex IndexOfId(std::string_view id, int column = ccName) const;
    QModelIndex IndexOfCategory(const ITMCategory* category, int column = ccName) const;
    std::string IdOf(const QModelIndex& index) const;
    // The node's category, or nullptr (an invalid index, or a category already gone).
    ITMCategory* CategoryOf(const QModelIndex& index) const;
    // The footer's sums: the counts of the top-level categories, which hold every task once.
    std::int64_t SumUnDone() const;
    std::int64_t SumTotal() const;
    // The counts of a category's node (0 for an unknown one).
    int UnDoneOf(std::string_view id) const;
    int TotalOf(std::string_view id) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    // ICategoryEventListener
    void CategoryAdded(ITMCategory& category, int position) override;
    void CategoryDeleted(int position) override;
    void CategoryDeleting(ITMCategory& category, int position) override;
    void CategoryChanged(ITMCategory& category, int position) override;
    void CategoryMoved(ITMCategory& parent, int from, int to) override;
    void CategoriesSorted(ITMCategory& parent) override;
    void CategoriesReparented(const TIdList& ids) override;
    void CategoryOutdented(ITMCategory& category) override;

signals:
    // The counts changed (the footer repaints).
    void countsChanged();

private:
    struct TNode {
        std::string Id;
        TNode* Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;
        int UnDone = 0;
        int Total = 0;
    };

    TNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(const TNode* node, int column = ccName) const;
    int rowOf(const TNode* node) const;
    TNode* findNode(std::string_view id) const;
    TNode* nodeOfCategory(const ITMCategory* category) const;
    void addSubtree(TNode& parent, const ITMCategory& category);
    void indexSubtree(TNode& node);
    void unindexSubtree(const TNode& node);
    // Moves the node under the new parent at the row (the row counts before the move).
    void moveNode(TNode& node, TNode& newParent, int row);
    // Puts the node's children in the order of the category's children.
    void reorderChildren(TNode& node);
    void emitRowChanged(const TNode& node);
    bool mirrors(const TNode& node, const ITMCategory& category) const;

    ITMCategoryManager* m_manager = nullptr;
    TCategoryLookupList* m_lookup = nullptr;
    std::function<bool(std::string_view)> m_highlighted;
    TNode m_root;
    std::unordered_map<std::string, TNode*> m_nodes;
};

} // namespace qel
