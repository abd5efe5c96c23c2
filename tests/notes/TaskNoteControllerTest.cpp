// The note panel's controller on a small database: it follows the task list's focus, asks before
// leaving a typed note, writes the note back, and follows deletions and changes of the model.

#include "NoteTestSupport.h"
#include "model/TMUpdateBracket.h"
#include "support/ModelEvents.h"
#include "support/TaskListDatabase.h"
#include "views/notes/RichTextDocument.h"
#include "views/notes/TMTaskNoteController.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

// The exact wording the prompt has to record when a typed note is about to be left.
const std::string kQuestion = "'Note' have been modified. Do you want to save changing?";
const char* const kAlphaRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Alpha \\b bold\\b0  note\\par}";

// The base database is built first, then the application object. Because db is the fixture's first
// member, this happens before any widget is created.
struct NoteDatabase : TaskListDatabase {
    NoteDatabase() { guiApplication(); }
};

class NoteControllerTest : public ::testing::Test {
protected:
    // Alpha has a plain and a rich note, Beta has a two-line plain note, and Gamma has none. The
    // list gets the facade and the selection model, and the note controller gets the facade and
    // the list. Refresh followed by SetFocusedTask(alpha) makes the panel show Alpha from the
    // start.
    NoteControllerTest() {
        alpha = &db.add("Alpha");
        alpha->SetNote({"Alpha bold note"});
        alpha->SetRichNote({kAlphaRtf});
        beta = &db.add("Beta");
        beta->SetNote({"Beta plain", "second line"});
        gamma = &db.add("Gamma");

        list.SetFacade(&db.facade);
        list.SetSelectionModel(&selection);
        notes.SetFacade(&db.facade);
        notes.SetTaskViewController(&list);
        // The lookup returns apply only for "ActionPostDataToTask" and nullptr for every other
        // command name.
        notes.BindCommands([this](const char* name) -> TTMAction* {
            return std::string(name) == "ActionPostDataToTask" ? &apply : nullptr;
        });
        auto* layout = new QVBoxLayout(&window);
        field = new QTextEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        notes.SetField(field);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        list.Refresh();
        list.SetFocusedTask(alpha);
    }
    // This runs before any member is destroyed. The window, and the field with it, is destroyed
    // before notes, so the controller has to let go of the field while it still exists.
    ~NoteControllerTest() override { notes.SetField(nullptr); }

    // Types at the start of the note, as a user who clicked into it.
    void typeIntoNote(const QString& text) {
        // Focus comes first because only changes made while the field has focus mark the note as
        // modified.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    bool applyEnabled() {
        // Update refreshes the action's state before enabled is read.
        apply.Update();
        return apply.isEnabled();
    }

    NoteDatabase db;
    ITMTask* alpha = nullptr;
    ITMTask* beta = nullptr;
    ITMTask* gamma = nullptr;
    TTMTaskViewController list;
    // Initialized from list's grid model, which already exists because list is declared earlier.
    QItemSelectionModel selection{&list.GetTaskGridModel()};
    TTMTaskNoteController notes;
    TTMAction apply;
    QWidget window;
    QTextEdit* field = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(NoteControllerTest, ShowsTheFocusedTasksNote) {
    EXPECT_EQ(notes.GetTask(), alpha);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Alpha bold note"));
    EXPECT_EQ(findShown(*field->document(), QStringLiteral("bold")).format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(field->isEnabled());
    list.SetFocusedTask(beta);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Beta plain\nsecond line"));
    list.SetFocusedTask(gamma);
    EXPECT_EQ(field->toPlainText(), QString());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(db.prompt.questions.empty());
    EXPECT_FALSE(notes.IsModified());
}

TEST_F(NoteControllerTest, LeavingATypedNoteAsksAndKeepsOrDropsTheTyping) {
    struct Case {
        bool answer;
        TTextLines alphaNote;
    };
    // Answering yes keeps the typed text in Alpha's note; answering no leaves the original note in
    // place.
    const Case cases[] = {{true, {"Typed Alpha bold note"}}, {false, {"Alpha bold note"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Alpha's notes are reset in each case, because the yes case overwrites them.
        alpha->SetNote({"Alpha bold note"});
        alpha->SetRichNote({kAlphaRtf});
        list.SetFocusedTask(alpha);
        db.prompt.questions.clear();
        typeIntoNote(QStringLiteral("Typed "));
        EXPECT_TRUE(notes.IsModified());
        // Scripts the one answer the prompt will give to the expected question.
        db.prompt.script({c.answer});
        list.SetFocusedTask(beta);
        EXPECT_EQ(db.prompt.questions, std::vector<std::string>{kQuestion});
        EXPECT_EQ(field->toPlainText(), QStringLiteral("Beta plain\nsecond line"));
        EXPECT_EQ(alpha->GetNote(), c.alphaNote);
        QTextDocument saved;
        loadNote(saved, alpha->GetRichNote(), {});
        // The saved rich note must show the same text as the plain note and keep its bold run.
        EXPECT_EQ(saved.toPlainText().toStdString(), c.alphaNote.front());
        EXPECT_EQ(findShown(saved, QStringLiteral("bold")).format.fontWeight(), QFont::Bold);
        EXPECT_FALSE(notes.IsModified());
        EXPECT_FALSE(applyEnabled());
    }
}

TEST_F(NoteControllerTest, OnlyChangesMadeWithTheFocusCount) {
    other->setFocus();
    // The text is inserted while the line edit holds the focus, so the note stays unmodified and
    // switching tasks asks nothing.
    field->insertPlainText(QStringLiteral("from elsewhere "));
    EXPECT_FALSE(notes.IsModified());
    list.SetFocusedTask(beta);
    list.SetFocusedTask(alpha);
    EXPECT_TRUE(db.prompt.questions.empty());
    EXPECT_FALSE(notes.IsModified());
}

// Apply is disabled until the user types. Execute writes both the plain and the RTF note and
// reports the change inside one update bracket. Afterwards Apply turns disabled again, and it
// stays disabled once the field is detached, even with fresh typing.
TEST_F(NoteControllerTest, ApplyIsEnabledOnlyForAShownModifiedNoteAndSaves) {
    EXPECT_FALSE(applyEnabled());
    ModelEvents events;
    db.tasks().AddListener(events);
    db.facade.AddListener(events);
    typeIntoNote(QStringLiteral("New "));
    EXPECT_TRUE(applyEnabled());
    EXPECT_TRUE(apply.Execute());
    EXPECT_EQ(alpha->GetNote(), TTextLines{"New Alpha bold note"});
    ASSERT_FALSE(alpha->GetRichNote().empty());
    EXPECT_TRUE(rtf::looksLikeRtf(alpha->GetRichNote().front()));
    // The change is told inside one update bracket.
    EXPECT_EQ(events.take(), (std::vector<std::string>{"begin", "changed Alpha@0", "end"}));
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("New Alpha bold note"));

    typeIntoNote(QStringLiteral("x"));
    EXPECT_TRUE(applyEnabled());
    // With no field attached, Apply is disabled even though the note was typed into.
    notes.SetField(nullptr);
    EXPECT_FALSE(applyEnabled());
    db.tasks().RemoveListener(events);
    db.facade.RemoveListener(events);
}

TEST_F(NoteControllerTest, DeletingTheShownTaskEmptiesAndDisablesWithoutAsking) {
    // Without a list that would move the focus on, the panel is left with no task.
    notes.SetTaskViewController(nullptr);
    typeIntoNote(QStringLiteral("typed "));
    {
        // The deletion runs inside an update bracket that closes at the brace, before the checks.
        TTMUpdateBracket bracket(db.facade);
        db.tasks().DeleteTask(db.tasks().IndexOfTask(alpha->GetId()), false);
    }
    EXPECT_EQ(notes.GetTask(), nullptr);
    EXPECT_EQ(field->toPlainText(), QString());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(applyEnabled());
    // No question is asked, even though the deleted task's note held typing.
    EXPECT_TRUE(db.prompt.questions.empty());
}

TEST_F(NoteControllerTest, ChangesOfTheShownTaskReloadKeepingTheCursor) {
    QTextCursor cursor = field->textCursor();
    // The selection is set from anchor 3 to position 5 before the change is announced.
    cursor.setPosition(3);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    alpha->SetNote({"Changed elsewhere"});
    // With the rich note emptied, the reload has to show the plain note.
    alpha->SetRichNote({});
    db.tasks().NotifyTaskChanged(*alpha);
    // The reload shows the new text yet keeps the anchor and the position, and it does not count
    // as a user change.
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Changed elsewhere"));
    EXPECT_EQ(field->textCursor().anchor(), 3);
    EXPECT_EQ(field->textCursor().position(), 5);
    EXPECT_FALSE(notes.IsModified());
}

TEST_F(NoteControllerTest, ClearingTheTasksReleasesTheNote) {
    typeIntoNote(QStringLiteral("typed "));
    // Clearing all tasks releases the note without a question, even though it held typing.
    db.tasks().Clear();
    EXPECT_EQ(notes.GetTask(), nullptr);
    EXPECT_EQ(field->toPlainText(), QString());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(notes.IsModified());
    EXPECT_TRUE(db.prompt.questions.empty());
}

TEST_F(NoteControllerTest, ShowingATaskFocusesItInTheList) {
    // ShowTask moves the list's focus to the task, and ShowTask(nullptr) disables the field.
    notes.ShowTask(gamma);
    EXPECT_EQ(list.GetFocusedTask(), gamma);
    EXPECT_EQ(field->toPlainText(), QString());
    notes.ShowTask(nullptr);
    EXPECT_FALSE(field->isEnabled());
}

} // namespace
} // namespace qel::test
