#pragma once

// The main window's "Note" panel: it always shows the note of the task list's focused task and
// edits it in place. Typing while the field has the input focus marks the note modified; "Apply"
// writes it back to the task (the plain text lines and the RTF), and moving to another task first
// asks whether to keep the change. The panel follows the model: the shown task's deletion empties
// it, a change of the task reloads it, a cleared task list or another database releases it.

#include "model/TMInterface.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/notes/RichEditController.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QMetaObject>
#include <QPointer>
#include <QTextEdit>
#include <functional>
#include <string_view>

namespace qel {

inline constexpr std::string_view kNoteModifiedQuestion =
    "'Note' have been modified. Do you want to save changing?";

class TTMTaskNoteController final : public TTMBaseCtrl,
                                    public ITaskEventListener,
                                    public ITMTaskFocusListener {
    Q_OBJECT
public:
    // The numbered commands of the note panel.
    static constexpr int kActionPostDataToTask = 801;
    static constexpr int kActionPrintNote = 802;
    static constexpr int kActionPreviewNote = 803;

    explicit TTMTaskNoteController(QObject* owner = nullptr);
    ~TTMTaskNoteController() override;

    // The formatting commands and lists of the panel's field.
    TRichEditController& GetRichEditController() { return m_richEdit; }

    // The task list whose focused task the panel follows (and focuses when a task is shown from
    // elsewhere); nullptr for none.
    void SetTaskViewController(TTMTaskViewController* taskView);
    // Binds the panel's field: it is cleared and disabled, and changes made while it has the input
    // focus count as modifications. nullptr unbinds.
    void SetField(QTextEdit* field);
    QTextEdit* GetField() const { return m_field.data(); }

    // Shows the task's note (nullptr: none). Nothing happens for the task already shown; otherwise
    // a modified note is offered for saving first, and the task list is made to focus the task.
    void ShowTask(ITMTask* task);
    ITMTask* GetTask() const { return m_task; }
    // Loads the shown task's note into the field, keeping the cursor and selection; clears the field
    // without a task. The field is enabled exactly when a task is shown.
    void Reload();
    // Writes the field into the shown task (plain lines and RTF) and tells the task's listeners.
    void Save();
    // Asks "'Note' have been modified. Do you want to save changing?" when the shown note is
    // modified; Yes saves. Not modified afterwards either way.
    void OfferToSave();
    // Forgets the modification and shows no task.
    void Release();
    bool IsModified() const { return m_modified; }

    // "Apply": enabled only while a field is bound, a task is shown and the note is modified.
    bool CanApply() const;
    void Apply();
    // Saving the database applies a pending edit first.
    void ApplyPendingEdit();
    // "Print Note" and "Preview Note": enabled while a database is open and a task is shown; the
    // handler (preview true for the preview) does the printing.
    bool CanPrintNote() const;
    void SetPrintHandler(std::function<void(bool preview)> handler) { m_print = std::move(handler); }

    // ITaskEventListener
    void TaskAdded(ITMTask& task, int position) override;
    void TaskDeleted(int position) override;
    void TaskDeleting(ITMTask& task, int position) override;
    void TaskChanged(ITMTask& task, int position) override;
    void TaskMoved(int from, int to) override;
    void TasksCleared() override;
    // ITMTaskFocusListener
    void FocusedTaskChanged(ITMTask* task) override;
    void StorePendingEdits() override;
    // ITMFacadeListener: the database content was replaced.
    void AfterLoad(IByteStream* stream, bool isCurrentFormat) override;

signals:
    // The shown task or the modified flag changed (the commands' states follow).
    void stateChanged();

protected:
    void FacadeChanged() override;

private:
    void onContentsChanged();
    void setModified(bool modified);

    TRichEditController m_richEdit;
    QPointer<QTextEdit> m_field;
    QMetaObject::Connection m_contentsChanged;
    QPointer<TTMTaskViewController> m_taskView;
    ITMTaskManager* m_taskManager = nullptr;
    ITMTask* m_task = nullptr;
    bool m_modified = false;
    // Set while the field is loaded or the note written, so that neither counts as typing.
    bool m_loading = false;
    bool m_saving = false;
    std::function<void(bool)> m_print;
};

} // namespace qel
