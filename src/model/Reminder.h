#pragma once

// Alarms and the completion of recurring occurrences.
//
// A task's reminder is either a fixed instant (rmOnce) or an amount of time before its due date
// (rmRelative). RecalcAlarm arms AlarmTime from those settings; the once-a-minute scan
// (CheckReminders) fires every task whose alarm has come and tells the reminder listener.
// Completing an occurrence of a recurring task leaves a finished copy of the occurrence and moves
// the task on to its next occurrence; at the rule's end the task itself becomes the finished task.

#include "base/DateTime.h"

namespace qel {

class ITMTaskManager;
class TTMTask;
class TTMTaskManager;

// Recomputes the task's AlarmTime from its reminder settings (0 when none is due to be armed).
void recalcAlarm(TTMTask& task);

// Tests the task's alarm against now; a due alarm is consumed and reported as fired. A relative
// reminder of a recurring task stays enabled (it is re-armed when the occurrence is completed).
bool checkAlarm(TTMTask& task, TDateTime now);

// Fires every due alarm of the manager's tasks, in list order, telling the reminder listener about
// each, then once that the scan has finished. Without a listener nothing is checked or consumed.
void checkReminders(ITMTaskManager& manager);

// Completes the current occurrence of a recurring task of the manager. Nothing for a task that is
// not recurring. Every completion either moves the task to a later due date or finishes it: a rule
// that yields no later occurrence ends with the completed one.
void completeOccurrence(TTMTaskManager& manager, TTMTask& task);

} // namespace qel
