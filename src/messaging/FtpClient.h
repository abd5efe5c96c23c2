#pragma once

// The FTP client: one connection from Connect to Disconnect, any number of files stored over it in
// ASCII (text) mode, each replacing a file of the same name. Passive data connections. The files
// are text: every line end (CR LF, CR or LF) goes to the server as one CR LF, which the server
// stores as its own line end.
//
// Proxies: with "Using" off the client connects straight to the server. "HTTP Proxy With FTP"
// tunnels the FTP connections through an HTTP proxy (CONNECT). The FTP proxy methods connect to the
// proxy and log in with the sequence of commands each method is known by:
//   "Open":        USER proxy-user, PASS proxy-password, OPEN host, USER user, PASS password
//   "Site":        USER proxy-user, PASS proxy-password, SITE host, USER user, PASS password
//   "Transparent": USER proxy-user, PASS proxy-password, USER user, PASS password
//   "User/Pass":   USER user@proxy-user@host, PASS password@proxy-password
//   "User/Site":   USER proxy-user, PASS proxy-password, USER user@host, PASS password
// The proxy login is left out when no proxy user name is given ("Transparent", "User/Site"), and
// "User/Pass" sends the password alone when there is no proxy password. "Open" and "Site" need the
// proxy user name: the proxy login is the first thing the connection does.

#include "messaging/CurlSession.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// The stored values of the proxy "Type" setting (the options dialog's list positions).
enum EFtpProxyType : int {
    fptHttpProxyWithFtp = 0,
    fptOpen = 2,
    fptSite = 3,
    fptTransparent = 4,
    fptUserPass = 5,
    fptUserSite = 6,
};

struct TFtpProxySettings {
    bool Using = false;
    std::string Host;
    int Port = 3128;
    std::string User;
    std::string Password;
    int Type = fptHttpProxyWithFtp;
};

struct TFtpSettings {
    std::string Host;
    int Port = 21;
    std::string User;
    std::string Password;
    // The server directory for published lists; empty: the login directory.
    std::string Outdir;
    // The web address under which that directory is visible.
    std::string HTTPAdress;
    bool SendNotify = true;
    TFtpProxySettings Proxy;
    int ConnectTimeoutSeconds = 30;
    int ReadTimeoutSeconds = 60;
};

// How the client logs in: where it connects, the user name and password of the login libcurl
// performs, and the commands sent after it.
struct TFtpLoginPlan {
    std::string ConnectHost;
    int ConnectPort = 21;
    std::string User;
    std::string Password;
    std::vector<std::string> Commands;
    // "HTTP Proxy With FTP": the proxy URL and its credentials.
    std::string HttpProxy;
    std::string HttpProxyUser;
    std::string HttpProxyPassword;
};

// Raises EMessagingError for an unknown proxy type, a method that lacks its proxy user name, or
// names and passwords that would break the command lines (line breaks and other control characters).
TFtpLoginPlan PlanFtpLogin(const TFtpSettings& settings);

// The text with every line end (CR LF, a lone CR or LF) made a single LF, the form an ASCII
// upload expects of a local file.
std::string WithLfLineEnds(std::string_view text);

class TFtpClient {
public:
    TFtpClient() = default;
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    void ApplySettings(const TFtpSettings& settings) { m_settings = settings; }
    const TFtpSettings& GetSettings() const { return m_settings; }
    void SetOnStatus(TCurlSession::TStatusHandler handler) { m_onStatus = std::move(handler); }
    void SetOnIdle(TCurlSession::TIdleHandler handler) { m_onIdle = std::move(handler); }

    // Connects and logs in. Raises EMessagingError (nothing stays open then).
    void Connect();
    bool Connected() const { return m_session != nullptr; }
    // Sends "CWD" + directory at once: a relative directory is taken from the current (at first
    // the login) folder, an absolute one from the server's root. An empty directory keeps the
    // current folder and sends nothing. Raises EMessagingError.
    void ChangeDir(const std::string& directory);
    // Stores the local file, with its line ends made plain LF (WithLfLineEnds) before the ASCII
    // transfer, under the remote name in the working directory. Raises EMessagingError.
    void Put(const std::string& localPath, const std::string& remoteName);
    void Disconnect() noexcept;

private:
    void status(std::string_view text) const;

    TFtpSettings m_settings;
    TFtpLoginPlan m_plan;
    // "ftp://host:port/": with it the transfers name files of the working directory.
    std::string m_baseUrl;
    TCurlSession::TStatusHandler m_onStatus;
    TCurlSession::TIdleHandler m_onIdle;
    std::unique_ptr<TCurlSession> m_session;
};

} // namespace qel
