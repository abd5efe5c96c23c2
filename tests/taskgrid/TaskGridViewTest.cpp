#include "views/taskgrid/TaskGridView.h"

#include "TaskGridTestSupport.h"
#include "filter/TMFilterManager.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

class TaskGridViewTest : public ::testing::Test {
protected:
    GridDatabase db;
    TTMTaskViewController controller;
    TTMTaskGridView view;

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
    for (const int column : {tcDueDate, tcDaysLeft, tcReminderTime, tcDateCreated, tcDateOpened,
                             tcDateCompleted, tcActualTime, tcNote})
        EXPECT_TRUE(view.isColumnHidden(column)) << column;
    EXPECT_TRUE(view.GetHeader().FilterButtonRect(tcPriority).isValid());
    EXPECT_FALSE(view.GetHeader().FilterButtonRect(tcName).isValid()) << "no drop-down on Name";

    // Flat and grouped, the view paints its rows, the footer and the header.
    controller.GetTaskGridModel().SetStrikeOutCompleted(true);
    EXPECT_FALSE(view.grab().isNull());
    view.SetAlwaysExpand(true);
    controller.GetTaskGridModel().SetGroupColumns({{tcPriority, Qt::DescendingOrder}});
    EXPECT_TRUE(view.isExpanded(controller.GetTaskGridModel().index(0, 0)));
    EXPECT_FALSE(view.grab().isNull());
    EXPECT_GT(view.GetFooter().height(), 0);
}

TEST_F(TaskGridViewTest, HeaderClicksSortAndTheFilterMenuWritesTheWorkFilter) {
    db.add("b", fields().priority(tpHigh));
    db.add("a", fields().priority(tpLow));
    db.add("c", fields().priority(tpHigh));
    bind();
    TTMTaskGridModel& model = controller.GetTaskGridModel();

    emit view.GetHeader().sectionClicked(tcName);
    EXPECT_EQ(model.GetSortColumns(),
              (std::vector<TTMTaskGridModel::TSortColumn>{{tcName, Qt::AscendingOrder}}));
    emit view.GetHeader().sectionClicked(tcName);
    EXPECT_EQ(model.GetSortColumns(),
              (std::vector<TTMTaskGridModel::TSortColumn>{{tcName, Qt::DescendingOrder}}));
    EXPECT_EQ(view.GetHeader().sortIndicatorSection(), tcName);
    emit view.GetHeader().sectionClicked(tcNote);
    EXPECT_EQ(model.GetSortColumns().size(), 1u) << "the note cannot be sorted";

    const std::unique_ptr<QMenu> menu = view.CreateFilterMenu(tcPriority);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 7);
    EXPECT_EQ(menu->actions().at(0)->text(), "(All)");
    menu->actions().at(4)->trigger(); // "High"
    EXPECT_EQ(model.VisibleTaskCount(), 2);
    EXPECT_NE(db.facade.GetFilterManager()->GetWorkItem().FindField("FPriority"), nullptr);
    EXPECT_EQ(view.CreateFilterMenu(tcName), nullptr);
}

} // namespace
} // namespace qel::test
