/*
 * Tests TTaskToHTML, which writes tasks as the lines of an HTML page, showing only the columns
 * marked visible in a TTaskColumnList. A single task becomes a card of label and value rows with
 * its note below the table. Several tasks become a table with a header row and, for each non-empty
 * note, a row spanning the cells. The fixture pins the clock and format settings so dates and
 * time-left texts are fixed. The static helpers for escaping, alignment, cell text and links are
 * also checked on their own.
 */
#include "exchange/TaskToHTML.h"

#include "database/TMFacade.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qel {
namespace {

using test::at;
using Lines = std::vector<std::string>;

// The default column order: ID, Done, State, Name, Priority, Estimated Time, Actual Time,
// Due Date&Time, Time Left, Status, Complete, Resource(s), Resource Department(s), Category,
// Hyperlink, Date Created, Date Opened, Date Completed, Date Last Modified, Note, Due Date, Days Left.
std::string visibility(std::initializer_list<int> visible) {
    // One character per default column, '0' hidden and '1' shown. For example, {3, 4} gives
    // "00011" followed by seventeen zeros.
    std::string text(22, '0');
    for (const int index : visible)
        text[static_cast<std::size_t>(index)] = '1';
    return text;
}

class TaskToHTMLTest : public ::testing::Test {
protected:
    ITMTask& addTask(const std::string& name) {
        ITMTask& task = facade.GetTaskManager()->NewTask();
        task.SetName(name);
        return task;
    }

    // Builds a new TTaskToHTML from the fixture's columns on each call, so SetVisibility must be
    // called before build.
    Lines build(const TTaskRefList& tasks, const std::string& title = "Title") {
        Lines lines;
        TTaskToHTML(columns).BuildDocument(lines, tasks, title);
        return lines;
    }

    test::ScopedClock clock{at(2026, 3, 2, 10, 0)};
    test::ScopedFormatSettings formats;
    TTMFacade facade;
    TTaskColumnList columns;
};

TEST_F(TaskToHTMLTest, EscapingReplacesTheFourCharactersAndShowsEmptyAsABlank) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"<&\"", "&lt;&amp;&quot;"},        {"", "&nbsp;"}, {"a > b", "a &gt; b"}, {"&amp;", "&amp;amp;"},
        {"it's \xc3\xa9", "it's \xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTaskToHTML::Escape(c.text), c.expected) << c.text;
    EXPECT_EQ(TTaskToHTML::AlignmentWord(taLeft), "left");
    EXPECT_EQ(TTaskToHTML::AlignmentWord(taRight), "right");
    EXPECT_EQ(TTaskToHTML::AlignmentWord(taCenter), "center");
}

TEST_F(TaskToHTMLTest, OneTaskIsACardWithItsNoteBelow) {
    ITMTask& task = addTask("Fix <b>");
    task.SetPriority(tpHigh);
    task.SetHyperlink("http://x/?a=1&b=\"2\"");
    task.SetNote({"line 1", "<line 2>"});
    // Name, Priority, Hyperlink and Note. The note gets no card row of its own and is printed
    // after the table.
    columns.SetVisibility(visibility({3, 4, 14, 19}));
    // The title is escaped in both title and h3. The link's href and text are both escaped, and
    // the note lines end with CR LF.
    EXPECT_EQ(build({&task}, "Tasks & <Info>"),
              (Lines{"<html>",
                     "<head>",
                     "<meta charset=\"utf-8\">",
                     "<title>",
                     "Tasks &amp; &lt;Info&gt;",
                     "</title>",
                     "</head>",
                     "<body>",
                     "<h3>Tasks &amp; &lt;Info&gt;</h3>",
                     R"(<table border="0" cellpaddig="2" cellspacing="2">)",
                     "<tr>",
                     R"(<td align="right">)",
                     "<b>Name:</b>",
                     "</td>",
                     "<td>",
                     "Fix &lt;b&gt;",
                     "</td>",
                     "</tr>",
                     "<tr>",
                     R"(<td align="right">)",
                     "<b>Priority:</b>",
                     "</td>",
                     "<td>",
                     "High",
                     "</td>",
                     "</tr>",
                     "<tr>",
                     R"(<td align="right">)",
                     "<b>Hyperlink:</b>",
                     "</td>",
                     R"(<td align="left">)",
                     R"(<a href="http://x/?a=1&amp;b=&quot;2&quot;">http://x/?a=1&amp;b=&quot;2&quot;</a>)",
                     "</td>",
                     "</tr>",
                     "</table>",
                     "<br><pre><i>line 1\r\n&lt;line 2&gt;\r\n</i></pre>",
                     "</body></html>"}));
}

TEST_F(TaskToHTMLTest, SeveralTasksAreATableWithANoteRowSpanningTheirCells) {
    ITMTask& first = addTask("First");
    first.SetNote({"", ""}); // only line breaks: not empty
    ITMTask& second = addTask("");
    // Name, Note, Due Date and Days Left. Note is not a header column, so the spanning note row
    // has colspan 3.
    columns.SetVisibility(visibility({3, 19, 20, 21}));
    // The nullptr entry is skipped. The second task has an empty note, so no note row follows it.
    EXPECT_EQ(build({&first, nullptr, &second}),
              (Lines{"<html>",
                     "<head>",
                     "<meta charset=\"utf-8\">",
                     "<title>",
                     "Title",
                     "</title>",
                     "</head>",
                     "<body>",
                     "<h3>Title</h3>",
                     R"(<table border="1" cellpaddig="0" cellspacing="0" width="100%">)",
                     "<tr>",
                     "<th>",
                     "Name",
                     "</th>",
                     "<th>",
                     "Due Date",
                     "</th>",
                     "<th>",
                     "Days Left",
                     "</th>",
                     "</tr>",
                     "<tr>",
                     R"(<td align="left">)",
                     "First",
                     "</td>",
                     R"(<td align="center">)",
                     "&nbsp;",
                     "</td>",
                     R"(<td align="right">)",
                     "&nbsp;",
                     "</td>",
                     "</tr>",
                     "<tr>",
                     R"(<td colspan="3">)",
                     "<pre><i>\r\n\r\n</i></pre>",
                     "</td>",
                     "</tr>",
                     "<tr>",
                     R"(<td align="left">)",
                     "&nbsp;",
                     "</td>",
                     R"(<td align="center">)",
                     "&nbsp;",
                     "</td>",
                     R"(<td align="right">)",
                     "&nbsp;",
                     "</td>",
                     "</tr>",
                     "</table>",
                     "</body></html>"}));
}

TEST_F(TaskToHTMLTest, WithEveryColumnExcludedTheRowsAreEmpty) {
    ITMTask& a = addTask("a");
    a.SetNote({"note"});
    ITMTask& b = addTask("b");
    columns.SetVisibility(visibility({}));
    const Lines lines = build({&a, &b});
    // Skips the nine head lines, html through h3.
    const Lines table(lines.begin() + 9, lines.end());
    // With no column visible, each task row is empty, and a's note row is absent too because Note
    // is hidden.
    EXPECT_EQ(table, (Lines{R"(<table border="1" cellpaddig="0" cellspacing="0" width="100%">)", "<tr>",
                            "</tr>", "<tr>", "</tr>", "<tr>", "</tr>", "</table>", "</body></html>"}));
}

TEST_F(TaskToHTMLTest, NoTasksGiveNoDocument) {
    EXPECT_TRUE(build({}).empty());
    // A list holding only nullptr counts as no tasks.
    EXPECT_TRUE(build({nullptr}).empty());
    EXPECT_EQ(tasksToHTMLText(columns, {}, "x"), "");
}

TEST_F(TaskToHTMLTest, CellsShowTheTaskTexts) {
    TTMResourceManager& resources = *facade.GetResourceManager();
    ITMResource& ann = resources.NewResource();
    ann.SetName("Ann <lead>");
    ann.SetDepartment("R&D");
    ITMResource& bob = resources.NewResource();
    bob.SetName("Bob");
    bob.SetDepartment("Sales");
    ITMCategory& category = facade.GetCategoryManager()->GetRoot().AddChild();
    category.SetName("Home & Garden");

    ITMTask& task = addTask("Task");
    facade.GetAssignmentManager()->Assign(task, ann);
    facade.GetAssignmentManager()->Assign(task, bob);
    task.SetCategory(&category);
    task.SetIsDueDate(true);
    task.SetDueDate(at(2026, 3, 4, 12, 0));
    task.SetComplete(30);
    task.SetDateCreated(at(2026, 2, 1, 8, 5));
    task.SetEstimatedTime(1.5);
    task.SetHyperlink("x");
    task.SetNote({"n"});

    const struct {
        std::int32_t column;
        const char* expected;
    } cases[] = {
        {tfName, "Task"},
        {tfDone, "Uncomplete"},
        {tfState, "Note;Link;"},
        {tfPriority, "Normal"},
        {tfDueDateTime, "04/03/2026 12:00:00"},
        {tfTimeLeft, "2d 2h 0m"},
        {tfStatus, "Created"},
        {tfComplete, "30 %"},
        {tfResources, "Ann &lt;lead&gt;, Bob"},
        {tfDepartments, "R&amp;D, Sales"},
        {tfCategory, "Home &amp; Garden"},
        {tfDateCreated, "01/02/2026 08:05"},
        {tfDateOpened, "&nbsp;"},
        {tfDateCompleted, "&nbsp;"},
        {tfEstimatedTime, "36h 0m"},
        {tfDueDate, "&nbsp;"},
        {tfDaysLeft, "&nbsp;"},
    };
    // Time left is 2026-03-04 12:00 minus the pinned 03-02 10:00, which is 2d 2h 0m. An estimate
    // of 1.5 shows as 36h 0m, i.e. 1.5 × 24 hours.
    for (const auto& c : cases)
        EXPECT_EQ(TTaskToHTML::CellText(task, c.column), c.expected) << "column " << c.column;
    task.SetDone(true);
    EXPECT_EQ(TTaskToHTML::CellText(task, tfDone), "Complete");
}

TEST_F(TaskToHTMLTest, ScriptLinksAreShownAsTextOnly) {
    ITMTask& task = addTask("t");
    // A leading space, mixed case or an embedded tab does not get these schemes past the check.
    for (const char* link :
         {"javascript:alert(1)", " JavaScript:x", "java\tscript:x", "vbscript:x", "data:text/html,x"}) {
        task.SetHyperlink(link);
        const std::string cell = TTaskToHTML::LinkCell(task);
        EXPECT_EQ(cell.find("<a"), std::string::npos) << cell;
    }
    // Other schemes such as mailto still become links.
    task.SetHyperlink("mailto:ann@example.org");
    EXPECT_EQ(TTaskToHTML::LinkCell(task), R"(<a href="mailto:ann@example.org">mailto:ann@example.org</a>)");
    task.SetHyperlink("");
    // An empty link shows as a non-breaking space, like any other empty cell.
    EXPECT_EQ(TTaskToHTML::LinkCell(task), "&nbsp;");
}

} // namespace
} // namespace qel
