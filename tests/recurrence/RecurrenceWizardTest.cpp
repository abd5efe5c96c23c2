/*
 * Drives the recurrence rule wizard as a user would, with mouse clicks on its buttons and key
 * presses in its spin boxes, check lists and date fields, then compares what it builds with rules
 * made directly on the model. Small helpers turn a rule's occurrences or a list widget's rows into
 * vectors of strings so the two can be compared. The fixture pins the clock, sends the wizard's
 * messages to a scripted prompt, and fills the default rules, so dates, "today" and error messages
 * are predictable. The tests cover building rules, the order in which Finish refuses invalid
 * input, Cancel and Escape, and each kind's own stored start, the last two through the modal
 * Execute path.
 */
#include "views/recurrence/RecurrenceWizard.h"

#include "base/FormatSettings.h"
#include "scheduling/TMRecurrenceRuleList.h"
#include "support/GuiApplication.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qel::test {
namespace {

using Wizard = TFrmRecurrenceRuleEdit;

// Produces the rule's first count occurrences as text, so they can be compared with the wizard's
// preview list.
std::vector<std::string> occurrenceTexts(const TTMRecurrenceRuleBase& rule, int count) {
    std::vector<std::string> texts;
    // Starting a minute before StartDate lets the first query return an occurrence at StartDate
    // itself; each later query starts from the previous result.
    TDateTime x = rule.StartDate - kOneMinute;
    // Exactly count strings are pushed, whatever GetNextOccurrence returns.
    for (int i = 0; i < count; ++i) {
        x = rule.GetNextOccurrence(x);
        texts.push_back(dateTimeToText(x));
    }
    return texts;
}

// Returns the row texts in row order, which is the shape occurrenceTexts produces.
std::vector<std::string> listTexts(const QListWidget& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i)
        texts.push_back(list.item(i)->text().toStdString());
    return texts;
}

// Composite fields keep focus in an inner widget (a TDateField's QDateEdit, for example), so a
// descendant holding focus counts as well; with no focus widget at all the result is false.
bool focusIsIn(const QWidget& dialog, const QWidget& field) {
    const QWidget* focus = dialog.focusWidget();
    return focus && (focus == &field || field.isAncestorOf(focus));
}

// Clicks a button where a user would: a radio button on its round indicator (a stretched one has
// nothing to hit in its middle), any other button in its middle.
void click(QAbstractButton& button) {
    if (qobject_cast<QRadioButton*>(&button)) {
        // The style computes the indicator rectangle from the button's own geometry and state, in
        // the button's coordinates, which is where the click lands.
        QStyleOptionButton option;
        option.initFrom(&button);
        const QRect indicator =
            button.style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &button);
        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, indicator.center());
        return;
    }
    QTest::mouseClick(&button, Qt::LeftButton);
}

// Replaces a spin box's whole value by typing.
void type(QSpinBox& box, const char* text) {
    // Ctrl+A selects the existing text first, so the typed digits replace it rather than join it:
    // a box showing 2 becomes 1 after typing "1", not 21.
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&box, QString::fromLatin1(text));
}

// Checks the items of a check list to match state, with the arrow keys and the space bar.
void checkItems(TCheckListEdit& list, const QString& state) {
    // state needs one character per item; '1' means checked and any other character means
    // unchecked.
    QListWidget& items = list.GetList();
    // Home puts the current row on the first item, so the walk matches state from its first
    // character.
    QTest::keyClick(&items, Qt::Key_Home);
    for (int i = 0; i < items.count(); ++i) {
        const bool checked = items.item(i)->checkState() == Qt::Checked;
        // Space toggles the current item, so only items whose state differs are touched, and items
        // that already match are left alone.
        if (checked != (state[i] == QLatin1Char('1')))
            QTest::keyClick(&items, Qt::Key_Space);
        QTest::keyClick(&items, Qt::Key_Down);
    }
}

// Moves a date field by days with the arrow keys on its day section.
void stepDays(TDateField& field, int days) {
    // Zero days sends no keys; the sign chooses Up or Down.
    QDateEdit& edit = field.GetEdit();
    // On the day section each Up or Down press moves the date by one day, e.g. 13 January with
    // days = -1 becomes 12 January.
    edit.setCurrentSection(QDateTimeEdit::DaySection);
    for (int i = 0; i < std::abs(days); ++i)
        QTest::keyClick(&edit, days > 0 ? Qt::Key_Up : Qt::Key_Down);
}

// Each test gets a fresh application hookup, prompt and default rule list, and restores the prompt
// when it ends.
class RecurrenceWizardTest : public ::testing::Test {
protected:
    RecurrenceWizardTest() {
        // A GUI application object must exist before any wizard widget is made.
        guiApplication();
        // Routes the wizard's messages into prompt, where the tests read them from
        // prompt.messages; the destructor removes it again because prompt dies with the fixture.
        TFrmBase::SetPrompt(&prompt);
        // Members are built before the constructor body runs, so the clock is already pinned when
        // the defaults are filled; the tests look rules up by kind afterwards.
        rules.FillDefaults();
    }
    ~RecurrenceWizardTest() override { TFrmBase::SetPrompt(nullptr); }

    // Wednesday 13 January 2027, 10:30: the default rules start then.
    ScopedClock clock{at(2027, 1, 13, 10, 30)};
    ScopedFormatSettings formats;
    ScriptedPrompt prompt;
    ITMRecurrenceRuleList rules;
};

// One scripted pass through the wizard: the kind picked on the first page, the input on that
// kind's page, the check list text expected from it, and the rule it must equal.
struct BuiltRuleCase {
    const char* name;
    ERecurrenceKind kind;
    // Sets up the kind's page with keys and clicks; returns the text its check list shows.
    std::function<QString(Wizard&)> fillPage;
    // Text the filled check list shows, compared with what fillPage returns.
    QString listText;
    // The same rule made directly on the model.
    std::function<std::unique_ptr<TTMRecurrenceRuleBase>()> expected;
};

TEST_F(RecurrenceWizardTest, RulesBuiltWithClicksMatchTheModelAndPreviewTheirOccurrences) {
    const std::vector<BuiltRuleCase> cases = {
        {"weekly, Monday only, from a Wednesday", rkWeekly,
         [](Wizard& w) {
             // Weekly "every" kind with an interval of 1 week and only the first weekday item,
             // Monday, checked.
             click(w.GetWeeklyKindButton(wkEvery));
             type(w.GetWeeksEdit(), "1");
             checkItems(w.GetWeekDaysList(), QStringLiteral("1000000"));
             // Week-of-month and month choices are disabled for this weekly kind.
             EXPECT_FALSE(w.GetWeeksOfMonthList().isEnabled());
             EXPECT_FALSE(w.GetWeeklyMonthsList().isEnabled());
             return w.GetWeekDaysList().GetDisplayText();
         },
         QStringLiteral("Monday"),
         [] {
             auto rule = std::make_unique<TTMRecurrenceRuleWeekly>();
             rule->StartDate = at(2027, 1, 13, 10, 30);
             rule->EndDate = at(2027, 1, 13, 10, 30);
             // Monday is bit 1 of WeekDays, while it is the first of the seven list items.
             rule->WeekDays = 1U << 1;
             rule->AlignStart();
             // The start moves to the next Monday, same time.
             EXPECT_EQ(rule->StartDate, at(2027, 1, 18, 10, 30));
             return std::unique_ptr<TTMRecurrenceRuleBase>(std::move(rule));
         }},
        {"weekly, even weeks, no weekday checked", rkWeekly,
         [](Wizard& w) {
             // The even-weeks kind takes no week count, so the weeks box is disabled and nothing
             // is typed into it.
             click(w.GetWeeklyKindButton(wkEven));
             EXPECT_FALSE(w.GetWeeksEdit().isEnabled());
             checkItems(w.GetWeekDaysList(), QStringLiteral("0000000"));
             return w.GetWeekDaysList().GetDisplayText();
         },
         QStringLiteral("Every day"),
         [] {
             // Nothing checked means every day of the week.
             auto rule = std::make_unique<TTMRecurrenceRuleWeekly>();
             rule->StartDate = at(2027, 1, 13, 10, 30);
             rule->EndDate = at(2027, 1, 13, 10, 30);
             rule->WeeklyKind = wkEven;
             rule->WeekDays = kAllWeekDays;
             return std::unique_ptr<TTMRecurrenceRuleBase>(std::move(rule));
         }},
        {"monthly, the 15th of March and September", rkMonthly,
         [](Wizard& w) {
             type(w.GetDayOfMonthEdit(), "15");
             // Items 3 and 9 of the twelve (March and September) are checked; in the model month n
             // is bit n, hence bits 3 and 9 below.
             checkItems(w.GetMonthlyMonthsList(), QStringLiteral("001000001000"));
             return w.GetMonthlyMonthsList().GetDisplayText();
         },
         QStringLiteral("March,September"),
         [] {
             auto rule = std::make_unique<TTMRecurrenceRuleMonthly>();
             rule->StartDate = at(2027, 1, 13, 10, 30);
             rule->EndDate = at(2027, 1, 13, 10, 30);
             rule->DayOfMonth = 15;
             rule->Months = (1U << 3) | (1U << 9);
             return std::unique_ptr<TTMRecurrenceRuleBase>(std::move(rule));
         }},
    };
    for (const BuiltRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wizard for each case, opened with rkOnce; the first page still shows the hourly
        // button checked.
        Wizard wizard(nullptr, rules, rkOnce);
        wizard.show();
        EXPECT_EQ(wizard.windowTitle(), "Rule of Recurrence Wizard");
        EXPECT_EQ(wizard.GetPageTitle(), "Time Interval");
        EXPECT_TRUE(wizard.GetKindButton(rkHourly).isChecked());
        EXPECT_FALSE(wizard.GetPreviousButton().isEnabled());
        EXPECT_EQ(wizard.GetNextButton().text(), "Next >");

        click(wizard.GetKindButton(c.kind));
        click(wizard.GetNextButton());
        EXPECT_EQ(wizard.GetPageTitle(), "Start Date");
        EXPECT_TRUE(wizard.GetPreviousButton().isEnabled());
        // The start page shows the fixture's pinned moment, 13 January 2027 at 10:30.
        EXPECT_EQ(wizard.GetStartDateField().GetDate(), QDate(2027, 1, 13));
        EXPECT_EQ(wizard.GetStartTimeEdit().time(), QTime(10, 30));

        click(wizard.GetNextButton());
        // The page after the start page is named after the chosen kind.
        EXPECT_EQ(wizard.GetPageTitle(), c.kind == rkWeekly ? "Weekly" : "Monthly");
        // Empty or full, the stored sets load with every item checked.
        EXPECT_EQ(wizard.GetWeekDaysList().GetState(), "1111111");
        EXPECT_EQ(wizard.GetMonthlyMonthsList().GetState(), "111111111111");
        EXPECT_EQ(c.fillPage(wizard), c.listText);

        click(wizard.GetNextButton());
        EXPECT_EQ(wizard.GetPageTitle(), "End of Recurrence");
        EXPECT_TRUE(wizard.GetEndKindButton(ekNever).isChecked());
        EXPECT_FALSE(wizard.GetRepeatCountEdit().isEnabled());
        EXPECT_FALSE(wizard.GetEndDateField().isEnabled());

        click(wizard.GetNextButton());
        // Built here, after the wizard has finished the rule, so it can be compared on the summary
        // page.
        const std::unique_ptr<TTMRecurrenceRuleBase> expected = c.expected();
        EXPECT_EQ(wizard.GetPageTitle(), "Summary");
        EXPECT_EQ(wizard.GetNextButton().text(), "Finish");
        // The model's description separates lines with '\r' while the summary text shows '\n', so
        // they are swapped before comparing.
        EXPECT_EQ(wizard.GetSummaryText().toPlainText().toStdString(),
                  QString::fromStdString(expected->GetDescription())
                      .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                      .toStdString());
        // The preview shows ten occurrences, which must match the model's first ten.
        EXPECT_EQ(listTexts(wizard.GetOccurrenceList()), occurrenceTexts(*expected, 10));

        // On the summary page the Next button reads Finish, so this click accepts the dialog.
        click(wizard.GetNextButton());
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
        // A valid rule is finished without any message.
        EXPECT_TRUE(prompt.messages.empty());
        EXPECT_EQ(wizard.GetCurrentKind(), c.kind);
        const TTMRecurrenceRuleBase* stored = wizard.GetRules().FindByKind(c.kind);
        ASSERT_NE(stored, nullptr);
        // Both the rule's fields and its first ten occurrences must agree with the model.
        EXPECT_TRUE(stored->IsEqual(*expected));
        EXPECT_EQ(occurrenceTexts(*stored, 10), occurrenceTexts(*expected, 10));
    }
}

// Builds an hourly rule with a zero interval and an end date before its start, then clicks Finish
// again and again. Each click raises one error, turns to the page of the problem checked first and
// focuses its field; each fix removes only that problem.
TEST_F(RecurrenceWizardTest, FinishRefusesInvalidRulesInOrderOnTheirPage) {
    Wizard wizard(nullptr, rules, rkHourly);
    wizard.show();
    EXPECT_TRUE(wizard.GetKindButton(rkHourly).isChecked());
    // Two Nexts go from the kind page past the start page to the Hourly page.
    click(wizard.GetNextButton());
    click(wizard.GetNextButton());
    ASSERT_EQ(wizard.GetPageTitle(), "Hourly");
    // With hours typed as 0 and minutes left at 0, the interval is zero.
    type(wizard.GetHoursEdit(), "0");
    EXPECT_EQ(wizard.GetHoursEdit().value(), 0);
    EXPECT_EQ(wizard.GetMinutesEdit().value(), 0);
    click(wizard.GetNextButton());
    click(wizard.GetEndKindButton(ekOnDate));
    EXPECT_TRUE(wizard.GetEndDateField().isEnabled());
    // Today sets the pinned date, 13 January; one day back makes 12 January, a day before the
    // 10:30 start.
    click(wizard.GetEndDateField().GetTodayButton());
    stepDays(wizard.GetEndDateField(), -1);
    EXPECT_EQ(wizard.GetEndDateField().GetDate(), QDate(2027, 1, 12));
    click(wizard.GetNextButton());
    ASSERT_EQ(wizard.GetPageTitle(), "Summary");

    // The expected error text, the page and field it leads to, and the steps that clear it before
    // the next Finish.
    struct Refusal {
        const char* message;
        const char* page;
        QWidget* field;
        std::function<void()> fix;
    };
    const std::vector<Refusal> refusals = {
        {"You have to select 'Start Date' less than 'End On Date'.", "End of Recurrence",
         &wizard.GetEndDateField(),
         [&] {
             // The same day as the start ends at 23:59, after the start's 10:30.
             stepDays(wizard.GetEndDateField(), 1);
             // Next on the end page goes back to the summary page.
             click(wizard.GetNextButton());
         }},
        {"Invalid value. You have to input values 'Hours' or 'Minutes' more than '0'.", "Hourly",
         &wizard.GetHoursEdit(),
         [&] {
             // Another kind, with its own start and end: the 15th of every month, ending the 14th.
             click(wizard.GetPreviousButton());
             // Hourly, then Start Date, then the kind page.
             click(wizard.GetPreviousButton());
             ASSERT_EQ(wizard.GetPageTitle(), "Time Interval");
             click(wizard.GetKindButton(rkMonthly));
             click(wizard.GetNextButton());
             click(wizard.GetNextButton());
             ASSERT_EQ(wizard.GetPageTitle(), "Monthly");
             type(wizard.GetDayOfMonthEdit(), "15");
             click(wizard.GetNextButton());
             // The monthly kind's end page starts on never, though the hourly kind was set to end
             // on a date.
             EXPECT_TRUE(wizard.GetEndKindButton(ekNever).isChecked());
             click(wizard.GetEndKindButton(ekOnDate));
             click(wizard.GetEndDateField().GetTodayButton());
             // Today is 13 January; one day on gives 14 January, the day before the only candidate
             // occurrence on the 15th.
             stepDays(wizard.GetEndDateField(), 1);
             click(wizard.GetNextButton());
             EXPECT_EQ(listTexts(wizard.GetOccurrenceList()),
                       std::vector<std::string>{"The task will not occur."});
         }},
        {"Incorrect ending date. The task will not occur.", "End of Recurrence", &wizard.GetEndDateField(),
         [&] {
             // The 15th ends at 23:59, so the 10:30 occurrence that day falls inside it and is the
             // single one previewed.
             stepDays(wizard.GetEndDateField(), 1);
             click(wizard.GetNextButton());
             EXPECT_EQ(listTexts(wizard.GetOccurrenceList()),
                       std::vector<std::string>{"15/01/2027 10:30:00"});
         }},
    };
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        const Refusal& refusal = refusals[i];
        SCOPED_TRACE(refusal.message);
        // Messages add up, so entry i holds the error raised by the i-th Finish.
        click(wizard.GetNextButton());
        ASSERT_EQ(prompt.messages.size(), i + 1);
        EXPECT_EQ(prompt.messages[i].kind, EMessageKind::Error);
        EXPECT_EQ(prompt.messages[i].text, refusal.message);
        EXPECT_EQ(wizard.GetPageTitle(), refusal.page);
        EXPECT_TRUE(focusIsIn(wizard, *refusal.field));
        EXPECT_TRUE(wizard.isVisible());
        // The wizard has moved back from the summary, so the button no longer reads Finish.
        EXPECT_EQ(wizard.GetNextButton().text(), "Next >");
        refusal.fix();
    }
    // With every problem cleared, this Finish accepts and raises no new message.
    click(wizard.GetNextButton());
    EXPECT_EQ(prompt.messages.size(), refusals.size());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    const TTMRecurrenceRuleBase& monthly = *wizard.GetRules().FindByKind(rkMonthly);
    EXPECT_EQ(monthly.EndKind, ekOnDate);
    // The stored end is 23:59 on the chosen day, compared to the minute.
    EXPECT_EQ(CompareMinutes(monthly.EndDate, at(2027, 1, 15, 23, 59)), 0);
}

// Runs the wizard modally through Execute, driven from inside its message loop.
bool runWizard(ITMRecurrenceRuleList& rules, std::uint8_t& kind, const std::function<void(Wizard&)>& drive) {
    // A zero-delay timer fires once Execute's modal loop is running, so the active modal widget is
    // the wizard.
    QTimer::singleShot(0, [&] {
        auto* wizard = qobject_cast<Wizard*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        drive(*wizard);
        // If drive left the dialog open, rejecting it lets Execute return instead of waiting
        // forever.
        if (wizard->isVisible()) {
            ADD_FAILURE() << "the wizard is still open";
            wizard->reject();
        }
    });
    // kind is passed in as the starting kind and read back afterwards; the bool is Execute's
    // result.
    return Wizard::Execute(nullptr, rules, kind);
}

TEST_F(RecurrenceWizardTest, CancelAndEscapeLeaveTheCallersRulesAlone) {
    // The daily rule gets a start unlike the default, and before is the copy the edited list must
    // still equal.
    rules.FindByKind(rkDaily)->StartDate = at(2027, 2, 3, 7, 0);
    const ITMRecurrenceRuleList before = rules;
    const std::vector<std::function<void(Wizard&)>> closers = {
        [](Wizard& w) { click(w.GetCancelButton()); },
        [](Wizard& w) { QTest::keyClick(&w, Qt::Key_Escape); },
    };
    for (const auto& close : closers) {
        std::uint8_t kind = rkWeekly;
        // Each run moves the daily start two days, sets a 9-day interval and reaches the summary
        // page before closing.
        const bool finished = runWizard(rules, kind, [&](Wizard& w) {
            click(w.GetKindButton(rkDaily));
            click(w.GetNextButton());
            stepDays(w.GetStartDateField(), 2);
            click(w.GetNextButton());
            type(w.GetDaysEdit(), "9");
            click(w.GetNextButton());
            click(w.GetNextButton());
            ASSERT_EQ(w.GetPageTitle(), "Summary");
            close(w);
        });
        EXPECT_FALSE(finished);
        // kind must come back unchanged as well as the rules.
        EXPECT_EQ(kind, rkWeekly);
        EXPECT_TRUE(rules.IsEqual(before));
    }
}

// Opens on the weekly kind with its stored start, moves it three days, then switches to monthly
// and finishes from there.
TEST_F(RecurrenceWizardTest, EachKindShowsItsOwnStoredStart) {
    rules.FindByKind(rkWeekly)->StartDate = at(2027, 2, 1, 8, 0);
    rules.FindByKind(rkMonthly)->StartDate = at(2027, 3, 5, 9, 15);
    std::uint8_t kind = rkWeekly;
    const bool finished = runWizard(rules, kind, [](Wizard& w) {
        EXPECT_TRUE(w.GetKindButton(rkWeekly).isChecked());
        click(w.GetNextButton());
        EXPECT_EQ(w.GetStartDateField().GetDate(), QDate(2027, 2, 1));
        EXPECT_EQ(w.GetStartTimeEdit().time(), QTime(8, 0));
        // This change to the weekly start is made before switching kinds; the last check shows it
        // is not stored.
        stepDays(w.GetStartDateField(), 3);
        click(w.GetPreviousButton());
        click(w.GetKindButton(rkMonthly));
        click(w.GetNextButton());
        EXPECT_EQ(w.GetStartDateField().GetDate(), QDate(2027, 3, 5));
        EXPECT_EQ(w.GetStartTimeEdit().time(), QTime(9, 15));
        // Start page to Monthly, then End of Recurrence, Summary, and Finish.
        click(w.GetNextButton());
        EXPECT_EQ(w.GetPageTitle(), "Monthly");
        click(w.GetNextButton());
        click(w.GetNextButton());
        click(w.GetNextButton());
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(kind, rkMonthly);
    // The monthly start is saved as it was shown, and the weekly start keeps its stored value.
    EXPECT_EQ(rules.FindByKind(rkMonthly)->StartDate, at(2027, 3, 5, 9, 15));
    EXPECT_EQ(rules.FindByKind(rkWeekly)->StartDate, at(2027, 2, 1, 8, 0));
}

} // namespace
} // namespace qel::test
