/*
 * Builds the task grid on a tree view around TTMTaskGridModel, which must come from the controller
 * handed to SetController. The header paints a filter triangle on columns that have filter lists
 * and reports presses on it. The delegate draws the Complete column as a progress bar, the Info
 * column as state pictures, and stretches backgrounds under preview notes. The footer paints the
 * model's summaries aligned with the header sections. The view turns header clicks and menus into
 * sort and group columns on the model. It remembers expanded groups by their group key and reopens
 * them after every layoutChanged, and it draws previews and group rows itself and turns drops,
 * keys and clicks into signals or controller calls.
 */
#include "views/taskgrid/TaskGridView.h"

#include "base/Text.h"
#include "model/TMInterface.h"
#include "views/framework/QtText.h"
#include "views/stylesheets/GridStyleProperties.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskDrag.h"
#include "views/taskgrid/TaskGridModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>
#include <functional>

namespace qel {

namespace {

// Width in pixels of the filter button at a section's right edge, shared by hit testing and
// painting so both agree.
constexpr int kFilterButtonWidth = 14;

// The range check comes first, so -1 from logicalIndexAt (outside any section) or a column past
// the table reports no filter list.
bool hasFilterList(int column) {
    return column >= 0 && column < kTaskColumnCount && taskGridColumn(column).HasFilterList;
}

} // namespace

// ---- header --------------------------------------------------------------------------------------

TTMTaskGridHeader::TTMTaskGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    // The tree view switches these off again when the header is installed; the view's constructor
    // turns them back on.
    setSortIndicatorShown(true);
    setHighlightSections(false);
}

// Header coordinates; an empty rectangle for hidden sections and for columns without a filter
// list, so contains() fails for them.
QRect TTMTaskGridHeader::FilterButtonRect(int logicalIndex) const {
    if (!hasFilterList(logicalIndex) || isSectionHidden(logicalIndex))
        return {};
    const int x = sectionViewportPosition(logicalIndex);
    const int width = sectionSize(logicalIndex);
    // For a section at x = 100 with width 80 and a header 24 high: (164, 2, 14, 20).
    return {x + width - kFilterButtonWidth - 2, 2, kFilterButtonWidth, height() - 4};
}

void TTMTaskGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (!hasFilterList(logicalIndex))
        return;
    // A small downward triangle at the section's right edge.
    painter->save();
    // rect.right() is left + width - 1, so this starts at left + width - 16, the same x as
    // FilterButtonRect.
    const QRect button(rect.right() - kFilterButtonWidth - 1, rect.top() + 2, kFilterButtonWidth,
                       rect.height() - 4);
    const QPoint centre = button.center();
    const QPolygon triangle({QPoint(centre.x() - 4, centre.y() - 2), QPoint(centre.x() + 4, centre.y() - 2),
                             QPoint(centre.x(), centre.y() + 3)});
    // The painter is shared by all sections; save and restore keep the pen and brush changes from
    // reaching the next section.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->drawPolygon(triangle);
    painter->restore();
}

// A left press on the filter button emits the global position for the menu and is not passed on,
// so it neither starts a section move nor counts as a sort click.
void TTMTaskGridHeader::mousePressEvent(QMouseEvent* event) {
    const int section = logicalIndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton &&
        FilterButtonRect(section).contains(event->position().toPoint())) {
        emit FilterButtonClicked(section, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

// ---- delegate ------------------------------------------------------------------------------------

TTMTaskGridDelegate::TTMTaskGridDelegate(TTMTaskGridView& view) : QStyledItemDelegate(&view), m_view(view) {}

// Only a foreground of exactly pure red is remapped. A dark base (lightness below 0.5) gets a
// light red and a light base a dark red; the Text colour set by the base class is overwritten.
void TTMTaskGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(Qt::ForegroundRole).value<QColor>() != QColor(Qt::red))
        return;
    // Pure red falls short of a readable contrast on white and on black alike.
    const bool darkRows = option->palette.color(QPalette::Base).lightnessF() < 0.5;
    option->palette.setColor(QPalette::Text, darkRows ? QColor(255, 112, 112) : QColor(192, 0, 0));
}

// Three special cases. Task rows taller than a cell carry a preview: the background is drawn at
// full height and the content is confined to the top CellHeight. The Complete column becomes a
// progress bar. The Info column is painted normally and then gets one picture per set state bit.
void TTMTaskGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& fullOption,
                                const QModelIndex& index) const {
    const bool taskRow = !index.data(TTMTaskGridModel::IsGroupRowRole).toBool();
    QStyleOptionViewItem option = fullOption;
    if (taskRow && m_view.GetShowPreview() && option.rect.height() > m_view.CellHeight()) {
        // The cell's background runs down through the preview; its content stays in the upper part.
        QStyleOptionViewItem background = fullOption;
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        // The full-height pass draws only background and selection; the check box and icon are
        // drawn later in the shortened rectangle.
        background.features &=
            ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration);
        const QWidget* widget = fullOption.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        option.rect.setHeight(m_view.CellHeight());
    }
    // The item is drawn without text first so the row's background and selection remain under the
    // bar.
    if (taskRow && index.column() == tcComplete) {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(2, 2, -2, -2);
        bar.minimum = 0;
        bar.maximum = 100;
        // The clamp keeps the bar within its 0..100 range when the progress value lies outside it.
        bar.progress = std::clamp(index.data(TTMTaskGridModel::ProgressRole).toInt(), 0, 100);
        bar.text = index.data(Qt::DisplayRole).toString();
        bar.textVisible = true;
        // Qt 6 styles read the bar's orientation from State_Horizontal.
        bar.state = option.state | QStyle::State_Horizontal;
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
        // Returning here keeps the default painting from drawing the percentage text over the bar.
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
    if (taskRow && index.column() == tcInfo) {
        // One picture per state flag: note, reminder, recurrence, hyperlink.
        const int flags = index.data(TTMTaskGridModel::StateFlagsRole).toInt();
        const QStyle::StandardPixmap pictures[] = {QStyle::SP_FileIcon, QStyle::SP_MessageBoxInformation,
                                                   QStyle::SP_BrowserReload, QStyle::SP_DirLinkIcon};
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // Pictures are at most 16 pixels and 2 less than the row height. x advances only for set
        // bits, so pictures pack from the left: flags 0b0101 put the note picture at left + 1 and
        // the recurrence picture at left + 18.
        const int size = std::min(16, option.rect.height() - 2);
        int x = option.rect.left() + 1;
        for (int bit = 0; bit < 4; ++bit) {
            if (!(flags & (1 << bit)))
                continue;
            style->standardIcon(pictures[bit], nullptr, widget)
                .paint(painter, QRect(x, option.rect.top() + (option.rect.height() - size) / 2, size, size));
            x += size + 1;
        }
    }
}

// A positive data row height overrides the style's height. With the preview on, column 0 adds the
// preview height, and the tree view's row height then follows its tallest cell.
QSize TTMTaskGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_view.GetDataRowHeight() > 0)
        size.setHeight(m_view.GetDataRowHeight());
    if (m_view.GetShowPreview() && index.column() == 0)
        size.setHeight(m_view.CellHeight() + m_view.PreviewHeight(index));
    if (index.column() == tcInfo)
        size.setWidth(std::max(size.width(), 4 * 17 + 2));
    return size;
}

// ---- footer --------------------------------------------------------------------------------------

namespace {

// The summaries under the columns, aligned with the header's sections.
class TTMTaskGridFooter final : public QWidget {
public:
    // A child of the view, placed under the viewport by updateGeometries, filled with the button
    // colour.
    explicit TTMTaskGridFooter(TTMTaskGridView& view) : QWidget(&view), m_view(view) {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

protected:
    // Walks the sections in visual order, skipping hidden sections and empty summaries. Each text
    // is elided to its section less 2 pixels on each side.
    void paintEvent(QPaintEvent*) override {
        const TTMTaskGridModel* model = m_view.GetModel();
        if (!model)
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::ButtonText));
        const QHeaderView& header = m_view.GetHeader();
        // sectionViewportPosition is in viewport coordinates; this offset moves it into the
        // footer's coordinates.
        const int offset = m_view.viewport()->geometry().left() - geometry().left();
        for (int visual = 0; visual < header.count(); ++visual) {
            const int column = header.logicalIndex(visual);
            if (header.isSectionHidden(column))
                continue;
            const QString text = model->FooterText(column);
            if (text.isEmpty())
                continue;
            const QRect cell(header.sectionViewportPosition(column) + offset + 2, 0,
                             header.sectionSize(column) - 4, height());
            painter.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
        }
    }

    // Offers the footer summary kinds directly and the group summary kinds in a submenu, each with
    // the current kind checked.
    void contextMenuEvent(QContextMenuEvent* event) override {
        // The summary of the column under the pointer.
        TTMTaskGridModel* model = m_view.GetModel();
        const QHeaderView& header = m_view.GetHeader();
        const int offset = m_view.viewport()->geometry().left() - geometry().left();
        // The pointer is mapped back to viewport coordinates for the header; past the last section
        // logicalIndexAt yields -1 and no menu opens.
        const int column = header.logicalIndexAt(event->pos().x() - offset);
        if (!model || column < 0)
            return;
        QMenu menu(this);
        // The captions are shown untranslated, as Latin-1 text.
        const std::pair<ESummaryKind, const char*> kinds[] = {
            {ESummaryKind::Sum, "Sum"},     {ESummaryKind::Min, "Min"},         {ESummaryKind::Max, "Max"},
            {ESummaryKind::Count, "Count"}, {ESummaryKind::Average, "Average"}, {ESummaryKind::None, "None"}};
        // The footer's summary of the column, and the one every group row shows for it.
        for (const auto& [kind, caption] : kinds) {
            QAction* entry = menu.addAction(QString::fromLatin1(caption));
            entry->setCheckable(true);
            entry->setChecked(model->GetFooterSummary(column) == kind);
            const ESummaryKind chosen = kind;
            // The footer repaints at once; the group entries below repaint nothing themselves.
            connect(entry, &QAction::triggered, this, [this, model, column, chosen] {
                model->SetFooterSummary(column, chosen);
                update();
            });
        }
        menu.addSeparator();
        QMenu* groups = menu.addMenu(tr("Group Summary"));
        for (const auto& [kind, caption] : kinds) {
            QAction* entry = groups->addAction(QString::fromLatin1(caption));
            entry->setCheckable(true);
            entry->setChecked(model->GetGroupSummary(column) == kind);
            const ESummaryKind chosen = kind;
            connect(entry, &QAction::triggered, this,
                    [model, column, chosen] { model->SetGroupSummary(column, chosen); });
        }
        // exec blocks until the menu closes, so the captured model pointer is only used while this
        // handler runs.
        menu.exec(event->globalPos());
    }

private:
    TTMTaskGridView& m_view;
};

} // namespace

// ---- view ----------------------------------------------------------------------------------------

TTMTaskGridView::TTMTaskGridView(QWidget* parent)
    : QTreeView(parent), m_header(new TTMTaskGridHeader(this)), m_footer(new TTMTaskGridFooter(*this)) {
    // setHeader replaces the tree view's own header with the filter-aware one.
    setHeader(m_header);
    // The tree view ties clickable sections and the sort indicator to its own sorting (off), which
    // the model does instead: both come back on here.
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(true);
    // Expanding and collapsing groups updates m_expandedGroups, which modelRearranged uses to
    // reopen groups after a rebuild.
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { groupExpanded(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { groupExpanded(index, false); });
    setItemDelegate(new TTMTaskGridDelegate(*this));
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing goes through EditRequested rather than through in-place editors.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Task rows drag onto the category tree and the Resource Assignment Bar; a resource from the bar
    // drops onto task rows.
    setDragEnabled(true);
    // DragDrop is needed both to drag task rows out and to take resource drops, which the drag
    // handlers below limit to the resource type.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    // Sorting runs in the model: headerClicked builds the sort columns.
    connect(m_header, &QHeaderView::sectionClicked, this, &TTMTaskGridView::headerClicked);
    connect(m_header, &TTMTaskGridHeader::FilterButtonClicked, this,
            [this](int column, const QPoint& position) {
                if (std::unique_ptr<QMenu> menu = CreateFilterMenu(column))
                    menu->exec(position);
            });
    // The clicked section may be -1 outside all sections; the menu then holds only the entries
    // that need no column.
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (std::unique_ptr<QMenu> menu = CreateHeaderMenu(m_header->logicalIndexAt(position)))
            menu->exec(m_header->mapToGlobal(position));
    });
    // Footer cells follow the header sections, so resizing or moving a section repaints it.
    const auto repaintFooter = [this] { m_footer->update(); };
    connect(m_header, &QHeaderView::sectionResized, this, repaintFooter);
    connect(m_header, &QHeaderView::sectionMoved, this, repaintFooter);
}

TTMTaskGridView::~TTMTaskGridView() = default;

TTMTaskViewController* TTMTaskGridView::GetController() const {
    return m_controller.data();
}

// nullptr when no model is set or the model is of another type; callers check for that.
TTMTaskGridModel* TTMTaskGridView::GetModel() const {
    return qobject_cast<TTMTaskGridModel*>(model());
}

// Detaches the previous controller first. Passing nullptr also removes the model. A new controller
// resets every column's visibility and width to the defaults before its arrangement is applied.
void TTMTaskGridView::SetController(TTMTaskViewController* controller) {
    if (m_controller)
        m_controller->SetTaskGridView(nullptr);
    m_controller = controller;
    if (!controller) {
        setModel(nullptr);
        return;
    }
    controller->SetTaskGridView(this);
    TTMTaskGridModel& gridModel = controller->GetTaskGridModel();
    // UniqueConnection keeps a repeated SetController with the same model from connecting twice.
    connect(&gridModel, &QAbstractItemModel::layoutChanged, this, &TTMTaskGridView::modelRearranged,
            Qt::UniqueConnection);
    connect(&gridModel, &QAbstractItemModel::headerDataChanged, m_footer, qOverload<>(&QWidget::update),
            Qt::UniqueConnection);
    // The initial arrangement: the columns that start hidden, and the note, which is the preview.
    for (int column = 0; column < kTaskColumnCount; ++column) {
        setColumnHidden(column, !taskGridColumn(column).Visible || column == tcNote);
        m_header->resizeSection(column, defaultTaskColumnWidth(column));
    }
    showSortIndicator();
    modelRearranged();
}

// Toggles uniform row heights, because task rows with and without notes differ in height only
// while the preview shows, and relays out the rows.
void TTMTaskGridView::SetShowPreview(bool show) {
    if (m_showPreview == show)
        return;
    m_showPreview = show;
    // Rows differ in height only while they carry a preview.
    setUniformRowHeights(!show);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TTMTaskGridView::SetPreviewMaxLines(int lines) {
    // Negative counts become 0, which means no fixed limit: previews grow up to kGrowLimit lines.
    m_previewMaxLines = std::max(0, lines);
    if (m_showPreview)
        scheduleDelayedItemsLayout();
}

// 0 means a height derived from the font; other heights are clamped to 200.
void TTMTaskGridView::SetDataRowHeight(int height) {
    m_dataRowHeight = std::clamp(height, 0, 200);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

// The height of a row's cell part, without preview: font height + 4, at least 18, so a 13-pixel
// font gives 18 and a 16-pixel font 20.
int TTMTaskGridView::CellHeight() const {
    if (m_dataRowHeight > 0)
        return m_dataRowHeight;
    return std::max(fontMetrics().height() + 4, 18);
}

// The extra height under a task row's cells; 0 for group rows, with the preview off, or for an
// empty note, so those rows keep the cell height.
int TTMTaskGridView::PreviewHeight(const QModelIndex& index) const {
    if (!m_showPreview || index.data(TTMTaskGridModel::IsGroupRowRole).toBool())
        return 0;
    const QString note = index.sibling(index.row(), 0).data(TTMTaskGridModel::PreviewRole).toString();
    if (note.isEmpty())
        return 0;
    // A growing preview still stops somewhere: a note of thousands of lines is read in the editor.
    constexpr int kGrowLimit = 40;
    const int limit = m_previewMaxLines > 0 ? m_previewMaxLines : kGrowLimit;
    // Lines are the note's line breaks + 1, capped. A note with 2 breaks and no maximum gives 3
    // lines, 3 * lineSpacing + 4; with a maximum of 2 it gives 2 lines.
    const int lines = std::min(static_cast<int>(note.count(QLatin1Char('\n'))) + 1, limit);
    return lines * fontMetrics().lineSpacing() + 4;
}

// Turning this off leaves the groups as they are; it only stops modelRearranged from expanding
// everything.
void TTMTaskGridView::SetAlwaysExpand(bool expand) {
    m_alwaysExpand = expand;
    if (expand)
        expandAll();
}

void TTMTaskGridView::expandAll() {
    QTreeView::expandAll();
    // Every group is open now: remember each one.
    if (const TTMTaskGridModel* gridModel = GetModel()) {
        // A parent's children are either all groups or all task rows, so the first task row ends
        // the scan of that parent.
        const std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
            for (int row = 0; row < gridModel->rowCount(parent); ++row) {
                const QModelIndex index = gridModel->index(row, 0, parent);
                if (!gridModel->IsGroupRow(index))
                    return;
                // Every group's key is recorded, so its groups reopen after a rebuild even when
                // always-expand is turned off later.
                m_expandedGroups.insert(index.data(TTMTaskGridModel::GroupKeyRole).toString());
                collect(index);
            }
        };
        collect(QModelIndex());
    }
}

void TTMTaskGridView::collapseAll() {
    QTreeView::collapseAll();
    // Forgetting all keys keeps modelRearranged from reopening the groups just closed.
    m_expandedGroups.clear();
}

// Only group rows have keys; expanding or collapsing a task row is ignored.
void TTMTaskGridView::groupExpanded(const QModelIndex& index, bool expanded) {
    if (!index.data(TTMTaskGridModel::IsGroupRowRole).toBool())
        return;
    const QString key = index.data(TTMTaskGridModel::GroupKeyRole).toString();
    if (expanded)
        m_expandedGroups.insert(key);
    else
        m_expandedGroups.remove(key);
}

// Reopens the remembered groups under the parent and descends only into groups that end up
// expanded. Groups that are open but not remembered stay open.
void TTMTaskGridView::restoreExpandedGroups(const QModelIndex& parent) {
    const TTMTaskGridModel* gridModel = GetModel();
    if (!gridModel)
        return;
    for (int row = 0; row < gridModel->rowCount(parent); ++row) {
        const QModelIndex index = gridModel->index(row, 0, parent);
        if (!gridModel->IsGroupRow(index))
            return;
        if (!isExpanded(index) &&
            m_expandedGroups.contains(index.data(TTMTaskGridModel::GroupKeyRole).toString()))
            expand(index);
        if (isExpanded(index))
            restoreExpandedGroups(index);
    }
}

// Runs after each model layout change and at SetController, after the grouping may have changed
// the group rows.
void TTMTaskGridView::modelRearranged() {
    if (m_alwaysExpand)
        expandAll();
    else if (!m_expandedGroups.isEmpty())
        restoreExpandedGroups(QModelIndex());
    // Group levels indent the first column; it widens so that its content stays visible.
    if (const TTMTaskGridModel* gridModel = GetModel()) {
        const int first = m_header->logicalIndex(0);
        const int levels = static_cast<int>(gridModel->GetGroupColumns().size());
        // Each grouping level indents the first visual column by one indentation: a default width
        // of 150 with indentation 20 and 2 levels wants 190. The column only widens, never
        // narrows.
        const int wanted = defaultTaskColumnWidth(first) + indentation() * levels;
        if (first >= 0 && levels > 0 && m_header->sectionSize(first) < wanted)
            m_header->resizeSection(first, wanted);
    }
    showSortIndicator();
    m_footer->update();
}

// The header shows one indicator, for the first, highest-priority sort column; -1 hides it when
// nothing is sorted.
void TTMTaskGridView::showSortIndicator() {
    const TTMTaskGridModel* gridModel = GetModel();
    if (!gridModel || gridModel->GetSortColumns().empty()) {
        m_header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    const auto& first = gridModel->GetSortColumns().front();
    m_header->setSortIndicator(first.Column, first.Order);
}

// Ctrl-click adds a column as ascending or flips one already in the sort. A plain click flips the
// sole sort column, else replaces the sort with the clicked column ascending. With [Due asc, Name
// asc], Ctrl-clicking Name gives [Due asc, Name desc]; a plain click on Due gives [Due asc].
void TTMTaskGridView::headerClicked(int section) {
    TTMTaskGridModel* gridModel = GetModel();
    if (!gridModel || section < 0 || section >= kTaskColumnCount || !taskGridColumn(section).Sortable) {
        // The header moved its indicator to the clicked section already: it goes back.
        showSortIndicator();
        return;
    }
    std::vector<TTMTaskGridModel::TSortColumn> columns = gridModel->GetSortColumns();
    const auto found =
        std::find_if(columns.begin(), columns.end(),
                     [section](const TTMTaskGridModel::TSortColumn& c) { return c.Column == section; });
    const bool adding = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    if (found != columns.end() && (adding || columns.size() == 1)) {
        found->Order = found->Order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else if (adding) {
        columns.push_back({section, Qt::AscendingOrder});
    } else {
        columns = {{section, Qt::AscendingOrder}};
    }
    gridModel->SetSortColumns(std::move(columns));
    showSortIndicator();
}

// column may be -1 or past the table; only the entries that apply to a known column are added for
// it. The caller owns and runs the menu.
std::unique_ptr<QMenu> TTMTaskGridView::CreateHeaderMenu(int column) {
    TTMTaskGridModel* gridModel = GetModel();
    if (!gridModel)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    const bool known = column >= 0 && column < kTaskColumnCount;
    const auto findIn = [column](const std::vector<TTMTaskGridModel::TSortColumn>& columns) {
        return std::find_if(columns.begin(), columns.end(),
                            [column](const TTMTaskGridModel::TSortColumn& c) { return c.Column == column; });
    };
    if (known && taskGridColumn(column).Sortable) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            QAction* sort =
                menu->addAction(order == Qt::AscendingOrder ? tr("Sort Ascending") : tr("Sort Descending"));
            connect(sort, &QAction::triggered, this, [this, gridModel, column, order] {
                // Choosing a direction replaces the whole sort with this one column.
                gridModel->SetSortColumns({{column, order}});
                showSortIndicator();
            });
        }
    }
    QAction* clearSorting = menu->addAction(tr("Clear Sorting"));
    clearSorting->setEnabled(gridModel->IsSorted());
    connect(clearSorting, &QAction::triggered, this, [this, gridModel] {
        gridModel->ClearSorting();
        showSortIndicator();
    });
    menu->addSeparator();
    if (known && taskGridColumn(column).Groupable) {
        std::vector<TTMTaskGridModel::TSortColumn> groups = gridModel->GetGroupColumns();
        const bool grouped = findIn(groups) != groups.end();
        QAction* group = menu->addAction(grouped ? tr("Ungroup By This Column") : tr("Group By This Column"));
        // grouped is fixed when the menu is built. Grouping appends the column as the innermost
        // level, ascending; ungrouping removes only this column and keeps the other levels.
        connect(group, &QAction::triggered, this, [gridModel, column, grouped, findIn] {
            std::vector<TTMTaskGridModel::TSortColumn> columns = gridModel->GetGroupColumns();
            if (grouped)
                columns.erase(findIn(columns));
            else
                columns.push_back({column, Qt::AscendingOrder});
            gridModel->SetGroupColumns(std::move(columns));
        });
    }
    QAction* clearGrouping = menu->addAction(tr("Clear Grouping"));
    clearGrouping->setEnabled(gridModel->IsGrouped());
    connect(clearGrouping, &QAction::triggered, this, [gridModel] { gridModel->SetGroupColumns({}); });
    menu->addSeparator();
    if (known) {
        QAction* hide = menu->addAction(tr("Remove This Column"));
        // Hides the column; the Columns submenu shows it again.
        connect(hide, &QAction::triggered, this, [this, column] { setColumnHidden(column, true); });
        QAction* fit = menu->addAction(tr("Best Fit"));
        connect(fit, &QAction::triggered, this, [this, column] { resizeColumnToContents(column); });
    }
    // Every column but the note, which is the preview row.
    QMenu* columns = menu->addMenu(tr("Columns"));
    for (int c = 0; c < kTaskColumnCount; ++c) {
        if (c == tcNote)
            continue;
        // "&" doubled, so that "Due Date&Time" is not read as an access key.
        QAction* entry = columns->addAction(toQString(escapeAmpersands(taskGridColumn(c).Caption)));
        entry->setCheckable(true);
        entry->setChecked(!isColumnHidden(c));
        connect(entry, &QAction::toggled, this, [this, c](bool shown) { setColumnHidden(c, !shown); });
    }
    return menu;
}

// nullptr without a controller or when the column offers no values, and then no menu opens.
std::unique_ptr<QMenu> TTMTaskGridView::CreateFilterMenu(int column) {
    if (!m_controller)
        return nullptr;
    const std::vector<TColumnFilterEntry> entries = m_controller->GetColumnFilterValues(column);
    if (entries.empty())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    for (const TColumnFilterEntry& entry : entries) {
        QAction* action = menu->addAction(QString::fromStdString(entry.Text));
        // The entry is captured by value, so each action keeps its value after the entries vector
        // is gone; the controller is checked again when the action fires.
        connect(action, &QAction::triggered, this, [this, column, entry] {
            if (m_controller)
                m_controller->ColumnFilterChosen(column, entry);
        });
    }
    return menu;
}

// Task rows are drawn by the tree view, then the note under their cells once the row is taller
// than a cell. Group rows are painted whole here: background, branch, bold caption with picture,
// then the group summaries.
void TTMTaskGridView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (!index.data(TTMTaskGridModel::IsGroupRowRole).toBool()) {
        QTreeView::drawRow(painter, option, index);
        if (m_showPreview && option.rect.height() > CellHeight()) {
            // The note under the cells, from the first column's text to the right edge.
            const QString note = index.sibling(index.row(), 0).data(TTMTaskGridModel::PreviewRole).toString();
            const bool selected = selectionModel() && selectionModel()->isSelected(index);
            QRect area = option.rect;
            area.setTop(area.top() + CellHeight());
            // The note starts past one indentation and 4 pixels and runs to 4 pixels short of the
            // viewport's right edge.
            area.setLeft(std::max(area.left(), 0) + indentation() + 4);
            area.setRight(viewport()->width() - 4);
            painter->save();
            // Selected rows use the highlighted text colour; other rows use the style sheet's
            // preview colour, else a fixed blue.
            QColor colour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
            if (!selected)
                colour = property(kPreviewTextProperty).isValid()
                             ? property(kPreviewTextProperty).value<QColor>()
                             : QColor(0x2f, 0x5f, 0x9f);
            painter->setPen(colour);
            QFont font = property(kPreviewFontProperty).isValid()
                             ? property(kPreviewFontProperty).value<QFont>()
                             : option.font;
            font.setItalic(true);
            painter->setFont(font);
            painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, note);
            painter->restore();
        }
        return;
    }
    // A group row: the branch, then its caption across the whole width.
    const int indent = indentation() * (index.data(TTMTaskGridModel::GroupLevelRole).toInt() + 1);
    // Shifted by the header offset so the branch scrolls horizontally with the cells.
    const QRect branch(option.rect.left() - header()->offset(), option.rect.top(), indent,
                       option.rect.height());
    // A style sheet's group row look, else the palette's.
    const QVariant groupBackground = property(kGroupRowBackgroundProperty);
    painter->fillRect(option.rect, groupBackground.isValid() ? QBrush(groupBackground.value<QColor>())
                                                             : option.palette.alternateBase());
    drawBranches(painter, branch, index);
    QFont font = property(kGroupRowFontProperty).isValid() ? property(kGroupRowFontProperty).value<QFont>()
                                                           : option.font;
    font.setBold(true);
    painter->save();
    painter->setFont(font);
    const QVariant groupText = property(kGroupRowTextProperty);
    painter->setPen(groupText.isValid() ? groupText.value<QColor>() : option.palette.color(QPalette::Text));
    QRect text = option.rect.adjusted(branch.right() + 4, 0, 0, 0);
    const QIcon picture = index.sibling(index.row(), 0).data(Qt::DecorationRole).value<QIcon>();
    if (!picture.isNull()) {
        const int size = std::min(16, text.height() - 2);
        picture.paint(painter, QRect(text.left(), text.top() + (text.height() - size) / 2, size, size));
        text.setLeft(text.left() + size + 4);
    }
    QRect captionBounds;
    // captionBounds receives the caption's drawn extent, which decides below where summaries may
    // go.
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      index.sibling(index.row(), 0).data(Qt::DisplayRole).toString(), &captionBounds);
    // The group summaries under their columns, where the caption leaves room.
    painter->setFont(option.font);
    // Logical column 0 carries the caption, so summaries start at column 1. A summary is
    // right-aligned in its column and drawn only when its cell starts more than 8 pixels past the
    // caption's end.
    for (int column = 1; column < kTaskColumnCount; ++column) {
        if (isColumnHidden(column))
            continue;
        const QString summary =
            index.sibling(index.row(), column).data(TTMTaskGridModel::SummaryTextRole).toString();
        if (summary.isEmpty())
            continue;
        const QRect cell(header()->sectionViewportPosition(column) + 2, option.rect.top(),
                         header()->sectionSize(column) - 4, option.rect.height());
        if (cell.left() > captionBounds.right() + 8)
            painter->drawText(cell, Qt::AlignVCenter | Qt::AlignRight,
                              painter->fontMetrics().elidedText(summary, Qt::ElideRight, cell.width()));
    }
    painter->restore();
}

void TTMTaskGridView::updateGeometries() {
    // The footer is one text line with 3 pixels above and below.
    const int footerHeight = fontMetrics().height() + 6;
    // The tree view sets the margins for its header; the footer takes the bottom one.
    QTreeView::updateGeometries();
    const QMargins margins = viewportMargins();
    // Margins are set only when they differ, since setting them lays the view out again.
    if (margins.bottom() != footerHeight)
        setViewportMargins(margins.left(), margins.top(), margins.right(), footerHeight);
    const QRect area = viewport()->geometry();
    // The footer sits right under the viewport, as wide as it, so footer and viewport share their
    // x coordinates.
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), footerHeight);
}

namespace {

// Only the Resource Assignment Bar drags this type.
bool isResourceDrag(const QDropEvent& event) {
    // A drag without MIME data is not a resource drag.
    return event.mimeData() && event.mimeData()->hasFormat(kResourceMimeType);
}

} // namespace

// Only resource drags enter; task rows dragged from this grid are ignored, so they cannot be
// dropped back onto it.
void TTMTaskGridView::dragEnterEvent(QDragEnterEvent* event) {
    if (!isResourceDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

// Accepted only over rows that have a task, so group rows and empty space refuse the resource.
void TTMTaskGridView::dragMoveEvent(QDragMoveEvent* event) {
    const TTMTaskGridModel* model = GetModel();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (isResourceDrag(*event) && model && model->TaskOf(index)) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TTMTaskGridView::dropEvent(QDropEvent* event) {
    const TTMTaskGridModel* model = GetModel();
    const QModelIndex index = indexAt(event->position().toPoint());
    // The checks repeat because the drop can arrive at a position the last move event did not
    // test.
    if (!isResourceDrag(*event) || !model || !model->TaskOf(index)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
    // The payload is the UTF-8 text of the resource format, passed with the task row it was
    // dropped on.
    emit ResourceDropped(index, QString::fromUtf8(event->mimeData()->data(kResourceMimeType)));
}

void TTMTaskGridView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the sections the footer follows.
    if (dx != 0)
        m_footer->update();
}

// Records, before the tree view moves the current index, whether the press hit the row that was
// already current (any column, same parent). mouseReleaseEvent uses it so the click that first
// selects a row does not open its hyperlink.
void TTMTaskGridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex pressed = indexAt(event->position().toPoint());
    m_pressOnFocusedRow =
        pressed.isValid() && selectionModel() && selectionModel()->currentIndex().isValid() &&
        pressed.row() == currentIndex().row() && pressed.parent() == currentIndex().parent();
    QTreeView::mousePressEvent(event);
}

// A left double click on empty space emits EditRequested(false); on a task row, except in the Done
// column, EditRequested(true). Group rows and the Done column keep the tree view's handling.
void TTMTaskGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        if (!index.isValid()) {
            emit EditRequested(false);
            event->accept();
            return;
        }
        if (GetModel() && GetModel()->TaskOf(index) && index.column() != tcDone) {
            emit EditRequested(true);
            event->accept();
            return;
        }
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TTMTaskGridView::keyPressEvent(QKeyEvent* event) {
    // Keys from the keypad carry KeypadModifier, so keypad Enter counts as unmodified.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        const QModelIndex current = currentIndex();
        const bool onTask = GetModel() && GetModel()->TaskOf(current);
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTask) {
            emit EditRequested(true);
            event->accept();
            return;
        }
        // Space toggles only on task rows; on group rows it goes to the tree view.
        if (event->key() == Qt::Key_Space && onTask) {
            emit ToggleDoneRequested();
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

// Finds the next task in display order whose name starts with the typed text, ignoring case and
// wrapping at the end. Tasks deleted since the last refresh are skipped.
void TTMTaskGridView::keyboardSearch(const QString& search) {
    TTMTaskGridModel* gridModel = GetModel();
    if (!gridModel || search.isEmpty())
        return;
    // Keys typed in quick succession make one text; a pause starts a new one.
    if (!m_searchTimer.isValid() || m_searchTimer.elapsed() > QApplication::keyboardInputInterval())
        m_searchText.clear();
    m_searchTimer.start();
    // Pressing one key again keeps the text at that one letter, to cycle through its matches.
    const bool sameKeyAgain = m_searchText.size() == 1 && search == m_searchText;
    if (!sameKeyAgain)
        m_searchText += search;
    const int count = gridModel->VisibleTaskCount();
    if (count == 0)
        return;
    const int current = gridModel->OrderOf(currentIndex());
    // A new text may match the current row; the same key again moves on to the next match.
    const int start = current < 0 ? 0 : (m_searchText.size() == 1 ? current + 1 : current);
    for (int step = 0; step < count; ++step) {
        const int order = (start + step) % count;
        const ITMTask* task = gridModel->VisibleTask(order);
        if (task && QString::fromStdString(task->GetName()).startsWith(m_searchText, Qt::CaseInsensitive)) {
            const QModelIndex found =
                gridModel->IndexOfOrder(order, currentIndex().isValid() ? currentIndex().column() : tcName);
            scrollTo(found);
            selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
            return;
        }
    }
}

// The tree view handles the release first, so selection and current index are up to date. Invalid
// indexes have column -1 and never match the hyperlink column.
void TTMTaskGridView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !m_pressOnFocusedRow || index.column() != tcHyperlink ||
        !m_controller)
        return;
    if (TTMTaskGridModel* gridModel = GetModel())
        if (ITMTask* task = gridModel->TaskOf(index))
            m_controller->ClickHyperlink(*task);
}

} // namespace qel
