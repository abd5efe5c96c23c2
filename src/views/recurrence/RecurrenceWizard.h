#pragma once

// The recurrence rule wizard ("Rule of Recurrence Wizard"): choose a recurring kind and set up its
// rule, page by page. It edits its own copy of a task's rule list, so each kind keeps its own
// settings, start and end; "Finish" hands the copy back.

#include "scheduling/TMRecurrenceRuleList.h"
#include "views/framework/DialogBase.h"

#include <QDate>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QToolButton;

namespace qel {

// A list of named items with check boxes. Its state is a text of one character per item, "1" for
// checked; the line above the list shows the checked names joined by "," (or the text for "none
// checked", which the wizard stores as "all of them").
class TCheckListEdit : public QWidget {
    Q_OBJECT
public:
    TCheckListEdit(const QStringList& items, QString noneText, QWidget* parent = nullptr);

    QString GetState() const;
    void SetState(const QString& state);
    QString GetDisplayText() const;
    QListWidget& GetList() const { return *m_list; }

    // A set of elements 1..n (bit n) as a state; an empty set loads as every item checked.
    static QString StateFromSet(unsigned set, int count);
    // A state as a set of elements 1..n; a state with nothing checked gives the full set.
    static unsigned SetFromState(const QString& state);

private:
    void updateDisplay();

    QString m_noneText;
    QLineEdit* m_display;
    QListWidget* m_list;
};

// A date with a calendar pop-up and a "today" button that picks the current day.
class TDateField : public QWidget {
    Q_OBJECT
public:
    explicit TDateField(QWidget* parent = nullptr);

    QDate GetDate() const;
    void SetDate(const QDate& date);
    // Accepts dates from days before to days after today.
    void SetRangeAroundToday(int days);
    QDateEdit& GetEdit() const { return *m_edit; }
    QToolButton& GetTodayButton() const { return *m_today; }

private:
    QDateEdit* m_edit;
    QToolButton* m_today;
};

class TFrmRecurrenceRuleEdit : public TFrmBase {
    Q_OBJECT
public:
    // The pages in order; only some are visible at a time.
    enum EPage : int {
        pgTimeInterval,
        pgStartDate,
        pgHourly,
        pgDaily,
        pgWeekly,
        pgMonthly,
        pgAnnually,
        pgEndOfRecurrence,
        pgSummary,
        pgCount
    };

    TFrmRecurrenceRuleEdit(QWidget* parent, const ITMRecurrenceRuleList& rules, std::uint8_t kind);
    ~TFrmRecurrenceRuleEdit() override;

    // Edits a copy of rules with the rule of kind current; on "Finish" the copy replaces rules, kind
    // becomes the kind of the wizard's current rule, and true is returned. Cancel changes nothing.
    static bool Execute(QWidget* parent, ITMRecurrenceRuleList& rules, std::uint8_t& kind);

    const ITMRecurrenceRuleList& GetRules() const { return m_rules; }
    std::uint8_t GetCurrentKind() const;

    void Ok() override;

    int GetPage() const;
    // The name of the page shown ("Time Interval" .. "Summary").
    QString GetPageTitle() const;
    bool IsPageVisible(int page) const { return m_visible[static_cast<std::size_t>(page)]; }
    QPushButton& GetPreviousButton() const { return *m_previous; }
    QPushButton& GetNextButton() const { return *m_next; }
    QPushButton& GetCancelButton() const { return *m_cancel; }
    QAbstractButton& GetKindButton(int kind) const;
    QAbstractButton& GetWeeklyKindButton(int weeklyKind) const;
    QAbstractButton& GetEndKindButton(int endKind) const;
    TDateField& GetStartDateField() const { return *m_startDate; }
    QTimeEdit& GetStartTimeEdit() const { return *m_startTime; }
    QSpinBox& GetHoursEdit() const { return *m_hours; }
    QSpinBox& GetMinutesEdit() const { return *m_minutes; }
    QSpinBox& GetDaysEdit() const { return *m_days; }
    QSpinBox& GetWeeksEdit() const { return *m_weeks; }
    TCheckListEdit& GetWeeksOfMonthList() const { return *m_weeksOfMonth; }
    TCheckListEdit& GetWeeklyMonthsList() const { return *m_weeklyMonths; }
    TCheckListEdit& GetWeekDaysList() const { return *m_weekDays; }
    TCheckListEdit& GetMonthlyMonthsList() const { return *m_monthlyMonths; }
    QSpinBox& GetDayOfMonthEdit() const { return *m_dayOfMonth; }
    QSpinBox& GetYearsEdit() const { return *m_years; }
    QSpinBox& GetRepeatCountEdit() const { return *m_repeatCount; }
    TDateField& GetEndDateField() const { return *m_endDate; }
    QPlainTextEdit& GetSummaryText() const { return *m_summary; }
    QListWidget& GetOccurrenceList() const { return *m_occurrences; }

    // The next occurrences of a rule, from just before its start, at most count of them; empty when
    // the rule never occurs.
    static std::vector<TDateTime> NextOccurrences(const TTMRecurrenceRuleBase& rule, int count);

private:
    QWidget* makePage(EPage page, const QString& heading);
    void buildTimeIntervalPage();
    void buildStartDatePage();
    void buildHourlyPage();
    void buildDailyPage();
    void buildWeeklyPage();
    void buildMonthlyPage();
    void buildAnnuallyPage();
    void buildEndPage();
    void buildSummaryPage();

    TTMRecurrenceRuleBase* ruleOf(int kind) const;
    int chosenKind() const;
    void loadControls();
    void loadStartAndEnd(const TTMRecurrenceRuleBase& rule);
    void storeControls();
    void updateVisibility();
    void updateEnabling();
    void updateButtons();
    void showPage(int page);
    void goNext();
    void goPrevious();
    void fillSummary();
    bool validate();
    void refuse(int page, QWidget& field, const char* message);
    int lastVisiblePage() const;

    ITMRecurrenceRuleList m_rules;
    TTMRecurrenceRuleBase* m_current = nullptr;
    std::array<bool, pgCount> m_visible{};

    QLabel* m_pageTitle = nullptr;
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;

    QButtonGroup* m_kind = nullptr;
    TDateField* m_startDate = nullptr;
    QTimeEdit* m_startTime = nullptr;
    QSpinBox* m_hours = nullptr;
    QSpinBox* m_minutes = nullptr;
    QSpinBox* m_days = nullptr;
    QButtonGroup* m_weeklyKind = nullptr;
    QSpinBox* m_weeks = nullptr;
    TCheckListEdit* m_weeksOfMonth = nullptr;
    TCheckListEdit* m_weeklyMonths = nullptr;
    TCheckListEdit* m_weekDays = nullptr;
    TCheckListEdit* m_monthlyMonths = nullptr;
    QSpinBox* m_dayOfMonth = nullptr;
    QSpinBox* m_years = nullptr;
    QButtonGroup* m_endKind = nullptr;
    QSpinBox* m_repeatCount = nullptr;
    TDateField* m_endDate = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    QListWidget* m_occurrences = nullptr;
};

} // namespace qel
