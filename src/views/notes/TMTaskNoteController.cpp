/*
 * Drives the main window's note panel. It tracks the shown task, loads that task's note into a
 * bound QTextEdit, marks the note modified when the user types, and writes the document back to
 * the task as plain lines and RTF. It listens to the current facade's task manager and to the task
 * view's focus, and every focus change goes through ShowTask, which offers to save the note before
 * switching. The m_loading and m_saving flags stop the controller's own loads and writes from
 * counting as typing or triggering a reload. Reload updates all three commands, while setModified
 * updates only the apply command.
 */
#include "views/notes/TMTaskNoteController.h"

#include "database/TMFacade.h"
#include "model/TMUpdateBracket.h"
#include "views/notes/RichTextDocument.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

namespace qel {

// The print and preview commands share the enabling test and call the print handler, when one is
// set, with preview false or true.
TTMTaskNoteController::TTMTaskNoteController(QObject* owner) : TTMBaseCtrl(owner), m_richEdit(this) {
    RegisterCommand(
        kActionPostDataToTask, "ActionPostDataToTask", [this] { return CanApply(); }, [this] { Apply(); });
    RegisterCommand(
        kActionPrintNote, "ActionPrintNote", [this] { return CanPrintNote(); },
        [this] {
            if (m_print)
                m_print(false);
        });
    RegisterCommand(
        kActionPreviewNote, "ActionPreviewNote", [this] { return CanPrintNote(); },
        [this] {
            if (m_print)
                m_print(true);
        });
}

// The connection and both listener registrations are removed here, so no signal or model event
// reaches the controller after it is destroyed.
TTMTaskNoteController::~TTMTaskNoteController() {
    QObject::disconnect(m_contentsChanged);
    if (m_taskView)
        m_taskView->RemoveFocusListener(*this);
    if (m_taskManager)
        m_taskManager->RemoveListener(*this);
}

// The flag and the task are dropped without asking, and m_task is cleared before Reload so the
// field is emptied and disabled. Only the task manager of the new facade, if there is one, is
// listened to.
void TTMTaskNoteController::FacadeChanged() {
    if (m_taskManager)
        m_taskManager->RemoveListener(*this);
    // The shown task belonged to the old facade.
    m_modified = false;
    m_task = nullptr;
    TTMFacade* facade = GetFacade();
    m_taskManager = facade ? facade->GetTaskManager() : nullptr;
    if (m_taskManager)
        m_taskManager->AddListener(*this);
    Reload();
}

// The same view is ignored, so the controller is never added as its focus listener twice.
void TTMTaskNoteController::SetTaskViewController(TTMTaskViewController* taskView) {
    if (m_taskView == taskView)
        return;
    if (m_taskView)
        m_taskView->RemoveFocusListener(*this);
    m_taskView = taskView;
    if (taskView)
        taskView->AddFocusListener(*this);
}

// The old field's connection is cut first. m_loading covers the clear, so clearing the field never
// counts as typing. The field stays disabled until Reload enables it for a task.
void TTMTaskNoteController::SetField(QTextEdit* field) {
    QObject::disconnect(m_contentsChanged);
    m_field = field;
    m_richEdit.SetField(field);
    m_modified = false;
    if (field) {
        m_loading = true;
        field->clear();
        m_loading = false;
        field->setEnabled(false);
        m_contentsChanged = connect(field, &QTextEdit::textChanged, this, [this] { onContentsChanged(); });
    }
    // A task shown before the field came is shown in it.
    if (m_task)
        Reload();
    emit stateChanged();
}

// A field set to nullptr or deleted reads as null through the QPointer and ends the check.
void TTMTaskNoteController::onContentsChanged() {
    // Only the user's own changes count: those made while the field has the input focus.
    if (m_loading || m_saving || !m_field || !m_field->hasFocus())
        return;
    setModified(true);
}

// Setting the value it already has does nothing, so continued typing updates the commands and
// emits the signal only once.
void TTMTaskNoteController::setModified(bool modified) {
    if (m_modified == modified)
        return;
    m_modified = modified;
    if (TTMAction* apply = GetCommand(kActionPostDataToTask))
        apply->Update();
    emit stateChanged();
}

// OfferToSave runs while m_task is still the old task, so a save writes to that task. If the view
// reports the new focus back through FocusedTaskChanged, ShowTask returns at once because m_task
// already equals the task.
void TTMTaskNoteController::ShowTask(ITMTask* task) {
    if (task == m_task)
        return;
    OfferToSave();
    m_task = task;
    Reload();
    if (task && m_taskView && m_taskView->GetFocusedTask() != task)
        m_taskView->SetFocusedTask(task);
}

// characterCount counts the final paragraph separator, so the last cursor position is
// characterCount - 1. For the text "abc" that is 3, and a cursor at 10 moves to 3. The anchor is
// set first and the position with KeepAnchor, so the selection and its direction come back.
void TTMTaskNoteController::Reload() {
    if (m_field) {
        m_loading = true;
        QTextDocument& document = *m_field->document();
        if (m_task) {
            // The cursor and the selection stay where they were, as far as the new text reaches.
            const QTextCursor before = m_field->textCursor();
            const int anchor = before.anchor();
            const int position = before.position();
            loadNote(document, m_task->GetRichNote(), m_task->GetNote());
            const int end = std::max(0, document.characterCount() - 1);
            QTextCursor cursor(&document);
            cursor.setPosition(std::clamp(anchor, 0, end));
            cursor.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
            m_field->setTextCursor(cursor);
        } else {
            m_field->clear();
        }
        m_field->setEnabled(m_task != nullptr);
        m_loading = false;
    }
    m_modified = false;
    for (int index : {kActionPostDataToTask, kActionPrintNote, kActionPreviewNote})
        if (TTMAction* command = GetCommand(index))
            command->Update();
    // The formatting toolbar is refreshed to match whatever the field now holds, even when it has
    // been cleared.
    m_richEdit.Refresh();
    emit stateChanged();
}

// While m_saving is set, repeated calls return at once, the task change notification does not
// reload the field, and changes to the field do not count as typing. The flag is cleared on both
// paths, and a throw is passed on. setModified(false) runs only after both setters succeed, so a
// failed write leaves the note modified. Without a facade the task is written but no listener is
// told.
void TTMTaskNoteController::Save() {
    if (!m_task || !m_field || m_saving)
        return;
    m_saving = true;
    try {
        ITMTask& task = *m_task;
        const QTextDocument& document = *m_field->document();
        TTMFacade* facade = GetFacade();
        if (facade) {
            TTMUpdateBracket bracket(*facade);
            task.SetNote(plainLinesOf(document));
            task.SetRichNote(rtfLinesOf(document));
            setModified(false);
            if (m_taskManager)
                m_taskManager->NotifyTaskChanged(task);
        } else {
            task.SetNote(plainLinesOf(document));
            task.SetRichNote(rtfLinesOf(document));
            setModified(false);
        }
    } catch (...) {
        m_saving = false;
        throw;
    }
    m_saving = false;
}

// Without a facade there is no prompt, so the change is dropped without asking. Either way the
// flag is cleared.
void TTMTaskNoteController::OfferToSave() {
    if (m_task && m_modified) {
        ITMPrompt* prompt = GetFacade() ? &GetFacade()->GetPrompt() : nullptr;
        if (prompt && prompt->Ask(kNoteModifiedQuestion))
            Save();
    }
    setModified(false);
}

void TTMTaskNoteController::Release() {
    setModified(false);
    ShowTask(nullptr);
}

bool TTMTaskNoteController::CanApply() const {
    return m_field && m_task && m_modified;
}

void TTMTaskNoteController::Apply() {
    if (CanApply())
        Save();
}

// Goes through Apply, so it saves only when CanApply holds.
void TTMTaskNoteController::ApplyPendingEdit() {
    Apply();
}

bool TTMTaskNoteController::CanPrintNote() const {
    return GetFacade() && GetFacade()->IsOpen() && m_task;
}

// --- model events ---

void TTMTaskNoteController::TaskAdded(ITMTask&, int) {}

void TTMTaskNoteController::TaskDeleted(int) {}

// The flag is cleared first, so the OfferToSave inside ShowTask asks nothing.
void TTMTaskNoteController::TaskDeleting(ITMTask& task, int) {
    // The note goes with its task: nothing to ask.
    if (&task != m_task)
        return;
    setModified(false);
    ShowTask(nullptr);
}

// A change caused by this controller's own Save is skipped, because the field already shows what
// was written.
void TTMTaskNoteController::TaskChanged(ITMTask& task, int) {
    if (&task == m_task && !m_saving)
        Reload();
}

void TTMTaskNoteController::TaskMoved(int, int) {}

// Both are cleared before Release, so its ShowTask(nullptr) finds nothing to switch or ask about.
// Reload then empties and disables the field.
void TTMTaskNoteController::TasksCleared() {
    // The shown task is gone already: it is forgotten, not asked about.
    m_modified = false;
    m_task = nullptr;
    Release();
    Reload();
}

void TTMTaskNoteController::FocusedTaskChanged(ITMTask* task) {
    ShowTask(task);
}

// Saves only when CanApply holds, and never while a save is already running.
void TTMTaskNoteController::StorePendingEdits() {
    // A batch of model changes is about to begin: a pending edit is kept before the batch reloads
    // or removes the task.
    if (!m_saving && CanApply())
        Save();
}

// With m_task cleared and the flag off, the ShowTask that follows shows the view's focused task
// without any prompt.
void TTMTaskNoteController::AfterLoad(IByteStream*, bool) {
    // The database content was replaced: no task of the old content is shown any more.
    m_modified = false;
    m_task = nullptr;
    Reload();
    if (m_taskView)
        ShowTask(m_taskView->GetFocusedTask());
}

} // namespace qel
