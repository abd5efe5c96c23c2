#pragma once

// Recurrence rules: when a task falls due. One rule of each kind (hourly, daily, weekly, monthly,
// annually, once) lives in every task's rule list; the active one gives the task's due date.
//
// Rules read from files are hostile: zero or negative intervals, days of month outside 1..31,
// repeat counts in the billions and dates far away must neither loop, divide by zero nor overflow.
// A rule whose interval is not positive never repeats: its only occurrence is its start.

#include "base/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qel {

class TTMArch;

enum ERecurrenceKind : std::uint8_t {
    rkHourly = 0,
    rkDaily = 1,
    rkWeekly = 2,
    rkMonthly = 3,
    rkAnnually = 4,
    rkOnce = 5,
};
constexpr int kRecurrenceKindCount = 6;

enum ERecurrenceEndKind : std::uint8_t {
    ekNever = 0,      // "Doesn't end"
    ekAfterCount = 1, // "End after"
    ekOnDate = 2,     // "End on"
};

enum EWeeklyKind : std::uint8_t {
    wkEvery = 0,       // every n weeks
    wkEven = 1,        // every even week of the year
    wkOdd = 2,         // every odd week of the year
    wkWeekOfMonth = 3, // selected weeks of selected months
};

// Bit sets indexed by element number: bit n set means element n is a member.
using TMonthSet = std::uint16_t;     // months 1..12
using TWeekDaySet = std::uint8_t;    // ISO weekdays 1 (Monday) .. 7 (Sunday)
using TWeekOfMonthSet = std::uint8_t; // 1 "1st" .. 4 "4th", 5 "Last"

constexpr TMonthSet kAllMonths = 0x1FFE;
constexpr TWeekDaySet kAllWeekDays = 0xFE;
constexpr TWeekOfMonthSet kAllWeeksOfMonth = 0x3E;

constexpr bool inSet(unsigned set, int element) {
    return element >= 0 && element < 16 && ((set >> element) & 1U) != 0;
}

class ITMRecurrenceRule {
public:
    virtual ~ITMRecurrenceRule() = default;

    virtual std::uint8_t GetKind() const = 0;
    virtual std::int32_t GetRepeatCount() const = 0;
    virtual TDateTime GetLastDate() const = 0;
    virtual std::uint8_t GetEndKind() const = 0;
    virtual TDateTime GetEndDate() const = 0;
    virtual TDateTime GetStartDate() const = 0;
    virtual void SetRepeatCount(std::int32_t count) = 0;
    virtual void SetEndKind(std::uint8_t kind) = 0;
    virtual void SetEndDate(TDateTime date) = 0;
    virtual void SetStartDate(TDateTime date) = 0;
    virtual std::string GetDescription() const = 0;
    // Writes the occurrences around the start to the debug trace.
    virtual void DumpOccurrences() const = 0;
    // The next occurrence after x, bounded by the end condition.
    virtual TDateTime GetNextOccurrence(TDateTime x) const = 0;
    virtual void LoadFromArch(TTMArch& arch) = 0;
    virtual void SaveToArch(TTMArch& arch) const = 0;
    virtual void Assign(const ITMRecurrenceRule& source) = 0;
    virtual bool IsEqual(const ITMRecurrenceRule& other) const = 0;
    virtual bool HasEnd() const = 0;
    virtual bool IsNeverOccurring() const = 0;
};

class TTMRecurrenceRuleBase : public ITMRecurrenceRule {
public:
    TTMRecurrenceRuleBase(const TTMRecurrenceRuleBase&) = delete;
    TTMRecurrenceRuleBase& operator=(const TTMRecurrenceRuleBase&) = delete;

    std::uint8_t GetKind() const override { return m_kind; }
    // The same without a virtual call, for lookups on hot paths.
    std::uint8_t kind() const { return m_kind; }
    std::int32_t GetRepeatCount() const override { return RepeatCount; }
    TDateTime GetLastDate() const override;
    std::uint8_t GetEndKind() const override { return EndKind; }
    TDateTime GetEndDate() const override { return EndDate; }
    TDateTime GetStartDate() const override { return StartDate; }
    void SetRepeatCount(std::int32_t count) override { RepeatCount = count; }
    void SetEndKind(std::uint8_t kind) override { EndKind = kind; }
    void SetEndDate(TDateTime date) override { EndDate = date; }
    void SetStartDate(TDateTime date) override { StartDate = date; }
    std::string GetDescription() const override;
    void DumpOccurrences() const override;
    TDateTime GetNextOccurrence(TDateTime x) const override;
    void LoadFromArch(TTMArch& arch) override;
    void SaveToArch(TTMArch& arch) const override;
    void Assign(const ITMRecurrenceRule& source) override;
    bool IsEqual(const ITMRecurrenceRule& other) const override;
    bool HasEnd() const override { return EndKind != ekNever; }
    bool IsNeverOccurring() const override;

    // The raw next occurrence after x, ignoring the end condition.
    virtual TDateTime CalcNextOccurrence(TDateTime x) const = 0;

    // The first occurrence: the due date of a task whose active rule this is.
    TDateTime GetFirstOccurrence() const;

    TDateTime StartDate;
    std::uint8_t EndKind = ekNever;
    std::int32_t RepeatCount = 10;
    TDateTime EndDate;

protected:
    explicit TTMRecurrenceRuleBase(ERecurrenceKind kind);

    // The kind's own part of the summary text, before the common tail.
    virtual std::string describeOwn() const = 0;
    virtual void loadOwn(TTMArch& arch) = 0;
    virtual void saveOwn(TTMArch& arch) const = 0;
    virtual void assignOwn(const TTMRecurrenceRuleBase& source) = 0;
    virtual bool ownEqual(const TTMRecurrenceRuleBase& other) const = 0;
    // Hourly and daily rules step by a fixed span; the others return 0 and are walked.
    virtual bool hasFixedStep() const { return false; }
    virtual double fixedStep() const { return 0.0; }
    // Walked kinds whose occurrences repeat after a fixed number of days return it, so that counting
    // a long series of them skips whole cycles; 0 when the kind has no such cycle.
    virtual double occurrenceCycle() const { return 0.0; }

    // The kind's own fields packed into two numbers, so that a cached result can tell whether
    // anything changed since it was computed.
    struct OwnKey {
        std::int64_t a = 0;
        std::int64_t b = 0;
        friend bool operator==(const OwnKey&, const OwnKey&) = default;
    };
    virtual OwnKey ownKey() const { return {}; }

    // The first candidate day shared by the weekly and monthly rules: the start when x is before
    // it, else the first day at the start's time of day later than x.
    TDateTime candidateDay(TDateTime x) const;

private:
    // The last occurrence not later than limit (the first one after the start when none is).
    TDateTime lastOccurrenceNotAfter(TDateTime limit) const;
    TDateTime walkLastDate() const;
    bool endsEffectively() const { return EndKind == ekAfterCount || EndKind == ekOnDate; }
    std::string commonTail() const;

    std::uint8_t m_kind;

    // The walked last date of an "end after" rule, with the field values it was computed from. Made
    // on first use: most rules are never walked, and every task holds six rules.
    struct LastDateCache {
        std::uint64_t start = 0;
        std::int32_t repeatCount = 0;
        OwnKey own;
        TDateTime result = 0.0;
    };
    mutable std::unique_ptr<LastDateCache> m_lastDateCache;
};

class TTMRecurrenceRuleHourly final : public TTMRecurrenceRuleBase {
public:
    TTMRecurrenceRuleHourly() : TTMRecurrenceRuleBase(rkHourly) {}
    TDateTime CalcNextOccurrence(TDateTime x) const override;
    // Hours/24 + Minutes/1440.
    double GetStep() const;

    std::int32_t Hours = 1;
    std::int32_t Minutes = 0;

protected:
    std::string describeOwn() const override;
    void loadOwn(TTMArch& arch) override;
    void saveOwn(TTMArch& arch) const override;
    void assignOwn(const TTMRecurrenceRuleBase& source) override;
    bool ownEqual(const TTMRecurrenceRuleBase& other) const override;
    bool hasFixedStep() const override { return true; }
    double fixedStep() const override { return GetStep(); }
};

class TTMRecurrenceRuleDaily final : public TTMRecurrenceRuleBase {
public:
    TTMRecurrenceRuleDaily() : TTMRecurrenceRuleBase(rkDaily) {}
    TDateTime CalcNextOccurrence(TDateTime x) const override;
    double GetStep() const { return Days; }

    std::int32_t Days = 1;

protected:
    std::string describeOwn() const override;
    void loadOwn(TTMArch& arch) override;
    void saveOwn(TTMArch& arch) const override;
    void assignOwn(const TTMRecurrenceRuleBase& source) override;
    bool ownEqual(const TTMRecurrenceRuleBase& other) const override;
    bool hasFixedStep() const override { return true; }
    double fixedStep() const override { return GetStep(); }
};

class TTMRecurrenceRuleWeekly final : public TTMRecurrenceRuleBase {
public:
    TTMRecurrenceRuleWeekly() : TTMRecurrenceRuleBase(rkWeekly) {}
    TDateTime CalcNextOccurrence(TDateTime x) const override;
    void DumpOccurrences() const override;
    // Moves the start forward to the first day that fits the weekday, month and week-of-month
    // selection (interval and week parity are not applied).
    void AlignStart();

    std::int32_t Weeks = 1;
    TMonthSet Months = kAllMonths;
    TWeekDaySet WeekDays = kAllWeekDays;
    std::uint8_t WeeklyKind = wkEvery;
    TWeekOfMonthSet WeeksOfMonth = kAllWeeksOfMonth;

protected:
    std::string describeOwn() const override;
    void loadOwn(TTMArch& arch) override;
    void saveOwn(TTMArch& arch) const override;
    void assignOwn(const TTMRecurrenceRuleBase& source) override;
    bool ownEqual(const TTMRecurrenceRuleBase& other) const override;
    OwnKey ownKey() const override;
    double occurrenceCycle() const override;

private:
    bool isDegenerate() const;
    bool monthAndWeekMatch(TDateTime day) const;
    bool matches(TDateTime day, int startWeek) const;
};

class TTMRecurrenceRuleMonthly final : public TTMRecurrenceRuleBase {
public:
    TTMRecurrenceRuleMonthly() : TTMRecurrenceRuleBase(rkMonthly) {}
    TDateTime CalcNextOccurrence(TDateTime x) const override;

    std::int32_t DayOfMonth = 1;
    TMonthSet Months = kAllMonths;

protected:
    std::string describeOwn() const override;
    void loadOwn(TTMArch& arch) override;
    void saveOwn(TTMArch& arch) const override;
    void assignOwn(const TTMRecurrenceRuleBase& source) override;
    bool ownEqual(const TTMRecurrenceRuleBase& other) const override;
    OwnKey ownKey() const override { return {DayOfMonth, Months}; }
};

class TTMRecurrenceRuleAnnually final : public TTMRecurrenceRuleBase {
public:
    TTMRecurrenceRuleAnnually() : TTMRecurrenceRuleBase(rkAnnually) {}
    TDateTime CalcNextOccurrence(TDateTime x) const override;

    std::int32_t Years = 1;

protected:
    std::string describeOwn() const override;
    void loadOwn(TTMArch& arch) override;
    void saveOwn(TTMArch& arch) const override;
    void assignOwn(const TTMRecurrenceRuleBase& source) override;
    bool ownEqual(const TTMRecurrenceRuleBase& other) const override;
    OwnKey ownKey() const override { return {Years, 0}; }
};

class TTMRecurrenceRuleOnce final : public TTMRecurrenceRuleBase {
public:
    TTMRecurrenceRuleOnce() : TTMRecurrenceRuleBase(rkOnce) {}
    TDateTime CalcNextOccurrence(TDateTime x) const override;
    std::string GetDescription() const override;

protected:
    std::string describeOwn() const override { return {}; }
    void loadOwn(TTMArch&) override {}
    void saveOwn(TTMArch&) const override {}
    void assignOwn(const TTMRecurrenceRuleBase&) override {}
    bool ownEqual(const TTMRecurrenceRuleBase&) const override { return true; }
};

// ISO weekday helpers of the weekly rule: the week of the month (week 1 holds the 1st, later weeks
// start on Mondays) and the last such week of the month.
int WeekOfMonth(TDateTime value);
int LastWeekOfMonth(TDateTime value);

} // namespace qel
