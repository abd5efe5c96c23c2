#pragma once

// The task grid's widgets: a tree view over the task list's model with a header whose filterable
// columns carry a filter button (the drop-down of the task list's column filters), a footer with
// the summaries, group rows drawn across the whole width, a progress bar in "Complete" and the state
// pictures in "Info". Sorting follows header clicks: a click sorts by the column alone (again:
// the other way round), a click with Ctrl adds the column to the sort columns.

#include <QHeaderView>
#include <QPointer>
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

// Draws "Complete" as a progress bar and "Info" as the state pictures.
class TTMTaskGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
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

    // The column's filter drop-down, one entry per choice; choosing one writes the filter.
    std::unique_ptr<QMenu> CreateFilterMenu(int column);
    // Groups open as they appear.
    bool GetAlwaysExpand() const { return m_alwaysExpand; }
    void SetAlwaysExpand(bool expand);
    // The footer with the summaries.
    QWidget& GetFooter() const { return *m_footer; }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void headerClicked(int section);
    void showSortIndicator();
    void modelRearranged();

    TTMTaskGridHeader* m_header;
    QWidget* m_footer;
    QPointer<TTMTaskViewController> m_controller;
    bool m_alwaysExpand = false;
    // Whether the row under the last press had the focus already (a hyperlink opens only then).
    bool m_pressOnFocusedRow = false;
};

} // namespace qel
