#pragma once

// The reminder window (TFrmReminder) and its controller (TTMReminderController). When the reminder
// scan finds tasks whose alarm has come, each is listed in the window, which stays on top until
// the user snoozes the reminder, checks the task done, edits or deletes it, or closes the window.
// The window is made once with the controller and only hidden while the program runs.

#include "model/TMInterface.h"
#include "views/framework/DialogBase.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTextEdit;
class QTimeEdit;
class QToolButton;

namespace qel {

class ITMTaskEditController;
class TTMFacade;

class TFrmReminder final : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmReminder(QWidget* parent = nullptr);
    ~TFrmReminder() override;

    // The rows: task identifiers with the names shown.
    void AddRow(const std::string& id, const QString& name);
    void RemoveRow(const std::string& id);
    void ClearRows();
    int RowCount() const;
    // The identifier of the focused row, or "" when none is focused.
    std::string FocusedId() const;
    void FocusRow(int row);
    // "Task Info" of the focused row.
    void ShowTaskInfo(const QString& dueDate, const TTextLines& richNote, const TTextLines& plainNote);
    // The snooze fields as on creation: "At" today, now + 5 minutes; "In" 1 "Minutes".
    void ResetSnooze();

    // The snooze the fields describe: the alarm moment, or 0 when they describe none that counts
    // (no amount, a moment that is not in the future).
    TDateTime SnoozeAlarm(TDateTime now) const;

    QListWidget& GetList() const { return *m_list; }
    QLabel& GetPositionLabel() const { return *m_position; }
    QPushButton& GetEditButton() const { return *m_edit; }
    QPushButton& GetDeleteButton() const { return *m_delete; }
    QPushButton& GetCheckButton() const { return *m_check; }
    QPushButton& GetSnoozeButton() const { return *m_snooze; }
    QPushButton& GetCloseButton() const { return *m_close; }
    QRadioButton& GetAtButton() const { return *m_at; }
    QRadioButton& GetInButton() const { return *m_in; }
    QDateEdit& GetAtDate() const { return *m_atDate; }
    QTimeEdit& GetAtTime() const { return *m_atTime; }
    QSpinBox& GetInAmount() const { return *m_inAmount; }
    QComboBox& GetInUnit() const { return *m_inUnit; }
    QLineEdit& GetDueDateText() const { return *m_dueDate; }
    QTextEdit& GetNoteText() const { return *m_note; }

signals:
    void focusedRowChanged(const QString& id);
    void editRequested(const QString& id);
    void deleteRequested(const QString& id);
    void checkRequested(const QString& id);
    void snoozeRequested(const QString& id);
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void updateState();

    QListWidget* m_list;
    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_position;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_check;
    QRadioButton* m_at;
    QDateEdit* m_atDate;
    QTimeEdit* m_atTime;
    QRadioButton* m_in;
    QSpinBox* m_inAmount;
    QComboBox* m_inUnit;
    QPushButton* m_snooze;
    QLineEdit* m_dueDate;
    QTextEdit* m_note;
    QPushButton* m_close;
};

class TTMReminderController final : public QObject, public IReminderListener {
    Q_OBJECT
public:
    explicit TTMReminderController(QObject* owner = nullptr);
    ~TTMReminderController() override;

    // The database whose task manager reports reminders to this controller.
    void SetFacade(TTMFacade* facade);
    // Opens a task in the task editor ("Edit"); none: "Edit" does nothing.
    void SetEditController(ITMTaskEditController* editor) { m_editor = editor; }
    // Runs before Check, Delete and Edit: a typed note in the note panel is offered for saving.
    void SetBeforeTaskActionHandler(std::function<void()> handler) { m_beforeAction = std::move(handler); }
    // A fired reminder's e-mail: the addresses (";"-separated), subject and body lines. Queued
    // until the scan ends, then the send handler runs.
    using TMailHandler =
        std::function<void(const std::string& to, const std::string& subject, const TTextLines& body)>;
    void SetMailHandler(TMailHandler handler) { m_mail = std::move(handler); }
    void SetSendMailHandler(std::function<void()> handler) { m_sendMail = std::move(handler); }
    // Plays a reminder's sound file without waiting for it (the default plays a wave file).
    void SetSoundHandler(std::function<void(const std::string&)> handler) { m_sound = std::move(handler); }

    TFrmReminder& GetWindow() const { return *m_window; }
    bool IsPending(const std::string& id) const;

    // Lists the task (once) and focuses its row.
    void AddReminder(ITMTask& task);
    // Shows the window when tasks are listed and it is hidden.
    void ShowIfPending();
    // Raises the visible window above the others; the main window calls it whenever it is shown.
    void BringReminderToFront();
    void Snooze(const std::string& id, TDateTime alarm);
    void Check(const std::string& id);
    void Delete(const std::string& id);
    void Edit(const std::string& id);
    // Hides the window and forgets every listed reminder.
    void Close();

    // IReminderListener: each fired task plays its sound, queues its e-mail and is listed; at the
    // end of the scan the e-mails go and the window shows.
    void ReminderFired(ITMTask& task) override;
    void RemindersChecked() override;

    // The subject of a reminder's e-mail: "Reminder: CATEGORY\NAME (Due on: DUE)".
    static std::string MailSubject(const ITMTask& task);
    int PendingCount() const { return static_cast<int>(m_pending.size()); }

signals:
    // A scan listed new reminders; count is how many are waiting now.
    void remindersWaiting(int count);

private:
    ITMTask* findTask(const std::string& id) const;
    void forget(const std::string& id);
    void showTaskInfo(const QString& id);

    TTMFacade* m_facade = nullptr;
    ITMTaskEditController* m_editor = nullptr;
    std::function<void()> m_beforeAction;
    TMailHandler m_mail;
    std::function<void()> m_sendMail;
    std::function<void(const std::string&)> m_sound;
    QPointer<TFrmReminder> m_window;
    std::vector<std::string> m_pending;
    // Listed during the scan under way.
    bool m_listedInScan = false;
};

} // namespace qel
