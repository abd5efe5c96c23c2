#pragma once

// Runs the mail queue and the upload queue off the user-interface thread. A command composes its
// messages and pages on the user-interface thread (it reads the model there, and its messages,
// such as "No data to send for resource ...", are shown at once); the network work then runs on a
// worker thread. Progress texts ("SMTP: ...", "FTP: ...") and failure messages come back to the
// user-interface thread through queued calls, so the window stays responsive while a server is
// slow or silent.
//
// One transfer runs at a time. Destroying the runner (or Shutdown) stops a running transfer at the
// next progress callback of the network library (well within a second), discards what was not
// sent, shows nothing more, and joins the worker thread.

#include "messaging/FtpClient.h"
#include "messaging/MailQueue.h"
#include "messaging/SmtpClient.h"
#include "messaging/UploadQueue.h"
#include "model/TMPrompt.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace qel {

class TTransferRunner final : public QObject {
    Q_OBJECT
public:
    // Fills the queues of one transfer; runs on the user-interface thread.
    using TCompose = std::function<void(TUploadQueue& uploads, TMailQueue& mails)>;
    // Where messages go; asked each time one is shown.
    using TPromptQuery = std::function<ITMPrompt&()>;

    explicit TTransferRunner(QObject* parent = nullptr);
    // Shutdown.
    ~TTransferRunner() override;
    TTransferRunner(const TTransferRunner&) = delete;
    TTransferRunner& operator=(const TTransferRunner&) = delete;

    void SetPrompt(TPromptQuery prompt) { m_prompt = std::move(prompt); }
    // Take effect with the next transfer.
    void ApplySmtpSettings(const TSmtpSettings& settings) { m_smtp = settings; }
    void ApplyFtpSettings(const TFtpSettings& settings) { m_ftp = settings; }
    const TSmtpSettings& GetSmtpSettings() const { return m_smtp; }
    const TFtpSettings& GetFtpSettings() const { return m_ftp; }

    // Composes a transfer and starts it: first the queued uploads, then the queued mails (the
    // notices of a publication go out whatever the upload's outcome). Nothing starts when the
    // queues stay empty. False, with nothing composed, while another transfer runs.
    bool Start(const TCompose& compose);
    // Composing or transferring.
    bool IsBusy() const { return m_busy; }
    // Stops a running transfer and waits for the worker thread to end. Nothing is shown any more.
    void Shutdown();

signals:
    // A status line text; an empty text clears the line.
    void progressChanged(const QString& text);
    void busyChanged(bool busy);

private:
    class THost;
    struct TJob;

    void finishJob();
    void showMessage(EMessageKind kind, const QString& text);

    TPromptQuery m_prompt;
    TSmtpSettings m_smtp;
    TFtpSettings m_ftp;
    QThread m_thread;
    QObject* m_worker = nullptr; // lives in m_thread; deleted when the thread ends
    std::atomic<bool> m_abort{false};
    bool m_busy = false;
    bool m_closed = false;
};

} // namespace qel
