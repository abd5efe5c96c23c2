#pragma once

// The resource grid: the resource manager as a table (TTMResourceDataSource), the item model over
// it and the grid control with its footer. The columns are read-only; the "E-Mail" column is drawn
// as a hyperlink that reacts to a single click, and the footer shows the number of rows under
// "Name".

#include "model/TMResource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTreeView>
#include <string>
#include <vector>

namespace qel {

enum EResourceColumn : int {
    rcName,
    rcEMail,
    rcAddress,
    rcPhone,
    rcJobTitle,
    rcFileName,
    rcDepartment,
    kResourceColumnCount
};

// The resources of the manager as rows in manager order, the resource's identifier as row key.
class TTMResourceDataSource {
public:
    void SetManager(ITMResourceManager* manager) { m_manager = manager; }
    ITMResourceManager* GetManager() const { return m_manager; }

    int GetRecordCount() const;
    // The resource of the row; nullptr outside the rows.
    ITMResource* GetResource(int row) const;
    // The value of the column as text; empty outside the rows and columns.
    std::string GetValue(int row, int column) const;
    std::string GetRecordId(int row) const;
    // The row of the resource with the identifier, or -1.
    int RowOfId(const std::string& id) const;

    static const char* ColumnCaption(int column);

private:
    ITMResourceManager* m_manager = nullptr;
};

class TTMResourceGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTMResourceGridModel(TTMResourceDataSource& source, QObject* parent = nullptr);

    TTMResourceDataSource& GetSource() const { return m_source; }
    ITMResource* ResourceOf(const QModelIndex& index) const;
    QModelIndex IndexOfResource(const ITMResource& resource, int column = rcName) const;
    // "Count: " and the number of rows, shown under "Name".
    QString FooterText(int column) const;
    // Reads the rows again (the persistent indexes are lost; the controller restores its focus).
    void Refresh();
    // The model row of the resource with the identifier, or -1; the identifier of a row.
    int RowOfId(const std::string& id) const;
    std::string RecordIdOfRow(int row) const;
    // Rows in manager order, or sorted by a column's text (a click on its header); -1: manager order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int GetSortColumn() const { return m_sortColumn; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void order();

    TTMResourceDataSource& m_source;
    int m_rows = 0;
    // Model row to manager position.
    std::vector<int> m_order;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// The grid control: multiple rows selectable, typing searches the names. Enter and a double click
// (on a row or on the empty space) ask for editing; a click on an "E-Mail" link asks for the mail.
class TTMResourceGridView final : public QTreeView {
    Q_OBJECT
public:
    explicit TTMResourceGridView(QWidget* parent = nullptr);
    ~TTMResourceGridView() override;

    TTMResourceGridModel* GetModel() const;
    QWidget& GetFooter() const { return *m_footer; }
    bool m_columnsSized = false;
    void setModel(QAbstractItemModel* model) override;

signals:
    void EditRequested();
    void EMailClicked(const QModelIndex& index);

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_footer;
};

} // namespace qel
