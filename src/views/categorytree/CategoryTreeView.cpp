/*
 * Shows the category model as a tree with a footer row painted under the columns. It passes keys,
 * Alt-clicks, double-clicks and drops to an optional handler in m_handler. The footer is a child
 * widget kept in the bottom viewport margin: placeFooter reserves that margin and positions the
 * footer after each resize or geometry update, and header resize and move signals repaint it.
 * Drops are judged by the handler's TreeCanDrop on every move over a node and carried out by
 * TreeDropped.
 */
#include "views/categorytree/CategoryTreeView.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace qel {

// The footer: one cell under each visible column, aligned with the header's sections.
class TCategoryTreeFooter final : public QWidget {
public:
    explicit TCategoryTreeFooter(TCategoryTreeView& tree) : QWidget(&tree), m_tree(tree) {
        setObjectName(QStringLiteral("CategoryTreeFooter"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

    // The width is unused because placeFooter sets the geometry; the height is one line of text
    // plus 6 pixels.
    QSize sizeHint() const override { return {0, fontMetrics().height() + 6}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
        painter.setPen(palette().color(QPalette::ButtonText));
        const QHeaderView* header = m_tree.header();
        // Header section positions are in viewport coordinates, and the offset converts them to
        // the footer's coordinates, which start at the viewport's left.
        const int offset = m_tree.viewport()->x() - x();
        for (int column = 0; column < m_tree.m_footerTexts.size(); ++column) {
            const QString& text = m_tree.m_footerTexts[column];
            // Empty texts and hidden columns draw nothing.
            if (text.isEmpty() || header->isSectionHidden(column))
                continue;
            const QRect cell(header->sectionViewportPosition(column) + offset, 1, header->sectionSize(column),
                             height() - 1);
            // The text is right-aligned with 3 pixels of padding on each side.
            painter.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

private:
    TCategoryTreeView& m_tree;
};

TCategoryTreeView::TCategoryTreeView(QWidget* parent) : QTreeView(parent) {
    m_footer = new TCategoryTreeFooter(*this);
    // Sorting is off so the rows keep the category tree's order.
    setSortingEnabled(false);
    header()->setSectionsClickable(false);
    header()->setSortIndicatorShown(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Drops always target the node under the cursor, so no between-rows indicator is drawn.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setExpandsOnDoubleClick(false);
    // The footer's cells follow the header's sections, so it repaints whenever a section is
    // resized or moved.
    connect(header(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(header(), &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    placeFooter();
}

TCategoryTreeView::~TCategoryTreeView() = default;

void TCategoryTreeView::SetFooterVisible(bool visible) {
    m_footerVisible = visible;
    placeFooter();
}

void TCategoryTreeView::SetFooterText(int column, const QString& text) {
    if (column < 0)
        return;
    // The list is padded with empty texts up to the column. Negative columns are ignored, and an
    // unchanged text causes no repaint.
    while (m_footerTexts.size() <= column)
        m_footerTexts.append(QString());
    if (m_footerTexts[column] == text)
        return;
    m_footerTexts[column] = text;
    m_footer->update();
}

QString TCategoryTreeView::FooterText(int column) const {
    return column >= 0 && column < m_footerTexts.size() ? m_footerTexts[column] : QString();
}

void TCategoryTreeView::placeFooter() {
    const int height = m_footerVisible ? m_footer->sizeHint().height() : 0;
    // The tree view keeps the top margin for its header; the footer takes the bottom one.
    const QMargins margins = viewportMargins();
    // Comparing first leaves the margins untouched when the height already matches.
    if (margins.bottom() != height)
        setViewportMargins(margins.left(), margins.top(), margins.right(), height);
    m_footer->setVisible(m_footerVisible);
    if (m_footerVisible) {
        const QRect area = viewport()->geometry();
        // The footer sits directly below the viewport, across its full width.
        m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), height);
        m_footer->update();
    }
}

void TCategoryTreeView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    placeFooter();
}

void TCategoryTreeView::updateGeometries() {
    QTreeView::updateGeometries();
    // The check skips geometry updates that arrive before the footer exists.
    if (m_footer)
        placeFooter();
}

QModelIndex TCategoryTreeView::nodeAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    // Any column of a row resolves to that row's column-0 index, which the handler receives.
    return index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
}

bool TCategoryTreeView::onCell(const QModelIndex& index, const QPoint& point) const {
    // Column 0's visual rectangle starts after the indentation and the expand button.
    const QModelIndex cell = indexAt(point);
    if (!cell.isValid())
        return false;
    if (cell.column() != 0)
        return true;
    // In column 0, a point left of the node's rectangle lies on the indentation or expand button
    // and does not count as on the cell.
    return point.x() >= visualRect(index).left();
}

void TCategoryTreeView::keyPressEvent(QKeyEvent* event) {
    // The handler gets the key first, and the tree's own handling runs only when it declines.
    if (m_handler && m_handler->TreeKeyPressed(*event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TCategoryTreeView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // An Alt+left click on a cell makes the node current and goes to the handler, bypassing the
    // base class's selection and drag start.
    if (m_handler && event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier)) {
        const QModelIndex index = nodeAt(point);
        if (index.isValid() && onCell(index, point)) {
            setCurrentIndex(index);
            m_handler->TreeAltClicked(index, event->modifiers());
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void TCategoryTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = nodeAt(point);
    // Expanding on double-click is off, so a double-click on a cell activates the node through the
    // handler instead.
    if (m_handler && event->button() == Qt::LeftButton && index.isValid() && onCell(index, point)) {
        setCurrentIndex(index);
        m_handler->TreeActivated(index, event->modifiers());
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TCategoryTreeView::dragEnterEvent(QDragEnterEvent* event) {
    // Dragging over the tree focuses it; whether a drop is possible depends on the node under the
    // cursor, so the drag is taken in and judged as it moves.
    setFocus(Qt::OtherFocusReason);
    event->acceptProposedAction();
}

void TCategoryTreeView::dragMoveEvent(QDragMoveEvent* event) {
    const QModelIndex index = nodeAt(event->position().toPoint());
    if (!m_handler || !index.isValid() || !event->mimeData() ||
        !m_handler->TreeCanDrop(*event->mimeData(), index)) {
        event->ignore();
        return;
    }
    // The node under the cursor becomes the focused one while dragging.
    if (currentIndex().siblingAtColumn(0) != index)
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    event->acceptProposedAction();
}

void TCategoryTreeView::dropEvent(QDropEvent* event) {
    const QModelIndex index = nodeAt(event->position().toPoint());
    if (!m_handler || !index.isValid() || !event->mimeData() ||
        !m_handler->TreeCanDrop(*event->mimeData(), index)) {
        event->ignore();
        return;
    }
    // The drop is carried out here: the drag source must not remove anything afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The handler runs after the event is accepted, with the node under the cursor as the target.
    m_handler->TreeDropped(*event->mimeData(), index);
}

} // namespace qel
