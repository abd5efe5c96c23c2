// The reminder window in the real program: a scan lists the tasks whose alarm has come (each once),
// and the user snoozes, checks, deletes or closes with its buttons.

#include "views/reminder/ReminderWindow.h"

#include "base/Clock.h"
#include "gui/GuiTestSupport.h"
#include "model/TMCategory.h"
#include "scheduling/TMRecurrenceRule.h"
#include "scheduling/TMRecurrenceRuleList.h"
#include "storage/DatabaseFileStream.h"
#include "windows/MainWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace qel::test {
namespace {

// A TDateTime day is 1.0 here (two hours is 2.0 / 24.0 below), so a minute is 1/1440 of it, 24 ×
// 60.
constexpr TDateTime kMinute = 1.0 / 1440.0;

void click(QWidget& widget) {
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
}

// A radio button is clicked on its indicator: a layout may make it wider than its caption.
void choose(QRadioButton& button) {
    // Six pixels from the left edge at half height, where the indicator sits.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
}

class ReminderWindowTest : public ::testing::Test {
protected:
    // Tasks "Call Ann" and "Pay rent" with alarms a minute ago, "Later" with one in an hour.
    // With rentRecurs, "Pay rent" is due every day at eight.
    void start(bool rentRecurs = false) {
        // The database file lives in the test's temporary folder.
        path = folder / "reminders.qeldb";
        {
            // The inner scope ends the facade after Save, before the running program opens the
            // same file.
            TTMFacade facade;
            ITMCategory& home = facade.GetCategoryManager()->GetRoot().AddChild();
            home.SetName("Home");
            const auto add = [&](const char* name, TDateTime alarm) -> ITMTask& {
                ITMTask& task = facade.GetTaskManager()->NewTask();
                task.SetName(name);
                task.SetCategory(&home);
                task.SetNote({"Bring the papers."});
                task.SetIsReminder(true);
                task.SetAlarmTime(alarm);
                return task;
            };
            add("Call Ann", now() - kMinute);
            ITMTask& rent = add("Pay rent", now() - kMinute);
            if (rentRecurs) {
                rent.SetIsDueDate(true);
                rent.SetActiveRuleKind(rkDaily);
                // The daily rule starts yesterday at 8:00: yesterday's midnight plus eight hours.
                rent.GetRules().FindByKind(rkDaily)->SetStartDate(dateOf(now()) - 1 + encodeTime(8, 0));
                rent.SetReminderKind(rmRelative);
                rent.SetAlarmTime(now() - kMinute);
            }
            // An alarm an hour ahead is not yet due, so scans never list this task.
            add("Later", now() + 60 * kMinute);
            facade.SetStream(TDatabaseFileStream::CreateNew(path));
            facade.Save();
        }
        run = std::make_unique<GuiRun>(folder / "app", path);
        run->start();
        ASSERT_TRUE(run->dm().IsDatabaseOpen());
    }

    TTMReminderController& reminders() const { return run->dm().GetReminderController(); }
    TFrmReminder& window() const { return reminders().GetWindow(); }
    // Finds the first task with that name, or nullptr when none remains, which is how a deletion
    // is checked.
    ITMTask* task(const char* name) const {
        ITMTaskManager& tasks = *run->dm().GetFacade().GetTaskManager();
        for (int i = 0; i < tasks.GetCount(); ++i)
            if (tasks.GetTask(i).GetName() == name)
                return &tasks.GetTask(i);
        return nullptr;
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> names;
        for (int i = 0; i < window().GetList().count(); ++i)
            names.push_back(window().GetList().item(i)->text().toStdString());
        return names;
    }
    // Runs the task manager's alarm check, then lets pending GUI work finish so the window
    // reflects it.
    void scan() const {
        run->dm().GetFacade().GetTaskManager()->CheckReminders();
        GuiRun::settle();
    }

    TempFolder folder;
    std::string path;
    std::unique_ptr<GuiRun> run;
};

TEST_F(ReminderWindowTest, AScanListsEachDueTaskOnceAndTheWindowShowsTheFocusedOne) {
    start();
    scan();
    ASSERT_TRUE(window().isVisible());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Reminder"));
    EXPECT_TRUE(window().windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Call Ann", "Pay rent"}));
    EXPECT_EQ(window().GetPositionLabel().text(), QStringLiteral("2 of 2"))
        << "the last one added is focused";
    EXPECT_EQ(window().GetNoteText().toPlainText(), QStringLiteral("Bring the papers."));
    // The focused row is the last one, so there is no next reminder to move to.
    EXPECT_FALSE(window().findChild<QWidget*>(QStringLiteral("ButtonNext"))->isEnabled());

    // A second scan while the window is open adds nothing (the alarms were consumed, and a task
    // listed again is not listed twice).
    reminders().AddReminder(*task("Call Ann"));
    scan();
    EXPECT_EQ(rows().size(), 2u);

    // Close forgets them all.
    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(window().GetPositionLabel().text(), QString());

    // A scan that lists a reminder tells the tray how many are waiting; one that lists none, nothing.
    QSignalSpy waiting(&reminders(), &TTMReminderController::remindersWaiting);
    // Firing one reminder and then ending the check emits the count once, with 1; a check with
    // nothing fired emits nothing.
    reminders().ReminderFired(*task("Pay rent"));
    reminders().RemindersChecked();
    ASSERT_EQ(waiting.count(), 1);
    EXPECT_EQ(waiting.at(0).at(0).toInt(), 1);
    reminders().RemindersChecked();
    EXPECT_EQ(waiting.count(), 1);
    EXPECT_EQ(TFrmMain::ReminderBalloonText(1), QStringLiteral("1 reminder is waiting"));
    EXPECT_EQ(TFrmMain::ReminderBalloonText(2), QStringLiteral("2 reminders are waiting"));
}

TEST_F(ReminderWindowTest, SnoozeInTwoHoursMovesTheAlarmAndAPastMomentDoesNothing) {
    start();
    scan();
    window().FocusRow(0);
    ASSERT_EQ(window().FocusedId(), task("Call Ann")->GetId());

    // "At" a moment already past: nothing happens, nothing is said.
    choose(window().GetAtButton());
    // Yesterday's date makes the "at" moment already past.
    window().GetAtDate().setDate(QDate::currentDate().addDays(-1));
    click(window().GetSnoozeButton());
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_TRUE(run->prompt.messages.empty());

    // "In" 2 "Hours".
    choose(window().GetInButton());
    ASSERT_TRUE(window().GetInAmount().isEnabled());
    window().GetInAmount().setValue(2);
    // Index 1 of the unit box is the hours unit.
    window().GetInUnit().setCurrentIndex(1);
    const TDateTime before = now();
    click(window().GetSnoozeButton());
    ITMTask& ann = *task("Call Ann");
    EXPECT_TRUE(ann.GetIsReminder()) << "the fired once-reminder is on again";
    // Two hours in days is 2.0 / 24.0; the alarm may differ by up to two minutes from that.
    EXPECT_NEAR(ann.GetAlarmTime(), before + 2.0 / 24.0, 2 * kMinute);
    EXPECT_EQ(rows(), std::vector<std::string>{"Pay rent"});
    EXPECT_TRUE(window().isVisible());
}

TEST_F(ReminderWindowTest, CheckMarksDoneAndDeleteAsksThenTheEmptyWindowCloses) {
    start();
    scan();
    window().FocusRow(0);
    click(window().GetCheckButton());
    EXPECT_TRUE(task("Call Ann")->GetDone());
    EXPECT_EQ(rows(), std::vector<std::string>{"Pay rent"});

    // Delete answered No keeps the task and its row; Yes deletes both and the window closes.
    run->prompt.script({false});
    click(window().GetDeleteButton());
    ASSERT_EQ(run->prompt.questions.size(), 1u);
    // The question and the task's name are separated by '\r'.
    EXPECT_EQ(run->prompt.questions[0], "Are you sure you want to delete this task?\r'Pay rent'");
    EXPECT_NE(task("Pay rent"), nullptr);
    EXPECT_EQ(rows().size(), 1u);
    run->prompt.script({true});
    click(window().GetDeleteButton());
    EXPECT_EQ(task("Pay rent"), nullptr);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(ReminderWindowTest, CheckingARecurringTaskCompletesItsOccurrence) {
    start(true);
    scan();
    ITMTask& rent = *task("Pay rent");
    const TDateTime due = rent.GetDueDate();
    // Row 1 is "Pay rent", listed after "Call Ann".
    window().FocusRow(1);
    ASSERT_EQ(window().FocusedId(), rent.GetId());
    click(window().GetCheckButton());
    EXPECT_FALSE(rent.GetDone()) << "the task itself moves on";
    // The due date moves to a later occurrence.
    EXPECT_GT(rent.GetDueDate(), due);
    ITMTaskManager& tasks = *run->dm().GetFacade().GetTaskManager();
    int finished = 0;
    for (int i = 0; i < tasks.GetCount(); ++i)
        if (tasks.GetTask(i).GetName() == "Pay rent" && tasks.GetTask(i).GetDone())
            ++finished;
    EXPECT_EQ(finished, 1) << "a finished copy of the occurrence stays";
    EXPECT_EQ(rows(), std::vector<std::string>{"Call Ann"});
}

TEST(ReminderMail, SubjectNamesCategoryTaskAndDueMoment) {
    TTMFacade facade;
    ITMCategory& work = facade.GetCategoryManager()->GetRoot().AddChild();
    work.SetName("Work");
    ITMTask& task = facade.GetTaskManager()->NewTask();
    task.SetName("Ship it");
    task.SetCategory(&work);
    // With no due date the moment in brackets is empty; category and task name are joined by a
    // backslash.
    EXPECT_EQ(TTMReminderController::MailSubject(task), "Reminder: Work\\Ship it (Due on: )");
    task.SetIsDueDate(true);
    task.SetDueDate(encodeDate(2027, 3, 4) + encodeTime(9, 30));
    EXPECT_EQ(TTMReminderController::MailSubject(task),
              "Reminder: Work\\Ship it (Due on: " + dateTimeToText(task.GetDueDate()) + ")");
}

} // namespace
} // namespace qel::test
