/*
 * Builds ordered JSON trees for every part of a loaded database, so that two dumps can be compared
 * field by field or printed. dumpDatabase walks each manager of the facade in index order and
 * hands each element to a per-kind helper. taskJson embeds rulesJson, categoryJson recurses into
 * child categories, and filterItemJson serves both the work item and every preset.
 * Subclass-specific fields are added by trying dynamic_cast against each known subclass in turn.
 * nlohmann::ordered_json keeps keys in insertion order, so the key order written here is the order
 * in the output.
 */
#include "database/DatabaseJson.h"

#include "base/Text.h"
#include "filter/TMFilterItemFieldTypes.h"
#include "model/Task.h"
#include "scheduling/TMRecurrenceRule.h"

namespace qel {

using json = nlohmann::ordered_json;

json rulesJson(const ITMRecurrenceRuleList& rules) {
    // Turns a bit set into a JSON array of the numbers from first to last that inSet reports as
    // members, in ascending order; a set with no members gives an empty array.
    auto members = [](unsigned set, int first, int last) {
        json list = json::array();
        for (int i = first; i <= last; ++i)
            if (inSet(set, i))
                list.push_back(i);
        return list;
    };
    json out = json::array();
    for (int i = 0; i < rules.GetCount(); ++i) {
        const TTMRecurrenceRuleBase& r = rules[i];
        // Fields every rule kind shares come first; at most one of the subclass branches below
        // then adds its own fields, and a rule of any other class keeps just these five.
        json rule = {{"kind", r.GetKind()},
                     {"startDate", r.StartDate},
                     {"endKind", r.EndKind},
                     {"repeatCount", r.RepeatCount},
                     {"endDate", r.EndDate}};
        if (const auto* h = dynamic_cast<const TTMRecurrenceRuleHourly*>(&r)) {
            rule["hours"] = h->Hours;
            rule["minutes"] = h->Minutes;
        } else if (const auto* d = dynamic_cast<const TTMRecurrenceRuleDaily*>(&r)) {
            rule["days"] = d->Days;
        } else if (const auto* w = dynamic_cast<const TTMRecurrenceRuleWeekly*>(&r)) {
            rule["weeks"] = w->Weeks;
            rule["weeklyKind"] = w->WeeklyKind;
            // Months, week days and weeks of the month go out as lists of member numbers (1–12,
            // 1–7, 1–5), not as the raw bit values.
            rule["months"] = members(w->Months, 1, 12);
            rule["weekDays"] = members(w->WeekDays, 1, 7);
            rule["weeksOfMonth"] = members(w->WeeksOfMonth, 1, 5);
        } else if (const auto* m = dynamic_cast<const TTMRecurrenceRuleMonthly*>(&r)) {
            rule["dayOfMonth"] = m->DayOfMonth;
            rule["months"] = members(m->Months, 1, 12);
        } else if (const auto* a = dynamic_cast<const TTMRecurrenceRuleAnnually*>(&r)) {
            rule["years"] = a->Years;
        }
        out.push_back(std::move(rule));
    }
    return out;
}

json taskJson(const ITMTask& t) {
    // Precondition: the task object really is a TTMTask; the static_cast does not check this.
    const auto& task = static_cast<const TTMTask&>(t);
    // Both notes are joined with CR LF after every line, so a two-line note becomes one string
    // ending in CR LF. A task without a category gets an empty categoryId rather than null.
    return {{"id", task.GetId()},
            {"name", task.GetName()},
            {"note", joinLines(task.GetNote())},
            {"richNote", joinLines(task.GetRichNote())},
            {"priority", task.GetPriority()},
            {"isDueDate", task.GetIsDueDate()},
            {"done", task.GetDone()},
            {"categoryId", task.GetCategory() ? task.GetCategory()->GetId() : ""},
            {"isReminder", task.GetIsReminder()},
            {"reminderDate", task.GetReminderDate()},
            {"reminderTime", task.GetReminderTime()},
            {"reminderFile", task.GetReminderFile()},
            {"reminderEMail", task.GetReminderEMail()},
            {"reminderMsgBox", task.GetReminderMsgBox()},
            {"complete", task.GetComplete()},
            {"status", task.GetStatus()},
            {"dateCreated", task.GetDateCreated()},
            {"dateOpened", task.GetDateOpened()},
            {"dateCompleted", task.GetDateCompleted()},
            {"dateModified", task.GetDateModified()},
            {"hyperlink", task.GetHyperlink()},
            {"activeRuleKind", task.GetActiveRuleKind()},
            {"lastRecurrenceKind", task.GetLastRecurrenceKind()},
            {"reminderKind", task.GetReminderKind()},
            {"remindRelativeValue", task.GetRemindRelativeValue()},
            {"remindRelativeKind", task.GetRemindRelativeKind()},
            {"alarmBaseDate", task.GetAlarmBaseDate()},
            {"alarmTime", task.GetAlarmTime()},
            {"storedDueDate", task.GetStoredDueDate()},
            {"estimatedTime", task.GetEstimatedTime()},
            {"actualTime", task.GetActualTime()},
            {"rules", rulesJson(task.GetRules())},
            {"dueDate", task.GetDueDate()},
            {"daysLeft", task.GetDaysLeft()},
            {"stateFlags", task.GetStateFlags()}};
}

json categoryJson(const ITMCategory& category) {
    // JSON object keys must be strings, so each numeric key of the expanded-state map is written
    // in decimal, e.g. key 3 becomes "3".
    json expanded = json::object();
    for (const auto& [key, value] : static_cast<const TTMCategory&>(category).GetExpandedStates())
        expanded[std::to_string(key)] = value;
    json children = json::array();
    // Each child is dumped recursively, so the nesting depth of the output equals the depth of the
    // category tree.
    for (int i = 0; i < category.GetChildCount(); ++i)
        children.push_back(categoryJson(category.GetChild(i)));
    return {{"id", category.GetId()},
            {"name", category.GetName()},
            {"imageIndex", category.GetImageIndex()},
            {"expanded", expanded},
            {"children", children}};
}

json filterItemJson(const ITMFilterItem& item) {
    json fields = json::array();
    for (int i = 0; i < item.GetFieldCount(); ++i) {
        // GetField returns a pointer that is dereferenced without a check, so every index below
        // GetFieldCount must yield a field.
        const ITMFilterItemField& f = *item.GetField(i);
        // The kind is the field's class name, which tells a reader which of the optional value
        // members below to expect.
        json field = {{"id", f.GetId()},
                      {"field", f.GetName()},
                      {"kind", f.GetClassName()},
                      {"enabled", f.GetEnabled()},
                      {"pinned", f.GetPinned()}};
        if (const auto* n = dynamic_cast<const TTMFilterItemField_Integer*>(&f)) {
            field["value"] = n->GetValue();
            field["hasValue"] = n->GetHasValue();
        } else if (const auto* t = dynamic_cast<const TTMFilterItemField_String*>(&f)) {
            field["text"] = t->GetText();
        } else if (const auto* a = dynamic_cast<const TTMFilterItemField_Array*>(&f)) {
            // Array keys keep their stored order as a list of key/caption pairs, so duplicate keys
            // survive instead of collapsing as they would in an object.
            json keys = json::array();
            for (const auto& [key, caption] : a->GetKeys())
                keys.push_back({{"key", key}, {"caption", caption}});
            field["keys"] = keys;
            field["hideEmpty"] = a->GetHideEmpty();
        } else if (const auto* d = dynamic_cast<const TTMFilterItemField_Date*>(&f)) {
            field["mode"] = d->GetMode();
            field["dateFrom"] = d->GetDateFrom();
            field["dateTo"] = d->GetDateTo();
            field["dateValue"] = d->GetDateValue();
            field["relativePeriod"] = d->GetRelativePeriod();
            field["compareOp"] = d->GetCompareOp();
            field["showEmpty"] = d->GetShowEmpty();
        }
        fields.push_back(std::move(field));
    }
    return {{"id", item.GetId()}, {"name", item.GetName()}, {"conditions", fields}};
}

json dumpDatabase(TTMFacade& facade) {
    json categories = json::array();
    // The root category itself is not written; only its children and their subtrees appear in the
    // categories array.
    const ITMCategory& root = facade.GetCategoryManager()->GetRoot();
    for (int i = 0; i < root.GetChildCount(); ++i)
        categories.push_back(categoryJson(root.GetChild(i)));

    json tasks = json::array();
    auto& taskManager = *facade.GetTaskManager();
    for (int i = 0; i < taskManager.GetCount(); ++i)
        tasks.push_back(taskJson(taskManager.GetTask(i)));

    json resources = json::array();
    auto& resourceManager = *facade.GetResourceManager();
    for (int i = 0; i < resourceManager.GetCount(); ++i) {
        const ITMResource& r = resourceManager.GetResource(i);
        resources.push_back({{"id", r.GetId()},
                             {"name", r.GetName()},
                             {"eMail", r.GetEMail()},
                             {"address", r.GetAddress()},
                             {"phone", r.GetPhone()},
                             {"jobTitle", r.GetJobTitle()},
                             {"ftpFileName", r.GetFtpFileName()},
                             {"department", r.GetDepartment()}});
    }

    json assignments = json::array();
    auto& assignmentManager = *facade.GetAssignmentManager();
    for (int i = 0; i < assignmentManager.GetCount(); ++i) {
        // A missing resource or task on an assignment is written as an empty id rather than
        // dropping the assignment.
        const ITMAssignment& a = *assignmentManager.GetAssignment(i);
        assignments.push_back({{"id", a.GetId()},
                               {"resourceId", a.GetResource() ? a.GetResource()->GetId() : ""},
                               {"taskId", a.GetTask() ? a.GetTask()->GetId() : ""}});
    }

    json layouts = json::array();
    TSTColumnListList& store = facade.GetColumnLayouts();
    for (int i = 0; i < store.GetCount(); ++i) {
        const TSTColumnList& layout = store.GetLayout(i);
        json columns = json::array();
        // Columns are written in layout order with visibility, width and group index, so a changed
        // column order counts as a difference.
        for (const TSTColumn& c : layout.Columns)
            columns.push_back(
                {{"name", c.Name}, {"visible", c.Visible}, {"width", c.Width}, {"groupIndex", c.GroupIndex}});
        // SortList is handed to the JSON library as it stands, so its shape in the output is
        // whatever that library's conversion for its type gives.
        layouts.push_back({{"name", layout.Name},
                           {"viewKind", layout.ViewKind},
                           {"columns", columns},
                           {"sort", layout.SortList}});
    }

    // The work filter is written once and separately from the presets, which keep their index
    // order.
    json filter = json::object();
    TTMFilterManager& filters = *facade.GetFilterManager();
    filter["workItem"] = filterItemJson(filters.GetWorkItem());
    json presets = json::array();
    for (int i = 0; i < filters.GetPresetCount(); ++i)
        presets.push_back(filterItemJson(*filters.GetPreset(i)));
    filter["presets"] = presets;

    // formatVersion is the version the file was read in, not the one a save would write, so a dump
    // of an old file shows its old number.
    return {{"formatVersion", facade.GetLoadedVersion()},
            {"categories", categories},
            {"tasks", tasks},
            {"filter", filter},
            {"resources", resources},
            {"assignments", assignments},
            {"layouts", layouts}};
}

} // namespace qel
