#pragma once

// The category tree control: a tree over the category tree model with a footer below the columns
// (the sums of "UnDone" and "Total"), no header sorting, drags of categories within the tree and
// drops of categories and task rows onto a node. Keys, activation and drops are decided by the
// handler (the category tree controller); the view only finds the node concerned.

#include <QPointer>
#include <QStringList>
#include <QTreeView>

class QMimeData;

namespace qel {

class ICategoryTreeViewHandler {
public:
    virtual ~ICategoryTreeViewHandler() = default;
    // A key pressed in the tree; true when the handler consumed it.
    virtual bool TreeKeyPressed(QKeyEvent& event) = 0;
    // A double-click on a node's cell (not on its expand button).
    virtual void TreeActivated(const QModelIndex& index, Qt::KeyboardModifiers modifiers) = 0;
    // A click with Alt held on a node.
    virtual void TreeAltClicked(const QModelIndex& index, Qt::KeyboardModifiers modifiers) = 0;
    // Whether the drag may drop onto the node (target is always a node).
    virtual bool TreeCanDrop(const QMimeData& mime, const QModelIndex& target) = 0;
    virtual void TreeDropped(const QMimeData& mime, const QModelIndex& target) = 0;
};

class TCategoryTreeView final : public QTreeView {
    Q_OBJECT
public:
    explicit TCategoryTreeView(QWidget* parent = nullptr);
    ~TCategoryTreeView() override;

    void SetHandler(ICategoryTreeViewHandler* handler) { m_handler = handler; }
    ICategoryTreeViewHandler* GetHandler() const { return m_handler; }

    // The footer row below the columns; hidden in the drop-down.
    void SetFooterVisible(bool visible);
    bool IsFooterVisible() const { return m_footerVisible; }
    // The text under a column (empty for none).
    void SetFooterText(int column, const QString& text);
    QString FooterText(int column) const;
    QWidget& GetFooter() const { return *m_footer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    friend class TCategoryTreeFooter;
    // The node under the point of the viewport (column 0), or an invalid index.
    QModelIndex nodeAt(const QPoint& point) const;
    // Whether the point lies on the node's cells rather than its indentation or expand button.
    bool onCell(const QModelIndex& index, const QPoint& point) const;
    void placeFooter();

    QPointer<QWidget> m_footer;
    QStringList m_footerTexts;
    ICategoryTreeViewHandler* m_handler = nullptr;
    bool m_footerVisible = true;
};

} // namespace qel
