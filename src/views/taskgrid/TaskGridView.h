#pragma once

// The task grid's widgets: a tree view over the task list's model with a header whose filterable
// columns carry a filter button (the drop-down of the task list's column filters), a footer with
// the summaries, group rows drawn across the whole width, a progress bar in "Complete" and the state
// pictures in "Info". Sorting follows header clicks: a click sorts by the column alone (again:
// the other way round), a click with Ctrl adds the column to the sort columns.

#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <memory>

class QMenu;

namespace qel {

class TTMTaskViewController;
class TTMTaskGridModel;

class TTMTaskGridHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit TTMTaskGridHeader(QWidget* parent = nullptr);
    // The filter button of a column that has a filter drop-down; empty for the others.
    QRect FilterButtonRect(int logicalIndex) const;

signals:
    void FilterButtonClicked(int logicalIndex, const QPoint& globalPosition);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
};

class TTMTaskGridView;

// Draws "Complete" as a progress bar and "Info" as the state pictures; with the preview row shown,
// the cells take the row's upper part and the note the rest.
class TTMTaskGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TTMTaskGridDelegate(TTMTaskGridView& view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // Overdue times are red in a shade that reads on the rows' background, light or dark.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TTMTaskGridView& m_view;
};

class TTMTaskGridView final : public QTreeView {
    Q_OBJECT
public:
    explicit TTMTaskGridView(QWidget* parent = nullptr);
    ~TTMTaskGridView() override;

    // Shows the controller's model and hands the controller this view; nullptr unbinds.
    void SetController(TTMTaskViewController* controller);
    TTMTaskViewController* GetController() const;
    TTMTaskGridModel* GetModel() const;
    TTMTaskGridHeader& GetHeader() const { return *m_header; }

    // The header's menu for the column: sorting, grouping, hiding and the list of columns.
    std::unique_ptr<QMenu> CreateHeaderMenu(int column);
    // The column's filter drop-down, one entry per choice; choosing one writes the filter.
    std::unique_ptr<QMenu> CreateFilterMenu(int column);
    // Groups open as they appear.
    bool GetAlwaysExpand() const { return m_alwaysExpand; }
    void SetAlwaysExpand(bool expand);
    // Open and close every group; the groups keep that state across refilters.
    void expandAll();
    void collapseAll();
    // The footer with the summaries.
    QWidget& GetFooter() const { return *m_footer; }

    // The preview row: the note of each task under its cells ("Show Notes").
    bool GetShowPreview() const { return m_showPreview; }
    void SetShowPreview(bool show);
    // At most this many note lines in a preview; 0 lets the preview grow to fit the whole note.
    int GetPreviewMaxLines() const { return m_previewMaxLines; }
    void SetPreviewMaxLines(int lines);
    // The height of a data row without its preview; 0 = from the font.
    int GetDataRowHeight() const { return m_dataRowHeight; }
    void SetDataRowHeight(int height);
    // The height the cells of a row take (the data row height, or the font's).
    int CellHeight() const;
    // The height of the task row's preview (0 without one).
    int PreviewHeight(const QModelIndex& index) const;

signals:
    // Enter on a row, or a double click on a data cell (task) or outside the rows (none).
    void EditRequested(bool onTask);
    // Space on a task row.
    void ToggleDoneRequested();
    // A resource from the Resource Assignment Bar was dropped on a task row.
    void ResourceDropped(const QModelIndex& index, const QString& resourceId);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    // Only a resource is dropped on the grid, and only on a task row.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    // Typing jumps to the next task whose name starts with the typed text.
    void keyboardSearch(const QString& search) override;

protected:
private:
    void headerClicked(int section);
    void showSortIndicator();
    void modelRearranged();
    // Opens again the groups under parent that the user left open, also those that were gone for a
    // while (filtered out) and came back.
    void restoreExpandedGroups(const QModelIndex& parent);
    void groupExpanded(const QModelIndex& index, bool expanded);

    TTMTaskGridHeader* m_header;
    QWidget* m_footer;
    QPointer<TTMTaskViewController> m_controller;
    bool m_alwaysExpand = false;
    // The open groups by their identity (GroupKeyRole): the rebuilds of a refilter keep a group's
    // persistent index only while the group exists, and a group may vanish and come back.
    QSet<QString> m_expandedGroups;
    bool m_showPreview = false;
    int m_previewMaxLines = 3;
    int m_dataRowHeight = 0;
    // The incremental search's text and when its last key came.
    QString m_searchText;
    QElapsedTimer m_searchTimer;
    // Whether the row under the last press had the focus already (a hyperlink opens only then).
    bool m_pressOnFocusedRow = false;
};

} // namespace qel
