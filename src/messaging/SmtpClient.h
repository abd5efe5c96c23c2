#pragma once

// The SMTP client: one connection from Connect to Disconnect, any number of messages sent over it.
// Authentication is none, LOGIN, or LOGIN after the connection has been switched to TLS with
// STARTTLS (required: a server that does not offer it is an error). TLS is 1.2 or later and the
// server's certificate is verified against the system's certificate store, or against the CA file
// of the settings when one is given. Every wait is bounded by the settings' time-outs.

#include "messaging/CurlSession.h"
#include "messaging/MimeMessage.h"

#include <memory>
#include <string>
#include <string_view>

namespace qel {

enum ESmtpAuthType : int {
    satNone = 0,
    satLogin = 1,
    satLoginTLS = 2,
};

struct TSmtpSettings {
    std::string Host;
    int Port = 25;
    std::string User;
    std::string Password;
    int AuthType = satLogin;
    std::string SenderName;
    std::string SenderEMail;
    // A file of trusted CA certificates (PEM) used instead of the system's store; empty: the store.
    std::string CAFile;
    int ConnectTimeoutSeconds = 30;
    int ReadTimeoutSeconds = 60;
};

class TSmtpClient {
public:
    TSmtpClient() = default;
    ~TSmtpClient();
    TSmtpClient(const TSmtpClient&) = delete;
    TSmtpClient& operator=(const TSmtpClient&) = delete;

    // Takes effect with the next Connect.
    void ApplySettings(const TSmtpSettings& settings) { m_settings = settings; }
    const TSmtpSettings& GetSettings() const { return m_settings; }

    // Status texts of the client ("Connecting to ...", "Connected.", "Disconnected." ...).
    void SetOnStatus(TCurlSession::TStatusHandler handler) { m_onStatus = std::move(handler); }
    // Called regularly while the network blocks.
    void SetOnIdle(TCurlSession::TIdleHandler handler) { m_onIdle = std::move(handler); }

    // Opens the connection and logs in. Raises EMessagingError (nothing stays open then).
    void Connect();
    bool Connected() const { return m_session != nullptr; }
    // Sends one message over the open connection. Raises EMessagingError, or EReadError when the
    // attachment cannot be read.
    void Send(const TMailMessage& message);
    // Closes the connection (nothing when none is open).
    void Disconnect() noexcept;

private:
    void status(std::string_view text) const;

    TSmtpSettings m_settings;
    TCurlSession::TStatusHandler m_onStatus;
    TCurlSession::TIdleHandler m_onIdle;
    std::unique_ptr<TCurlSession> m_session;
    std::string m_url;
};

} // namespace qel
