/*
 * Presents the resource manager as a sortable Qt table with a count footer. TTMResourceDataSource
 * reads the texts by manager position and column. TTMResourceGridModel keeps m_rows and a
 * permutation m_order that maps view rows to manager positions, and sorts it by locale-aware text.
 * Both are recomputed only in the constructor, Refresh and sort, so Refresh must follow any change
 * in the manager before the model is read again. TTMResourceGridView is a flat tree view with a
 * footer child that draws each column's footer text, and it turns clicks and keys into the
 * EMailClicked and EditRequested signals.
 */
#include "views/resources/ResourceGrid.h"

#include "views/framework/QtText.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace qel {

// ---- data source ---------------------------------------------------------------------------------

int TTMResourceDataSource::GetRecordCount() const {
    // Without a manager, the grid has no rows.
    return m_manager ? m_manager->GetCount() : 0;
}

// Rows outside the manager's range give nullptr, which the other getters turn into empty results.
ITMResource* TTMResourceDataSource::GetResource(int row) const {
    if (!m_manager || row < 0 || row >= m_manager->GetCount())
        return nullptr;
    return &m_manager->GetResource(row);
}

// A missing row or an unknown column yields an empty string.
std::string TTMResourceDataSource::GetValue(int row, int column) const {
    const ITMResource* resource = GetResource(row);
    if (!resource)
        return {};
    switch (column) {
    case rcName:
        return resource->GetName();
    case rcEMail:
        return resource->GetEMail();
    case rcAddress:
        return resource->GetAddress();
    case rcPhone:
        return resource->GetPhone();
    case rcJobTitle:
        return resource->GetJobTitle();
    case rcFileName:
        return resource->GetFtpFileName();
    case rcDepartment:
        return resource->GetDepartment();
    default:
        return {};
    }
}

std::string TTMResourceDataSource::GetRecordId(int row) const {
    const ITMResource* resource = GetResource(row);
    return resource ? resource->GetId() : std::string();
}

int TTMResourceDataSource::RowOfId(const std::string& id) const {
    // An empty identifier gives -1 without asking the manager.
    return m_manager && !id.empty() ? m_manager->IndexOfResource(id) : -1;
}

const char* TTMResourceDataSource::ColumnCaption(int column) {
    // The captions are indexed in column order; a column outside the range gets "".
    static const char* const captions[kResourceColumnCount] = {"Name",      "E-Mail",    "Address",   "Phone",
                                                               "Job Title", "File Name", "Department"};
    return column >= 0 && column < kResourceColumnCount ? captions[column] : "";
}

// ---- model ---------------------------------------------------------------------------------------

TTMResourceGridModel::TTMResourceGridModel(TTMResourceDataSource& source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_rows(source.GetRecordCount()) {
    // m_rows is taken once here and stays until Refresh, even if the manager changes meanwhile.
    order();
}

// The order starts as the identity. A sort column outside the range, such as -1 when no header is
// sorted, keeps that manager order. Each key is read once per row, not once per comparison. For
// example, names "b", "a", "c" at positions 0, 1 and 2, ascending, give m_order {1, 0, 2}. Because
// the sort is stable, equal texts keep the manager order in either direction.
void TTMResourceGridModel::order() {
    m_order.resize(static_cast<std::size_t>(m_rows));
    for (int row = 0; row < m_rows; ++row)
        m_order[static_cast<std::size_t>(row)] = row;
    if (m_sortColumn < 0 || m_sortColumn >= kResourceColumnCount)
        return;
    // By the column's text as the user's language orders it; equal texts keep the manager order.
    std::vector<QString> keys(m_order.size());
    for (int row = 0; row < m_rows; ++row)
        keys[static_cast<std::size_t>(row)] = toQString(m_source.GetValue(row, m_sortColumn));
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const int compared =
            QString::localeAwareCompare(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
        return m_sortOrder == Qt::AscendingOrder ? compared < 0 : compared > 0;
    });
}

// "before" is the old permutation from view row to position, and rowOfPosition inverts the new
// one. Each persistent index goes from its old row to its position, then to its new row. For
// example, with before {0, 1, 2} and new order {1, 0, 2}, rowOfPosition is {1, 0, 2}, so old row 0
// moves to row 1. This relies on m_rows being unchanged since the last order().
void TTMResourceGridModel::sort(int column, Qt::SortOrder order) {
    // The rows move under their persistent indexes, so focus and selection stay on their resources.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> before = m_order;
    m_sortColumn = column;
    m_sortOrder = order;
    // "this->" is needed because the parameter named order hides the member function.
    this->order();
    std::vector<int> rowOfPosition(before.size());
    for (std::size_t row = 0; row < m_order.size(); ++row)
        rowOfPosition[static_cast<std::size_t>(m_order[row])] = static_cast<int>(row);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex& old : persistent) {
        const int position = before[static_cast<std::size_t>(old.row())];
        moved.append(index(rowOfPosition[static_cast<std::size_t>(position)], old.column()));
    }
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

ITMResource* TTMResourceGridModel::ResourceOf(const QModelIndex& index) const {
    // Indexes from other models, or rows beyond m_rows, give nullptr.
    if (!index.isValid() || index.model() != this || index.row() >= m_rows)
        return nullptr;
    return m_source.GetResource(m_order[static_cast<std::size_t>(index.row())]);
}

int TTMResourceGridModel::RowOfId(const std::string& id) const {
    const int position = m_source.RowOfId(id);
    if (position < 0)
        return -1;
    // The position is found by a linear search, so the cost grows with the number of rows.
    const auto found = std::find(m_order.begin(), m_order.end(), position);
    return found == m_order.end() ? -1 : static_cast<int>(found - m_order.begin());
}

std::string TTMResourceGridModel::RecordIdOfRow(int row) const {
    return row >= 0 && row < m_rows ? m_source.GetRecordId(m_order[static_cast<std::size_t>(row)])
                                    : std::string();
}

QModelIndex TTMResourceGridModel::IndexOfResource(const ITMResource& resource, int column) const {
    const int row = RowOfId(resource.GetId());
    return row >= 0 && row < m_rows ? index(row, column) : QModelIndex();
}

QString TTMResourceGridModel::FooterText(int column) const {
    // Only the Name column has footer text, for example "Count: 5".
    return column == rcName ? tr("Count: %1").arg(m_rows) : QString();
}

// A model reset invalidates every persistent index, so the focus and selection do not carry over
// this call.
void TTMResourceGridModel::Refresh() {
    beginResetModel();
    m_rows = m_source.GetRecordCount();
    order();
    endResetModel();
}

int TTMResourceGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TTMResourceGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kResourceColumnCount;
}

QVariant TTMResourceGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows || index.column() >= kResourceColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip shows the same full text as the cell, useful when the column cuts it short.
        return toQString(m_source.GetValue(m_order[static_cast<std::size_t>(index.row())], index.column()));
    case Qt::ForegroundRole:
        // The link colour and underline make the e-mail column look like the hyperlink that
        // mouseReleaseEvent makes it act as.
        if (index.column() == rcEMail)
            return QApplication::palette().brush(QPalette::Link);
        return {};
    case Qt::FontRole:
        if (index.column() == rcEMail) {
            // Only the underline: the rest comes from the grid's font (a style sheet's, say).
            QFont font;
            font.setUnderline(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant TTMResourceGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kResourceColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return tr(TTMResourceDataSource::ColumnCaption(section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags TTMResourceGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsEditable, cells cannot be edited; the view also sets no edit triggers.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---- view ----------------------------------------------------------------------------------------

namespace {

// The row count under "Name", aligned with the header's section.
class TTMResourceGridFooter final : public QWidget {
public:
    explicit TTMResourceGridFooter(TTMResourceGridView& view) : QWidget(&view), m_view(view) {
        setObjectName(QStringLiteral("ResourceGridFooter"));
        // The filled button-coloured background makes the footer look like the header.
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

protected:
    // A view without a TTMResourceGridModel draws only the background.
    void paintEvent(QPaintEvent*) override {
        const TTMResourceGridModel* model = m_view.GetModel();
        if (!model)
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::ButtonText));
        const QHeaderView& header = *m_view.header();
        // This converts viewport x positions into footer coordinates. updateGeometries gives both
        // the same left edge, so the offset is normally zero.
        const int offset = m_view.viewport()->geometry().left() - geometry().left();
        for (int column = 0; column < header.count(); ++column) {
            const QString text = model->FooterText(column);
            if (text.isEmpty() || header.isSectionHidden(column))
                continue;
            // sectionViewportPosition follows horizontal scrolling and moved sections. The cell is
            // inset by 2 pixels on each side, and its text is elided to the cell's width.
            const QRect cell(header.sectionViewportPosition(column) + offset + 2, 0,
                             header.sectionSize(column) - 4, height());
            painter.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
        }
    }

private:
    TTMResourceGridView& m_view;
};

} // namespace

TTMResourceGridView::TTMResourceGridView(QWidget* parent)
    : QTreeView(parent), m_footer(new TTMResourceGridFooter(*this)) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setDefaultAlignment(Qt::AlignCenter);
    header()->setSectionsMovable(true);
    // A click on a header sorts by that column (again: the other way); at first the manager's order.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    // The footer's text is placed by the header sections, so it is repainted whenever a section is
    // resized or moved.
    const auto repaintFooter = [this] { m_footer->update(); };
    connect(header(), &QHeaderView::sectionResized, this, repaintFooter);
    connect(header(), &QHeaderView::sectionMoved, this, repaintFooter);
}

TTMResourceGridView::~TTMResourceGridView() = default;

TTMResourceGridModel* TTMResourceGridView::GetModel() const {
    return qobject_cast<TTMResourceGridModel*>(model());
}

void TTMResourceGridView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    if (model) {
        // UniqueConnection keeps a second setModel with the same model from connecting the
        // footer's repaint twice.
        connect(model, &QAbstractItemModel::modelReset, m_footer, qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
        // The columns fit their contents the first time there are rows to fit.
        const auto sizeColumns = [this] {
            // m_columnsSized belongs to the view, so columns are fitted only once, for the first
            // model that has rows.
            if (m_columnsSized || !this->model() || this->model()->rowCount() == 0)
                return;
            m_columnsSized = true;
            for (int column = 0; column < header()->count(); ++column)
                resizeColumnToContents(column);
        };
        connect(model, &QAbstractItemModel::modelReset, this, sizeColumns);
        sizeColumns();
    }
    m_footer->update();
}

void TTMResourceGridView::updateGeometries() {
    // The footer is one text line high plus 8 pixels.
    const int footerHeight = fontMetrics().height() + 8;
    // The tree view sets the margins for its header (the top one); the footer takes the bottom one.
    QTreeView::updateGeometries();
    const QMargins margins = viewportMargins();
    // The margins are set only when they change, which avoids one more round of geometry updates.
    if (margins.bottom() != footerHeight)
        setViewportMargins(margins.left(), margins.top(), margins.right(), footerHeight);
    const QRect area = viewport()->geometry();
    // The footer sits directly below the viewport, across its full width.
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), footerHeight);
}

void TTMResourceGridView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the sections the footer aligns with.
    if (dx != 0)
        m_footer->update();
}

void TTMResourceGridView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    // Only a plain left click counts; a click with a modifier changes the selection instead.
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return;
    // The hyperlink answers a single click on the text of the focused row's e-mail cell.
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base handler runs first, and a plain press has already made the clicked row current, so
    // one click is enough. An empty e-mail cell emits nothing.
    if (index.isValid() && index.column() == rcEMail && index.row() == currentIndex().row() &&
        !index.data().toString().isEmpty())
        emit EMailClicked(index);
}

void TTMResourceGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    // On a row or on the empty space below the rows: the focused resource is edited (or, with
    // none, a new one is made).
    event->accept();
    emit EditRequested();
}

void TTMResourceGridView::keyPressEvent(QKeyEvent* event) {
    // Only Return, or the keypad's Enter, with no other modifier is taken; Shift+Enter and all
    // other keys go to the base handler.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)) {
        event->accept();
        emit EditRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace qel
