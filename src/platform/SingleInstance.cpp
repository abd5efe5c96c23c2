#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <unistd.h>

namespace qel {

namespace {

// The one request a later copy sends, and the most a connection may send before it is dropped.
constexpr char kRestoreRequest[] = "restore\n";
constexpr qint64 kMaxRequestSize = 64;
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;

// The running copy's side: a local server named after the program file. It also answers as the
// later copy's side when the server cannot be reached.
class TLocalSingleInstance final : public ISingleInstance {
public:
    explicit TLocalSingleInstance(QString key) : m_key(std::move(key)) {}
    ~TLocalSingleInstance() override {
        if (m_server)
            m_server->close(); // removes the socket file, so the next start registers anew
    }
    TLocalSingleInstance(const TLocalSingleInstance&) = delete;
    TLocalSingleInstance& operator=(const TLocalSingleInstance&) = delete;

    bool RestoreIfRunning() override {
        if (m_server)
            return false;
        if (askRunningCopy())
            return true;
        auto server = std::make_unique<QLocalServer>();
        // Only the same user may talk to the running copy.
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(m_key)) {
            // A name that is taken while nobody answers on it was left by a copy that did not end
            // cleanly. A copy that started at the very same moment may have taken it meanwhile: ask
            // once more before clearing the name.
            if (askRunningCopy())
                return true;
            QLocalServer::removeServer(m_key);
            if (!server->listen(m_key))
                return false; // no single-instance guard this time, but the program still starts
        }
        QObject::connect(server.get(), &QLocalServer::newConnection, server.get(),
                         [this] { acceptConnections(); });
        m_server = std::move(server);
        return false;
    }

    void SetRestoreHandler(std::function<void()> handler) override { m_handler = std::move(handler); }

private:
    // Sends the restore request to a running copy; false when none answers.
    bool askRunningCopy() const {
        QLocalSocket socket;
        socket.connectToServer(m_key, QIODevice::WriteOnly);
        if (!socket.waitForConnected(kConnectTimeoutMs))
            return false;
        socket.write(kRestoreRequest, sizeof(kRestoreRequest) - 1);
        socket.waitForBytesWritten(kWriteTimeoutMs);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(kWriteTimeoutMs);
        return true;
    }

    void acceptConnections() {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [this, socket] { readRequest(*socket); });
            // A peer that connects and never sends anything is dropped after a while.
            QTimer::singleShot(kWriteTimeoutMs, socket, [socket] { socket->abort(); });
            if (socket->bytesAvailable() > 0)
                readRequest(*socket);
        }
    }

    void readRequest(QLocalSocket& socket) {
        if (!socket.canReadLine()) {
            if (socket.bytesAvailable() > kMaxRequestSize)
                socket.abort();
            return;
        }
        const QByteArray line = socket.readLine(kMaxRequestSize);
        socket.abort();
        if (line == kRestoreRequest && m_handler) {
            // Run outside the socket's signal: the handler may show windows and spin event loops.
            QTimer::singleShot(0, m_server.get(), [this] {
                if (m_handler)
                    m_handler();
            });
        }
    }

    QString m_key;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_handler;
};

} // namespace

QString SingleInstanceKey(const QString& programPath) {
    const QFileInfo info(programPath);
    const QString canonical = info.canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The user id keeps the copies of different users apart when they share the temporary folder.
    return QStringLiteral("qeltasks-%1-%2")
        .arg(QString::number(::getuid()), QString::fromLatin1(hash.left(32)));
}

std::unique_ptr<ISingleInstance> CreateSingleInstance(const QString& programPath) {
    return std::make_unique<TLocalSingleInstance>(SingleInstanceKey(programPath));
}

} // namespace qel
