#pragma once

// What a column layout needs of a grid view: its columns (component name, caption, whether the user
// may show and hide it), their order, widths and visibility, the grouping and the sorting, a repaint
// suspension while a layout is applied, and a callback for every change the user makes to them.
// Columns are named by their logical index (the model's column number), which stays put while the
// user moves the columns around; positions are the visual order of the header.
//
// Two grids implement it: the task grid (TTaskGridColumnLayout) and the resource grid
// (TResourceGridColumnLayout). Capturing a layout from a grid and applying one to it
// (CaptureColumnLayout, ApplyColumnLayout) are written against this interface.

#include "model/ColumnsLayoutStore.h"

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QHeaderView;
class QTreeView;

namespace qel {

class TTMTaskGridView;
class TTMTaskGridModel;
class TTMResourceGridView;

// A sorting or grouping column with its order.
struct TLayoutSortColumn {
    int Column = 0;
    Qt::SortOrder Order = Qt::AscendingOrder;
    friend bool operator==(const TLayoutSortColumn&, const TLayoutSortColumn&) = default;
};

class IColumnLayoutGrid {
public:
    using TChangedCallback = std::function<void()>;
    virtual ~IColumnLayoutGrid() = default;

    // The grid control (its in-place editing ends before a layout is taken from it).
    virtual QTreeView& GetView() const = 0;

    // The columns, by logical index.
    virtual int GetColumnCount() const = 0;
    virtual std::string GetColumnName(int column) const = 0;
    virtual QString GetColumnCaption(int column) const = 0;
    // Whether the user may show and hide the column (the column menu and chooser list it).
    virtual bool IsCustomizable(int column) const = 0;
    // The column with the component name (compared exactly), or -1.
    int FindColumn(std::string_view name) const;

    // Order: the position (visual index) of a column, the column at a position, and moving.
    virtual int GetPosition(int column) const = 0;
    virtual int GetColumnAt(int position) const = 0;
    virtual void MoveColumn(int column, int position) = 0;
    // The width, also of a hidden column (the width it gets back when shown).
    virtual int GetWidth(int column) const = 0;
    virtual void SetWidth(int column, int width) = 0;
    virtual bool IsVisible(int column) const = 0;
    virtual void SetVisible(int column, bool visible) = 0;

    // Grouping, from the outermost group inwards, each with its group order; empty without grouping.
    virtual std::vector<TLayoutSortColumn> GetGrouping() const = 0;
    virtual void SetGrouping(std::vector<TLayoutSortColumn> columns) = 0;
    // The column's place in the grouping, or -1.
    int GetGroupIndex(int column) const;
    // Sorting of the columns that do not group, in sort priority order.
    virtual std::vector<TLayoutSortColumn> GetSorting() const = 0;
    virtual void SetSorting(std::vector<TLayoutSortColumn> columns) = 0;

    // Repaint suspension; brackets nest. Changes in between still count as the user's.
    virtual void SuspendRepaint() = 0;
    virtual void ResumeRepaint() = 0;
    // A layout being applied: repaint suspended and changes not reported; brackets nest.
    virtual void BeginApply() = 0;
    virtual void EndApply() = 0;
    // Called after each change of order, width, visibility, grouping or sorting outside an apply.
    virtual void SetOnChanged(TChangedCallback callback) = 0;
    // Reports a change of visibility since the last look. A header whose last section stretches
    // tells no one when a column is hidden, so the controller looks before it trusts its flag.
    virtual void CheckVisibility() = 0;
};

// The parts both grids share: the header's order, widths and visibility, the repaint suspension and
// the change reports of the header.
class THeaderColumnLayoutGrid : public QObject, public IColumnLayoutGrid {
    Q_OBJECT
public:
    explicit THeaderColumnLayoutGrid(QTreeView& view);
    ~THeaderColumnLayoutGrid() override;

    QTreeView& GetView() const override { return m_view; }
    int GetPosition(int column) const override;
    int GetColumnAt(int position) const override;
    void MoveColumn(int column, int position) override;
    int GetWidth(int column) const override;
    void SetWidth(int column, int width) override;
    bool IsVisible(int column) const override;
    void SetVisible(int column, bool visible) override;
    void SuspendRepaint() override;
    void ResumeRepaint() override;
    void BeginApply() override;
    void EndApply() override;
    void SetOnChanged(TChangedCallback callback) override { m_onChanged = std::move(callback); }
    void CheckVisibility() override;

protected:
    QHeaderView& header() const;
    // Reports a change of the user's (nothing while a layout is applied).
    void changed();

private:
    void sectionResized(int column, int oldSize, int newSize);
    std::vector<bool> hiddenColumns() const;

    QTreeView& m_view;
    // The hidden sections at the last look.
    std::vector<bool> m_hidden;
    TChangedCallback m_onChanged;
    int m_repaintDepth = 0;
    int m_applyDepth = 0;
    bool m_updatesWereEnabled = true;
};

// The task grid: its columns as the task list defines them ("Note" is the preview row, so the user
// neither shows nor hides it as a column), grouping and sorting through the grid's model.
class TTaskGridColumnLayout final : public THeaderColumnLayoutGrid {
    Q_OBJECT
public:
    TTaskGridColumnLayout(TTMTaskGridView& view, TTMTaskGridModel& model);

    int GetColumnCount() const override;
    std::string GetColumnName(int column) const override;
    QString GetColumnCaption(int column) const override;
    bool IsCustomizable(int column) const override;
    void SetVisible(int column, bool visible) override;
    std::vector<TLayoutSortColumn> GetGrouping() const override;
    void SetGrouping(std::vector<TLayoutSortColumn> columns) override;
    std::vector<TLayoutSortColumn> GetSorting() const override;
    void SetSorting(std::vector<TLayoutSortColumn> columns) override;

private:
    TTMTaskGridModel& m_model;
};

// The resource grid: seven columns, no grouping, sorting by one column at a time through the header
// (which sorts the model).
class TResourceGridColumnLayout final : public THeaderColumnLayoutGrid {
    Q_OBJECT
public:
    explicit TResourceGridColumnLayout(TTMResourceGridView& view);

    int GetColumnCount() const override;
    std::string GetColumnName(int column) const override;
    QString GetColumnCaption(int column) const override;
    bool IsCustomizable(int column) const override { return column >= 0 && column < GetColumnCount(); }
    void BeginApply() override;
    std::vector<TLayoutSortColumn> GetGrouping() const override { return {}; }
    void SetGrouping(std::vector<TLayoutSortColumn>) override {}
    std::vector<TLayoutSortColumn> GetSorting() const override;
    void SetSorting(std::vector<TLayoutSortColumn> columns) override;

private:
    TTMResourceGridView& m_resourceView;
};

// The component names of the resource grid's columns, in column order.
const std::vector<std::string>& resourceGridColumnNames();

// Replaces the layout's columns and sort list by the grid's present arrangement: one record per
// column in display order (name, visibility, width, group index), then one sort line per ordering
// column, the grouping columns first (their group order), then the sorting ones, each as the
// column's logical index, "=" and 1 (ascending) or 2 (descending).
void CaptureColumnLayout(const IColumnLayoutGrid& grid, TSTColumnList& layout);

// Arranges the grid as the layout says, inside an apply bracket. The layout's columns take the first
// positions in stored order; names the grid does not have are skipped, and a name given twice counts
// only where it first appears. Columns the layout does not mention follow them and keep their other
// settings. Then the mentioned columns get their visibility, width and group index; then sorting is
// cleared (grouping stays) and set from the sort list, a line naming a grouping column giving its
// group order.
void ApplyColumnLayout(const TSTColumnList& layout, IColumnLayoutGrid& grid);

} // namespace qel
