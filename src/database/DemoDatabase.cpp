/*
 * Generates a repeatable sample database from a seed and an anchor time. One DemoRandom, a 64-bit
 * Mersenne Twister, feeds every choice and every identifier. So the same seed gives the same file
 * only while the order of draws stays the same, and any reordered or added draw shifts everything
 * after it. buildDemoDatabase fills categories from a fixed plan, then resources, then tasks with
 * their notes, due dates, recurrence, states, reminders and assignments, and finally filter
 * presets. This all happens inside one update bracket, with the global clock pinned to the anchor.
 */
#include "database/DemoDatabase.h"

#include "base/Clock.h"
#include "base/Guid.h"
#include "database/TMFacade.h"
#include "filter/TMFilterItemFieldTypes.h"
#include "model/TMUpdateBracket.h"
#include "scheduling/TMRecurrenceRule.h"

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qel::cli {

namespace {

class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : m_engine(seed) {}
    // Reduces one engine output modulo n, giving 0..n-1; n must be positive, because zero divides
    // by zero.
    int below(int n) { return static_cast<int>(m_engine() % static_cast<std::uint64_t>(n)); }
    // Draws 0..99 and compares, so chance(45) is true for 45 of the 100 possible draws, chance(0)
    // never and chance(100) always.
    bool chance(int percent) { return below(100) < percent; }
    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }
    // Consumes two engine outputs per identifier, laying each 64-bit word into eight bytes
    // starting from its lowest byte.
    std::string guid() {
        std::array<std::uint8_t, 16> bytes{};
        for (std::size_t i = 0; i < 16; i += 8) {
            const std::uint64_t word = m_engine();
            for (std::size_t k = 0; k < 8; ++k)
                bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
        // Forces the version nibble to 4 and the top bits of byte 8 to the variant pattern, so the
        // text has the form of a random (version 4) GUID.
        bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
        bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
        return TGuid(bytes).ToString();
    }

private:
    std::mt19937_64 m_engine;
};

// One node of the fixed category tree: a caption, an image index and child nodes; a node without
// children becomes a leaf that tasks can be put into.
struct CategoryPlan {
    const char* name;
    std::int32_t image;
    std::vector<CategoryPlan> children;
};

const std::vector<CategoryPlan>& categoryPlan() {
    // The plan has 13 leaves (six under the first top-level node, three under each of the next
    // two, and the childless last one); tasks are only ever placed in these leaves.
    static const std::vector<CategoryPlan> plan = {
        {"Projects",
         2,
         {{"Website Relaunch", 3, {{"Design", 4, {}}, {"Content", 4, {}}, {"Launch", 4, {}}}},
          {"Mobile App", 3, {{"Backend", 4, {}}, {"iOS & Android", 4, {}}}},
          {"Data Migration", 3, {}}}},
        {"Operations",
         2,
         {{"Infrastructure", 3, {{"Servers", 4, {}}, {"Backups", 4, {}}}}, {"Support", 3, {}}}},
        {"Administration", 2, {{"Budget", 3, {}}, {"Hiring", 3, {}}, {"Meetings", 3, {}}}},
        {"Personal", 1, {}},
    };
    return plan;
}

struct Person {
    const char* name;
    const char* department;
    const char* job;
};

constexpr std::array<Person, 10> kTeam = {{
    {"Anna Berger", "Development", "Team Lead"},
    {"Ben Carter", "Development", "Backend Developer"},
    {"Chloe Dubois", "Development", "Mobile Developer"},
    {"David Evans", "Design", "UX Designer"},
    {"Elena Fischer", "Design", "Graphic Designer"},
    {"Farid Ghani", "Operations", "System Administrator"},
    {"Grace Huang", "Operations", "Support Engineer"},
    {"Henrik Iversen", "Marketing", "Content Writer"},
    {"Isabel Jones", "Finance", "Controller"},
    {"Jonas Keller", "", "Intern"},
}};

constexpr std::array<const char*, 20> kVerbs = {"Review", "Update",  "Prepare", "Draft",    "Check",
                                                "Fix",    "Plan",    "Write",   "Test",     "Call",
                                                "Order",  "Merge",   "Deploy",  "Archive",  "Discuss",
                                                "Finish", "Analyse", "Migrate", "Schedule", "Clean up"};
constexpr std::array<const char*, 24> kObjects = {
    "quarterly budget",  "release notes",     "login page",        "backup schedule",   "supplier invoice",
    "onboarding guide",  "server patches",    "press release",     "test plan",         "team meeting agenda",
    "customer feedback", "API documentation", "database indexes",  "landing page copy", "travel expenses",
    "icon set",          "support tickets",   "license renewals",  "staging server",    "style guide",
    "sprint backlog",    "contract draft",    "monitoring alerts", "annual report"};
constexpr std::array<const char*, 8> kNoteLines = {
    "Agreed in the Monday meeting.",       "Check the numbers with finance first.",
    "Ask Ben about the edge cases.",       "Previous version is in the shared folder.",
    "Keep the customer in the loop.",      "Blocked until the vendor answers.",
    "Use the new template & style guide.", "Deadline is firm: board review follows."};
constexpr std::array<const char*, 4> kLinks = {
    "https://intranet.example.com/wiki/Release", "https://tracker.example.com/issues/4711",
    "file:///srv/share/budget.xls", "https://docs.example.com/api"};

// Builds a minimal RTF document: the first line is bold, and each line ends with a paragraph
// break. Backslashes and braces are escaped, so the lines {"a{b", "c"} give "\b a\{b\b0\par c\par
// " inside the group.
std::string richTextOf(const TTextLines& lines) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Sans;}}\\f0\\fs20 ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0)
            rtf += "\\b ";
        for (char c : lines[i]) {
            if (c == '\\' || c == '{' || c == '}')
                rtf.push_back('\\');
            rtf.push_back(c);
        }
        rtf += i == 0 ? "\\b0\\par " : "\\par ";
    }
    rtf += "}";
    return {rtf};
}

// Depth-first: each node is added, given an id and named, and then its children follow, so the ids
// are drawn in pre-order and the leaves are collected in that same order.
void addCategories(DemoRandom& random, ITMCategory& parent, const std::vector<CategoryPlan>& plan,
                   std::vector<ITMCategory*>& leaves) {
    for (const CategoryPlan& p : plan) {
        ITMCategory& category = parent.AddChild();
        category.SetId(random.guid());
        category.SetName(p.name);
        category.SetImageIndex(p.image);
        if (p.children.empty())
            leaves.push_back(&category);
        else
            addCategories(random, category, p.children, leaves);
    }
}

void makeRecurring(DemoRandom& random, TTMTask& task, TDateTime due) {
    // Draws 0..4 and uses the same number both to look up the task's rule of that kind and to
    // choose the cast below; the default branch covers the value left over after the four named
    // cases.
    const int kind = random.below(5);
    TTMRecurrenceRuleBase* rule = task.GetRules().FindByKind(kind);
    rule->StartDate = due;
    switch (kind) {
    case rkHourly: {
        auto* hourly = static_cast<TTMRecurrenceRuleHourly*>(rule);
        // Every 4 hours, ending after 6 repeats.
        hourly->Hours = 4;
        hourly->EndKind = ekAfterCount;
        hourly->RepeatCount = 6;
        break;
    }
    case rkDaily:
        static_cast<TTMRecurrenceRuleDaily*>(rule)->Days = 1 + random.below(3);
        break;
    case rkWeekly: {
        auto* weekly = static_cast<TTMRecurrenceRuleWeekly*>(rule);
        // Sets exactly one bit, at a position from 1 to 5, and picks an interval of one or two
        // weeks; AlignStart is called only after the days and the interval are set.
        weekly->WeekDays = static_cast<TWeekDaySet>(1U << (1 + random.below(5)));
        weekly->Weeks = 1 + random.below(2);
        weekly->AlignStart();
        break;
    }
    case rkMonthly: {
        auto* monthly = static_cast<TTMRecurrenceRuleMonthly*>(rule);
        // Repeats on the due date's day of the month and ends one year later plus 23:59. A due
        // date of day D at 09:00 ends on day D+366 at 08:59.
        monthly->DayOfMonth = decodeDate(due).day;
        monthly->EndKind = ekOnDate;
        monthly->EndDate = due + 365 + 1439.0 / 1440.0;
        break;
    }
    default:
        static_cast<TTMRecurrenceRuleAnnually*>(rule)->Years = 1;
        break;
    }
    // The active and the last recurrence kind are both set to the drawn kind; buildDemoDatabase
    // later tests the active kind to keep recurring tasks from being marked done.
    task.SetActiveRuleKind(static_cast<std::uint8_t>(kind));
    task.SetLastRecurrenceKind(static_cast<std::uint8_t>(kind));
}

// Three presets a team lead would keep; the work filter is left empty.
void addFilterPresets(DemoRandom& random, TTMFacade& facade) {
    TTMFilterManager& filters = *facade.GetFilterManager();
    ITMFilterItem& work = filters.GetWorkItem();
    // Identifiers from the sample's own generator, so that the same seed gives the same file.
    auto renumber = [&random](ITMFilterItem& item) {
        // Replaces the ids that the filter items were created with by ids from the sample's
        // generator, covering the item and each of its fields.
        item.SetId(random.guid());
        for (int i = 0; i < item.GetFieldCount(); ++i)
            item.GetField(i)->SetId(random.guid());
    };
    filters.SetId(random.guid());
    renumber(work);
    // Each preset is built in the work item, saved under a name, given fresh ids and then cleared
    // from the work item, so the next preset starts empty and the work item ends empty.
    auto save = [&](const char* name) {
        const int index = filters.SaveAsPreset(name);
        renumber(*filters.GetPreset(index));
        work.Clear(false);
    };
    auto array = [&](const char* name) -> TTMFilterItemField_Array& {
        // The created field is cast to the subclass named by the class-name string, so the string
        // and the cast must name the same class.
        return static_cast<TTMFilterItemField_Array&>(work.AddField("TTMFilterItemField_Array", name));
    };
    auto date = [&](const char* name) -> TTMFilterItemField_Date& {
        return static_cast<TTMFilterItemField_Date&>(work.AddField("TTMFilterItemField_Date", name));
    };
    auto notDone = [&] {
        auto& done =
            static_cast<TTMFilterItemField_Integer&>(work.AddField("TTMFilterItemField_Integer", "FDone"));
        // Adds a Done condition with value 2 and marks it as having a value; the two presets that
        // call this share that condition.
        done.SetValue(2);
        done.SetHasValue(true);
    };

    auto& priority = array("FPriority");
    priority.AddKey("4", "Highest");
    priority.AddKey("5", "Urgent");
    notDone();
    save("Urgent and open");

    auto& thisWeek = date("FDueDate");
    thisWeek.SetMode(dfmRelative);
    thisWeek.SetRelativePeriod(rpThisWeek);
    save("Due this week");

    auto& overdue = date("FDueDate");
    overdue.SetMode(dfmOneDate);
    overdue.SetCompareOp(coLess);
    // now() here answers with the pinned clock, so "overdue" means due before the anchor's date,
    // not the real date.
    overdue.SetDateValue(dateOf(now()));
    notDone();
    save("Overdue");
}

} // namespace

void buildDemoDatabase(TTMFacade& facade, int taskCount, std::uint64_t seed, TDateTime anchor) {
    DemoRandom random(seed);
    // All changes happen inside one update bracket.
    TTMUpdateBracket bracket(facade);
    // The sample's own clock: every stamp the setters make is the anchor.
    auto previousClock = setClock(std::make_shared<FixedClock>(anchor));
    // Declared after the bracket, so it is destroyed first: the previous clock is back in place
    // before the bracket closes, and also when an exception leaves the function.
    struct RestoreClock {
        std::shared_ptr<const IClock> previous;
        ~RestoreClock() { setClock(previous); }
    } restore{previousClock};

    auto& categories = *facade.GetCategoryManager();
    // The category tree is cleared first, which also removes a default category that setting a
    // stream may have added.
    categories.Clear();
    std::vector<ITMCategory*> leaves;
    addCategories(random, categories.GetRoot(), categoryPlan(), leaves);

    auto& resources = *facade.GetResourceManager();
    std::vector<ITMResource*> team;
    for (const Person& p : kTeam) {
        ITMResource& r = resources.NewResource();
        r.SetId(random.guid());
        r.SetName(p.name);
        r.SetDepartment(p.department);
        r.SetJobTitle(p.job);
        std::string login;
        // The login is the first word of the name with each byte OR'ed with 0x20, which
        // lower-cases ASCII letters; it becomes the local part of the mail address and the stem of
        // the FTP file name.
        for (const char* c = p.name; *c && *c != ' '; ++c)
            login.push_back(static_cast<char>(*c | 0x20));
        r.SetEMail(login + "@example.com");
        r.SetFtpFileName(login + ".html");
        // The last two digits of the phone number are 10 plus the team position, so they run from
        // 10 to 19 for the ten members.
        r.SetPhone("+1 555 01" + std::to_string(10 + team.size()));
        team.push_back(&r);
    }

    auto& tasks = *facade.GetTaskManager();
    auto& assignments = *facade.GetAssignmentManager();
    const TDateTime today = dateOf(anchor);
    for (int i = 0; i < taskCount; ++i) {
        TTMTask& task = tasks.NewTask();
        task.SetId(random.guid());
        task.SetName(std::string(random.pick(kVerbs)) + " " + random.pick(kObjects));
        // Tasks only ever go into leaf categories; an empty leaf list would make below() divide by
        // zero.
        task.SetCategory(leaves[static_cast<std::size_t>(random.below(static_cast<int>(leaves.size())))]);
        task.SetPriority(static_cast<std::uint8_t>(random.below(6)));
        // Creation time is whole hours within the 30 days before the anchor: below(720)/24 gives
        // 0..29.96 days added to anchor-30.
        task.SetDateCreated(anchor - 30 + random.below(30 * 24) / 24.0);
        if (random.chance(45)) {
            TTextLines note;
            const int lines = 1 + random.below(4);
            for (int l = 0; l < lines; ++l)
                note.emplace_back(random.pick(kNoteLines));
            task.SetNote(note);
            task.SetRichNote({richTextOf(note)});
        }
        // Due day runs from 20 days before to 39 days after today, at a full hour from 8 to 17,
        // plus half an hour in half the cases. With draws 25, 1 and a half hour, the due time is
        // today+5 at 09:30. It is drawn for every task, even those that get no due date.
        const TDateTime due = today + random.below(60) - 20 + (8 + random.below(10)) / 24.0 +
                              (random.chance(50) ? 0.5 / 24.0 : 0.0);
        if (random.chance(75)) {
            task.SetIsDueDate(true);
            task.SetDueDate(due);
            if (random.chance(15))
                makeRecurring(random, task, due);
        }
        if (random.chance(10))
            task.SetHyperlink(random.pick(kLinks));
        // The estimate is 0 to 1.875 in eighths; the actual time is 0 to 1.5 in tenths for half
        // the tasks and 0 for the rest.
        task.SetEstimatedTime(random.below(16) / 8.0);
        task.SetActualTime(random.chance(50) ? random.below(16) / 10.0 : 0.0);
        const int state = random.below(10);
        // State draw 0–2: open with 10–90 percent complete. 3–4: done, but only for non-recurring
        // tasks. 5: waiting. 6: on hold. 7–9, and recurring tasks that draw 3–4, keep the default
        // status.
        if (state < 3) {
            task.SetStatus(tsOpen);
            task.SetComplete(10 * (1 + random.below(9)));
        } else if (state < 5 && task.GetActiveRuleKind() == rkOnce) {
            task.SetDone(true);
        } else if (state == 5) {
            task.SetStatus(tsWaiting);
        } else if (state == 6) {
            task.SetStatus(tsPutOnHold);
        }
        // Reminders only go on due-dated tasks that are not done: 15 or 1 minutes or hours before.
        // RecalcAlarm runs after kind, value and unit are all set.
        if (task.GetIsDueDate() && !task.GetDone() && random.chance(20)) {
            task.SetIsReminder(true);
            task.SetReminderKind(rmRelative);
            task.SetRemindRelativeValue(random.chance(50) ? 15 : 1);
            task.SetRemindRelativeKind(random.chance(50) ? rrMinutes : rrHours);
            task.RecalcAlarm();
        }
        // Zero to two assignments per task; each resource is drawn with replacement, so one task
        // can draw the same resource twice.
        for (int a = random.below(3); a > 0; --a) {
            ITMResource& who = *team[static_cast<std::size_t>(random.below(static_cast<int>(team.size())))];
            assignments.Assign(task, who).SetId(random.guid());
        }
        // Set after every other setter, so the setters' own modification stamps (the anchor) do
        // not overwrite this value, which falls within the last 10 days.
        task.SetDateModified(anchor - random.below(10 * 24) / 24.0);
    }
    // Presets come last and draw their ids from the same generator, so their ids depend on
    // everything drawn for the tasks.
    addFilterPresets(random, facade);
}

} // namespace qel::cli
