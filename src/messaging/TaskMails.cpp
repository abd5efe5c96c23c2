/*
 * Composes task mails and hands them to a TMailQueue: to-do lists per resource, selected tasks per
 * assigned resource, and single reminders. The two report senders collect messages in
 * TComposedMails. They fill each message with an HTML report from TTaskToHTML and, if asked, a CSV
 * file, then queue everything at the end and ask the queue to send. If composing throws first,
 * TComposedMails deletes the CSV files made so far. Once queued, the queue owns them. Subjects
 * come from templates whose %Name% placeholders ExpandSubject replaces with task field texts.
 */
#include "messaging/TaskMails.h"

#include "base/FormatSettings.h"
#include "base/Text.h"
#include "exchange/CSVExport.h"
#include "exchange/TaskToHTML.h"
#include "messaging/TempFile.h"
#include "model/TMCategory.h"
#include "model/TaskFields.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace qel {

namespace {

// The task placeholders of a mail text (their names without the percent signs) and the fields they
// stand for.
constexpr std::pair<std::string_view, ETaskField> kTaskPlaceholders[] = {
    {"TaskName", tfName},
    {"TaskPriority", tfPriority},
    {"CategoryName", tfCategory},
    {"TaskStatus", tfStatus},
    {"TaskComplete", tfComplete},
    {"TaskEstimatedTime", tfEstimatedTime},
    {"TaskActualTime", tfActualTime},
    {"TaskDueDate", tfDueDate},
    {"TaskDueDateTime", tfDueDateTime},
    {"TaskReminderTime", tfReminderTime},
    {"TaskAssignments", tfResources},
    {"TaskDateCreated", tfDateCreated},
    {"TaskDateOpened", tfDateOpened},
    {"TaskDateCompleted", tfDateCompleted},
    {"TaskDateModified", tfDateModified},
    {"TaskDaysLeft", tfDaysLeft},
    {"TaskTimeLeft", tfTimeLeft},
    {"TaskDone", tfDone},
};

// The text of a task placeholder; nothing for other names.
std::optional<std::string> placeholderValue(std::string_view name, ITMTask& task) {
    // Linear search of the table. An unknown name gives nullopt, so the caller copies the text
    // literally.
    for (const auto& [placeholder, field] : kTaskPlaceholders)
        if (placeholder == name)
            return taskFieldText(task, field);
    return std::nullopt;
}

// Messages composed by one command; their attachment files are deleted unless they were queued.
class TComposedMails {
public:
    // Also runs when composing throws. After queueAll the vector is empty, so queued attachments
    // are not touched.
    ~TComposedMails() {
        for (const TEMailMsgInfo& message : m_messages)
            removeFileQuietly(message.Attachment);
    }
    TEMailMsgInfo& add() { return m_messages.emplace_back(); }
    // Queues everything (the queue takes the attachments over).
    void queueAll(TMailQueue& queue) {
        for (const TEMailMsgInfo& m : m_messages)
            queue.QueueMail(m.HtmlMarker, m.Recipient, m.Attachment, m.Body, m.Subject);
        // Clearing hands the files over to the queue; without it the destructor would delete
        // attachments the queue still needs.
        m_messages.clear();
    }

private:
    std::vector<TEMailMsgInfo> m_messages;
};

// The tasks as a CSV file in the temporary folder; raises EWriteError when it cannot be written.
std::string csvAttachment(const TTaskRefList& tasks) {
    const std::string path = createTempFile(".csv");
    if (!exportTasksToCSVFile(tasks, path)) {
        // The partly written temporary file is removed before raising.
        removeFileQuietly(path);
        throw EWriteError("Cannot write the CSV attachment '" + path + "'.");
    }
    return path;
}

} // namespace

std::string ExpandSubject(std::string_view subjectTemplate, ITMTask* task, const TTaskRefList* tasks) {
    // The value of %TaskCount%: the list size when a list is given, else 1 for a single task, else
    // 0.
    const std::size_t count = tasks ? tasks->size() : (task ? 1 : 0);
    std::string out;
    std::size_t i = 0;
    while (i < subjectTemplate.size()) {
        // At a '%', the text up to the next '%' is taken as a name. Example: "%Foo%TaskName%
        // (%TaskCount%)" with task "Fix" and a list of 3 gives "%FooFix (3)". The unknown name
        // "Foo" copies its first '%' literally, and its closing '%' then opens "%TaskName%".
        if (subjectTemplate[i] == '%') {
            const std::size_t close = subjectTemplate.find('%', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view name = subjectTemplate.substr(i + 1, close - i - 1);
                if (name == "TaskCount") {
                    out += std::to_string(count);
                    i = close + 1;
                    continue;
                }
                // Task placeholders expand only when a task is given; otherwise they stay in the
                // text as written.
                if (task)
                    if (const auto value = placeholderValue(name, *task)) {
                        out += *value;
                        i = close + 1;
                        continue;
                    }
            }
        }
        out += subjectTemplate[i++];
    }
    return out;
}

void SortToDoList(TTaskRefList& tasks) {
    // Orders by earlier due date, then lower priority value, then name by asciiCompareText.
    // stable_sort keeps the input order of full ties.
    std::stable_sort(tasks.begin(), tasks.end(), [](const ITMTask* a, const ITMTask* b) {
        if (a->GetDueDate() != b->GetDueDate())
            return a->GetDueDate() < b->GetDueDate();
        if (a->GetPriority() != b->GetPriority())
            return a->GetPriority() < b->GetPriority();
        return asciiCompareText(a->GetName(), b->GetName()) < 0;
    });
}

TTaskRefList ToDoListOf(const ITMAssignmentManager& assignments, const ITMResource& resource) {
    TTaskRefList tasks;
    assignments.TasksOfResource(resource, tasks, true);
    SortToDoList(tasks);
    return tasks;
}

std::string ToDoListTitle(const ITMResource& resource) {
    return formatText("To Do List for '%s'", {resource.GetName()});
}

ESendResult SendToDoList(TMailQueue& queue, const ITMAssignmentManager& assignments,
                         const TTaskColumnList& columns, const TResourceRefList& resources,
                         const TEMailOptions& options) {
    const TTaskToHTML report(columns);
    TComposedMails mails;
    for (const ITMResource* resource : resources) {
        // Null entries are skipped.
        if (!resource)
            continue;
        const TTaskRefList tasks = ToDoListOf(assignments, *resource);
        // A resource without tasks gets an information message instead of a mail.
        if (tasks.empty()) {
            queue.GetHost().Tell(EMessageKind::Information,
                                 formatText(kNoDataForResourceMessage, {resource->GetName()}));
            continue;
        }
        TEMailMsgInfo& mail = mails.add();
        mail.Subject = ToDoListTitle(*resource);
        // The subject doubles as the report's title.
        report.BuildDocument(mail.Body, tasks, mail.Subject);
        if (options.AttachCSV)
            mail.Attachment = csvAttachment(tasks);
        // Report mails carry the marker "-"; reminder mails below pass an empty marker with a note
        // body.
        mail.HtmlMarker = "-";
        mail.Recipient = resource->GetEMail();
    }
    mails.queueAll(queue);
    return queue.SendQueuedMail();
}

ESendResult SendTaskToResources(TMailQueue& queue, const ITMAssignmentManager& assignments,
                                const TTaskColumnList& columns, const TTaskRefList& selected,
                                const TEMailOptions& options) {
    // The distinct resources of the selection, by identifier.
    std::map<std::string, ITMResource*> resources;
    TResourceRefList ofTask;
    for (const ITMTask* task : selected) {
        if (!task)
            continue;
        assignments.ResourcesOfTask(*task, ofTask);
        for (ITMResource* resource : ofTask)
            resources.emplace(resource->GetId(), resource);
    }
    // The set gives fast membership tests. Each mail then lists only the selected tasks of that
    // resource, in the order TasksOfResource returns them.
    const std::set<const ITMTask*> chosen(selected.begin(), selected.end());
    // With one selected task its fields fill the subject. With several, only %TaskCount% expands,
    // and it counts the whole selection.
    ITMTask* single = selected.size() == 1 ? selected.front() : nullptr;
    const std::string subject = ExpandSubject(
        selected.size() == 1 ? options.SubjectTask : options.SubjectTaskList, single, &selected);

    const TTaskToHTML report(columns);
    TComposedMails mails;
    for (const auto& [id, resource] : resources) {
        TTaskRefList all;
        assignments.TasksOfResource(*resource, all, false);
        TTaskRefList tasks;
        for (ITMTask* task : all)
            if (chosen.count(task))
                tasks.push_back(task);
        // No mail is composed when the filter leaves nothing for this resource.
        if (tasks.empty())
            continue;
        TEMailMsgInfo& mail = mails.add();
        mail.Subject = subject;
        report.BuildDocument(mail.Body, tasks, "Tasks Info");
        if (options.AttachCSV)
            mail.Attachment = csvAttachment(tasks);
        mail.HtmlMarker = "-";
        mail.Recipient = resource->GetEMail();
    }
    mails.queueAll(queue);
    return queue.SendQueuedMail();
}

void QueueReminderMail(TMailQueue& queue, const ITMTask& task) {
    // A task without a reminder address queues nothing.
    if (task.GetReminderEMail().empty())
        return;
    // A task without a category gives an empty name. Example: category "Home", task "Taxes" gives
    // "Reminder: Home\Taxes (Due on: ...)"; without the category it gives "Reminder: \Taxes ...".
    const std::string category = task.GetCategory() ? task.GetCategory()->GetName() : std::string();
    const std::string subject =
        formatText("Reminder: %s\\%s (Due on: %s)", {category, task.GetName(), task.GetDueDateText()});
    queue.QueueMail("", task.GetReminderEMail(), "", task.GetNote(), subject);
}

} // namespace qel
