/*
 * Tests a table of text lines in which each line is a row of comma-joined cells and cell 0 holds
 * the check flag. It also tests the item model that shows and edits that table, and the controller
 * that puts a table view into a drop-down edit, where Enter picks a row and Esc only closes.
 */
#include "views/framework/TableCheck.h"

#include "views/framework/TMPopupEdit.h"

#include <QAbstractItemModelTester>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(TTableCheckDataTest, WritingBeyondTheEndAppendsRowsAndCells) {
    TTableCheckData table;
    // Writing at row 2, column 3 of an empty table adds 3 rows and 4 cells. The earlier cells are
    // empty, which gives ",,,x", and reading past the end gives an empty string.
    table.SetCell(2, 3, "x");
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.CellCount(2), 4);
    EXPECT_EQ(table.GetLine(2), ",,,x");
    EXPECT_EQ(table.GetLine(0), "");
    EXPECT_EQ(table.GetCell(7, 7), "");
    EXPECT_FALSE(table.IsChecked(2));
    table.SetChecked(2, true);
    // The check state is kept as the text "true" in cell 0.
    EXPECT_EQ(table.GetLine(2), "true,,,x");
}

TEST(TTableCheckDataTest, CellsWithBlanksCommasAndQuotesSurviveTheirLine) {
    const std::vector<std::string> cells = {"true", "Ann Lee", "a,b", "say \"hi\"", "", "plain"};
    const std::string line = TTableCheckData::JoinCells(cells);
    // Cells with a blank, comma or quote are put in quotes, with inner quotes doubled. An empty
    // cell is just two commas in a row, and SplitCells turns the line back into the same cells.
    EXPECT_EQ(line, R"(true,"Ann Lee","a,b","say ""hi""",,plain)");
    EXPECT_EQ(TTableCheckData::SplitCells(line), cells);
    TTableCheckData table;
    table.AddLine(line);
    EXPECT_EQ(table.GetCell(0, 3), "say \"hi\"");
    EXPECT_TRUE(table.IsChecked(0));
}

TEST(TTableCheckDataSourceTest, EditsGoBackToTheTableAndAreAnnounced) {
    TTableCheckData table;
    table.AddLine("false,alice@example.org,Alice");
    table.AddLine("true,bob@example.org,Bob");
    TTableCheckDataSource source;
    // The Fatal tester checks the model's consistency on every change and stops the test at the
    // first breach.
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int changes = 0;
    source.OnChange = [&changes] { ++changes; };
    source.SetColumnCount(3);
    source.SetData(&table);
    ASSERT_EQ(source.rowCount(), 2);
    EXPECT_EQ(source.data(source.index(1, 0), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(source.data(source.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("Alice"));

    // Both edits are written back into the table lines, and each one calls OnChange once, so the
    // count below is 2.
    EXPECT_TRUE(source.setData(source.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(source.setData(source.index(1, 2), QStringLiteral("Robert"), Qt::EditRole));
    EXPECT_EQ(table.GetLine(0), "true,alice@example.org,Alice");
    EXPECT_EQ(table.GetCell(1, 2), "Robert");
    EXPECT_TRUE(source.IsModified());
    EXPECT_EQ(changes, 2);
}

TEST(TTableCheckControllerTest, EnterChoosesAndClosesTheDropDownEscOnlyCloses) {
    TTableCheckData table;
    table.AddLine("false,Alice");
    QWidget window;
    auto* edit = new TTMPopupEdit(&window);
    auto* view = new QTableView;
    view->resize(200, 120);
    edit->Properties().PopupControl = view;
    TTableCheckController controller;
    controller.SetData(&table);
    // The 2 matches the two cells of "false,Alice".
    controller.SetGridView(view, 2);
    controller.SetPopupEdit(edit);
    int chosen = 0;
    controller.OnSelect = [&chosen] { ++chosen; };
    window.show();

    edit->DropDown();
    ASSERT_TRUE(edit->IsDroppedDown());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(edit->IsDroppedDown());
    EXPECT_EQ(chosen, 0);

    edit->DropDown();
    // Return on the view is expected to close the drop-down and call OnSelect once, while the
    // Escape above closed it without calling it.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(edit->IsDroppedDown());
    EXPECT_EQ(chosen, 1);
    delete view;
}

} // namespace
} // namespace qel
