/*
 * Keeps a check table as rows of string cells, with a comma-and-quote line form for reading and
 * writing whole rows, and shows it in a QTableView through a table model. In that model, column 0
 * is a check box backed by cell 0 and the other columns are cell text. Edits from the view go
 * through setData into the table, set the modified flag and reach the controller's OnChange. The
 * controller filters the view's and viewport's events: double-click and Enter select, closing the
 * hosting drop-down first, and Esc only closes the drop-down.
 */
#include "views/framework/TableCheck.h"

#include "views/framework/QtText.h"
#include "views/framework/TMPopupEdit.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

namespace qel {

namespace {

// An empty cell needs no quotes and is written bare.
bool needsQuotes(const std::string& cell) {
    return cell.find_first_of(" ,\"") != std::string::npos;
}

} // namespace

// For example, the cells true, a b and say "hi" join to true,"a b","say ""hi""".
std::string TTableCheckData::JoinCells(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += ',';
        const std::string& cell = cells[i];
        if (!needsQuotes(cell)) {
            line += cell;
            continue;
        }
        line += '"';
        for (const char c : cell) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

// A double quote opens quoting anywhere in a cell, not only at its start. Inside quotes a doubled
// quote yields one quote and a single quote closes. For example, true,"a,b",x splits to true, a,b
// and x, and a lone comma splits to two empty cells.
std::vector<std::string> TTableCheckData::SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    if (line.empty())
        return cells;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"')
                cell += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                cell += line[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.push_back(std::move(cell));
            // clear() puts the moved-from string back into a known empty state before the next
            // cell is built.
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell is pushed after the loop, so n separating commas always give n+1 cells.
    cells.push_back(std::move(cell));
    return cells;
}

// A read outside the table returns "" and never grows it.
std::string TTableCheckData::GetCell(int row, int cell) const {
    if (row < 0 || row >= RowCount() || cell < 0)
        return {};
    const auto& cells = m_rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(cell) < cells.size() ? cells[static_cast<std::size_t>(cell)]
                                                         : std::string();
}

void TTableCheckData::SetCell(int row, int cell, const std::string& text) {
    if (row < 0 || cell < 0)
        return;
    // For example, SetCell(2, 3, "x") on an empty table creates three rows, and row 2 gets four
    // cells of which the first three are empty.
    if (row >= RowCount())
        m_rows.resize(static_cast<std::size_t>(row) + 1);
    auto& cells = m_rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(cell) >= cells.size())
        cells.resize(static_cast<std::size_t>(cell) + 1);
    cells[static_cast<std::size_t>(cell)] = text;
}

int TTableCheckData::CellCount(int row) const {
    return row < 0 || row >= RowCount() ? 0 : static_cast<int>(m_rows[static_cast<std::size_t>(row)].size());
}

std::string TTableCheckData::GetLine(int row) const {
    return row < 0 || row >= RowCount() ? std::string() : JoinCells(m_rows[static_cast<std::size_t>(row)]);
}

void TTableCheckData::SetLine(int row, const std::string& line) {
    if (row < 0)
        return;
    if (row >= RowCount())
        m_rows.resize(static_cast<std::size_t>(row) + 1);
    // Replaces the whole row, so a shorter line drops the row's extra cells.
    m_rows[static_cast<std::size_t>(row)] = SplitCells(line);
}

TTableCheckDataSource::TTableCheckDataSource(QObject* parent) : QAbstractTableModel(parent) {}

void TTableCheckDataSource::SetData(TTableCheckData* data) {
    beginResetModel();
    m_data = data;
    endResetModel();
}

void TTableCheckDataSource::SetColumnCount(int count) {
    beginResetModel();
    // At least one column, so the check column always exists.
    m_columnCount = std::max(1, count);
    endResetModel();
}

void TTableCheckDataSource::SetHeaders(const QStringList& headers) {
    m_headers = headers;
    // Only the sections the view shows are announced; headerData also serves only the headers that
    // exist.
    if (m_columnCount > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columnCount - 1);
}

// An empty reset makes the views fetch every row and cell again after the table changed outside
// the model.
void TTableCheckDataSource::Reload() {
    beginResetModel();
    endResetModel();
}

int TTableCheckDataSource::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_data ? 0 : m_data->RowCount();
}

int TTableCheckDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columnCount;
}

QVariant TTableCheckDataSource::data(const QModelIndex& index, int role) const {
    // The column count does not depend on a row's cell count: columns past a row's last cell show
    // "", and writing to them grows the row.
    if (!m_data || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // Column 0 gives only the check state, so its "true" or "false" text is not shown.
    if (index.column() == 0)
        return role == Qt::CheckStateRole
                   ? QVariant(m_data->IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return toQString(m_data->GetCell(index.row(), index.column()));
    return {};
}

bool TTableCheckDataSource::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!m_data || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    if (index.column() == 0) {
        if (role != Qt::CheckStateRole)
            return false;
        // The view passes the check state as an int; value<Qt::CheckState>() converts it back
        // before the comparison.
        m_data->SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    } else {
        if (role != Qt::EditRole)
            return false;
        m_data->SetCell(index.row(), index.column(), value.toString().toStdString());
    }
    // The flag stays set until SetModified(false).
    m_modified = true;
    emit dataChanged(index, index);
    if (OnChange)
        OnChange();
    return true;
}

Qt::ItemFlags TTableCheckDataSource::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Column 0 can be checked but not edited as text; the other columns are the reverse.
    return index.column() == 0 ? base | Qt::ItemIsUserCheckable : base | Qt::ItemIsEditable;
}

QVariant TTableCheckDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    // Without a header text, the section falls back to the base model's default.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

TTableCheckController::TTableCheckController(QObject* parent) : QObject(parent), m_source(this) {
    // Forwards the data source's change hook to the controller's own OnChange, so users hook only
    // the controller.
    m_source.OnChange = [this] {
        if (OnChange)
            OnChange();
    };
}

void TTableCheckController::SetGridView(QTableView* view, int columnCount) {
    // Detaches from the previous view before taking the new one, so two views never drive the same
    // controller.
    if (m_view) {
        m_view->removeEventFilter(this);
        m_view->viewport()->removeEventFilter(this);
        disconnect(m_view, nullptr, this, nullptr);
    }
    m_view = view;
    m_viewObject = view;
    m_viewportObject = view ? view->viewport() : nullptr;
    if (!view)
        return;
    // Clearing the raw pointers on destruction stops the filter from matching objects that no
    // longer exist.
    connect(view, &QObject::destroyed, this, [this] {
        m_viewObject = nullptr;
        m_viewportObject = nullptr;
    });
    // The column count is set before setModel, so the view's first query already sees the final
    // columns.
    m_source.SetColumnCount(columnCount);
    view->setModel(&m_source);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-click is not an edit trigger here; the filter turns it into a selection. Cells are
    // edited with F2 or a click on an already selected cell.
    view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    view->verticalHeader()->hide();
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

bool TTableCheckController::eventFilter(QObject* watched, QEvent* event) {
    if (watched && (watched == m_viewObject || watched == m_viewportObject)) {
        // Mouse events arrive at the viewport; the double-click is consumed so the view does not
        // handle it as well.
        if (event->type() == QEvent::MouseButtonDblClick && watched == m_viewportObject) {
            select();
            return true;
        }
        // While a cell is edited the keys go to its editor, not to the view.
        if (event->type() == QEvent::KeyPress && watched == m_viewObject) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Return and Enter are consumed so the view does not act on them too.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                select();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                cancel();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TTableCheckController::select() {
    // CloseUp is called without askFirst, so close-query cannot keep the drop-down open before
    // OnSelect runs.
    if (m_edit && m_edit->IsDroppedDown())
        m_edit->CloseUp();
    if (OnSelect)
        OnSelect();
}

void TTableCheckController::cancel() {
    if (m_edit && m_edit->IsDroppedDown())
        m_edit->CloseUp();
}

} // namespace qel
