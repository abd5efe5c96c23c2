#include "model/Reminder.h"

#include "base/Clock.h"
#include "model/TMUpdateBracket.h"
#include "model/Task.h"
#include "model/TaskManager.h"
#include "scheduling/TMRecurrenceRuleFactory.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace qel {

namespace {

bool later(TDateTime a, TDateTime b) {
    return std::isfinite(a) && std::isfinite(b) && CompareMinutes(a, b) > 0;
}

// The start the rule takes so that the due date moves past the completed one, or nothing when the
// rule has no later occurrence. The rule itself is left as it is; probe is a working copy.
std::optional<TDateTime> nextStart(TTMRecurrenceRuleBase& probe, TDateTime completedDue) {
    // The regular step: the occurrence after the start.
    probe.StartDate = probe.GetNextOccurrence(probe.StartDate);
    if (later(probe.GetFirstOccurrence(), completedDue))
        return probe.StartDate;
    // A start that was not itself an occurrence lands on the occurrence just completed: step past it.
    probe.StartDate = probe.GetNextOccurrence(completedDue);
    if (later(probe.GetFirstOccurrence(), completedDue))
        return probe.StartDate;
    return std::nullopt;
}

} // namespace

void recalcAlarm(TTMTask& task) {
    TDateTime alarm = 0.0;
    if (task.GetIsReminder()) {
        switch (task.GetReminderKind()) {
        case rmOnce:
            alarm = dateOf(task.GetReminderDate()) + timeOf(task.GetReminderTime());
            break;
        case rmRelative:
            if (task.GetIsDueDate()) {
                task.SetAlarmBaseDate(task.GetDueDate());
                alarm = task.GetAlarmBaseDate() - task.GetRelativeOffset();
            }
            break;
        default:
            break;
        }
    }
    task.SetAlarmTime(alarm);
}

bool checkAlarm(TTMTask& task, TDateTime now) {
    if (!task.GetIsReminder() || task.GetDone() || task.GetAlarmTime() == 0.0 || task.GetAlarmTime() > now)
        return false;
    switch (task.GetReminderKind()) {
    case rmOnce:
        task.SetAlarmTime(0.0);
        task.SetIsReminder(false);
        return true;
    case rmRelative:
        task.SetAlarmTime(0.0);
        if (!task.IsRecurring())
            task.SetIsReminder(false);
        return true;
    default:
        return false;
    }
}

void checkReminders(ITMTaskManager& manager) {
    IReminderListener* listener = manager.GetReminderListener();
    if (!listener)
        return;
    const TDateTime current = now();
    // By position, re-reading the count: a listener may change the list while it is told.
    for (int position = 0; position < manager.GetCount(); ++position) {
        ITMTask& task = manager.GetTask(position);
        if (task.CheckAlarm(current))
            listener->ReminderFired(task);
    }
    listener->RemindersChecked();
}

void completeOccurrence(TTMTaskManager& manager, TTMTask& task) {
    if (!task.IsRecurring())
        return;
    TTMRecurrenceRuleBase* rule = task.GetActiveRule();
    if (!rule)
        return;
    const std::string id = task.GetId();
    {
        TTMUpdateBracket bracket(manager.GetFacade());
        const TDateTime due = task.GetDueDate();
        bool last = false;
        bool countDown = false;
        if (rule->HasEnd()) {
            if (rule->EndKind == ekAfterCount) {
                if (rule->RepeatCount - 1 <= 0)
                    last = true;
                else
                    countDown = true;
            } else if (rule->EndKind == ekOnDate) {
                const TDateTime next = rule->GetNextOccurrence(due);
                if (!(rule->EndDate > next))
                    last = true;
            }
        }

        std::optional<TDateTime> start;
        if (!last) {
            std::unique_ptr<TTMRecurrenceRuleBase> probe =
                recurrenceRuleFactory().CreateRule(rule->GetKind());
            if (probe) {
                probe->Assign(*rule);
                if (countDown)
                    probe->RepeatCount = rule->RepeatCount - 1;
                start = nextStart(*probe, due);
            }
            // A rule that cannot move past the completed occurrence ends with it.
            last = !start.has_value();
        }

        if (last) {
            task.SetActiveRuleKind(rkOnce);
            task.SetDueDate(due);
            task.SetDone(true);
        } else {
            if (countDown)
                rule->RepeatCount -= 1;
            TTMTask& copy = manager.NewTask();
            copy.CopyFrom(task);
            copy.SetActiveRuleKind(rkOnce);
            copy.SetDone(true);
            copy.SetDueDate(due);
            manager.NotifyTaskAdded(copy);

            rule->StartDate = *start;
            task.SetStatus(tsCreated);
            task.SetComplete(0);
            task.SetActualTime(0.0);
            task.RecalcAlarm();
        }
        if (TTMTask* still = manager.FindTask(id))
            manager.NotifyTaskChanged(*still);
    }
    manager.CheckReminders();
}

} // namespace qel
