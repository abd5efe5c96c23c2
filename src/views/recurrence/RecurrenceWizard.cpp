/*
 * Edits a task's recurrence in a wizard of stacked pages (kind, start, one page per kind, end,
 * summary) over its own rule list, built from the caller's and topped up to hold a rule for every
 * kind. loadControls fills every page from the rules once; storeControls writes every kind's
 * fields back, and the start and end only into the rule of the checked kind, which becomes the
 * current rule. m_visible, set when the first page is left, decides which pages Next and Previous
 * step through and which one is last; reaching it stores the controls and lists the rule's
 * description and its next occurrences, and Finish there validates, stores and accepts. Execute
 * hands the list and kind back to the caller only on acceptance.
 */
#include "views/recurrence/RecurrenceWizard.h"

#include "base/Clock.h"
#include "base/FormatSettings.h"
#include "model/TMPrompt.h"
#include "scheduling/TMRecurrenceRuleFactory.h"
#include "views/framework/QtText.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

namespace qel {

namespace {

constexpr const char* kStartAfterEndMessage = "You have to select 'Start Date' less than 'End On Date'.";
constexpr const char* kZeroIntervalMessage =
    "Invalid value. You have to input values 'Hours' or 'Minutes' more than '0'.";
constexpr const char* kNeverOccursMessage = "Incorrect ending date. The task will not occur.";
constexpr const char* kWillNotOccurText = "The task will not occur.";

// Start and end dates can be picked within this many days either side of today.
constexpr int kDateRangeDays = 3650;
// The summary lists at most this many occurrences.
constexpr int kPreviewCount = 10;

// Indexed by page number; each entry is both the page's object name and the title shown above it.
const char* const kPageTitles[TFrmRecurrenceRuleEdit::pgCount] = {
    "Time Interval", "Start Date",        "Hourly", "Daily", "Weekly", "Monthly",
    "Annually",      "End of Recurrence", "Summary"};

// Indexed directly by the kind's value when the first page's radio buttons are made.
const char* const kKindCaptions[5] = {"Hourly", "Daily", "Weekly", "Monthly", "Annually"};
const char* const kWeekOfMonthNames[5] = {"1st", "2nd", "3rd", "4th", "Last"};

QDate dateFromSerial(TDateTime value) {
    const DateParts parts = decodeDate(clampSerial(value));
    return QDate(parts.year, parts.month, parts.day);
}

TDateTime serialFromDate(const QDate& date) {
    return encodeDate(date.year(), date.month(), date.day());
}

QTime timeFromSerial(TDateTime value) {
    const TimeParts parts = decodeTime(clampSerial(value));
    return QTime(parts.hour, parts.minute, parts.second);
}

TDateTime serialFromTime(const QTime& time) {
    return encodeTime(time.hour(), time.minute(), time.second());
}

// The user's short date pattern in Qt's letters (month is "M" there; "m" means minutes).
QString qtDateFormat() {
    const TFormatSettings& settings = formatSettings();
    QString pattern = toQString(settings.ShortDateFormat);
    // Every lowercase m becomes M, so a pattern such as dd/mm/yyyy becomes dd/MM/yyyy.
    pattern.replace(QLatin1Char('m'), QLatin1Char('M'));
    // Then each slash takes the user's separator, giving dd.MM.yyyy with a '.' separator.
    pattern.replace(QLatin1Char('/'), QLatin1Char(settings.DateSeparator));
    return pattern;
}

QStringList names(const char* const* items, int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString::fromLatin1(items[i]);
    return list;
}

QSpinBox* spinBox(const char* name, int minimum, int maximum) {
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    return box;
}

// The id is the value the rule stores, so checkedId() reads it back without any mapping.
QRadioButton* radio(QButtonGroup& group, int id, const char* caption) {
    auto* button = new QRadioButton(QString::fromLatin1(caption));
    group.addButton(button, id);
    return button;
}

// Selects the button of id, or none when no button has that id (a value read from a damaged file).
void checkButton(QButtonGroup& group, int id) {
    if (QAbstractButton* button = group.button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while every button is cleared.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons())
        button->setChecked(false);
    group.setExclusive(true);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TCheckListEdit::TCheckListEdit(const QStringList& items, QString noneText, QWidget* parent)
    : QWidget(parent), m_noneText(std::move(noneText)), m_display(new QLineEdit), m_list(new QListWidget) {
    // The read-only line only summarises the checked items; the list under it does the editing.
    m_display->setReadOnly(true);
    m_display->setFocusPolicy(Qt::NoFocus);
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_display);
    layout->addWidget(m_list);
    setFocusProxy(m_list);
    // Each check change refreshes the summary line.
    connect(m_list, &QListWidget::itemChanged, this, [this] { updateDisplay(); });
    updateDisplay();
}

// One character per item in list order, '1' checked and '0' not: "0110" for the 2nd and 3rd of
// four.
QString TCheckListEdit::GetState() const {
    QString state;
    for (int i = 0; i < m_list->count(); ++i)
        state += m_list->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    return state;
}

void TCheckListEdit::SetState(const QString& state) {
    for (int i = 0; i < m_list->count(); ++i) {
        // Positions past the end of the state, and any character but '1', uncheck the item, so a
        // short state leaves later items unchecked.
        const bool checked = i < state.size() && state[i] == QLatin1Char('1');
        m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    updateDisplay();
}

QString TCheckListEdit::GetDisplayText() const {
    return m_display->text();
}

// Set elements are numbered from 1, so element k becomes character k-1; an empty set reads as all
// checked, count 5 giving "11111".
QString TCheckListEdit::StateFromSet(unsigned set, int count) {
    QString state;
    bool any = false;
    for (int element = 1; element <= count; ++element) {
        const bool member = inSet(set, element);
        any = any || member;
        state += member ? QLatin1Char('1') : QLatin1Char('0');
    }
    return any ? state : QString(count, QLatin1Char('1'));
}

// The inverse: character i sets bit i+1 and bit 0 stays clear, so "0110" gives bits 2 and 3, the
// value 12.
unsigned TCheckListEdit::SetFromState(const QString& state) {
    unsigned set = 0;
    for (int i = 0; i < state.size(); ++i)
        if (state[i] == QLatin1Char('1'))
            set |= 1U << (i + 1);
    // Nothing checked is stored as everything checked, matching how StateFromSet reads an empty
    // set: "000" gives bits 1 to 3, the value 14.
    if (set == 0)
        for (int i = 0; i < state.size(); ++i)
            set |= 1U << (i + 1);
    return set;
}

void TCheckListEdit::updateDisplay() {
    QStringList checked;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            checked << m_list->item(i)->text();
    // Checked names are joined by commas without spaces; none checked shows the none-text such as
    // "Every Week".
    m_display->setText(checked.isEmpty() ? m_noneText : checked.join(QLatin1Char(',')));
}

// ---------------------------------------------------------------------------------------------

TDateField::TDateField(QWidget* parent) : QWidget(parent), m_edit(new QDateEdit), m_today(new QToolButton) {
    m_edit->setCalendarPopup(true);
    m_edit->setDisplayFormat(qtDateFormat());
    m_today->setText(QStringLiteral("today"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_today);
    setFocusProxy(m_edit);
    // The today button goes through the serial today() and dateFromSerial, like every other date
    // here.
    connect(m_today, &QToolButton::clicked, this, [this] { m_edit->setDate(dateFromSerial(today())); });
}

QDate TDateField::GetDate() const {
    return m_edit->date();
}

void TDateField::SetDate(const QDate& date) {
    m_edit->setDate(date);
}

// The range is fixed around today at the time of the call.
void TDateField::SetRangeAroundToday(int days) {
    const QDate current = dateFromSerial(today());
    m_edit->setDateRange(current.addDays(-days), current.addDays(days));
}

// ---------------------------------------------------------------------------------------------

TFrmRecurrenceRuleEdit::TFrmRecurrenceRuleEdit(QWidget* parent, const ITMRecurrenceRuleList& rules,
                                               std::uint8_t kind)
    : TFrmBase(parent, "TFrmRecurrenceRuleEdit"), m_rules(rules) {
    // Every kind needs its own rule to keep its settings in; a list short of some gets defaults.
    for (int k = 0; k < kRecurrenceKindCount; ++k)
        if (!m_rules.FindByKind(k) && m_rules.GetCount() < ITMRecurrenceRuleList::kMaxRules)
            m_rules.Add(recurrenceRuleFactory().CreateRule(k));
    // Falls back to the hourly rule when the list has no rule of the given kind; it may still be
    // null, which GetCurrentKind reads as hourly.
    m_current = ruleOf(kind);
    if (!m_current)
        m_current = ruleOf(rkHourly);

    setWindowTitle(QStringLiteral("Rule of Recurrence Wizard"));
    m_pageTitle = new QLabel;
    m_pageTitle->setObjectName(QStringLiteral("PageTitle"));
    QFont bold = m_pageTitle->font();
    bold.setBold(true);
    m_pageTitle->setFont(bold);
    m_pages = new QStackedWidget;
    // Pages must be built in EPage order, since each page's stack index has to equal its page
    // number.
    buildTimeIntervalPage();
    buildStartDatePage();
    buildHourlyPage();
    buildDailyPage();
    buildWeeklyPage();
    buildMonthlyPage();
    buildAnnuallyPage();
    buildEndPage();
    buildSummaryPage();

    m_previous = new QPushButton(QStringLiteral("< Previous"));
    m_next = new QPushButton(QStringLiteral("Next >"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    // Only Next is the default button, so Enter steps forward or, on the last page, finishes.
    m_previous->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_next->setDefault(true);
    connect(m_previous, &QPushButton::clicked, this, [this] { goPrevious(); });
    connect(m_next, &QPushButton::clicked, this, [this] { goNext(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pageTitle);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    // The controls are filled before the first page's visibility is worked out, since it reads the
    // checked kind.
    loadControls();
    m_pages->setCurrentIndex(pgTimeInterval);
    // Runs while the first page is current, the only page on which it does anything.
    updateVisibility();
    updateButtons();
}

TFrmRecurrenceRuleEdit::~TFrmRecurrenceRuleEdit() = default;

// The caller's list and kind change only when the dialog is accepted.
bool TFrmRecurrenceRuleEdit::Execute(QWidget* parent, ITMRecurrenceRuleList& rules, std::uint8_t& kind) {
    TFrmRecurrenceRuleEdit dialog(parent, rules, kind);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rules.Assign(dialog.GetRules());
    kind = dialog.GetCurrentKind();
    return true;
}

std::uint8_t TFrmRecurrenceRuleEdit::GetCurrentKind() const {
    // With no current rule the kind reads as hourly.
    return m_current ? m_current->GetKind() : static_cast<std::uint8_t>(rkHourly);
}

int TFrmRecurrenceRuleEdit::GetPage() const {
    return m_pages->currentIndex();
}

QString TFrmRecurrenceRuleEdit::GetPageTitle() const {
    return m_pageTitle->text();
}

// The kind must be one the group was built with; the button is dereferenced without a check, as
// are those of the two getters below.
QAbstractButton& TFrmRecurrenceRuleEdit::GetKindButton(int kind) const {
    return *m_kind->button(kind);
}

QAbstractButton& TFrmRecurrenceRuleEdit::GetWeeklyKindButton(int weeklyKind) const {
    return *m_weeklyKind->button(weeklyKind);
}

QAbstractButton& TFrmRecurrenceRuleEdit::GetEndKindButton(int endKind) const {
    return *m_endKind->button(endKind);
}

// ---------------------------------------------------------------------------------------------
// Pages

QWidget* TFrmRecurrenceRuleEdit::makePage(EPage page, const QString& heading) {
    auto* widget = new QWidget;
    widget->setObjectName(QString::fromLatin1(kPageTitles[page]));
    auto* layout = new QVBoxLayout(widget);
    if (!heading.isEmpty()) {
        auto* label = new QLabel(heading);
        label->setObjectName(QStringLiteral("Heading"));
        layout->addWidget(label);
    }
    // The stack index is what GetPage() returns and what m_visible and kPageTitles are indexed by,
    // so it must match the page number.
    const int index = m_pages->addWidget(widget);
    Q_ASSERT(index == page);
    (void)index;
    return widget;
}

void TFrmRecurrenceRuleEdit::buildTimeIntervalPage() {
    QWidget* page = makePage(pgTimeInterval, QStringLiteral("Enter time interval by:"));
    m_kind = new QButtonGroup(this);
    // One radio per kind, its button id the kind's value, read back by chosenKind().
    for (int k = rkHourly; k <= rkAnnually; ++k)
        page->layout()->addWidget(radio(*m_kind, k, kKindCaptions[k]));
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
}

void TFrmRecurrenceRuleEdit::buildStartDatePage() {
    QWidget* page = makePage(pgStartDate, QStringLiteral("Start Date"));
    m_startDate = new TDateField;
    m_startDate->setObjectName(QStringLiteral("StartDate"));
    m_startDate->SetRangeAroundToday(kDateRangeDays);
    m_startTime = new QTimeEdit;
    m_startTime->setObjectName(QStringLiteral("StartTime"));
    m_startTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_startDate, 1);
    row->addWidget(m_startTime);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(row);
    layout->addStretch(1);
}

void TFrmRecurrenceRuleEdit::buildHourlyPage() {
    QWidget* page = makePage(pgHourly, QStringLiteral("Every:"));
    // The rule keeps hours in 32 bits: that is as far as the field goes.
    m_hours = spinBox("Hours", 0, std::numeric_limits<std::int32_t>::max());
    // The field takes minute counts above 59.
    m_minutes = spinBox("Minutes", 0, 100'000'000);
    auto* grid = new QGridLayout;
    grid->addWidget(m_hours, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Hour(s)")), 0, 1);
    grid->addWidget(m_minutes, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Minute(s)")), 1, 1);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(grid);
    layout->addStretch(1);
}

void TFrmRecurrenceRuleEdit::buildDailyPage() {
    QWidget* page = makePage(pgDaily, QStringLiteral("Every:"));
    // Intervals of days, weeks and years start at 1; only hours and minutes may be 0, and
    // validate() refuses both being 0 together.
    m_days = spinBox("Days", 1, 1'000'000);
    auto* row = new QHBoxLayout;
    row->addWidget(m_days);
    row->addWidget(new QLabel(QStringLiteral("Day(s)")));
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(row);
    layout->addStretch(1);
}

void TFrmRecurrenceRuleEdit::buildWeeklyPage() {
    QWidget* page = makePage(pgWeekly, QString());
    m_weeklyKind = new QButtonGroup(this);
    m_weeks = spinBox("Weeks", 1, 1'000'000);
    // Five entries, weeks 1st to 4th and the last week; each list's none-text shows while nothing
    // is checked.
    m_weeksOfMonth = new TCheckListEdit(names(kWeekOfMonthNames, 5), QStringLiteral("Every Week"));
    m_weeksOfMonth->setObjectName(QStringLiteral("WeeksOfMonth"));
    m_weeklyMonths = new TCheckListEdit(names(kMonthNames, 12), QStringLiteral("Every Month"));
    m_weeklyMonths->setObjectName(QStringLiteral("WeeklyMonths"));
    m_weekDays = new TCheckListEdit(names(kWeekdayNames, 7), QStringLiteral("Every day"));
    m_weekDays->setObjectName(QStringLiteral("WeekDays"));

    auto* grid = new QGridLayout;
    grid->addWidget(radio(*m_weeklyKind, wkEvery, "Every"), 0, 0);
    grid->addWidget(m_weeks, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Week(s)")), 0, 2);
    grid->addWidget(radio(*m_weeklyKind, wkEven, "Every even week of the year"), 1, 0, 1, 4);
    grid->addWidget(radio(*m_weeklyKind, wkOdd, "Every odd week of the year"), 2, 0, 1, 4);
    grid->addWidget(radio(*m_weeklyKind, wkWeekOfMonth, "Week of the Month"), 3, 0, Qt::AlignTop);
    grid->addWidget(m_weeksOfMonth, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Week(s)")), 3, 2, Qt::AlignTop);
    grid->addWidget(m_weeklyMonths, 3, 3);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Day(s) of Week")));
    layout->addWidget(m_weekDays);
    // Enabling follows the checked weekly kind: only "Every" uses the week count, only "Week of
    // the Month" the two lists.
    connect(m_weeklyKind, &QButtonGroup::idToggled, this, [this] { updateEnabling(); });
}

void TFrmRecurrenceRuleEdit::buildMonthlyPage() {
    QWidget* page = makePage(pgMonthly, QStringLiteral("Every:"));
    m_monthlyMonths = new TCheckListEdit(names(kMonthNames, 12), QStringLiteral("Every Month"));
    m_monthlyMonths->setObjectName(QStringLiteral("MonthlyMonths"));
    // Any day up to 31 can be picked whatever months are checked.
    m_dayOfMonth = spinBox("DayOfMonth", 1, 31);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Day of the month")));
    row->addWidget(m_dayOfMonth);
    row->addStretch(1);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(m_monthlyMonths);
    layout->addLayout(row);
}

void TFrmRecurrenceRuleEdit::buildAnnuallyPage() {
    QWidget* page = makePage(pgAnnually, QStringLiteral("Every:"));
    m_years = spinBox("Years", 1, 1'000'000);
    auto* row = new QHBoxLayout;
    row->addWidget(m_years);
    row->addWidget(new QLabel(QStringLiteral("Year(s)")));
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(row);
    layout->addStretch(1);
}

void TFrmRecurrenceRuleEdit::buildEndPage() {
    QWidget* page = makePage(pgEndOfRecurrence, QStringLiteral("End of recurrence"));
    m_endKind = new QButtonGroup(this);
    m_repeatCount = spinBox("RepeatCount", 1, 100'000);
    m_endDate = new TDateField;
    m_endDate->setObjectName(QStringLiteral("EndDate"));
    m_endDate->SetRangeAroundToday(kDateRangeDays);
    auto* grid = new QGridLayout;
    grid->addWidget(radio(*m_endKind, ekNever, "Doesn't end"), 0, 0);
    grid->addWidget(radio(*m_endKind, ekAfterCount, "End after"), 1, 0);
    grid->addWidget(m_repeatCount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("occurrences")), 1, 2);
    grid->addWidget(radio(*m_endKind, ekOnDate, "End on"), 2, 0);
    grid->addWidget(m_endDate, 2, 1, 1, 2);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(grid);
    layout->addStretch(1);
    // The end page starts at "Doesn't end" until loadStartAndEnd checks the rule's own end kind.
    m_endKind->button(ekNever)->setChecked(true);
    connect(m_endKind, &QButtonGroup::idToggled, this, [this] { updateEnabling(); });
}

void TFrmRecurrenceRuleEdit::buildSummaryPage() {
    QWidget* page = makePage(pgSummary, QStringLiteral("Summary"));
    m_summary = new QPlainTextEdit;
    m_summary->setObjectName(QStringLiteral("SummaryText"));
    m_summary->setReadOnly(true);
    m_occurrences = new QListWidget;
    m_occurrences->setObjectName(QStringLiteral("NextOccurrences"));
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(m_summary, 1);
    layout->addWidget(new QLabel(QStringLiteral("Next occurrences")));
    layout->addWidget(m_occurrences, 1);
}

// ---------------------------------------------------------------------------------------------
// Loading and storing

TTMRecurrenceRuleBase* TFrmRecurrenceRuleEdit::ruleOf(int kind) const {
    return m_rules.FindByKind(kind);
}

int TFrmRecurrenceRuleEdit::chosenKind() const {
    const int id = m_kind->checkedId();
    // No radio checked, checkedId() -1, counts as hourly.
    return id < 0 ? rkHourly : id;
}

void TFrmRecurrenceRuleEdit::loadControls() {
    const int kind = GetCurrentKind();
    // A kind above rkAnnually has no radio, so hourly is checked instead.
    m_kind->button(kind <= rkAnnually ? kind : rkHourly)->setChecked(true);
    if (m_current)
        loadStartAndEnd(*m_current);
    // Each kind's page is filled from its own rule whichever kind is current, so switching kinds
    // keeps their settings; a missing or differently typed rule leaves the page at its defaults.
    if (auto* hourly = dynamic_cast<TTMRecurrenceRuleHourly*>(ruleOf(rkHourly))) {
        m_hours->setValue(hourly->Hours);
        m_minutes->setValue(hourly->Minutes);
    }
    if (auto* daily = dynamic_cast<TTMRecurrenceRuleDaily*>(ruleOf(rkDaily)))
        m_days->setValue(daily->Days);
    if (auto* weekly = dynamic_cast<TTMRecurrenceRuleWeekly*>(ruleOf(rkWeekly))) {
        checkButton(*m_weeklyKind, weekly->WeeklyKind);
        m_weeks->setValue(weekly->Weeks);
        // Empty sets show as all checked, as StateFromSet reads them.
        m_weeksOfMonth->SetState(TCheckListEdit::StateFromSet(weekly->WeeksOfMonth, 5));
        m_weeklyMonths->SetState(TCheckListEdit::StateFromSet(weekly->Months, 12));
        m_weekDays->SetState(TCheckListEdit::StateFromSet(weekly->WeekDays, 7));
    }
    if (auto* monthly = dynamic_cast<TTMRecurrenceRuleMonthly*>(ruleOf(rkMonthly))) {
        m_dayOfMonth->setValue(monthly->DayOfMonth);
        m_monthlyMonths->SetState(TCheckListEdit::StateFromSet(monthly->Months, 12));
    }
    if (auto* annually = dynamic_cast<TTMRecurrenceRuleAnnually*>(ruleOf(rkAnnually)))
        m_years->setValue(annually->Years);
    updateEnabling();
}

void TFrmRecurrenceRuleEdit::loadStartAndEnd(const TTMRecurrenceRuleBase& rule) {
    m_startDate->SetDate(dateFromSerial(dateOf(rule.StartDate)));
    m_startTime->setTime(timeFromSerial(timeOf(rule.StartDate)));
    // A once-only rule has no end, so the end page keeps what it showed.
    if (rule.GetKind() == rkOnce)
        return;
    // A stored end kind with no button leaves no end radio checked.
    checkButton(*m_endKind, rule.EndKind);
    m_repeatCount->setValue(rule.RepeatCount);
    m_endDate->SetDate(dateFromSerial(dateOf(rule.EndDate)));
    updateEnabling();
}

void TFrmRecurrenceRuleEdit::storeControls() {
    // The rule to store into is picked from the checked kind now, which may differ from the one
    // loaded.
    m_current = ruleOf(chosenKind());
    if (!m_current)
        return;
    // Date and time serials add up: the date is whole days and the time the fraction of one.
    m_current->StartDate = serialFromDate(m_startDate->GetDate()) + serialFromTime(m_startTime->time());
    if (m_current->GetKind() != rkOnce) {
        const int endKind = m_endKind->checkedId();
        // No checked end kind is stored as never.
        m_current->EndKind = static_cast<std::uint8_t>(endKind < 0 ? ekNever : endKind);
        // The count and the date are written only for the end kind that uses them; the other keeps
        // its old value.
        if (endKind == ekAfterCount)
            m_current->RepeatCount = m_repeatCount->value();
        // The last allowed instant is the end of the chosen day: 23:59.
        if (endKind == ekOnDate)
            m_current->EndDate = serialFromDate(m_endDate->GetDate()) + 1.0 - kOneMinute;
    }
    // Every kind's fields are stored whatever kind is chosen, so a later change of kind finds them
    // as left.
    if (auto* hourly = dynamic_cast<TTMRecurrenceRuleHourly*>(ruleOf(rkHourly))) {
        hourly->Hours = m_hours->value();
        hourly->Minutes = m_minutes->value();
    }
    if (auto* daily = dynamic_cast<TTMRecurrenceRuleDaily*>(ruleOf(rkDaily)))
        daily->Days = m_days->value();
    if (auto* weekly = dynamic_cast<TTMRecurrenceRuleWeekly*>(ruleOf(rkWeekly))) {
        // Weeks is stored only for "Every" and the two week-of-month lists only for that kind;
        // with no kind checked WeeklyKind keeps its old value.
        switch (m_weeklyKind->checkedId()) {
        case wkEvery:
            weekly->Weeks = m_weeks->value();
            weekly->WeeklyKind = wkEvery;
            break;
        case wkEven:
            weekly->WeeklyKind = wkEven;
            break;
        case wkOdd:
            weekly->WeeklyKind = wkOdd;
            break;
        case wkWeekOfMonth:
            weekly->WeeklyKind = wkWeekOfMonth;
            weekly->WeeksOfMonth =
                static_cast<TWeekOfMonthSet>(TCheckListEdit::SetFromState(m_weeksOfMonth->GetState()));
            weekly->Months = static_cast<TMonthSet>(TCheckListEdit::SetFromState(m_weeklyMonths->GetState()));
            break;
        default:
            break;
        }
        // Weekdays are stored for every weekly kind, none checked becoming all seven.
        weekly->WeekDays = static_cast<TWeekDaySet>(TCheckListEdit::SetFromState(m_weekDays->GetState()));
        weekly->AlignStart();
    }
    if (auto* monthly = dynamic_cast<TTMRecurrenceRuleMonthly*>(ruleOf(rkMonthly))) {
        monthly->DayOfMonth = m_dayOfMonth->value();
        monthly->Months = static_cast<TMonthSet>(TCheckListEdit::SetFromState(m_monthlyMonths->GetState()));
    }
    if (auto* annually = dynamic_cast<TTMRecurrenceRuleAnnually*>(ruleOf(rkAnnually)))
        annually->Years = m_years->value();
}

// ---------------------------------------------------------------------------------------------
// Moving between pages

void TFrmRecurrenceRuleEdit::updateVisibility() {
    // Recomputed only on the first page: once past it, the pages stay fixed until the user comes
    // back to it.
    if (GetPage() != pgTimeInterval)
        return;
    m_visible.fill(false);
    m_visible[pgTimeInterval] = true;
    m_visible[pgStartDate] = true;
    // The one kind page shown is pgHourly plus the kind's value, so the kind pages must follow
    // pgHourly in the order of the kinds.
    m_visible[static_cast<std::size_t>(pgHourly + chosenKind())] = true;
    m_visible[pgEndOfRecurrence] = true;
    m_visible[pgSummary] = true;
}

void TFrmRecurrenceRuleEdit::updateEnabling() {
    const int weeklyKind = m_weeklyKind->checkedId();
    m_weeks->setEnabled(weeklyKind == wkEvery);
    m_weeksOfMonth->setEnabled(weeklyKind == wkWeekOfMonth);
    m_weeklyMonths->setEnabled(weeklyKind == wkWeekOfMonth);
    const int endKind = m_endKind->checkedId();
    m_repeatCount->setEnabled(endKind == ekAfterCount);
    m_endDate->setEnabled(endKind == ekOnDate);
}

int TFrmRecurrenceRuleEdit::lastVisiblePage() const {
    // The first page counts as last only when no other page is visible; once set, the summary is
    // always visible and so is the last.
    for (int page = pgCount - 1; page > pgTimeInterval; --page)
        if (m_visible[static_cast<std::size_t>(page)])
            return page;
    return pgTimeInterval;
}

void TFrmRecurrenceRuleEdit::updateButtons() {
    const int page = GetPage();
    m_pageTitle->setText(QString::fromLatin1(kPageTitles[page]));
    m_previous->setEnabled(page != pgTimeInterval);
    // On the last visible page Next reads Finish and accepts the dialog.
    m_next->setText(page == lastVisiblePage() ? QStringLiteral("Finish") : QStringLiteral("Next >"));
}

void TFrmRecurrenceRuleEdit::showPage(int page) {
    m_pages->setCurrentIndex(page);
    updateButtons();
    // Reaching the last page by any route refreshes the summary from the controls.
    if (page == lastVisiblePage())
        fillSummary();
}

void TFrmRecurrenceRuleEdit::goNext() {
    const int page = GetPage();
    // Leaving the first page fixes the visible pages and switches to the chosen kind's rule,
    // reloading start and end from it, so each kind keeps its own start and end.
    if (page == pgTimeInterval) {
        updateVisibility();
        m_current = ruleOf(chosenKind());
        if (m_current)
            loadStartAndEnd(*m_current);
    }
    if (page == lastVisiblePage()) {
        Ok();
        return;
    }
    // Steps to the next visible page, skipping the kind pages not chosen.
    for (int next = page + 1; next < pgCount; ++next)
        if (m_visible[static_cast<std::size_t>(next)]) {
            showPage(next);
            return;
        }
}

void TFrmRecurrenceRuleEdit::goPrevious() {
    // Previous skips hidden pages the same way; on the first page it does nothing.
    for (int previous = GetPage() - 1; previous >= pgTimeInterval; --previous)
        if (m_visible[static_cast<std::size_t>(previous)]) {
            showPage(previous);
            return;
        }
}

// Each next occurrence is asked for after the previous one, starting a minute before the start so
// an occurrence at the start itself is listed; an empty result means the rule never occurs.
std::vector<TDateTime> TFrmRecurrenceRuleEdit::NextOccurrences(const TTMRecurrenceRuleBase& rule, int count) {
    std::vector<TDateTime> result;
    if (rule.IsNeverOccurring())
        return result;
    const bool ends = rule.EndKind == ekAfterCount || rule.EndKind == ekOnDate;
    // Only read when the rule ends after a count or on a date.
    const TDateTime last = ends ? rule.GetLastDate() : 0.0;
    TDateTime x = rule.StartDate - kOneMinute;
    while (static_cast<int>(result.size()) < count) {
        const TDateTime next = rule.GetNextOccurrence(x);
        // No later occurrence (a single one, an empty selection) or past the end: the series stops.
        if (CompareMinutes(next, x) <= 0 || (ends && CompareMinutes(next, last) > 0))
            break;
        result.push_back(next);
        x = next;
    }
    return result;
}

void TFrmRecurrenceRuleEdit::fillSummary() {
    // Stores first, so the summary shows the values now in the controls.
    storeControls();
    m_occurrences->clear();
    if (!m_current) {
        m_summary->clear();
        return;
    }
    QString description = toQString(m_current->GetDescription());
    // Each carriage return in the description becomes a newline for the plain-text box.
    description.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_summary->setPlainText(description);
    const std::vector<TDateTime> occurrences = NextOccurrences(*m_current, kPreviewCount);
    // An empty list shows one line saying the task will not occur.
    if (occurrences.empty())
        m_occurrences->addItem(QString::fromLatin1(kWillNotOccurText));
    for (TDateTime occurrence : occurrences)
        m_occurrences->addItem(toQString(dateTimeToText(occurrence)));
}

// ---------------------------------------------------------------------------------------------
// Finishing

void TFrmRecurrenceRuleEdit::refuse(int page, QWidget& field, const char* message) {
    // Shows the page of the field at issue first so focus can land on it, then tells the message.
    showPage(page);
    field.setFocus(Qt::OtherFocusReason);
    GetPrompt().Tell(EMessageKind::Error, message);
}

bool TFrmRecurrenceRuleEdit::validate() {
    // An "End on" date is checked against the start: an end on the start's own day passes unless
    // the start time is after 23:59, so 23:59:30 is refused.
    if (m_endKind->checkedId() == ekOnDate) {
        const QDate start = m_startDate->GetDate();
        const QDate end = m_endDate->GetDate();
        if (end < start || (end == start && m_startTime->time() > QTime(23, 59))) {
            refuse(pgEndOfRecurrence, m_endDate->GetEdit(), kStartAfterEndMessage);
            return false;
        }
    }
    // Both hours and minutes at 0 would give no interval; checked only when hourly is the chosen
    // kind.
    if (chosenKind() == rkHourly && m_hours->value() <= 0 && m_minutes->value() <= 0) {
        refuse(pgHourly, *m_hours, kZeroIntervalMessage);
        return false;
    }
    // Checks the current rule as last stored, which Ok stores just before when not on the last
    // page.
    if (m_current && m_current->IsNeverOccurring()) {
        refuse(pgEndOfRecurrence, m_endDate->GetEdit(), kNeverOccursMessage);
        return false;
    }
    return true;
}

void TFrmRecurrenceRuleEdit::Ok() {
    // The rule is checked as stored on reaching the summary; called from elsewhere, it is stored now.
    if (GetPage() != lastVisiblePage())
        storeControls();
    // On refusal nothing more is stored and the dialog stays open on the refused page.
    if (!validate())
        return;
    // Stored again after validating, so the rules hold the controls' final values when the dialog
    // accepts.
    storeControls();
    TFrmBase::Ok();
}

} // namespace qel
