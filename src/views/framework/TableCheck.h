#pragma once

// A small check table used inside drop-downs: rows of text cells whose first cell is the row's
// check mark ("true" or "false"). The data source shows it to a table view; the controller binds
// the table, the view and the drop-down edit that hosts the view.

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

namespace qel {

class TTMPopupEdit;

// Rows of cells, each row kept as one comma-separated line (a cell holding a blank, a comma or a
// double quote is written between double quotes, inner double quotes doubled).
class TTableCheckData {
public:
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The cell's text; "" outside the table.
    std::string GetCell(int row, int cell) const;
    // Writing beyond the current end first appends empty rows and cells. Negative indexes are ignored.
    void SetCell(int row, int cell, const std::string& text);
    // Cell 0: "true" checks the row.
    bool IsChecked(int row) const { return GetCell(row, 0) == "true"; }
    void SetChecked(int row, bool checked) { SetCell(row, 0, checked ? "true" : "false"); }
    int CellCount(int row) const;

    // The row as its comma-separated line, and back.
    std::string GetLine(int row) const;
    void SetLine(int row, const std::string& line);
    void AddLine(const std::string& line) { SetLine(RowCount(), line); }
    void Clear() { m_rows.clear(); }

    static std::string JoinCells(const std::vector<std::string>& cells);
    static std::vector<std::string> SplitCells(const std::string& line);

private:
    std::vector<std::vector<std::string>> m_rows;
};

// The table as rows of a view: column 0 the check mark, column n the text of cell n.
class TTableCheckDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTableCheckDataSource(QObject* parent = nullptr);

    // The table shown (not owned); nullptr shows nothing.
    void SetData(TTableCheckData* data);
    TTableCheckData* GetData() const { return m_data; }
    void SetColumnCount(int count);
    void SetHeaders(const QStringList& headers);
    // Tells the views that the table changed underneath.
    void Reload();

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    // Runs after every write of a cell.
    std::function<void()> OnChange;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TTableCheckData* m_data = nullptr;
    int m_columnCount = 1;
    QStringList m_headers;
    bool m_modified = false;
};

class TTableCheckController : public QObject {
    Q_OBJECT
public:
    explicit TTableCheckController(QObject* parent = nullptr);

    void SetData(TTableCheckData* data) { m_source.SetData(data); }
    TTableCheckData* GetData() const { return m_source.GetData(); }
    TTableCheckDataSource& GetDataSource() { return m_source; }
    // Shows the table in the view: column 0 a check box, the others text; hooks double-click and
    // keys.
    void SetGridView(QTableView* view, int columnCount);
    QTableView* GetGridView() const { return m_view; }
    // The drop-down edit hosting the view, or nullptr.
    void SetPopupEdit(TTMPopupEdit* edit) { m_edit = edit; }

    // A row chosen (double-click or Enter); the drop-down has closed first.
    std::function<void()> OnSelect;
    // A cell was edited.
    std::function<void()> OnChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void select();
    void cancel();

    TTableCheckDataSource m_source;
    QPointer<QTableView> m_view;
    // The watched objects, compared without a cast: events still arrive while the view is being
    // destroyed.
    QObject* m_viewObject = nullptr;
    QObject* m_viewportObject = nullptr;
    QPointer<TTMPopupEdit> m_edit;
};

} // namespace qel
