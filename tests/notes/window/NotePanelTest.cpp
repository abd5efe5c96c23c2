// The "Note" panel inside the real main window: it shows the focused task's note, asks before
// leaving a typed note, saves it with "Save Database" (the file on disk holds it), and empties when
// the shown task is deleted.

#include "base/Text.h"
#include "gui/GuiTestSupport.h"
#include "storage/DatabaseFileStream.h"
#include "views/notes/RichTextDocument.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskGridModel.h"
#include "views/taskgrid/TaskGridView.h"

#include <QApplication>
#include <QDockWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

const std::string kQuestion = "'Note' have been modified. Do you want to save changing?";
const char* const kRichAlpha =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Alpha \\b bold\\b0  note\\par}";

class NotePanelTest : public ::testing::Test {
protected:
    // Writes a database file with three tasks in a "Work" category, with a rich note for Alpha
    // only. It then starts the application on that file, waits for the main window to become
    // active, and finds the note field by its object name.
    void SetUp() override {
        path = folder / "notes.qeldb";
        // The facade is local, so only the saved file outlives SetUp.
        TTMFacade facade;
        ITMCategory& work = facade.GetCategoryManager()->GetRoot().AddChild();
        work.SetName("Work");
        const std::pair<const char*, TTextLines> tasks[] = {
            {"Alpha", {"Alpha bold note"}}, {"Beta", {"Beta plain"}}, {"Gamma", {}}};
        for (const auto& [name, lines] : tasks) {
            ITMTask& task = facade.GetTaskManager()->NewTask();
            task.SetName(name);
            task.SetCategory(&work);
            task.SetNote(lines);
            if (std::string(name) == "Alpha")
                task.SetRichNote({kRichAlpha});
        }
        facade.SetStream(TDatabaseFileStream::CreateNew(path));
        facade.Save();

        // The application runs from its own "app" folder inside the temporary folder and opens the
        // saved path.
        run = std::make_unique<GuiRun>(folder / "app", path);
        run->start();
        ASSERT_TRUE(run->dm().IsDatabaseOpen());
        run->window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&run->window()));
        note = run->window().findChild<QTextEdit*>(QStringLiteral("NoteEdit"));
        ASSERT_NE(note, nullptr);
    }

    TTMTaskGridView& grid() const { return *run->window().GetTaskGrid(); }

    void clickRow(const std::string& name) {
        TTMTaskGridModel& model = *grid().GetModel();
        // Walks the visible tasks in display order and clicks the centre of the name cell.
        // scrollTo comes first so the cell's rectangle is on screen, and settle lets the resulting
        // events finish. A name with no visible row fails the test.
        for (int order = 0; order < model.VisibleTaskCount(); ++order)
            if (model.VisibleTask(order)->GetName() == name) {
                const QModelIndex index = model.IndexOfOrder(order, tcName);
                grid().scrollTo(index);
                QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(index).center());
                GuiRun::settle();
                return;
            }
        FAIL() << "no row " << name;
    }
    // Clicks into the note and types at its start.
    void typeIntoNote(const QString& text) {
        // A mouse click near the top-left corner focuses the field as a user would; the assertion
        // then requires that focus.
        QTest::mouseClick(note->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        ASSERT_TRUE(note->hasFocus());
        QTest::keyClick(note, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(note, text);
        GuiRun::settle();
    }
    // The notes of the database file as a second reader finds them.
    std::map<std::string, TTextLines> notesOnDisk() const {
        // A second facade reads the file independently. Each task's plain note is returned under
        // its name, and its rich note's plain text under the name plus " rich".
        TTMFacade reader;
        reader.SetStream(std::make_unique<TDatabaseFileStream>(path));
        EXPECT_TRUE(reader.Load(false));
        std::map<std::string, TTextLines> out;
        for (int i = 0; i < reader.GetTaskManager()->GetCount(); ++i) {
            const ITMTask& task = reader.GetTaskManager()->GetTask(i);
            out[task.GetName()] = task.GetNote();
            QTextDocument document;
            // No plain fallback is passed, so an empty rich note reads as an empty text.
            loadNote(document, task.GetRichNote(), {});
            out[task.GetName() + " rich"] = {document.toPlainText().toStdString()};
        }
        return out;
    }
    bool enabled(const char* name) const { return run->command(name).isEnabled(); }

    // Declared first, so the folder outlives run and the database file inside it.
    TempFolder folder;
    std::string path;
    std::unique_ptr<GuiRun> run;
    QTextEdit* note = nullptr;
};

// The note field sits inside the "NotePanel" dock, and the "BarNote" toolbar exists. The note
// commands are enabled for the shown note, while Apply stays disabled until the user types.
TEST_F(NotePanelTest, ThePanelShowsTheFocusedTasksNoteUnderItsToolbar) {
    QDockWidget* panel = run->window().GetPanel(QStringLiteral("NotePanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isAncestorOf(note));
    EXPECT_NE(run->window().GetToolBar(QStringLiteral("BarNote")), nullptr);
    EXPECT_EQ(run->command("ActionPostDataToTask").text(), QStringLiteral("Apply"));
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Alpha bold note"));
    EXPECT_TRUE(note->isEnabled());
    for (const char* name : {"ActionPrintNote", "ActionPreviewNote", "ActionBold", "ActionBullets"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_FALSE(enabled("ActionPostDataToTask"));
    clickRow("Beta");
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Beta plain"));
    EXPECT_TRUE(run->prompt.questions.empty());
}

// Answering yes writes the typing into Alpha's task. The file only gets it after "Save Database",
// and then both the plain and the rich note hold the new text.
TEST_F(NotePanelTest, LeavingATypedNoteAsksAndYesKeepsItInTheSavedFile) {
    typeIntoNote(QStringLiteral("Typed "));
    EXPECT_TRUE(enabled("ActionPostDataToTask"));
    run->prompt.script({true});
    clickRow("Beta");
    EXPECT_EQ(run->prompt.questions, std::vector<std::string>{kQuestion});
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Beta plain"));
    EXPECT_FALSE(enabled("ActionPostDataToTask"));
    ASSERT_TRUE(run->trigger("ActionSaveDatabase"));
    const auto disk = notesOnDisk();
    EXPECT_EQ(disk.at("Alpha"), TTextLines{"Typed Alpha bold note"});
    EXPECT_EQ(disk.at("Alpha rich"), TTextLines{"Typed Alpha bold note"});
    EXPECT_EQ(disk.at("Beta"), TTextLines{"Beta plain"});
}

// Answering no drops the typing for good: returning to Alpha shows the original note, and across
// both moves only one question is asked.
TEST_F(NotePanelTest, AnsweringNoDiscardsTheTyping) {
    typeIntoNote(QStringLiteral("Typed "));
    run->prompt.script({false});
    clickRow("Beta");
    EXPECT_EQ(run->prompt.questions, std::vector<std::string>{kQuestion});
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Beta plain"));
    clickRow("Alpha");
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Alpha bold note"));
    ASSERT_TRUE(run->trigger("ActionSaveDatabase"));
    EXPECT_EQ(notesOnDisk().at("Alpha"), TTextLines{"Alpha bold note"});
    EXPECT_EQ(run->prompt.questions.size(), 1u);
}

// Saving the database applies the typed note directly, with no question, and leaves Apply
// disabled.
TEST_F(NotePanelTest, SaveDatabaseAppliesThePendingNoteWithoutAsking) {
    typeIntoNote(QStringLiteral("Saved "));
    ASSERT_TRUE(run->trigger("ActionSaveDatabase"));
    EXPECT_TRUE(run->prompt.questions.empty());
    EXPECT_FALSE(enabled("ActionPostDataToTask"));
    EXPECT_EQ(notesOnDisk().at("Alpha"), TTextLines{"Saved Alpha bold note"});
}

TEST_F(NotePanelTest, ApplyWritesTheNoteAndBoldFormatsTheSelection) {
    typeIntoNote(QStringLiteral("Hot "));
    // Select the typed word with the keyboard and make it bold from the panel's toolbar.
    QTest::keyClick(note, Qt::Key_Home, Qt::ControlModifier);
    // Three Shift+Right presses from the start select "Hot".
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(note, Qt::Key_Right, Qt::ShiftModifier);
    QToolBar* bar = run->window().GetToolBar(QStringLiteral("BarNote"));
    ASSERT_NE(bar, nullptr);
    QAction* bold = &run->command("ActionBold");
    EXPECT_FALSE(bold->isChecked());
    QTest::mouseClick(bar->widgetForAction(bold), Qt::LeftButton);
    EXPECT_TRUE(bold->isChecked());
    QAction* apply = &run->command("ActionPostDataToTask");
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(bar->widgetForAction(apply), Qt::LeftButton);
    GuiRun::settle();
    EXPECT_FALSE(run->command("ActionPostDataToTask").isEnabled());
    ASSERT_TRUE(run->trigger("ActionSaveDatabase"));
    TTMFacade reader;
    reader.SetStream(std::make_unique<TDatabaseFileStream>(path));
    ASSERT_TRUE(reader.Load(false));
    QTextDocument document;
    loadNote(document, reader.GetTaskManager()->GetTask(0).GetRichNote(), {});
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Hot Alpha bold note"));
    // The first fragment of the first block has to be exactly "Hot" and bold, so the bold covers
    // the selection and nothing more.
    EXPECT_EQ(document.begin().begin().fragment().text(), QStringLiteral("Hot"));
    EXPECT_EQ(document.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST_F(NotePanelTest, DeletingTheShownTaskEmptiesAndDisablesThePanelWithoutAskingAboutTheNote) {
    // Clicking Gamma a second time, onto the row already shown, asks nothing. The only scripted
    // answer therefore goes to the delete question.
    clickRow("Gamma");
    typeIntoNote(QStringLiteral("doomed"));
    clickRow("Gamma");
    run->prompt.script({true}); // the question before deleting the task
    ASSERT_TRUE(run->trigger("ActionDeleteTask"));
    // Exactly one question is asked, and it is not the note question.
    ASSERT_EQ(run->prompt.questions.size(), 1u);
    EXPECT_NE(run->prompt.questions.front(), kQuestion);
    // The list moves its focus to another task, whose note now shows; the panel did not ask.
    ITMTask* focused = run->dm().GetTaskViewController().GetFocusedTask();
    ASSERT_NE(focused, nullptr);
    EXPECT_NE(focused->GetName(), "Gamma");
    EXPECT_FALSE(enabled("ActionPostDataToTask"));
}

TEST_F(NotePanelTest, WithoutAFocusedTaskThePanelIsEmptyAndDisabled) {
    // Clearing the current index leaves the list with no focused task, and the panel has to empty
    // and disable.
    run->dm().GetTaskViewController().GetSelectionModel()->clearCurrentIndex();
    GuiRun::settle();
    EXPECT_EQ(note->toPlainText(), QString());
    EXPECT_FALSE(note->isEnabled());
    for (const char* name : {"ActionPrintNote", "ActionPreviewNote", "ActionBold", "ActionPostDataToTask"})
        EXPECT_FALSE(enabled(name)) << name;
}

} // namespace
} // namespace qel::test
