#include "platform/KeychainPasswordStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace qel {

namespace {

// How long a keyring may take to answer (it may ask the user to unlock it first).
constexpr int kAnswerWithinMs = 15000;

// Starts the job and waits for it; false when it did not finish in time. The job deletes itself
// when it finishes, also after a timeout.
bool runJob(QKeychain::Job* job) {
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kAnswerWithinMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec();
    if (!finished)
        QObject::disconnect(job, nullptr, &loop, nullptr);
    return finished;
}

} // namespace

TKeychainPasswordStore::TKeychainPasswordStore(QString service) : m_service(std::move(service)) {}

std::optional<std::string> TKeychainPasswordStore::Read(const std::string& key) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(QString::fromStdString(key));
    std::optional<std::string> password;
    QObject::connect(job, &QKeychain::Job::finished, job, [job, &password] {
        if (job->error() == QKeychain::NoError)
            password = job->textData().toStdString();
    });
    if (!runJob(job))
        return std::nullopt;
    return password;
}

bool TKeychainPasswordStore::Write(const std::string& key, const std::string& value) {
    QKeychain::Job* job = nullptr;
    if (value.empty()) {
        auto* remove = new QKeychain::DeletePasswordJob(m_service);
        remove->setKey(QString::fromStdString(key));
        job = remove;
    } else {
        auto* write = new QKeychain::WritePasswordJob(m_service);
        write->setKey(QString::fromStdString(key));
        write->setTextData(QString::fromStdString(value));
        job = write;
    }
    job->setAutoDelete(true);
    bool stored = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [job, &stored, value] {
        // Removing an entry that is not there is what was asked.
        stored =
            job->error() == QKeychain::NoError || (value.empty() && job->error() == QKeychain::EntryNotFound);
    });
    return runJob(job) && stored;
}

std::unique_ptr<IPasswordStore> CreateDesktopPasswordStore(const QString& service) {
    if (!qEnvironmentVariableIsEmpty("QEL_NO_KEYRING") ||
        qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return nullptr;
    return std::make_unique<TKeychainPasswordStore>(service);
}

} // namespace qel
