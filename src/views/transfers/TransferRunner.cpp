#include "views/transfers/TransferRunner.h"

#include "messaging/CurlSession.h"
#include "messaging/TransferGuard.h"

#include <exception>
#include <string>
#include <string_view>

namespace qel {

// What the queues of one transfer report to. It is called on the user-interface thread while the
// command composes (messages are shown at once) and on the worker thread while the network works
// (everything is handed to the user-interface thread as a queued call).
class TTransferRunner::THost final : public IMessagingHost {
public:
    explicit THost(TTransferRunner& runner) : m_runner(runner) {}

    void ShowProgress(std::string_view text) override {
        if (m_runner.m_abort)
            return;
        TTransferRunner* runner = &m_runner;
        const QString line = QString::fromStdString(std::string(text));
        QMetaObject::invokeMethod(runner, [runner, line] { emit runner->progressChanged(line); });
    }
    // The worker has no window to keep painting; it looks whether the transfer is to stop. The
    // error ends the network library's wait; the queue then discards what was not sent.
    void ProcessPendingEvents() override {
        if (m_runner.m_abort)
            throw EMessagingError("The transfer was stopped.");
    }
    void Tell(EMessageKind kind, std::string_view text) override {
        if (m_runner.m_abort)
            return;
        TTransferRunner* runner = &m_runner;
        const QString message = QString::fromStdString(std::string(text));
        QMetaObject::invokeMethod(runner, [runner, kind, message] { runner->showMessage(kind, message); });
    }
    void ShowError(std::string_view text) override { Tell(EMessageKind::Error, text); }

private:
    TTransferRunner& m_runner;
};

struct TTransferRunner::TJob {
    explicit TJob(TTransferRunner& runner) : host(runner), uploads(host), mails(host) {}
    THost host;
    TUploadQueue uploads;
    TMailQueue mails;
};

TTransferRunner::TTransferRunner(QObject* parent) : QObject(parent) {
    m_thread.setObjectName(QStringLiteral("TransferThread"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
}

TTransferRunner::~TTransferRunner() {
    Shutdown();
}

bool TTransferRunner::Start(const TCompose& compose) {
    if (m_busy || m_closed)
        return false;
    auto job = std::make_shared<TJob>(*this);
    job->uploads.ApplySettings(m_ftp);
    job->mails.ApplySettings(m_smtp);
    // Busy from here: a message box shown while composing runs a nested event loop, in which the
    // user may start another command.
    m_busy = true;
    {
        // Held while composing, so that the commands' own "send now" step finds a transfer running
        // and leaves the queues filled for the worker.
        TTransferGuard guard;
        if (!guard.Acquired()) {
            m_busy = false;
            return false;
        }
        try {
            compose(job->uploads, job->mails);
        } catch (...) {
            m_busy = false;
            throw;
        }
    }
    if (job->uploads.GetQueue().GetCount() == 0 && job->mails.GetCount() == 0) {
        m_busy = false;
        return true;
    }
    emit busyChanged(true);
    if (!m_thread.isRunning())
        m_thread.start();
    QMetaObject::invokeMethod(
        m_worker,
        [this, job]() mutable {
            try {
                job->uploads.UploadQueued();
                job->mails.SendQueuedMail();
            } catch (const std::exception& e) {
                job->host.ShowError(e.what());
            }
            // Deletes the temporary files of whatever was not sent.
            job.reset();
            QMetaObject::invokeMethod(this, [this] { finishJob(); });
        },
        Qt::QueuedConnection);
    return true;
}

void TTransferRunner::Shutdown() {
    m_closed = true;
    m_abort = true;
    m_thread.quit();
    m_thread.wait();
    // The thread has ended: a job it never started is discarded with the worker's pending calls.
    delete m_worker;
    m_worker = nullptr;
}

void TTransferRunner::finishJob() {
    m_busy = false;
    emit busyChanged(false);
}

void TTransferRunner::showMessage(EMessageKind kind, const QString& text) {
    if (m_closed || !m_prompt)
        return;
    m_prompt().Tell(kind, text.toStdString());
}

} // namespace qel
