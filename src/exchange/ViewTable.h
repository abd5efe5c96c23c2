#pragma once

// A view as plain rows: what the task grid, the resource grid or the category tree shows, with
// every group or node expanded, in the order shown, without any widget. The view exporters
// (spreadsheet, web page, text, XML) and the printed reports write these rows; the window and the
// companion build them from the same arrangement the grid shows. Rows are produced one at a time
// by a row source, so that a view of any size is written without holding all its texts at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// How a column's values are typed in the files that know types (the spreadsheet).
enum class EViewCellKind : std::uint8_t {
    Text,    // shown as text
    Number,  // a number, shown as the grid shows it
    Date,    // a date-time serial (days since 30 Dec 1899, the fraction the time of day)
    Boolean, // a check box (0 or 1)
};

struct TViewColumn {
    std::string Name;    // the column's component name
    std::string Caption; // the header text
    int Width = 100;     // in pixels, as the grid shows it
    EViewCellKind Kind = EViewCellKind::Text;
};

// One cell: the text the grid shows, and for typed columns the value behind it.
struct TViewCell {
    std::string Text;
    double Value = 0;
    bool HasValue = false; // false: an empty cell (or a text without a typed value)
};

struct TViewRow {
    // 0 for a data row; for a group row (the grid) or a node (the tree: every row is one) its level
    // from 1 (the outermost) on. A group row carries its caption in GroupCaption and no cells.
    int Level = 0;
    bool IsGroup = false;
    std::string GroupCaption;
    std::vector<TViewCell> Cells; // one per column, for data rows and tree nodes
};

// The rows of a view, in display order; a writer may read them more than once.
class IViewRowSource {
public:
    virtual ~IViewRowSource() = default;
    virtual int RowCount() const = 0;
    // Fills the row at the index (0 <= index < RowCount()); the row object is reused between calls.
    virtual void GetRow(int index, TViewRow& row) const = 0;
};

// Rows held in memory: small views (the category tree, the resource list) and tests.
class TViewRowList final : public IViewRowSource {
public:
    std::vector<TViewRow> Rows;
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    void GetRow(int index, TViewRow& row) const override { row = Rows[static_cast<std::size_t>(index)]; }
};

struct TViewTable {
    std::string Title; // the view's caption: "Tasks", "Resources", "Categories"
    std::vector<TViewColumn> Columns;
    const IViewRowSource* Rows = nullptr;
};

} // namespace qel
