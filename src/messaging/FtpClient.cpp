#include "messaging/FtpClient.h"

#include "messaging/NetworkAddress.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qel {

namespace {

bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

void checkCommandText(std::string_view text, std::string_view what) {
    if (hasControlCharacter(text))
        throw EMessagingError("The FTP " + std::string(what) +
                              " holds a line break or another control character.");
}

struct TStringList {
    curl_slist* list = nullptr;
    ~TStringList() { curl_slist_free_all(list); }
    void add(const std::string& text) {
        curl_slist* grown = curl_slist_append(list, text.c_str());
        if (!grown)
            throw EMessagingError("Out of memory.");
        list = grown;
    }
};

// The text of an upload, handed to libcurl from memory.
struct TUploadText {
    std::string text;
    std::size_t position = 0;

    static std::size_t read(char* buffer, std::size_t size, std::size_t count, void* self) {
        auto& upload = *static_cast<TUploadText*>(self);
        const std::size_t n = std::min(size * count, upload.text.size() - upload.position);
        upload.text.copy(buffer, n, upload.position);
        upload.position += n;
        return n;
    }
};

std::string readLocalFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw EMessagingError("Cannot open '" + path + "': " + std::strerror(errno));
    std::string text;
    char buffer[16384];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, n);
    if (std::ferror(file.get()))
        throw EMessagingError("Cannot read '" + path + "'.");
    return text;
}

} // namespace

std::string WithLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}

TFtpLoginPlan PlanFtpLogin(const TFtpSettings& s) {
    checkCommandText(s.Host, "host name");
    checkCommandText(s.User, "user name");
    checkCommandText(s.Password, "password");
    TFtpLoginPlan plan;
    plan.ConnectHost = s.Host;
    plan.ConnectPort = s.Port;
    plan.User = s.User;
    plan.Password = s.Password;
    if (!s.Proxy.Using)
        return plan;

    const TFtpProxySettings& p = s.Proxy;
    checkCommandText(p.User, "proxy user name");
    checkCommandText(p.Password, "proxy password");
    if (p.Type == fptHttpProxyWithFtp || p.Type == 1) {
        // 1 is no list position of its own; the options dialog shows it as the first entry.
        plan.HttpProxy = "http://" + urlHost(p.Host) + ":" + std::to_string(checkedPort(p.Port));
        plan.HttpProxyUser = p.User;
        plan.HttpProxyPassword = p.Password;
        return plan;
    }

    plan.ConnectHost = p.Host;
    plan.ConnectPort = p.Port;
    const bool proxyLogin = !p.User.empty();
    auto loginToProxyThen = [&](std::vector<std::string> commands) {
        plan.User = p.User;
        plan.Password = p.Password;
        plan.Commands = std::move(commands);
    };
    switch (p.Type) {
    case fptOpen:
    case fptSite:
        if (!proxyLogin)
            throw EMessagingError(std::string("The FTP proxy method '") +
                                  (p.Type == fptOpen ? "Open" : "Site") + "' needs the proxy user name.");
        loginToProxyThen(
            {(p.Type == fptOpen ? "OPEN " : "SITE ") + s.Host, "USER " + s.User, "PASS " + s.Password});
        break;
    case fptTransparent:
        if (proxyLogin)
            loginToProxyThen({"USER " + s.User, "PASS " + s.Password});
        break;
    case fptUserPass:
        plan.User = s.User + "@" + p.User + "@" + s.Host;
        plan.Password = p.Password.empty() ? s.Password : s.Password + "@" + p.Password;
        break;
    case fptUserSite:
        if (proxyLogin)
            loginToProxyThen({"USER " + s.User + "@" + s.Host, "PASS " + s.Password});
        else
            plan.User = s.User + "@" + s.Host;
        break;
    default:
        throw EMessagingError("Unknown FTP proxy type " + std::to_string(p.Type) + ".");
    }
    return plan;
}

TFtpClient::~TFtpClient() {
    Disconnect();
}

void TFtpClient::status(std::string_view text) const {
    if (m_onStatus)
        m_onStatus(text);
}

void TFtpClient::Connect() {
    Disconnect();
    m_plan = PlanFtpLogin(m_settings);
    m_baseUrl =
        "ftp://" + urlHost(m_plan.ConnectHost) + ":" + std::to_string(checkedPort(m_plan.ConnectPort)) + "/";

    status("Connecting to " + m_plan.ConnectHost + ":" + std::to_string(m_plan.ConnectPort) + ".");
    auto session = std::make_unique<TCurlSession>();
    session->setStatusHandler(m_onStatus);
    session->setIdleHandler(m_onIdle);
    session->set(CURLOPT_URL, m_baseUrl.c_str());
    session->set(CURLOPT_PROTOCOLS_STR, "ftp");
    session->setTimeouts(m_settings.ConnectTimeoutSeconds, m_settings.ReadTimeoutSeconds);
    if (m_plan.HttpProxy.empty()) {
        session->setNoProxy();
    } else {
        session->set(CURLOPT_PROXY, m_plan.HttpProxy.c_str());
        session->set(CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!m_plan.HttpProxyUser.empty()) {
            session->set(CURLOPT_PROXYUSERNAME, m_plan.HttpProxyUser.c_str());
            session->set(CURLOPT_PROXYPASSWORD, m_plan.HttpProxyPassword.c_str());
        }
    }
    if (!m_plan.User.empty()) {
        session->set(CURLOPT_USERNAME, m_plan.User.c_str());
        session->set(CURLOPT_PASSWORD, m_plan.Password.c_str());
    }
    // libcurl never changes the directory itself: on a reused connection it would first go back to
    // the folder the first PWD named, which behind an FTP proxy is the proxy's folder, not the
    // server's login folder. ChangeDir sends the one "CWD" instead, and files are stored by name.
    session->set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // ASCII type: libcurl sends every LF of the file as CR LF, and the server stores its own line
    // ends.
    session->set(CURLOPT_TRANSFERTEXT, 1L);

    // Logging in without a transfer; the commands of a proxy method follow libcurl's own login.
    TStringList commands;
    for (const std::string& command : m_plan.Commands)
        commands.add(command);
    session->set(CURLOPT_QUOTE, commands.list);
    session->set(CURLOPT_NOBODY, 1L);
    try {
        session->perform();
    } catch (...) {
        session->set(CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
        throw;
    }
    // The login commands are sent once; later transfers reuse the logged-in connection.
    session->set(CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    session->set(CURLOPT_NOBODY, 0L);
    m_session = std::move(session);
}

void TFtpClient::ChangeDir(const std::string& directory) {
    if (!m_session)
        throw EMessagingError("Not connected.");
    if (hasControlCharacter(directory))
        throw EMessagingError("The FTP directory '" + directory + "' holds a control character.");
    if (directory.empty())
        return;

    // "CWD" with the directory as it is: a relative one is taken from the current (login) folder by
    // the server, an absolute one from its root.
    status("Changing directory to " + directory + ".");
    TCurlSession& session = *m_session;
    TStringList commands;
    commands.add("CWD " + directory);
    session.set(CURLOPT_URL, m_baseUrl.c_str());
    session.set(CURLOPT_QUOTE, commands.list);
    session.set(CURLOPT_NOBODY, 1L);
    try {
        session.perform();
    } catch (...) {
        session.set(CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
        session.set(CURLOPT_NOBODY, 0L);
        throw;
    }
    session.set(CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    session.set(CURLOPT_NOBODY, 0L);
}

void TFtpClient::Put(const std::string& localPath, const std::string& remoteName) {
    if (!m_session)
        throw EMessagingError("Not connected.");
    if (remoteName.empty() || hasControlCharacter(remoteName) || remoteName.find('/') != std::string::npos)
        throw EMessagingError("Invalid remote file name '" + remoteName + "'.");
    // An ASCII upload must hold plain LF line ends: libcurl turns each LF into CR LF, so a CR LF of
    // the file would reach the server as CR CR LF and a lone CR would stay a stray character.
    TUploadText upload{WithLfLineEnds(readLocalFile(localPath))};

    // A name without a folder: stored in the working directory (no "CWD" before the store).
    const std::string url = m_baseUrl + percentEncode(remoteName, false);
    status("Storing " + remoteName + ".");
    TCurlSession& session = *m_session;
    session.set(CURLOPT_URL, url.c_str());
    session.set(CURLOPT_UPLOAD, 1L);
    session.set(CURLOPT_READFUNCTION, &TUploadText::read);
    session.set(CURLOPT_READDATA, static_cast<void*>(&upload));
    try {
        session.perform();
    } catch (...) {
        session.set(CURLOPT_READDATA, static_cast<void*>(nullptr));
        session.set(CURLOPT_UPLOAD, 0L);
        throw;
    }
    session.set(CURLOPT_READDATA, static_cast<void*>(nullptr));
    session.set(CURLOPT_UPLOAD, 0L);
}

void TFtpClient::Disconnect() noexcept {
    if (!m_session)
        return;
    try {
        status("Disconnecting.");
    } catch (...) {
    }
    m_session.reset();
    try {
        status("Disconnected.");
    } catch (...) {
    }
}

} // namespace qel
