// The task dialog inside the real main window, driven with keys and clicks: a task created with
// Insert is in the file on disk, the checks of "Ok" in their order with their page shown, status and
// percentage kept in step, the rule wizard cancelled back to "Once", the category a new task starts
// in, and the recent e-mail addresses.

#include "base/Text.h"
#include "gui/GuiTestSupport.h"
#include "model/TMCategory.h"
#include "model/TMResource.h"
#include "storage/DatabaseFileStream.h"
#include "views/categorytree/CategoryDropDown.h"
#include "views/framework/TMPopupEdit.h"
#include "views/notes/RichNoteEdit.h"
#include "views/resources/SelectResource.h"
#include "views/taskeditor/TaskDialog.h"
#include "views/taskgrid/TaskGridView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace qel::test {
namespace {

// Shows the dialog as the program would and hands it to the test's script, which types and clicks.
class ScriptedTaskDialog final : public ITMTaskDialogRunner {
public:
    // Run shows the dialog without a modal loop, so the script drives it and Run returns when the
    // script does; the result is whatever the dialog recorded as accepted.
    bool Run(TFrmTask& dialog) override {
        dialog.show();
        // Events reach the dialog only once it is mapped; EXPECT rather than ASSERT lets the
        // script still run after a failed wait.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ++runs;
        // With no script set, the dialog is only shown and its accepted state is returned as it
        // stands.
        if (script)
            script(dialog);
        return dialog.IsAccepted();
    }
    // Set by the test before each command that opens the dialog; it stays in place for later
    // openings until it is replaced.
    std::function<void(TFrmTask&)> script;
    // Counts every opening, so a test can tell whether a key opened the dialog at all.
    int runs = 0;
};

// Looks a child up by type and object name; throwing instead of returning null makes a renamed
// widget fail at the lookup, with the name in the message.
template <typename T>
T& field(TFrmTask& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        throw std::runtime_error(std::string("no field ") + name);
    return *widget;
}

void click(QWidget& widget) {
    // The click goes to the middle of the widget, in the widget's own coordinates.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
}

// Picks an item of a drop-down list as a user would: the list opens, the arrow keys move to the
// item, Enter chooses it (one choice, not one per row passed on the way).
void pick(QComboBox& box, int index) {
    box.setFocus(Qt::OtherFocusReason);
    box.showPopup();
    QAbstractItemView& list = *box.view();
    // Starting from row 0 makes the number of Down presses equal the index, whatever was current
    // before: index 2 is two Down presses and then Return.
    list.setCurrentIndex(box.model()->index(0, 0));
    for (int i = 0; i < index; ++i)
        QTest::keyClick(&list, Qt::Key_Down);
    // Return on the list makes the choice, so the box reports one change rather than one for each
    // row passed.
    QTest::keyClick(&list, Qt::Key_Return);
}

// Drops the category tree down and picks the category that many rows below the current one.
void pickCategory(TFrmTask& dialog, int rowsDown) {
    // Down moves from the category the field shows; in the test database one row down from "Home"
    // is "Work".
    dialog.GetCategoryEdit().DropDown();
    QTreeView& tree = dialog.GetCategoryTree().GetTree();
    for (int i = 0; i < rowsDown; ++i)
        QTest::keyClick(&tree, Qt::Key_Down);
    QTest::keyClick(&tree, Qt::Key_Return);
}

// Checks a check box with a click when it is not checked yet.
void check(QCheckBox& box) {
    // Clicking only when unchecked lets check be called twice safely, since a second click would
    // uncheck the box.
    if (!box.isChecked())
        QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
}

void typeInto(QSpinBox& spin, const QString& value) {
    spin.setFocus(Qt::OtherFocusReason);
    // Selecting all first makes the typed text replace the value: typing 50 over 40 gives 50, not
    // 4050.
    spin.selectAll();
    QTest::keyClicks(&spin, value);
}

class TaskDialogWindowTest : public ::testing::Test {
protected:
    // A database with the categories "Home" and "Work" and the given tasks in "Work".
    void start(std::vector<std::string> tasks = {}) {
        // The database is built and saved through its own facade, which is destroyed at the
        // closing brace before the program opens the same file.
        path = folder / "tasks.qeldb";
        {
            TTMFacade facade;
            ITMCategory& root = facade.GetCategoryManager()->GetRoot();
            // Home is added first, so it is the first top-level category and the one a new task
            // starts in.
            root.AddChild().SetName("Home");
            ITMCategory& work = root.AddChild();
            work.SetName("Work");
            for (const std::string& name : tasks) {
                ITMTask& task = facade.GetTaskManager()->NewTask();
                task.SetName(name);
                task.SetCategory(&work);
            }
            facade.SetStream(TDatabaseFileStream::CreateNew(path));
            facade.Save();
        }
        run = std::make_unique<GuiRun>(folder / "app", path);
        run->start();
        ASSERT_TRUE(run->dm().IsDatabaseOpen());
        // The runner is installed after start(), so every later task dialog goes through
        // dialog.script; run is declared after dialog and so is destroyed before it.
        run->dm().GetTaskEditController().SetDialogRunner(&dialog);
    }

    // The file on disk as a second reader sees it: "name/category" per task.
    std::vector<std::string> tasksOnDisk() const {
        // A separate facade reading the file shows only what was saved, not what the running
        // program holds in memory.
        TTMFacade reader;
        reader.SetStream(std::make_unique<TDatabaseFileStream>(path));
        reader.Load(false);
        std::vector<std::string> out;
        ITMTaskManager& tasks = *reader.GetTaskManager();
        for (int i = 0; i < tasks.GetCount(); ++i) {
            const ITMTask& task = tasks.GetTask(i);
            // A task with no category gives "name/".
            out.push_back(task.GetName() + "/" + (task.GetCategory() ? task.GetCategory()->GetName() : ""));
        }
        return out;
    }

    // Opens "Create Task", lets the script fill the dialog, and records what "Ok" said.
    void newTask(std::function<void(TFrmTask&)> script) {
        // The script is set before the trigger because Run reads it when the command opens the
        // dialog.
        dialog.script = std::move(script);
        ASSERT_TRUE(run->trigger("ActionNewTask"));
        // Lets queued events from Ok or Cancel run before the test checks what they did.
        GuiRun::settle();
    }

    TempFolder folder;
    std::string path;
    ScriptedTaskDialog dialog;
    std::unique_ptr<GuiRun> run;
};

TEST_F(TaskDialogWindowTest, InsertTypeNamePickCategoryOkWritesTheTaskToTheFile) {
    start();
    EXPECT_TRUE(run->command("ActionNewTask").isEnabled());
    QString caption;
    QString startCategory;
    dialog.script = [&](TFrmTask& d) {
        caption = d.windowTitle();
        startCategory = d.GetCategoryEdit().Text();
        d.GetNameEdit().setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(&d.GetNameEdit(), "Write the report");
        // One row down from Home picks Work.
        pickCategory(d, 1);
        EXPECT_FALSE(d.GetCategoryEdit().IsDroppedDown());
        click(*d.GetOkButton());
    };
    // Insert goes to the focused grid, which is how a user opens Create Task.
    run->window().GetTaskGrid()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(run->window().GetTaskGrid(), Qt::Key_Insert);
    GuiRun::settle();
    ASSERT_EQ(dialog.runs, 1) << "Insert opens the dialog";
    EXPECT_EQ(caption, QStringLiteral("Create Task"));
    EXPECT_EQ(startCategory, QStringLiteral("Home")) << "the first top-level category";
    // The file already holds the task after Ok; the test triggers no save command.
    EXPECT_EQ(tasksOnDisk(), std::vector<std::string>{"Write the report/Work"});
    ITMTask* focused = run->dm().GetTaskViewController().GetFocusedTask();
    EXPECT_EQ(focused ? focused->GetName() : "", "Write the report") << "the new task is the focused row";

    // The next new task starts in the category used last.
    newTask([&](TFrmTask& d) {
        startCategory = d.GetCategoryEdit().Text();
        d.Cancel();
    });
    EXPECT_EQ(startCategory, QStringLiteral("Work"));
}

TEST_F(TaskDialogWindowTest, OkChecksTheFieldsInOrderAndShowsThePageOfTheFirstFault) {
    start();
    // A path under the test folder that is never created, so the reminder's sound check fails on
    // it.
    const std::string missingSound = folder / "Sound/none.wav";
    struct Case {
        const char* what;
        std::function<void(TFrmTask&)> fill;
        std::string message;
        const char* page;
        const char* focused;
    };
    // Types one letter so the name check passes and a later check is reached.
    const auto named = [](TFrmTask& d) { QTest::keyClicks(&d.GetNameEdit(), "n"); };
    // Each case passes every check before its own: "no name" only sets a status, so the name check
    // fires, while the sound case names the task so the reminder page's check is the one reached.
    const Case cases[] = {
        {"no name", [](TFrmTask& d) { pick(d.GetStatusCombo(), tsOpen); }, "You must fill 'Name'", "General",
         "EditName"},
        {"a sound file that does not exist",
         [&](TFrmTask& d) {
             named(d);
             check(field<QCheckBox>(d, "CheckReminder"));
             field<QLineEdit>(d, "EditSoundFile").setText(QString::fromStdString(missingSound));
         },
         "Sound file ('" + missingSound + "') wasn't found", "Reminder", "EditSoundFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so each case sees only its own message.
        run->prompt.messages.clear();
        QString page;
        QString focused;
        newTask([&](TFrmTask& d) {
            c.fill(d);
            click(*d.GetOkButton());
            // Page and focus are read right after Ok, while the refused dialog is still open on
            // the page of the fault.
            page = d.GetPages().tabText(d.GetPages().currentIndex());
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            d.Cancel();
        });
        ASSERT_EQ(run->prompt.messages.size(), 1u);
        EXPECT_EQ(run->prompt.messages[0].text, c.message);
        EXPECT_EQ(page.toStdString(), c.page);
        EXPECT_EQ(focused.toStdString(), c.focused);
    }
    // Every Ok was refused, so no task was saved.
    EXPECT_TRUE(tasksOnDisk().empty());
}

TEST_F(TaskDialogWindowTest, ACategoryDeletedFromTheDropDownLeavesTheFieldEmptyAndOkRefuses) {
    start();
    bool categoryFocused = false;
    QString afterDelete;
    newTask([&](TFrmTask& d) {
        QTest::keyClicks(&d.GetNameEdit(), "Homeless");
        ASSERT_EQ(d.GetCategoryEdit().Text(), QStringLiteral("Home"));
        // The drop-down's own Delete Category, confirmed, then the drop-down closes with Esc.
        d.GetCategoryEdit().DropDown();
        // True confirms the delete question before the command runs.
        run->prompt.script({true});
        // Refreshes the tree's commands for the row now current, since trigger() does nothing on a
        // disabled QAction.
        d.GetCategoryTree().UpdateCommands();
        d.GetCategoryTree().GetCommand(QStringLiteral("ActionDeleteCategory"))->trigger();
        QTest::keyClick(&d.GetCategoryTree().GetTree(), Qt::Key_Escape);
        afterDelete = d.GetCategoryEdit().Text();
        click(*d.GetOkButton());
        QWidget* focus = QApplication::focusWidget();
        // Focus can land on a child of the category edit, so either one counts.
        categoryFocused = focus && (focus == &d.GetCategoryEdit() || d.GetCategoryEdit().isAncestorOf(focus));
        d.Cancel();
    });
    EXPECT_EQ(afterDelete, QString());
    ASSERT_EQ(run->prompt.messages.size(), 1u);
    EXPECT_EQ(run->prompt.messages[0].text, "You must select 'Category'");
    EXPECT_TRUE(categoryFocused);
    EXPECT_EQ(tasksOnDisk(), std::vector<std::string>{}) << "the deleted category is saved, no task";
}

TEST_F(TaskDialogWindowTest, StatusAndPercentageKeepEachOtherInStep) {
    start();
    struct Case {
        const char* what;
        int startStatus;
        int startComplete; // typed while "Open" before the status is chosen, -1 for none
        std::function<void(TFrmTask&)> act;
        int status;
        int complete;
        bool editable;
    };
    // Each helper returns a lambda that captures its argument by value, so the case table can hold
    // it after the helper returns.
    const auto chooseStatus = [](int status) {
        return [status](TFrmTask& d) { pick(d.GetStatusCombo(), status); };
    };
    const auto type = [](const char* value) {
        return [value](TFrmTask& d) { typeInto(d.GetCompleteSpin(), QString::fromLatin1(value)); };
    };
    // As an example, "Open 40 to Waiting" picks Open, types 40 and then picks Waiting; the spin
    // keeps 40 but is disabled.
    const Case cases[] = {
        {"Ok to Open: 100 becomes 99", tsOk, -1, chooseStatus(tsOpen), tsOpen, 99, true},
        {"Created to Open: 0 becomes 1", tsCreated, -1, chooseStatus(tsOpen), tsOpen, 1, true},
        {"Open 40 to Created: 0", tsOpen, 40, chooseStatus(tsCreated), tsCreated, 0, true},
        {"Open 40 to Waiting: kept, locked", tsOpen, 40, chooseStatus(tsWaiting), tsWaiting, 40, false},
        {"Ok to Put On Hold: 100 becomes 0", tsOk, -1, chooseStatus(tsPutOnHold), tsPutOnHold, 0, false},
        {"Open 40 to Cancelled: 100", tsOpen, 40, chooseStatus(tsCancelled), tsCancelled, 100, false},
        {"typing 50 while Created opens", tsCreated, -1, type("50"), tsOpen, 50, true},
        {"typing 100 while Open is Ok", tsOpen, 40, type("100"), tsOk, 100, false},
        {"the check button", tsCreated, -1, [](TFrmTask& d) { click(field<QWidget>(d, "ButtonMarkDone")); },
         tsOk, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = -1;
        int complete = -1;
        bool editable = false;
        QString focusAfter;
        newTask([&](TFrmTask& d) {
            // Every case first picks its start status, then types the start percentage if one is
            // given, then performs its act.
            pick(d.GetStatusCombo(), c.startStatus);
            if (c.startComplete >= 0)
                typeInto(d.GetCompleteSpin(), QString::number(c.startComplete));
            c.act(d);
            status = d.GetStatusCombo().currentIndex();
            complete = d.GetCompleteSpin().value();
            editable = d.GetCompleteSpin().isEnabled();
            focusAfter = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            d.Cancel();
        });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(complete, c.complete);
        EXPECT_EQ(editable, c.editable);
        // Only the case that reaches 100 by typing also checks where the focus went.
        if (std::string(c.what) == "typing 100 while Open is Ok") {
            EXPECT_EQ(focusAfter, QStringLiteral("ComboStatus")) << "the focus moves to the status";
        }
    }
}

TEST_F(TaskDialogWindowTest, CancellingTheWizardGoesBackToOnceAndAFinishedOneRecurs) {
    start();
    bool wizardOpened = false;
    bool onceAfter = false;
    // The rule editor is replaced by a lambda, so the wizard's answer and the kind it leaves are
    // set by the test.
    run->dm().GetTaskEditController().SetRuleEditor(
        [&](QWidget*, ITMRecurrenceRuleList&, std::uint8_t& kind) {
            wizardOpened = true;
            EXPECT_EQ(kind, 0) << "the wizard opens on the hourly kind";
            return false; // Cancel
        });
    newTask([&](TFrmTask& d) {
        check(field<QCheckBox>(d, "CheckDueDate"));
        click(field<QRadioButton>(d, "RadioRecurrence"));
        onceAfter = field<QRadioButton>(d, "RadioOnce").isChecked();
        // "-" is what the field shows when there is no next due date.
        EXPECT_EQ(field<QLineEdit>(d, "EditNextDue").text(), QStringLiteral("-"));
        d.Cancel();
    });
    EXPECT_TRUE(wizardOpened);
    EXPECT_TRUE(onceAfter);

    // Finished on the weekly kind: the task recurs and the next-due field shows its first date.
    run->dm().GetTaskEditController().SetRuleEditor([](QWidget*, ITMRecurrenceRuleList&, std::uint8_t& kind) {
        // The kind left by the wizard is what the saved task must report as its active rule kind
        // below.
        kind = 2;
        return true;
    });
    newTask([&](TFrmTask& d) {
        QTest::keyClicks(&d.GetNameEdit(), "Weekly review");
        check(field<QCheckBox>(d, "CheckDueDate"));
        click(field<QRadioButton>(d, "RadioRecurrence"));
        EXPECT_NE(field<QLineEdit>(d, "EditNextDue").text(), QStringLiteral("-"));
        EXPECT_FALSE(field<QLineEdit>(d, "EditNextDue").toolTip().isEmpty()) << "the rule's description";
        click(*d.GetOkButton());
    });
    ITMTaskManager& tasks = *run->dm().GetFacade().GetTaskManager();
    ASSERT_EQ(tasks.GetCount(), 1);
    // The finished wizard's kind was kept on the task that Ok saved.
    EXPECT_EQ(tasks.GetTask(0).GetActiveRuleKind(), 2);
}

TEST_F(TaskDialogWindowTest, EnterOnAnUnchangedTaskDoesNothingAndAnEditIsSaved) {
    start({"Old name"});
    bool okEnabled = true;
    dialog.script = [&](TFrmTask& d) {
        // Read first, before any edit: Ok starts disabled on an unchanged task.
        okEnabled = d.GetOkButton()->isEnabled();
        // Return on the name with nothing changed must leave the dialog open.
        QTest::keyClick(&d.GetNameEdit(), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "Enter without a change leaves the dialog open";
        d.GetNameEdit().selectAll();
        QTest::keyClicks(&d.GetNameEdit(), "New name");
        QTest::keyClick(&d.GetNameEdit(), Qt::Key_Return);
    };
    ASSERT_TRUE(run->trigger("ActionEditTask"));
    GuiRun::settle();
    EXPECT_FALSE(okEnabled);
    // The new name reached the file and the category stayed "Work".
    EXPECT_EQ(tasksOnDisk(), std::vector<std::string>{"New name/Work"});
}

TEST_F(TaskDialogWindowTest, BothNoteFieldsShowOneFormattedNoteThatTheTaskKeepsTwice) {
    start();
    QString mirrored;
    newTask([&](TFrmTask& d) {
        QTest::keyClicks(&d.GetNameEdit(), "Noted");
        auto& shortNote = field<QTextEdit>(d, "EditShortNote");
        shortNote.setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(&shortNote, "plain ");
        // Return in a note field adds a line break rather than pressing Ok.
        QTest::keyClick(&shortNote, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "Enter in a note field is a new line";
        // Page 1 holds the full note editor.
        d.GetPages().setCurrentIndex(1);
        auto& note = field<QTextEdit>(d, "EditNote");
        note.setFocus(Qt::OtherFocusReason);
        note.moveCursor(QTextCursor::End);
        // Bold is turned on before typing, so the word "bold" is formatted.
        field<TRichNoteEdit>(d, "NoteEditor").GetAction(TRichEditController::ECommand::Bold)->trigger();
        QTest::keyClicks(&note, "bold");
        // The short note is read after typing in the long one, to show that both fields share one
        // text.
        mirrored = shortNote.toPlainText();
        click(*d.GetOkButton());
    });
    EXPECT_EQ(mirrored, QStringLiteral("plain \nbold"));
    ITMTaskManager& tasks = *run->dm().GetFacade().GetTaskManager();
    ASSERT_EQ(tasks.GetCount(), 1);
    // The plain note keeps two lines, "plain " with its trailing space, then "bold".
    EXPECT_EQ(tasks.GetTask(0).GetNote(), (TTextLines{"plain ", "bold"}));
    const std::string rich = joinLines(tasks.GetTask(0).GetRichNote());
    // The rich note must hold the RTF bold control word before the typed text.
    EXPECT_NE(rich.find("\\b bold"), std::string::npos) << rich;
}

TEST_F(TaskDialogWindowTest, ADueDateBeyondTenYearsCannotBeTyped) {
    start();
    QDate typed;
    newTask([&](TFrmTask& d) {
        check(field<QCheckBox>(d, "CheckDueDate"));
        auto& due = field<QDateEdit>(d, "EditDueDate");
        due.setFocus(Qt::OtherFocusReason);
        // A fixed display format makes the year section selectable and typeable whatever the
        // locale's format is.
        due.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        due.setSelectedSection(QDateTimeEdit::YearSection);
        // Twenty years ahead is past the ten-year limit.
        QTest::keyClicks(&due, QString::number(QDate::currentDate().year() + 20));
        // Tab leaves the field, so the typed year is committed or refused.
        QTest::keyClick(&due, Qt::Key_Tab);
        typed = due.date();
        d.Cancel();
    });
    // 3650 days either way from today is the allowed range; the date left in the field must lie
    // inside it.
    EXPECT_LE(typed, QDate::currentDate().addDays(3650));
    EXPECT_GE(typed, QDate::currentDate().addDays(-3650));
}

TEST_F(TaskDialogWindowTest, ResourcesCheckedInThePickListAddTheirAddressesOnce) {
    start();
    ITMResourceManager& resources = *run->dm().GetFacade().GetResourceManager();
    for (const auto& [name, email] : {std::pair{"Ann", "ann@x.org"}, std::pair{"Bob", "bob@x.org"}}) {
        ITMResource& resource = resources.NewResource();
        resource.SetName(name);
        resource.SetEMail(email);
        resource.SetJobTitle("Engineer");
    }
    QStringList texts;
    newTask([&](TFrmTask& d) {
        check(field<QCheckBox>(d, "CheckReminder"));
        auto& email = field<QComboBox>(d, "ComboReminderEMail");
        // An address typed first must stay at the front of the list.
        email.setCurrentText(QStringLiteral("lead@x.org"));
        const auto checkRow = [&](int row) {
            // The pick list is opened again each time, because it is hidden after each row.
            click(field<QToolButton>(d, "ButtonReminderResources"));
            QTableView& grid = d.GetResourcePick().GetGrid();
            EXPECT_TRUE(grid.isVisible());
            EXPECT_EQ(grid.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Job Tiltle"));
            const QRect cell = grid.visualRect(grid.model()->index(row, 0));
            // Clicking column 0 of a row checks that resource, which appends its address.
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
            texts << email.currentText();
            d.GetResourcePick().hide();
        };
        // Bob, then Ann, then Bob again: texts become lead;bob, then lead;bob;ann, and stay at
        // that.
        checkRow(1);
        checkRow(0);
        checkRow(1); // Bob again: checked already, nothing added
        d.Cancel();
    });
    EXPECT_EQ(texts, (QStringList{"lead@x.org;bob@x.org", "lead@x.org;bob@x.org;ann@x.org",
                                  "lead@x.org;bob@x.org;ann@x.org"}));
}

TEST_F(TaskDialogWindowTest, TheRecentAddressesKeepTheNewestTen) {
    start();
    // Eleven tasks, each saved with a different address; with ten kept, user1 is the one dropped.
    for (int i = 1; i <= 11; ++i) {
        newTask([&](TFrmTask& d) {
            QTest::keyClicks(&d.GetNameEdit(), "t");
            check(field<QCheckBox>(d, "CheckReminder"));
            field<QComboBox>(d, "ComboReminderEMail")
                .setCurrentText(QStringLiteral("user%1@example.org").arg(i));
            click(*d.GetOkButton());
        });
    }
    QStringList recent;
    newTask([&](TFrmTask& d) {
        QComboBox& email = field<QComboBox>(d, "ComboReminderEMail");
        for (int i = 0; i < email.count(); ++i)
            recent << email.itemText(i);
        d.Cancel();
    });
    ASSERT_EQ(recent.size(), 10);
    // Newest first: user11 at the top, user2 at the bottom.
    EXPECT_EQ(recent.front(), QStringLiteral("user11@example.org"));
    EXPECT_EQ(recent.back(), QStringLiteral("user2@example.org"));
}

} // namespace
} // namespace qel::test
