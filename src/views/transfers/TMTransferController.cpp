/*
 * Connects the window's transfer commands to the transfer runner. Each command gathers its inputs
 * on the calling thread (the assignment manager, the mail options and the resources) and hands the
 * runner a callback that receives the runner's upload and mail queues. The runner's progress texts
 * are written to the protocol logs and passed on. Its busy state drives the optional status-bar
 * indicator. The settings and timeouts are merged into SMTP and FTP settings and pushed into the
 * runner, and reminder notices collect in a list until SendReminderMails hands them over.
 */
#include "views/transfers/TMTransferController.h"

#include "messaging/UploadQueue.h"

#include <QDateTime>
#include <QFile>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

namespace qel {

TTMTransferController::TTMTransferController(QObject* parent) : QObject(parent) {
    // Each progress text is logged first, then emitted again for the status line.
    connect(&m_runner, &TTransferRunner::progressChanged, this, [this](const QString& text) {
        log(text);
        emit progressChanged(text);
    });
    // The indicator is a QPointer, so it is null once the status bar has destroyed it, and then
    // only the signal goes out.
    connect(&m_runner, &TTransferRunner::busyChanged, this, [this](bool busy) {
        if (m_indicator)
            m_indicator->setVisible(busy);
        emit busyChanged(busy);
    });
}

TTMTransferController::~TTMTransferController() {
    // Stops a running transfer and waits for its thread before the controller's members are
    // destroyed.
    m_runner.Shutdown();
}

void TTMTransferController::SetTimeouts(int connectSeconds, int readSeconds) {
    m_connectTimeout = connectSeconds;
    m_readTimeout = readSeconds;
    // Pushes the new bounds into the runner at once; without settings both calls return and
    // nothing changes.
    ApplySmtpSettings();
    ApplyFtpSettings();
}

void TTMTransferController::ApplySmtpSettings() {
    if (!m_settings)
        return;
    TSmtpSettings smtp = SmtpSettingsOf(*m_settings);
    // A positive timeout overrides the settings' value and 0 keeps it: connect 30 with read 0 sets
    // only ConnectTimeoutSeconds, to 30.
    if (m_connectTimeout > 0)
        smtp.ConnectTimeoutSeconds = m_connectTimeout;
    if (m_readTimeout > 0)
        smtp.ReadTimeoutSeconds = m_readTimeout;
    m_runner.ApplySmtpSettings(smtp);
}

void TTMTransferController::ApplyFtpSettings() {
    if (!m_settings)
        return;
    TFtpSettings ftp = FtpSettingsOf(*m_settings);
    if (m_connectTimeout > 0)
        ftp.ConnectTimeoutSeconds = m_connectTimeout;
    if (m_readTimeout > 0)
        ftp.ReadTimeoutSeconds = m_readTimeout;
    m_runner.ApplyFtpSettings(ftp);
}

void TTMTransferController::SetProtocolLogs(const std::string& smtpLog, const std::string& ftpLog) {
    const auto open = [](const std::string& path) {
        auto file = std::make_unique<QFile>(QString::fromStdString(path));
        // A file that cannot be opened is dropped, leaving a null pointer, so log() then skips
        // that protocol; a second call replaces and closes the earlier files.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            file.reset();
        return file;
    };
    m_smtpLog = open(smtpLog);
    m_ftpLog = open(ftpLog);
}

void TTMTransferController::log(const QString& text) {
    // The prefix picks the log: "SMTP: ..." goes to the SMTP log and "FTP: ..." to the FTP log,
    // while any other text, "" included, is not written.
    QFile* file = text.startsWith(QLatin1String("SMTP: "))  ? m_smtpLog.get()
                  : text.startsWith(QLatin1String("FTP: ")) ? m_ftpLog.get()
                                                            : nullptr;
    if (!file)
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Written at once, so that the log is complete whenever the program ends.
    file->write((stamp + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
    file->flush();
}

void TTMTransferController::AttachIndicator(QStatusBar* statusBar) {
    // Only the first status bar passed in gets an indicator; later calls return.
    if (!statusBar || m_indicator)
        return;
    auto* indicator = new QProgressBar(statusBar);
    indicator->setObjectName(QStringLiteral("TransferBusyIndicator"));
    // No known end: the bar moves to and fro while the transfer runs.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setMaximumWidth(120);
    // Starts visible if a transfer is already running.
    indicator->setVisible(m_runner.IsBusy());
    statusBar->addPermanentWidget(indicator);
    m_indicator = indicator;
}

TEMailOptions TTMTransferController::mailOptions() const {
    TEMailOptions options;
    if (m_settings) {
        options.SubjectTask = m_settings->GetEMailSubjectTask();
        options.SubjectTaskList = m_settings->GetEMailSubjectTaskList();
        options.AttachCSV = m_settings->GetAttachCSV();
    }
    return options;
}

const TTaskColumnList& TTMTransferController::columns() const {
    // Without settings the member default list stands in, so the returned reference stays valid.
    return m_settings ? m_settings->GetTaskColumnList() : m_defaultColumns;
}

TResourceRefList TTMTransferController::selectedResources() const {
    TResourceRefList resources;
    // A set query wins. Otherwise every resource of the facade with a non-empty e-mail address is
    // taken in the manager's order, and with neither the list stays empty.
    if (m_selectedResources) {
        const std::vector<ITMResource*> selected = m_selectedResources();
        resources.assign(selected.begin(), selected.end());
    } else if (m_facade) {
        TTMResourceManager& manager = *m_facade->GetResourceManager();
        for (int i = 0; i < manager.GetCount(); ++i)
            if (!manager.GetResource(i).GetEMail().empty())
                resources.push_back(&manager.GetResource(i));
    }
    return resources;
}

void TTMTransferController::SendTasks(const TTaskRefList& tasks) {
    // With no facade or no tasks, nothing starts.
    if (!m_facade || tasks.empty())
        return;
    const ITMAssignmentManager& assignments = *m_facade->GetAssignmentManager();
    const TEMailOptions options = mailOptions();
    m_runner.Start([&](TUploadQueue&, TMailQueue& mails) {
        // columns() is read when the runner calls the callback, not when the command is given.
        SendTaskToResources(mails, assignments, columns(), tasks, options);
    });
}

void TTMTransferController::SendToDoList() {
    SendToDoList(selectedResources());
}

void TTMTransferController::PutToDoListToFTP() {
    PutToDoListToFTP(selectedResources());
}

void TTMTransferController::SendToDoList(const TResourceRefList& resources) {
    if (!m_facade || resources.empty())
        return;
    const ITMAssignmentManager& assignments = *m_facade->GetAssignmentManager();
    const TEMailOptions options = mailOptions();
    m_runner.Start([&](TUploadQueue&, TMailQueue& mails) {
        qel::SendToDoList(mails, assignments, columns(), resources, options);
    });
}

void TTMTransferController::PutToDoListToFTP(const TResourceRefList& resources) {
    if (!m_facade || resources.empty())
        return;
    const ITMAssignmentManager& assignments = *m_facade->GetAssignmentManager();
    m_runner.Start([&](TUploadQueue& uploads, TMailQueue& mails) {
        PublishToDoLists(uploads, mails, assignments, columns(), resources);
    });
}

void TTMTransferController::QueueReminderMail(const std::string& recipients, const std::string& subject,
                                              const TTextLines& body) {
    std::string to = recipients;
    // Both separators end up as commas: "a;b,c" becomes "a,b,c".
    std::replace(to.begin(), to.end(), ';', ',');
    m_reminderMails.push_back(TEMailMsgInfo{subject, body, to, {}, {}});
}

void TTMTransferController::SendReminderMails() {
    // While a transfer runs, the notices stay queued for a later call.
    if (m_reminderMails.empty() || m_runner.IsBusy())
        return;
    std::vector<TEMailMsgInfo> notices = std::move(m_reminderMails);
    // A moved-from vector is only valid, not surely empty, so clear() makes sure the queue is
    // empty for the next notices.
    m_reminderMails.clear();
    m_runner.Start([&](TUploadQueue&, TMailQueue& mails) {
        for (const TEMailMsgInfo& notice : notices)
            mails.QueueMail(notice.HtmlMarker, notice.Recipient, notice.Attachment, notice.Body,
                            notice.Subject);
    });
}

} // namespace qel
