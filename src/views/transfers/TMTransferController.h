#pragma once

// The window side of e-mail and FTP publishing: "Send task to assigned resource" for the selected
// tasks, "Send To Do List" and "Put To Do list to FTP" for the selected resources. The commands
// compose on the user-interface thread and hand the network work to the transfer runner, whose
// progress goes to the status line; a busy indicator shows while a transfer runs. One transfer
// runs at a time: a command started meanwhile is turned away (busyChanged lets the window show the
// commands disabled until it has ended). The SMTP and FTP settings come from the program's settings
// and are applied again whenever they change.

#include "database/TMFacade.h"
#include "messaging/TaskMails.h"
#include "model/TMResource.h"
#include "shell/TMApplicationPropManager.h"
#include "views/transfers/TransferRunner.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFile;
class QProgressBar;
class QStatusBar;

namespace qel {

class TTMTransferController final : public QObject {
    Q_OBJECT
public:
    using TResourcesQuery = std::function<std::vector<ITMResource*>()>;

    explicit TTMTransferController(QObject* parent = nullptr);
    ~TTMTransferController() override;

    void SetFacade(TTMFacade* facade) { m_facade = facade; }
    // The mail keys, the report columns and the SMTP and FTP settings.
    void SetSettings(const TTMApplicationPropManager* settings) { m_settings = settings; }
    void SetPrompt(TTransferRunner::TPromptQuery prompt) { m_runner.SetPrompt(std::move(prompt)); }
    // The resources the resource view has selected, in selection order, for the commands run
    // without a list. Until a view sets it, they take every resource that has an e-mail address.
    void SetSelectedResourcesQuery(TResourcesQuery query) { m_selectedResources = std::move(query); }
    // Bounds on connecting and on each server reply, in seconds (0: the clients' defaults).
    void SetTimeouts(int connectSeconds, int readSeconds);

    // Copy the program's settings into the next transfers (the settings' change callbacks).
    void ApplySmtpSettings();
    void ApplyFtpSettings();

    // The protocol logs ("smtp.log", "ftp.log"): opened (created when missing) at once, a failure
    // ignored; every "SMTP: " and "FTP: " status text is appended to its log with the time.
    void SetProtocolLogs(const std::string& smtpLog, const std::string& ftpLog);

    // A busy indicator in the status bar, shown while a transfer runs.
    void AttachIndicator(QStatusBar* statusBar);

    // "Send task to assigned resource".
    void SendTasks(const TTaskRefList& tasks);
    // "Send To Do List" for the resources, in the given order, or for the selected ones.
    void SendToDoList(const TResourceRefList& resources);
    void SendToDoList();
    // "Put To Do list to FTP", likewise.
    void PutToDoListToFTP(const TResourceRefList& resources);
    void PutToDoListToFTP();

    // Whether a command may start: no transfer is running.
    // The notices of fired reminders: queued while the reminder scan runs and sent, as plain text
    // without attachment, when it has ended (recipients separated by ";" or ","). Notices that
    // meet a running transfer wait for the next scan's end.
    void QueueReminderMail(const std::string& recipients, const std::string& subject, const TTextLines& body);
    void SendReminderMails();

    bool CanStart() const { return !m_runner.IsBusy(); }
    bool IsBusy() const { return m_runner.IsBusy(); }
    // Stops a running transfer and waits for its thread (the program's end).
    void Shutdown() { m_runner.Shutdown(); }
    TTransferRunner& GetRunner() { return m_runner; }

signals:
    // A status line text ("SMTP: ...", "FTP: ...", "" to clear it).
    void progressChanged(const QString& text);
    // A transfer started or ended: the commands' enabled state changes.
    void busyChanged(bool busy);

private:
    TResourceRefList selectedResources() const;
    TEMailOptions mailOptions() const;
    const TTaskColumnList& columns() const;
    void log(const QString& text);

    TTMFacade* m_facade = nullptr;
    const TTMApplicationPropManager* m_settings = nullptr;
    TResourcesQuery m_selectedResources;
    std::vector<TEMailMsgInfo> m_reminderMails;
    int m_connectTimeout = 0;
    int m_readTimeout = 0;
    TTaskColumnList m_defaultColumns;
    QPointer<QProgressBar> m_indicator;
    std::unique_ptr<QFile> m_smtpLog;
    std::unique_ptr<QFile> m_ftpLog;
    TTransferRunner m_runner;
};

} // namespace qel
