/*
 * Works out when a task's recurrence rule falls due, for six kinds of rule that share one base
 * class. Each kind supplies CalcNextOccurrence, the raw next instant after a given time, along
 * with its own description, archive, copy and comparison parts. The base builds on these.
 * GetNextOccurrence caps the raw result by the end condition, GetLastDate finds the end of an "end
 * after" or "end on" rule, and the base also supplies the summary text, archiving, Assign and
 * IsEqual. Hourly and daily rules are the start plus whole steps and are computed directly.
 * Weekly, monthly and annual rules are searched or walked day by day or occurrence by occurrence,
 * under fixed limits. A walked last date is cached together with the field values it was computed
 * from.
 */
#include "scheduling/TMRecurrenceRule.h"

#include "base/Clock.h"
#include "base/DebugTrace.h"
#include "base/FormatSettings.h"
#include "base/Text.h"
#include "storage/TMArch.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qel {

namespace {

// No pattern of the weekly rule repeats later than one 400-year calendar cycle; a search that
// finds nothing in that span never will.
constexpr int kMaxDaySearch = 146097;
// How many occurrences an "end after" rule is walked before it counts as not ending within the
// calendar at all. Walking is needed for the weekly, monthly and annual rules only.
constexpr std::int32_t kMaxOccurrenceWalk = 50000;

// Index 0 names element 1; nameList is called with first = 1, so entry 4 ("Last") stands for
// element 5.
constexpr const char* kWeekOfMonthNames[5] = {"1st", "2nd", "3rd", "4th", "Last"};

// " name1, name2" for the members of a set, in element order.
std::string nameList(unsigned set, int first, int count, const char* const* names) {
    // Each member adds " name," and the final comma is removed, so Jan and Mar give " Jan, Mar";
    // an empty set gives an empty string, which callers test for.
    std::string text;
    for (int i = 0; i < count; ++i)
        if (inSet(set, first + i)) {
            text += " ";
            text += names[i];
            text += ",";
        }
    if (!text.empty())
        text.pop_back();
    return text;
}

std::string describeInstant(TDateTime t) {
    return dateTimeToText(t);
}

// NaN counts as equal to NaN, so a rule read with a NaN date still compares equal to itself in
// IsEqual.
bool sameDouble(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Reads one bool per element and sets bit first + i, so element n lands on bit n as inSet expects.
// The read order must match writeSet.
void readSet(TTMArch& arch, int first, int count, auto& set) {
    using Set = std::remove_reference_t<decltype(set)>;
    unsigned bits = 0;
    for (int i = 0; i < count; ++i)
        if (arch.ReadBool())
            bits |= 1U << (first + i);
    set = static_cast<Set>(bits);
}

// Writes count bools for elements first .. first + count - 1; bits outside that range are not
// stored.
void writeSet(TTMArch& arch, int first, int count, unsigned set) {
    for (int i = 0; i < count; ++i)
        arch.WriteBool(inSet(set, first + i));
}

int monthOf(TDateTime value) {
    return decodeDate(value).month;
}

} // namespace

// Week 1 runs from the 1st up to the day before the first Monday after it, and each later week
// starts on a Monday. For example, if the 1st is a Wednesday (weekday 3), firstMonday is 1 + 8 - 3
// = the 6th, so the 6th is week 2 and the 13th is week 3. If the 1st is a Monday, firstMonday is
// the 8th.
int WeekOfMonth(TDateTime value) {
    const TDateTime day = dateOf(value);
    const DateParts p = decodeDate(day);
    const TDateTime first = encodeDate(p.year, p.month, 1);
    const TDateTime firstMonday = first + 8 - isoWeekday(first);
    if (day < firstMonday)
        return 1;
    return 2 + static_cast<int>((day - firstMonday) / 7);
}

// The week number of the month's last day, which is 5 or 6 depending on how the month falls.
int LastWeekOfMonth(TDateTime value) {
    const DateParts p = decodeDate(value);
    return WeekOfMonth(encodeDate(p.year, p.month, daysInMonth(p.year, p.month)));
}

// ---------------------------------------------------------------------------------------------
// Common part

TTMRecurrenceRuleBase::TTMRecurrenceRuleBase(ERecurrenceKind kind)
    : StartDate(now()), EndDate(StartDate), m_kind(kind) {}

// Gives the first instant at the start's time of day that is strictly later than x. With a start
// at 08:00: x = 5th 07:00 gives the 5th 08:00, and x = 5th 08:00 or 09:00 gives the 6th 08:00. If
// x is before the start, the start itself is returned.
TDateTime TTMRecurrenceRuleBase::candidateDay(TDateTime x) const {
    const TDateTime start = clampSerial(StartDate);
    x = clampSerial(x);
    if (CompareMinutes(x, start) < 0)
        return start;
    TDateTime c = dateOf(x) + timeOf(start);
    if (CompareMinutes(timeOf(start), timeOf(x)) <= 0)
        c += 1.0;
    return c;
}

TDateTime TTMRecurrenceRuleBase::GetLastDate() const {
    switch (EndKind) {
    case ekAfterCount:
        // Fixed steps need no walk. For example, RepeatCount 5 with a daily step of 2 ends at
        // start + 4 × 2 = start + 8 days. A count of 1 or less, or a step that is not positive,
        // ends at the start.
        if (hasFixedStep()) {
            const double step = fixedStep();
            if (RepeatCount <= 1 || step <= 0.0)
                return StartDate;
            return clampSerial(StartDate) + static_cast<double>(RepeatCount - 1) * step;
        }
        return walkLastDate();
    case ekOnDate:
        return EndDate;
    default:
        // A rule that never ends has no last date and gives 0.0; endsEffectively keeps
        // GetNextOccurrence from using it.
        return 0.0;
    }
}

TDateTime TTMRecurrenceRuleBase::walkLastDate() const {
    // The key uses the bit pattern of StartDate, so NaN and -0.0 starts still match their own
    // cache entry. EndKind is not part of the key because only "end after" rules get here.
    const auto startBits = std::bit_cast<std::uint64_t>(StartDate);
    const OwnKey own = ownKey();
    const auto& cached = m_lastDateCache;
    if (cached && cached->start == startBits && cached->repeatCount == RepeatCount && cached->own == own)
        return cached->result;

    // Starting one day before the clamped start makes the first CalcNextOccurrence return the
    // first occurrence at or after the start.
    TDateTime d = clampSerial(StartDate) - 1.0;
    const double cycle = occurrenceCycle();
    // A kind without a cycle never skips, so every occurrence is walked, up to kMaxOccurrenceWalk
    // steps.
    bool skipped = cycle <= 0.0;
    TDateTime first = 0.0;
    std::int64_t counted = 0;
    std::int32_t steps = 0;
    for (; counted < RepeatCount && steps < kMaxOccurrenceWalk; ++steps) {
        const TDateTime next = CalcNextOccurrence(d);
        // A rule that stops advancing (an empty selection) has no further occurrence to count.
        if (counted > 0 && CompareMinutes(next, d) <= 0)
            break;
        d = next;
        ++counted;
        if (d > kMaxSerial)
            break;
        if (counted == 1) {
            first = d;
        } else if (!skipped && CompareMinutes(d, first + cycle) >= 0) {
            // d is the first occurrence of the second cycle: the counted - 1 before it fill one
            // cycle, and every later cycle holds as many. Whole cycles are skipped, short of the
            // end of the calendar and leaving at least one step, so the result is still computed.
            skipped = true;
            const std::int64_t perCycle = counted - 1;
            // The -1 keeps counted + cycles × perCycle at most RepeatCount - 1, so at least one
            // real step remains. For example, with two weekdays a week there are 41742 occurrences
            // per cycle. With RepeatCount 90000, counted is 41743 here, so cycles = min(48256 /
            // 41742, …) = 1 and counted becomes 83485.
            const auto cycles = std::min((RepeatCount - counted - 1) / perCycle,
                                         static_cast<std::int64_t>((kMaxSerial - d) / cycle));
            if (cycles > 0) {
                d += static_cast<double>(cycles) * cycle;
                counted += cycles * perCycle;
            }
        }
    }
    // A walk cut off by the step limit, with occurrences still to count, is treated as ending at
    // kMaxSerial.
    if (steps == kMaxOccurrenceWalk && counted < RepeatCount && d <= kMaxSerial)
        d = kMaxSerial;

    // The cache pointer is mutable, so this const method can store the result for the next call
    // with the same field values.
    m_lastDateCache = std::make_unique<LastDateCache>(LastDateCache{startBits, RepeatCount, own, d});
    return d;
}

// When the raw next occurrence is past the last date, the last occurrence not after that date is
// returned. Past the end of the series, the result therefore stays at the final occurrence.
TDateTime TTMRecurrenceRuleBase::GetNextOccurrence(TDateTime x) const {
    const TDateTime r = CalcNextOccurrence(x);
    if (!endsEffectively())
        return r;
    const TDateTime last = GetLastDate();
    if (CompareMinutes(r, last) <= 0)
        return r;
    return lastOccurrenceNotAfter(last);
}

TDateTime TTMRecurrenceRuleBase::lastOccurrenceNotAfter(TDateTime limit) const {
    // The same result as walking every occurrence from the start, without the walk: fixed steps are
    // computed, the other kinds are walked only through a window before the limit that is widened
    // until it holds an occurrence.
    const TDateTime start = clampSerial(StartDate);
    const TDateTime first = CalcNextOccurrence(start);
    if (CompareMinutes(first, limit) > 0)
        return first;

    if (hasFixedStep()) {
        const double step = fixedStep();
        if (step <= 0.0)
            return first;
        // The floor gives a first guess of k. The two loops then correct it under CompareMinutes,
        // because the floating product can land on either side. For example, with start day 0
        // 08:00, a step of 1 and limit day 10 07:00, floor(9.96) = 9, and day 9 08:00 is the
        // answer.
        double k = std::floor((clampSerial(limit) - start) / step);
        if (k < 1.0)
            k = 1.0;
        while (k > 1.0 && CompareMinutes(start + k * step, limit) > 0)
            k -= 1.0;
        while (CompareMinutes(start + (k + 1.0) * step, limit) <= 0)
            k += 1.0;
        return start + k * step;
    }

    // Steps forward from r while the next occurrence is still not after the limit, and returns the
    // last one reached. It also stops when an occurrence no longer advances, such as a degenerate
    // rule returning its start.
    auto walkFrom = [&](TDateTime r) {
        TDateTime prev = r;
        for (;;) {
            const TDateTime next = CalcNextOccurrence(r);
            if (CompareMinutes(next, limit) > 0 || CompareMinutes(next, r) <= 0)
                return prev;
            prev = r = next;
        }
    };
    // The window doubles (8, 16, 32 … days) until it either holds an occurrence not after the
    // limit or reaches back to the first occurrence. This ends the loop, since from drops below
    // first once the window is wide enough.
    for (double window = 8.0;; window *= 2.0) {
        const TDateTime from = clampSerial(limit) - window;
        if (from <= first)
            return walkFrom(first);
        const TDateTime r = CalcNextOccurrence(from);
        if (CompareMinutes(r, limit) <= 0)
            return walkFrom(r);
    }
}

TDateTime TTMRecurrenceRuleBase::GetFirstOccurrence() const {
    // Asking for the next occurrence one minute before the start lets an occurrence at the start
    // itself be found.
    return GetNextOccurrence(StartDate - kOneMinute);
}

// Only an "end on" rule can end before it begins: either its start is after the end date, or its
// first occurrence falls after the end date.
bool TTMRecurrenceRuleBase::IsNeverOccurring() const {
    if (EndKind != ekOnDate)
        return false;
    if (CompareMinutes(StartDate, GetLastDate()) > 0)
        return true;
    return CompareMinutes(GetFirstOccurrence(), EndDate) > 0;
}

std::string TTMRecurrenceRuleBase::commonTail() const {
    // "\r" separates the lines of the summary, as in each kind's describeOwn.
    std::string tail = "\r" + formatText("  Start at %s", {describeInstant(StartDate)});
    switch (EndKind) {
    case ekNever:
        tail += " and doesn't end.";
        break;
    case ekAfterCount:
        tail += formatText(" and will be finished after %u repeats(%s).",
                           {RepeatCount, describeInstant(GetLastDate())});
        break;
    case ekOnDate:
        tail += formatText(" and will be finished on %s.", {describeInstant(EndDate)});
        break;
    default:
        break;
    }
    return tail;
}

std::string TTMRecurrenceRuleBase::GetDescription() const {
    return describeOwn() + commonTail();
}

void TTMRecurrenceRuleBase::DumpOccurrences() const {
    constexpr const char* kPattern = "yyyy-mm-dd hh:nn w";
    const TDateTime start = clampSerial(StartDate);
    int lines = 0;
    bool havePrevious = false;
    TDateTime previous = 0.0;
    // Probes every day from 30 days before the start to 400 days after it. A line is written only
    // when the next occurrence changes, and at most 100 lines are written.
    for (TDateTime x = start - 30.0; x < start + 400.0 && lines < 100; x += 1.0) {
        const TDateTime next = GetNextOccurrence(x);
        if (havePrevious && sameDouble(next, previous))
            continue;
        debugTrace().Write(
            formatText("%s - %s\r", {formatDateTime(kPattern, x), formatDateTime(kPattern, next)}));
        previous = next;
        havePrevious = true;
        ++lines;
    }
}

// The read order must mirror SaveToArch field for field: start, end kind, count, end date, then
// the kind's own fields.
void TTMRecurrenceRuleBase::LoadFromArch(TTMArch& arch) {
    StartDate = arch.ReadDouble();
    EndKind = static_cast<std::uint8_t>(arch.ReadInt32());
    RepeatCount = arch.ReadInt32();
    EndDate = arch.ReadDouble();
    loadOwn(arch);
    // The loaded fields replace everything, so any cached last date is dropped.
    m_lastDateCache.reset();
}

void TTMRecurrenceRuleBase::SaveToArch(TTMArch& arch) const {
    arch.WriteDouble(StartDate);
    arch.WriteInt32(EndKind);
    arch.WriteInt32(RepeatCount);
    arch.WriteDouble(EndDate);
    saveOwn(arch);
}

void TTMRecurrenceRuleBase::Assign(const ITMRecurrenceRule& source) {
    StartDate = source.GetStartDate();
    EndKind = source.GetEndKind();
    RepeatCount = source.GetRepeatCount();
    EndDate = source.GetEndDate();
    // The kind's own fields are copied only from a rule of the same kind; assignOwn's static_cast
    // depends on this check.
    const auto* same = dynamic_cast<const TTMRecurrenceRuleBase*>(&source);
    if (same && same->GetKind() == GetKind())
        assignOwn(*same);
}

bool TTMRecurrenceRuleBase::IsEqual(const ITMRecurrenceRule& other) const {
    const auto* o = dynamic_cast<const TTMRecurrenceRuleBase*>(&other);
    // The kind is compared before ownEqual, and && stops early, so ownEqual's static_cast only
    // sees a rule of its own kind.
    return o && sameDouble(StartDate, o->StartDate) && EndKind == o->EndKind && RepeatCount == o->RepeatCount &&
           sameDouble(EndDate, o->EndDate) && GetKind() == o->GetKind() && ownEqual(*o);
}

// ---------------------------------------------------------------------------------------------
// Hourly and daily: the start plus whole steps. A step that is not positive never repeats.

namespace {

// Returns the first start + k × step that is strictly later than x. For example, a 1 h 30 min step
// is 0.0625 days; for x = start + 0.2, floor(3.2) = 3 gives start + 0.1875, which is not later
// than x, so k becomes 4 and the result is start + 0.25.
TDateTime nextFixedStep(TDateTime startDate, double step, TDateTime x) {
    const TDateTime start = clampSerial(startDate);
    x = clampSerial(x);
    if (step <= 0.0 || CompareMinutes(start, x) > 0)
        return start;
    double k = std::floor((x - start) / step);
    if (k < 0.0)
        k = 0.0;
    while (k > 0.0 && CompareMinutes(start + k * step, x) > 0)
        k -= 1.0;
    while (CompareMinutes(start + k * step, x) <= 0)
        k += 1.0;
    return start + k * step;
}

} // namespace

double TTMRecurrenceRuleHourly::GetStep() const {
    // For example, 2 hours and 30 minutes give 2/24 + 30/1440 ≈ 0.104 days.
    return Hours / 24.0 + Minutes / 1440.0;
}

TDateTime TTMRecurrenceRuleHourly::CalcNextOccurrence(TDateTime x) const {
    return nextFixedStep(StartDate, GetStep(), x);
}

std::string TTMRecurrenceRuleHourly::describeOwn() const {
    return formatText("  Hourly, every %u h and %u min.", {Hours, Minutes});
}

void TTMRecurrenceRuleHourly::loadOwn(TTMArch& arch) {
    Hours = arch.ReadInt32();
    Minutes = arch.ReadInt32();
}

void TTMRecurrenceRuleHourly::saveOwn(TTMArch& arch) const {
    arch.WriteInt32(Hours);
    arch.WriteInt32(Minutes);
}

void TTMRecurrenceRuleHourly::assignOwn(const TTMRecurrenceRuleBase& source) {
    const auto& s = static_cast<const TTMRecurrenceRuleHourly&>(source);
    Hours = s.Hours;
    Minutes = s.Minutes;
}

bool TTMRecurrenceRuleHourly::ownEqual(const TTMRecurrenceRuleBase& other) const {
    const auto& o = static_cast<const TTMRecurrenceRuleHourly&>(other);
    return Hours == o.Hours && Minutes == o.Minutes;
}

TDateTime TTMRecurrenceRuleDaily::CalcNextOccurrence(TDateTime x) const {
    return nextFixedStep(StartDate, GetStep(), x);
}

std::string TTMRecurrenceRuleDaily::describeOwn() const {
    return formatText("  Daily, every %u day.", {Days});
}

void TTMRecurrenceRuleDaily::loadOwn(TTMArch& arch) {
    Days = arch.ReadInt32();
}

void TTMRecurrenceRuleDaily::saveOwn(TTMArch& arch) const {
    arch.WriteInt32(Days);
}

void TTMRecurrenceRuleDaily::assignOwn(const TTMRecurrenceRuleBase& source) {
    Days = static_cast<const TTMRecurrenceRuleDaily&>(source).Days;
}

bool TTMRecurrenceRuleDaily::ownEqual(const TTMRecurrenceRuleBase& other) const {
    return Days == static_cast<const TTMRecurrenceRuleDaily&>(other).Days;
}

// ---------------------------------------------------------------------------------------------
// Weekly

double TTMRecurrenceRuleWeekly::occurrenceCycle() const {
    // Weekdays, ISO weeks, months and weeks of month all repeat with the 400-year calendar cycle,
    // which is a whole number of weeks.
    return kMaxDaySearch;
}

// A rule that can never match a day (no weekday, or a week-of-month rule without months or weeks)
// is treated as having only its start.
bool TTMRecurrenceRuleWeekly::isDegenerate() const {
    if ((WeekDays & kAllWeekDays) == 0)
        return true;
    if (WeeklyKind == wkWeekOfMonth && ((Months & kAllMonths) == 0 || (WeeksOfMonth & kAllWeeksOfMonth) == 0))
        return true;
    // An interval of zero weeks has no next week.
    return WeeklyKind == wkEvery && Weeks == 0;
}

bool TTMRecurrenceRuleWeekly::monthAndWeekMatch(TDateTime day) const {
    const int month = monthOf(day);
    if (!inSet(Months, month))
        return false;
    const int w = WeekOfMonth(day);
    if (w <= 5 && inSet(WeeksOfMonth, w))
        return true;
    // A month can reach week 6 (31 days with the 1st on a Sunday puts the 30th and 31st in week
    // 6); such days match only through "Last".
    if (inSet(WeeksOfMonth, 5) && w == LastWeekOfMonth(day))
        return true;
    // With only "1st" selected, the first such weekday of the month counts even when it falls in
    // week 2 (the month began later in the week).
    constexpr TWeekOfMonthSet kFirstOnly = 1U << 1;
    // For example, with a month starting on a Wednesday, Monday selected and only "1st" chosen:
    // the first Monday is the 6th, in week 2. Seven days earlier lies in the previous month, so
    // the 6th counts.
    return (WeeksOfMonth & kAllWeeksOfMonth) == kFirstOnly && w == 2 && monthOf(day - 7.0) != month;
}

// startWeek is the ISO week of the start, so "every n weeks" counts from the start's week. Unknown
// weekly kinds accept every selected weekday.
bool TTMRecurrenceRuleWeekly::matches(TDateTime day, int startWeek) const {
    if (!inSet(WeekDays, isoWeekday(day)))
        return false;
    switch (WeeklyKind) {
    case wkEvery:
        return (isoWeekOfYear(day) - startWeek) % Weeks == 0;
    case wkEven:
        return isoWeekOfYear(day) % 2 == 0;
    case wkOdd:
        return isoWeekOfYear(day) % 2 == 1;
    case wkWeekOfMonth:
        return monthAndWeekMatch(day);
    default:
        return true;
    }
}

// Searches day by day from candidateDay, so every result keeps the start's time of day. Finding
// nothing within one calendar cycle gives the start, just as a degenerate rule does.
TDateTime TTMRecurrenceRuleWeekly::CalcNextOccurrence(TDateTime x) const {
    if (isDegenerate())
        return StartDate;
    const int startWeek = isoWeekOfYear(StartDate);
    TDateTime c = candidateDay(x);
    for (int i = 0; i < kMaxDaySearch; ++i, c += 1.0)
        if (matches(c, startWeek))
            return c;
    return StartDate;
}

// Uses the same emptiness test as isDegenerate, without the interval check. If no day fits within
// one cycle, the start stays as it is.
void TTMRecurrenceRuleWeekly::AlignStart() {
    if ((WeekDays & kAllWeekDays) == 0 ||
        (WeeklyKind == wkWeekOfMonth && ((Months & kAllMonths) == 0 || (WeeksOfMonth & kAllWeeksOfMonth) == 0)))
        return;
    TDateTime c = clampSerial(StartDate);
    for (int i = 0; i < kMaxDaySearch; ++i, c += 1.0)
        if (inSet(WeekDays, isoWeekday(c)) && (WeeklyKind != wkWeekOfMonth || monthAndWeekMatch(c))) {
            StartDate = c;
            return;
        }
}

void TTMRecurrenceRuleWeekly::DumpOccurrences() const {
    TTMRecurrenceRuleBase::DumpOccurrences();
    constexpr const char* kPattern = "yyyy-mm-dd hh:nn w";
    // Adds the next occurrence after three fixed instants one minute apart to the trace.
    for (const TDateTime x : {encodeDateTime(2005, 11, 25, 8, 59), encodeDateTime(2005, 11, 25, 9, 0),
                              encodeDateTime(2005, 11, 25, 9, 1)})
        debugTrace().Write(formatText(
            "%s - %s\r", {formatDateTime(kPattern, x), formatDateTime(kPattern, GetNextOccurrence(x))}));
}

std::string TTMRecurrenceRuleWeekly::describeOwn() const {
    std::string text = "  Weekly, ";
    switch (WeeklyKind) {
    case wkEvery:
        text += formatText("every %u week.", {Weeks});
        break;
    case wkEven:
        text += "every even week.";
        break;
    case wkOdd:
        text += "every odd week.";
        break;
    case wkWeekOfMonth: {
        const std::string weeks = nameList(WeeksOfMonth, 1, 5, kWeekOfMonthNames);
        text += weeks.empty() ? std::string("Every week.") : formatText("every %s week of month.", {weeks});
        const std::string months = nameList(Months, 1, 12, kMonthNames);
        if (!months.empty())
            text += "\r" + formatText("  In %s.", {months});
        break;
    }
    default:
        break;
    }
    const std::string days = nameList(WeekDays, 1, 7, kWeekdayNames);
    if (!days.empty())
        text += "\r  Day(s) of week are " + days + ".";
    return text;
}

void TTMRecurrenceRuleWeekly::loadOwn(TTMArch& arch) {
    WeeklyKind = static_cast<std::uint8_t>(arch.ReadInt32());
    Weeks = arch.ReadInt32();
    readSet(arch, 1, 12, Months);
    readSet(arch, 1, 7, WeekDays);
    readSet(arch, 1, 5, WeeksOfMonth);
}

void TTMRecurrenceRuleWeekly::saveOwn(TTMArch& arch) const {
    arch.WriteInt32(WeeklyKind);
    arch.WriteInt32(Weeks);
    writeSet(arch, 1, 12, Months);
    writeSet(arch, 1, 7, WeekDays);
    writeSet(arch, 1, 5, WeeksOfMonth);
}

void TTMRecurrenceRuleWeekly::assignOwn(const TTMRecurrenceRuleBase& source) {
    const auto& s = static_cast<const TTMRecurrenceRuleWeekly&>(source);
    Weeks = s.Weeks;
    Months = s.Months;
    WeekDays = s.WeekDays;
    WeeklyKind = s.WeeklyKind;
    WeeksOfMonth = s.WeeksOfMonth;
}

bool TTMRecurrenceRuleWeekly::ownEqual(const TTMRecurrenceRuleBase& other) const {
    const auto& o = static_cast<const TTMRecurrenceRuleWeekly&>(other);
    return Weeks == o.Weeks && Months == o.Months && WeekDays == o.WeekDays && WeeklyKind == o.WeeklyKind &&
           WeeksOfMonth == o.WeeksOfMonth;
}

TTMRecurrenceRuleBase::OwnKey TTMRecurrenceRuleWeekly::ownKey() const {
    // Months sits in bits 0–15, WeekDays in bits 16–23, WeeklyKind in bits 24–31 and WeeksOfMonth
    // from bit 32, so the fields never overlap.
    return {Weeks, static_cast<std::int64_t>(Months) | static_cast<std::int64_t>(WeekDays) << 16 |
                       static_cast<std::int64_t>(WeeklyKind) << 24 | static_cast<std::int64_t>(WeeksOfMonth) << 32};
}

// ---------------------------------------------------------------------------------------------
// Monthly

TDateTime TTMRecurrenceRuleMonthly::CalcNextOccurrence(TDateTime x) const {
    // Days outside 1..31 cannot come from the editor; they are taken as the nearest valid day.
    const int dayOfMonth = std::clamp(DayOfMonth, 1, 31);
    // Starts at the month of the first candidate instant after x. If that day is already past the
    // chosen day of the month, the search moves on to the next month.
    const DateParts c = decodeDate(candidateDay(x));
    int year = c.year;
    int month = c.month;
    auto nextMonth = [&] {
        if (++month > 12) {
            month = 1;
            ++year;
        }
    };
    if (c.day > dayOfMonth)
        nextMonth();
    for (int i = 0; i < 12; ++i, nextMonth()) {
        if (inSet(Months, month)) {
            // A day the month lacks falls on its last day. For example, DayOfMonth 31 with only
            // February selected gives February 28 or 29.
            const int day = std::min(dayOfMonth, daysInMonth(year, month));
            return encodeDate(year, month, day) + timeOf(StartDate);
        }
    }
    // Twelve months cover every month, so this is reached only when Months holds no month.
    return 0.0;
}

std::string TTMRecurrenceRuleMonthly::describeOwn() const {
    const std::string months = nameList(Months, 1, 12, kMonthNames);
    if (months.empty())
        return formatText("  Monthly,  every months at %u.", {DayOfMonth});
    return formatText("  Monthly,  every %s month(s) at %u.", {months, DayOfMonth});
}

void TTMRecurrenceRuleMonthly::loadOwn(TTMArch& arch) {
    DayOfMonth = arch.ReadInt32();
    readSet(arch, 1, 12, Months);
}

void TTMRecurrenceRuleMonthly::saveOwn(TTMArch& arch) const {
    arch.WriteInt32(DayOfMonth);
    writeSet(arch, 1, 12, Months);
}

void TTMRecurrenceRuleMonthly::assignOwn(const TTMRecurrenceRuleBase& source) {
    const auto& s = static_cast<const TTMRecurrenceRuleMonthly&>(source);
    DayOfMonth = s.DayOfMonth;
    Months = s.Months;
}

bool TTMRecurrenceRuleMonthly::ownEqual(const TTMRecurrenceRuleBase& other) const {
    const auto& o = static_cast<const TTMRecurrenceRuleMonthly&>(other);
    return DayOfMonth == o.DayOfMonth && Months == o.Months;
}

// ---------------------------------------------------------------------------------------------
// Annually

TDateTime TTMRecurrenceRuleAnnually::CalcNextOccurrence(TDateTime x) const {
    const TDateTime start = clampSerial(StartDate);
    x = clampSerial(x);
    if (CompareMinutes(x, start) < 0)
        return start;
    // The interval is a 16-bit number of years; zero years never repeat.
    const int years = static_cast<std::uint16_t>(Years);
    if (years == 0)
        return start;
    const DateParts s = decodeDate(start);
    const int xYear = decodeDate(x).year;
    // The year is held in 64 bits so that adding many intervals cannot overflow int.
    std::int64_t year = s.year;
    if (xYear >= year)
        year += (static_cast<std::int64_t>(xYear - year) / years + 1) * years;
    // February 29 falls on February 28 in the years that lack it.
    const int day = std::min(s.day, daysInMonth(year, s.month));
    return static_cast<double>(daysFromCivil(year, s.month, day)) + timeOf(start);
}

std::string TTMRecurrenceRuleAnnually::describeOwn() const {
    return formatText("  Annually, every %u year(s)", {Years});
}

void TTMRecurrenceRuleAnnually::loadOwn(TTMArch& arch) {
    Years = arch.ReadInt32();
}

void TTMRecurrenceRuleAnnually::saveOwn(TTMArch& arch) const {
    arch.WriteInt32(Years);
}

void TTMRecurrenceRuleAnnually::assignOwn(const TTMRecurrenceRuleBase& source) {
    Years = static_cast<const TTMRecurrenceRuleAnnually&>(source).Years;
}

bool TTMRecurrenceRuleAnnually::ownEqual(const TTMRecurrenceRuleBase& other) const {
    return Years == static_cast<const TTMRecurrenceRuleAnnually&>(other).Years;
}

// ---------------------------------------------------------------------------------------------
// Once

TDateTime TTMRecurrenceRuleOnce::CalcNextOccurrence(TDateTime) const {
    // The start is the only occurrence, so GetNextOccurrence's end check and the last-date walk
    // both stop after it.
    return StartDate;
}

// Replaces the base summary, so a once rule shows no start-and-end tail.
std::string TTMRecurrenceRuleOnce::GetDescription() const {
    return formatText("  Once, at %s.", {describeInstant(StartDate)});
}

} // namespace qel
