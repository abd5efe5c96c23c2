/*
 * Implements the four field condition kinds of the filter model (integer, text, key set and date)
 * and the vocabulary they share: the texts of relative periods and comparison operators, the day
 * range of each relative period, the mapping from field names to task fields and the factory that
 * builds a condition from its class name. The common base keeps the Enabled and Pinned flags, the
 * record layout and the update brackets, and hands kind-specific work to sameState, assignState,
 * writeState and readState. Evaluate calls Match, and Match calls GetValue, which asks the filter
 * manager's value provider for the task's value. Integer and text conditions leave the verdict
 * unchanged when the value is null; key-set and date conditions decide null values by their own
 * flags.
 */
#include "filter/TMFilterItemFieldTypes.h"

#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "base/Guid.h"
#include "base/Text.h"
#include "filter/TMFilterManager.h"
#include "model/Task.h"
#include "storage/ArchiveCounts.h"
#include "storage/TMArch.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <typeinfo>

namespace qel {

namespace {

constexpr std::string_view kUnit = "TMFilterItemFieldTypes";

constexpr std::array<std::string_view, 12> kRelativePeriodTexts = {
    "Yesterday", "Today",      "Tomorrow",  "Last Week", "Last Month", "Last Year",
    "This Week", "This Month", "This Year", "Next Week", "Next Month", "Next Year",
};

constexpr std::array<std::string_view, 6> kCompareOperatorTexts = {
    "equal", "doesn't equal", "less", "less or equal", "greater", "greater or equal",
};

// Room for any 32-bit integer in decimal.
using TNumberBuffer = std::array<char, 12>;

// Writes the value in decimal into the caller's buffer and returns a view of it, valid only while
// that buffer lives. The error result of to_chars is not checked because 12 bytes hold the longest
// value, "-2147483648" (11 characters). Example: 42 gives "42".
std::string_view integerText(std::int32_t value, TNumberBuffer& buffer) {
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

// The Monday of the ISO week that holds the day.
TDateTime mondayOf(TDateTime day) {
    // With ISO weekday numbering (Monday 1 to Sunday 7), a Wednesday (3) steps back 2 days and a
    // Monday steps back 0.
    return day - (isoWeekday(day) - 1);
}

TDayRange monthRange(int year, int month) {
    // The range is inclusive at both ends and uses the month's real length; February gives 29 days
    // in a leap year.
    return {encodeDate(year, month, 1), encodeDate(year, month, daysInMonth(year, month))};
}

TDayRange yearRange(int year) {
    return {encodeDate(year, 1, 1), encodeDate(year, 12, 31)};
}

// A date read from a file: NaN and far-away values are brought into the calendar's reach, so that
// comparisons and equality stay meaningful.
TDateTime storedDate(double value) {
    return clampSerial(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Vocabulary

std::string_view relativePeriodText(std::int32_t period) {
    // Any number outside 0..11, including stored values this program does not know, gives an empty
    // view instead of indexing past the table.
    if (period < 0 || period >= static_cast<std::int32_t>(kRelativePeriodTexts.size()))
        return {};
    return kRelativePeriodTexts[static_cast<std::size_t>(period)];
}

std::string_view compareOperatorText(std::int32_t op) {
    if (op < 0 || op >= static_cast<std::int32_t>(kCompareOperatorTexts.size()))
        return {};
    return kCompareOperatorTexts[static_cast<std::size_t>(op)];
}

std::optional<TDayRange> relativePeriodRange(std::int32_t period, TDateTime today) {
    // The time of day is dropped first, so every range is made of whole days and a task's day can
    // be compared with its ends directly.
    const TDateTime day = dateOf(today);
    const DateParts parts = decodeDate(day);
    switch (period) {
    case rpYesterday:
        return TDayRange{day - 1, day - 1};
    case rpToday:
        return TDayRange{day, day};
    case rpTomorrow:
        return TDayRange{day + 1, day + 1};
    case rpLastWeek: {
        // Going back 7 days and then taking that day's Monday gives the Monday-to-Sunday week
        // before the current one, whatever weekday today is.
        const TDateTime monday = mondayOf(day - 7);
        return TDayRange{monday, monday + 6};
    }
    case rpLastMonth:
        // January wraps to December of the previous year; any other month steps back one month in
        // the same year.
        return parts.month == 1 ? monthRange(parts.year - 1, 12) : monthRange(parts.year, parts.month - 1);
    case rpLastYear:
        return yearRange(parts.year - 1);
    case rpThisWeek: {
        const TDateTime monday = mondayOf(day);
        return TDayRange{monday, monday + 6};
    }
    case rpThisMonth:
        return monthRange(parts.year, parts.month);
    case rpThisYear:
        return yearRange(parts.year);
    case rpNextWeek: {
        const TDateTime monday = mondayOf(day + 7);
        return TDayRange{monday, monday + 6};
    }
    case rpNextMonth:
        // December wraps to January of the next year.
        return parts.month == 12 ? monthRange(parts.year + 1, 1) : monthRange(parts.year, parts.month + 1);
    case rpNextYear:
        return yearRange(parts.year + 1);
    default:
        // An unknown period gives no range; the date condition's Match then leaves the verdict
        // unchanged.
        return std::nullopt;
    }
}

ETaskFilterField taskFilterFieldOf(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, ETaskFilterField>, 11> kFields{{
        {kFieldDone, ETaskFilterField::Done},
        {kFieldStatus, ETaskFilterField::Status},
        {kFieldPriority, ETaskFilterField::Priority},
        {kFieldAssignment, ETaskFilterField::Assignment},
        {kFieldTaskName, ETaskFilterField::TaskName},
        {kFieldDueDate, ETaskFilterField::DueDate},
        {kFieldDateCreated, ETaskFilterField::DateCreated},
        {kFieldDateModified, ETaskFilterField::DateModified},
        {kFieldDateOpened, ETaskFilterField::DateOpened},
        {kFieldDateCompleted, ETaskFilterField::DateCompleted},
        {kFieldCategory, ETaskFilterField::Category},
    }};
    // Linear search over the 11 names with ASCII case ignored, so "fduedate" and "FDUEDATE" both
    // give DueDate.
    for (const auto& [fieldName, field] : kFields)
        if (asciiSameText(fieldName, name))
            return field;
    return ETaskFilterField::Unknown;
}

bool isFilterFieldClassName(std::string_view className) {
    return asciiSameText(className, kFilterFieldIntegerClass) ||
           asciiSameText(className, kFilterFieldArrayClass) ||
           asciiSameText(className, kFilterFieldStringClass) ||
           asciiSameText(className, kFilterFieldDateClass);
}

// Builds the condition kind named by the class name (ASCII case ignored) for the given item; any
// other name gives nullptr, which the caller has to handle.
std::unique_ptr<TTMFilterItemField> createFilterItemField(std::string_view className, TTMFilterItem& owner) {
    if (asciiSameText(className, kFilterFieldIntegerClass))
        return std::make_unique<TTMFilterItemField_Integer>(owner);
    if (asciiSameText(className, kFilterFieldArrayClass))
        return std::make_unique<TTMFilterItemField_Array>(owner);
    if (asciiSameText(className, kFilterFieldStringClass))
        return std::make_unique<TTMFilterItemField_String>(owner);
    if (asciiSameText(className, kFilterFieldDateClass))
        return std::make_unique<TTMFilterItemField_Date>(owner);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// TTMFilterItemField

void TTMFilterItemField::SetEnabled(bool enabled) {
    setMember(m_enabled, enabled);
}

ITMFilterItem& TTMFilterItemField::GetItem() const {
    return m_item;
}

bool TTMFilterItemField::SameKind(const ITMFilterItemField& other) const {
    // Compares dynamic types, so two conditions are of the same kind only when their concrete
    // classes are identical. This check guards the static_casts in SameAs and Assign.
    return typeid(*this) == typeid(other);
}

bool TTMFilterItemField::SameAs(const ITMFilterItemField& other) const {
    if (!SameKind(other))
        assertionFailure(kUnit, __LINE__);
    return asciiSameText(GetName(), other.GetName()) &&
           sameState(static_cast<const TTMFilterItemField&>(other));
}

void TTMFilterItemField::Assign(const ITMFilterItemField& source) {
    if (!SameKind(source))
        assertionFailure(kUnit, __LINE__);
    // Assigning a condition to itself returns early, so nothing is rewritten from its own members.
    if (&source == this)
        return;
    // The flags are assigned directly rather than through SetEnabled, so Assign opens no update
    // bracket and sends no notification.
    m_enabled = source.GetEnabled();
    m_pinned = source.GetPinned();
    SetName(source.GetName());
    assignState(static_cast<const TTMFilterItemField&>(source));
}

// Record layout: Id, Name, Enabled, Pinned, then the kind's own state; ReadFrom reads the same
// order.
void TTMFilterItemField::WriteTo(TTMArch& arch) const {
    arch.WriteString(GetId());
    arch.WriteString(GetName());
    arch.WriteBool(m_enabled);
    arch.WriteBool(m_pinned);
    writeState(arch);
}

void TTMFilterItemField::ReadFrom(TTMArch& arch) {
    std::string id = arch.ReadString();
    std::string name = arch.ReadString();
    const bool enabled = arch.ReadBool();
    const bool pinned = arch.ReadBool();
    // The kind's part is the last thing read and changes the condition only when complete; what
    // follows cannot fail.
    readState(arch);
    SetId(id);
    SetName(std::move(name));
    m_enabled = enabled;
    m_pinned = pinned;
}

void TTMFilterItemField::BeginUpdate() {
    m_item.BeginUpdate();
}

void TTMFilterItemField::EndUpdate() {
    m_item.EndUpdate();
}

void TTMFilterItemField::Evaluate(const ITMTask& task, bool& accepted) const {
    // Because accepted is checked first, a task already rejected by an earlier condition is not
    // tested again, since the conditions are ANDed.
    if (m_enabled && accepted && !IsEmpty())
        Match(task, accepted);
}

void TTMFilterItemField::GetValue(const ITMTask& task, TFilterValue& value) const {
    // The value is reset to null first, so a provider that supplies nothing leaves null, and the
    // kinds treat that as "no value".
    value = std::monostate{};
    m_item.GetFilterManager().ProvideValue(task, m_item, *this, value);
}

ETaskFilterField TTMFilterItemField::GetTaskField() const {
    // The name is a plain member of the base item and may be set from anywhere; comparing it with the
    // name last resolved is a short string comparison, far cheaper than resolving again.
    if (!m_resolved || m_resolvedName != GetName()) {
        m_resolvedName = GetName();
        m_taskField = taskFilterFieldOf(m_resolvedName);
        m_resolved = true;
    }
    return m_taskField;
}

// ---------------------------------------------------------------------------------------------------
// TTMFilterItemField_Integer

void TTMFilterItemField_Integer::Clear() {
    m_value = 0;
    m_hasValue = false;
}

// A null task value leaves the verdict unchanged. A condition with no stored number accepts every
// task that has a value. Otherwise only an integer equal to m_value passes, so a text or a date
// value is rejected.
void TTMFilterItemField_Integer::Match(const ITMTask& task, bool& accepted) const {
    TFilterValue value;
    GetValue(task, value);
    if (std::holds_alternative<std::monostate>(value))
        return;
    if (!m_hasValue) {
        accepted = true;
        return;
    }
    const auto* number = std::get_if<std::int32_t>(&value);
    accepted = number && *number == m_value;
}

bool TTMFilterItemField_Integer::sameState(const TTMFilterItemField& other) const {
    const auto& o = static_cast<const TTMFilterItemField_Integer&>(other);
    return m_value == o.m_value && m_hasValue == o.m_hasValue;
}

void TTMFilterItemField_Integer::assignState(const TTMFilterItemField& source) {
    const auto& s = static_cast<const TTMFilterItemField_Integer&>(source);
    m_value = s.m_value;
    m_hasValue = s.m_hasValue;
}

void TTMFilterItemField_Integer::writeState(TTMArch& arch) const {
    // The value is written first and then the flag; readState reads them back in the same order.
    arch.WriteInt32(m_value);
    arch.WriteBool(m_hasValue);
}

void TTMFilterItemField_Integer::readState(TTMArch& arch) {
    const std::int32_t value = arch.ReadInt32();
    const bool hasValue = arch.ReadBool();
    m_value = value;
    m_hasValue = hasValue;
}

// ---------------------------------------------------------------------------------------------------
// TTMFilterItemField_String

void TTMFilterItemField_String::Clear() {
    // Goes through storeText so the upper-case copy stays in step. No update bracket is opened
    // here, unlike SetText.
    storeText({});
}

void TTMFilterItemField_String::SetText(std::string_view text) {
    // An unchanged text returns before the bracket opens, so setting the same text sends no
    // notification.
    if (text == m_text)
        return;
    // The bracket closes only after the new text is stored, so the notification at EndUpdate sees
    // the condition already changed.
    TTMScopedUpdate<TTMFilterItemField> bracket(*this);
    storeText(std::string(text));
}

void TTMFilterItemField_String::storeText(std::string text) {
    // The upper-case copy is computed before the move, because the move leaves text empty.
    m_upperText = asciiUpperCase(text);
    m_text = std::move(text);
}

// A substring search that ignores case for ASCII letters only; the needle is already upper-case,
// so only the haystack is folded. Example: "abc" is found in "xAbCx". An empty needle is found in
// any non-empty haystack but not in an empty one, because the search then returns end.
bool TTMFilterItemField_String::occursIn(std::string_view haystack) const {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; };
    return std::search(haystack.begin(), haystack.end(), m_upperText.begin(), m_upperText.end(),
                       [&](char h, char n) { return upper(h) == n; }) != haystack.end();
}

void TTMFilterItemField_String::Match(const ITMTask& task, bool& accepted) const {
    TFilterValue value;
    GetValue(task, value);
    if (std::holds_alternative<std::monostate>(value))
        return;
    // Integers are searched as plain decimal text and dates as dateTimeToText gives them. A list
    // passes when any of its elements contains the text, so an empty list is rejected.
    if (const auto* text = std::get_if<std::string_view>(&value)) {
        accepted = occursIn(*text);
    } else if (const auto* number = std::get_if<std::int32_t>(&value)) {
        TNumberBuffer buffer;
        accepted = occursIn(integerText(*number, buffer));
    } else if (const auto* date = std::get_if<TDateTime>(&value)) {
        accepted = occursIn(dateTimeToText(*date));
    } else {
        const auto& list = std::get<TFilterTextList>(value);
        accepted = std::any_of(list.begin(), list.end(), [&](std::string_view e) { return occursIn(e); });
    }
}

bool TTMFilterItemField_String::sameState(const TTMFilterItemField& other) const {
    return m_text == static_cast<const TTMFilterItemField_String&>(other).m_text;
}

void TTMFilterItemField_String::assignState(const TTMFilterItemField& source) {
    const auto& s = static_cast<const TTMFilterItemField_String&>(source);
    m_text = s.m_text;
    m_upperText = s.m_upperText;
}

void TTMFilterItemField_String::writeState(TTMArch& arch) const {
    arch.WriteString(m_text);
}

void TTMFilterItemField_String::readState(TTMArch& arch) {
    storeText(arch.ReadString());
}

// ---------------------------------------------------------------------------------------------------
// TTMFilterItemField_Array

void TTMFilterItemField_Array::Clear() {
    // Removes every key and sets HideEmpty back to 0, so tasks without a value pass again.
    m_keys.clear();
    m_hideEmpty = 0;
}

void TTMFilterItemField_Array::AddKey(std::string_view key, std::string_view caption) {
    const auto it = m_keys.find(key);
    // The same key with the same caption returns before the bracket opens, so no notification is
    // sent; an existing key with a new caption only has its caption replaced.
    if (it != m_keys.end() && it->second == caption)
        return;
    TTMScopedUpdate<TTMFilterItemField> bracket(*this);
    if (it != m_keys.end())
        it->second = caption;
    else
        m_keys.emplace(std::string(key), std::string(caption));
}

void TTMFilterItemField_Array::RemoveKey(std::string_view key) {
    const auto it = m_keys.find(key);
    // Removing a key that is absent changes nothing and sends no notification.
    if (it == m_keys.end())
        return;
    TTMScopedUpdate<TTMFilterItemField> bracket(*this);
    m_keys.erase(it);
}

void TTMFilterItemField_Array::Match(const ITMTask& task, bool& accepted) const {
    TFilterValue value;
    GetValue(task, value);
    if (std::holds_alternative<std::monostate>(value)) {
        // A task without a value passes unless HideEmpty is exactly 1; readState only ever stores
        // 0 or 1.
        accepted = m_hideEmpty != 1;
        return;
    }
    if (const auto* list = std::get_if<TFilterTextList>(&value)) {
        // An empty key set accepts every list; otherwise one element that is a key is enough, so
        // an empty list is rejected.
        accepted = m_keys.empty() ||
                   std::any_of(list->begin(), list->end(), [&](std::string_view e) { return HasKey(e); });
        return;
    }
    // A single value is compared by its text; integers in plain decimal.
    if (const auto* text = std::get_if<std::string_view>(&value)) {
        accepted = HasKey(*text);
    } else if (const auto* number = std::get_if<std::int32_t>(&value)) {
        TNumberBuffer buffer;
        accepted = HasKey(integerText(*number, buffer));
    } else {
        accepted = HasKey(dateTimeToText(std::get<TDateTime>(value)));
    }
}

bool TTMFilterItemField_Array::sameState(const TTMFilterItemField& other) const {
    const auto& o = static_cast<const TTMFilterItemField_Array&>(other);
    return m_hideEmpty == o.m_hideEmpty && m_keys == o.m_keys;
}

void TTMFilterItemField_Array::assignState(const TTMFilterItemField& source) {
    const auto& s = static_cast<const TTMFilterItemField_Array&>(source);
    m_keys = s.m_keys;
    m_hideEmpty = s.m_hideEmpty;
}

void TTMFilterItemField_Array::writeState(TTMArch& arch) const {
    // Layout: HideEmpty as Int32, the key count, then key and caption as a String pair for each
    // entry, in the map's order.
    arch.WriteInt32(m_hideEmpty);
    arch.WriteInt32(static_cast<std::int32_t>(m_keys.size()));
    for (const auto& [key, caption] : m_keys) {
        arch.WriteString(key);
        arch.WriteString(caption);
    }
}

void TTMFilterItemField_Array::ReadFrom(TTMArch& arch) {
    // The base read fills the keys through readState. The normalising pass below runs only for the
    // Assignment and Category fields, whose keys identifierFromText converts.
    TTMFilterItemField::ReadFrom(arch);
    const ETaskFilterField field = GetTaskField();
    if (field != ETaskFilterField::Assignment && field != ETaskFilterField::Category)
        return;
    // Two stored texts may name the same item (a GUID in either case): the first caption stays.
    TKeyMap keys;
    // Captions are moved out of the old map, which is replaced right afterwards. emplace keeps the
    // first entry when two texts give the same identifier.
    for (auto& [key, caption] : m_keys)
        keys.emplace(identifierFromText(key), std::move(caption));
    m_keys = std::move(keys);
}

void TTMFilterItemField_Array::readState(TTMArch& arch) {
    // HideEmpty is stored from format version 20 on.
    const std::uint8_t hideEmpty = arch.GetVersion() >= 20 && arch.ReadInt32() != 0 ? 1 : 0;
    // Every entry takes at least the two 4-byte String lengths.
    const std::int32_t count = readRecordCount(arch, 8, "filter keys");
    TKeyMap keys;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string key = arch.ReadString();
        std::string caption = arch.ReadString();
        // A key that repeats in the file keeps its last caption, unlike the normalising pass in
        // ReadFrom, which keeps the first.
        keys.insert_or_assign(std::move(key), std::move(caption));
    }
    // Members change only after every entry has been read, so a failed read leaves the condition
    // as it was.
    m_keys = std::move(keys);
    m_hideEmpty = hideEmpty;
}

// ---------------------------------------------------------------------------------------------------
// TTMFilterItemField_Date

void TTMFilterItemField_Date::Clear() {
    // Only the mode is reset; the dates, period, operator and ShowEmpty are kept, and sameState
    // still compares them.
    m_mode = dfmNone;
}

void TTMFilterItemField_Date::SetDateValue(TDateTime date) {
    // The time of day is dropped, so a one-date comparison always works on whole days.
    setMember(m_dateValue, dateOf(date));
}

const std::optional<TDayRange>& TTMFilterItemField_Date::relativeRange(TDateTime day) const {
    // Caches the last range per day and period in mutable members. The range is computed again
    // when either changes, for example when the current day moves on or the period is set anew.
    if (!m_rangeKnown || m_rangeDay != day || m_rangePeriod != m_relativePeriod) {
        m_range = relativePeriodRange(m_relativePeriod, day);
        m_rangeDay = day;
        m_rangePeriod = m_relativePeriod;
        m_rangeKnown = true;
    }
    return m_range;
}

void TTMFilterItemField_Date::Match(const ITMTask& task, bool& accepted) const {
    TFilterValue value;
    GetValue(task, value);
    if (std::holds_alternative<std::monostate>(value)) {
        // A task without a value passes only when ShowEmpty is set, and this holds in every mode.
        accepted = m_showEmpty;
        return;
    }
    double date = 0;
    if (const auto* d = std::get_if<TDateTime>(&value))
        date = *d;
    else if (const auto* number = std::get_if<std::int32_t>(&value))
        date = *number;
    else
        return; // a text is no date: the condition does not apply
    const TDateTime day = dateOf(date);

    switch (m_mode) {
    case dfmRelative:
        // The current day comes from the filter manager. An unknown period gives no range and
        // leaves the verdict unchanged.
        if (const auto& range = relativeRange(GetOwner().GetFilterManager().CurrentDay()); range)
            accepted = range->First <= day && day <= range->Last;
        break;
    case dfmOneDate:
        switch (m_compareOp) {
        case coEqual:
            accepted = day == m_dateValue;
            break;
        case coNotEqual:
            accepted = day != m_dateValue;
            break;
        case coLess:
            accepted = day < m_dateValue;
            break;
        case coLessOrEqual:
            accepted = day <= m_dateValue;
            break;
        case coGreater:
            accepted = day > m_dateValue;
            break;
        case coGreaterOrEqual:
            accepted = day >= m_dateValue;
            break;
        default:
            break; // an operator this program does not know: the condition does not apply
        }
        break;
    case dfmRange:
        // Both ends are inclusive and stripped to whole days, so a task on the last day passes at
        // any hour; with From after To no day passes.
        accepted = dateOf(m_dateFrom) <= day && day <= dateOf(m_dateTo);
        break;
    default:
        break; // a mode this program does not know: the condition does not apply
    }
}

bool TTMFilterItemField_Date::sameState(const TTMFilterItemField& other) const {
    const auto& o = static_cast<const TTMFilterItemField_Date&>(other);
    return m_mode == o.m_mode && m_dateFrom == o.m_dateFrom && m_dateTo == o.m_dateTo &&
           m_dateValue == o.m_dateValue && m_relativePeriod == o.m_relativePeriod &&
           m_compareOp == o.m_compareOp && m_showEmpty == o.m_showEmpty;
}

void TTMFilterItemField_Date::assignState(const TTMFilterItemField& source) {
    const auto& s = static_cast<const TTMFilterItemField_Date&>(source);
    m_mode = s.m_mode;
    m_dateFrom = s.m_dateFrom;
    m_dateTo = s.m_dateTo;
    m_dateValue = s.m_dateValue;
    m_relativePeriod = s.m_relativePeriod;
    m_compareOp = s.m_compareOp;
    m_showEmpty = s.m_showEmpty;
}

void TTMFilterItemField_Date::writeState(TTMArch& arch) const {
    arch.WriteInt32(m_mode);
    arch.WriteDouble(m_dateFrom);
    arch.WriteDouble(m_dateTo);
    arch.WriteDouble(m_dateValue);
    arch.WriteInt32(m_relativePeriod);
    arch.WriteInt32(m_compareOp);
    arch.WriteBool(m_showEmpty);
}

void TTMFilterItemField_Date::readState(TTMArch& arch) {
    const auto mode = static_cast<TDateFilterMode>(arch.ReadInt32());
    // Both range ends are clamped by storedDate; the single date is only stripped to its day.
    const TDateTime dateFrom = storedDate(arch.ReadDouble());
    const TDateTime dateTo = storedDate(arch.ReadDouble());
    const TDateTime dateValue = dateOf(arch.ReadDouble());
    const auto period = static_cast<TRelativePeriod>(arch.ReadInt32());
    const auto op = static_cast<TCompareOperator>(arch.ReadInt32());
    // ShowEmpty is stored from format version 22 on.
    const bool showEmpty = arch.GetVersion() > 21 && arch.ReadBool();
    // Every field is read before any member changes, so a read that fails partway leaves the
    // condition untouched.
    m_mode = mode;
    m_dateFrom = dateFrom;
    m_dateTo = dateTo;
    m_dateValue = dateValue;
    m_relativePeriod = period;
    m_compareOp = op;
    m_showEmpty = showEmpty;
}

} // namespace qel
