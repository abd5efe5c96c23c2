/*
 * These tests drive the task grid view through a view controller bound to the grid database's
 * facade. bind() gives the controller the facade and the view the controller, so the view shows
 * the controller's model and writes to the facade's filter manager. The tests check the initial
 * column set and filter buttons, strike-out and the footer count, and group rows under Always
 * Expand. They use real mouse clicks on the header to test sorting and the sort arrow. The filter
 * drop-down menu is checked for writing the work filter. Open and closed groups are checked to
 * survive category-filter changes.
 */
#include "views/taskgrid/TaskGridView.h"

#include "TaskGridTestSupport.h"
#include "filter/TMFilterItemFieldTypes.h"
#include "filter/TMFilterManager.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QFont>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

// The controller is declared before the view, so the view, which points at it, is destroyed first.
class TaskGridViewTest : public ::testing::Test {
protected:
    GridDatabase db;
    TTMTaskViewController controller;
    TTMTaskGridView view;

    // Called after the test's tasks exist. It gives the view a fixed size so the header sections
    // have positions to click.
    void bind() {
        controller.SetFacade(&db.facade);
        view.SetController(&controller);
        view.resize(900, 400);
    }
};

TEST_F(TaskGridViewTest, StartsWithTheInitialColumnsAndDrawsEveryKindOfRow) {
    ITMTask& noted = db.add("Noted", fields().due(at(2024, 5, 14, 8)));
    noted.SetNote({"A note"});
    noted.SetHyperlink("https://example.org");
    noted.SetComplete(60);
    db.add("Done", fields().priority(tpHigh).done());
    bind();

    EXPECT_FALSE(view.isColumnHidden(tcName));
    EXPECT_FALSE(view.isColumnHidden(tcDueDateTime));
    // These columns start hidden while Name and Due Date&Time start visible.
    for (const int column : {tcDueDate, tcDaysLeft, tcReminderTime, tcDateCreated, tcDateOpened,
                             tcDateCompleted, tcActualTime, tcNote})
        EXPECT_TRUE(view.isColumnHidden(column)) << column;
    // Only filterable columns get a drop-down button; Name's rect is invalid.
    EXPECT_TRUE(view.GetHeader().FilterButtonRect(tcPriority).isValid());
    EXPECT_FALSE(view.GetHeader().FilterButtonRect(tcName).isValid()) << "no drop-down on Name";

    // Completed tasks are struck through once the option is on; the footer counts the rows.
    TTMTaskGridModel& model = controller.GetTaskGridModel();
    // Scans the top-level rows for the task's name text. It returns a default QFont when no row
    // matches.
    const auto nameFont = [&](const char* name) {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, tcName).data().toString() == QLatin1String(name))
                return model.index(row, tcName).data(Qt::FontRole).value<QFont>();
        return QFont();
    };
    EXPECT_FALSE(nameFont("Done").strikeOut());
    model.SetStrikeOutCompleted(true);
    EXPECT_TRUE(nameFont("Done").strikeOut());
    EXPECT_FALSE(nameFont("Noted").strikeOut());
    // The Name column's footer counts the two task rows.
    EXPECT_EQ(model.FooterText(tcName), QStringLiteral("Count: 2"));

    // Grouped with Always Expand, the group rows read "Caption: value (n)" and open at once.
    view.SetAlwaysExpand(true);
    model.SetGroupColumns({{tcPriority, Qt::DescendingOrder}});
    ASSERT_EQ(model.rowCount(), 2);
    // The caption is read from the Done column. "Done" has High priority and "Noted" has default
    // priority, which the caption shows as Normal.
    EXPECT_EQ(model.index(0, tcDone).data().toString(), QStringLiteral("Priority: High (1)"));
    EXPECT_EQ(model.index(1, tcDone).data().toString(), QStringLiteral("Priority: Normal (1)"));
    EXPECT_TRUE(view.isExpanded(model.index(0, 0)));
    EXPECT_TRUE(view.isExpanded(model.index(1, 0)));
}

TEST_F(TaskGridViewTest, HeaderClicksSortAndTheFilterMenuWritesTheWorkFilter) {
    db.add("b", fields().priority(tpHigh));
    db.add("a", fields().priority(tpLow));
    db.add("c", fields().priority(tpHigh));
    bind();
    TTMTaskGridModel& model = controller.GetTaskGridModel();

    // Real clicks on the header: the first sorts ascending, the second descending.
    view.show();
    // The Note column is shown only so that it can be clicked, to prove that a click on it does
    // not sort.
    view.setColumnHidden(tcNote, false);
    const auto clickHeader = [&](int column) {
        // The click lands 10 pixels inside the section's left edge, in viewport coordinates. y = 5
        // keeps it within the header's height.
        const int x = view.GetHeader().sectionViewportPosition(column) + 10;
        QTest::mouseClick(view.GetHeader().viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    };
    clickHeader(tcName);
    EXPECT_EQ(model.GetSortColumns(),
              (std::vector<TTMTaskGridModel::TSortColumn>{{tcName, Qt::AscendingOrder}}));
    EXPECT_EQ(model.index(0, tcName).data().toString(), QStringLiteral("a"));
    clickHeader(tcName);
    EXPECT_EQ(model.GetSortColumns(),
              (std::vector<TTMTaskGridModel::TSortColumn>{{tcName, Qt::DescendingOrder}}));
    EXPECT_EQ(model.index(0, tcName).data().toString(), QStringLiteral("c"));
    EXPECT_EQ(view.GetHeader().sortIndicatorSection(), tcName);
    // The sort order from the second click is left in place, because Note cannot be sorted.
    clickHeader(tcNote);
    EXPECT_EQ(model.GetSortColumns(),
              (std::vector<TTMTaskGridModel::TSortColumn>{{tcName, Qt::DescendingOrder}}))
        << "the note cannot be sorted";

    const std::unique_ptr<QMenu> menu = view.CreateFilterMenu(tcPriority);
    ASSERT_NE(menu, nullptr);
    // The seven actions are "(All)" followed by the six priority levels, so index 4 is "High".
    // Choosing it leaves "b" and "c" visible and adds an FPriority condition to the work filter
    // item.
    ASSERT_EQ(menu->actions().size(), 7);
    EXPECT_EQ(menu->actions().at(0)->text(), "(All)");
    menu->actions().at(4)->trigger(); // "High"
    EXPECT_EQ(model.VisibleTaskCount(), 2);
    EXPECT_NE(db.facade.GetFilterManager()->GetWorkItem().FindField("FPriority"), nullptr);
    // A column without a filter button gets no menu at all.
    EXPECT_EQ(view.CreateFilterMenu(tcName), nullptr);
}

TEST_F(TaskGridViewTest, TheHeaderShowsTheSortArrowOfTheFirstSortColumn) {
    db.add("b", fields().priority(tpHigh));
    db.add("a", fields().priority(tpLow));
    bind();
    view.show();
    view.setColumnHidden(tcNote, false);
    TTMTaskGridModel& model = controller.GetTaskGridModel();
    TTMTaskGridHeader& header = view.GetHeader();
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(column) + 10, 5));
    };

    // The sort arrow is shown from the start but sits on no section (-1) until something is
    // sorted.
    EXPECT_TRUE(header.isSortIndicatorShown());
    EXPECT_EQ(header.sortIndicatorSection(), -1) << "nothing sorted yet";
    clickHeader(tcPriority);
    EXPECT_TRUE(header.isSortIndicatorShown());
    EXPECT_EQ(header.sortIndicatorSection(), tcPriority);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
    // A click on a column that cannot be sorted leaves the arrow where the sorting is.
    clickHeader(tcNote);
    EXPECT_EQ(header.sortIndicatorSection(), tcPriority);
    // Sorting changed elsewhere (a layout, "Clear Sorting") moves the arrow too.
    model.SetSortColumns({{tcName, Qt::DescendingOrder}, {tcPriority, Qt::AscendingOrder}});
    EXPECT_EQ(header.sortIndicatorSection(), tcName);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
    // Clearing the sort through the controller takes the arrow off all sections.
    controller.ClearSorting();
    EXPECT_EQ(header.sortIndicatorSection(), -1);
}

TEST_F(TaskGridViewTest, OpenGroupsStayOpenWhileTheCategoryFilterChanges) {
    db.add("Mail", fields().category(db.work));
    db.add("Garden", fields().category(db.home));
    db.add("Shop", fields().category(db.home));
    bind();
    TTMTaskGridModel& model = controller.GetTaskGridModel();
    model.SetGroupColumns({{tcCategory, Qt::AscendingOrder}});
    const auto groupRow = [&](const char* caption) {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, 0).data().toString() == QLatin1String(caption))
                return model.index(row, 0);
        return QModelIndex();
    };
    // The helper replaces the FCategory keys with at most one category and then notifies the
    // filter manager, which refilters the grid. Passing nullptr leaves the key list empty, which
    // shows every category again. It relies on the work item already having an FCategory field of
    // array type; dynamic_cast to a reference throws std::bad_cast otherwise.
    const auto filterCategory = [&](ITMCategory* category) {
        TTMFilterManager& filters = *db.facade.GetFilterManager();
        TTMFilterItem& work = filters.GetWorkItem();
        auto& field = dynamic_cast<TTMFilterItemField_Array&>(*work.FindField("FCategory"));
        field.Clear();
        if (category)
            field.AddKey(category->GetId(), category->GetName());
        filters.NotifyChanged();
    };
    ASSERT_TRUE(groupRow("Category: Home (2)").isValid());
    view.expand(groupRow("Category: Home (2)"));
    view.expand(groupRow("Category: Work (1)"));

    // "Work" is filtered out and comes back; "Home" stays; both are still open, "Work" again.
    filterCategory(db.home);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(view.isExpanded(groupRow("Category: Home (2)")));
    // Work's group row comes back and reopens, because it was open before it was filtered out.
    filterCategory(nullptr);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(view.isExpanded(groupRow("Category: Home (2)")));
    EXPECT_TRUE(view.isExpanded(groupRow("Category: Work (1)")));

    // A group the user closed stays closed; "Collapse All" closes them for good.
    view.collapse(groupRow("Category: Work (1)"));
    filterCategory(db.home);
    filterCategory(nullptr);
    EXPECT_FALSE(view.isExpanded(groupRow("Category: Work (1)")));
    EXPECT_TRUE(view.isExpanded(groupRow("Category: Home (2)")));
    // collapseAll closes every group. After another filter round trip Home stays closed as well.
    view.collapseAll();
    filterCategory(db.work);
    filterCategory(nullptr);
    EXPECT_FALSE(view.isExpanded(groupRow("Category: Home (2)")));
}

} // namespace
} // namespace qel::test
