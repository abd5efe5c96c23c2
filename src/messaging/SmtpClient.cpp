/*
 * Sends mail over one libcurl SMTP session that stays open from Connect to Disconnect. Connect
 * checks the settings, builds the URL from host, port and local name, sets up TLS and login, and
 * runs a NOOP so the connection and login happen at once. The session is stored only after that
 * succeeds. Send checks the recipients, builds the MIME text and uploads it through TUpload's read
 * callback. It then detaches the recipient list and the read data, which live only for that call.
 */
#include "messaging/SmtpClient.h"

#include "messaging/NetworkAddress.h"

#include <algorithm>
#include <ctime>

namespace qel {

namespace {

// The message text handed to libcurl, which does the SMTP dot-stuffing and the final ".".
struct TUpload {
    std::string text;
    std::size_t position = 0;

    // Serves as libcurl's read callback. Each call copies at most size*count bytes from the
    // current position; returning 0 once the text is used up ends the upload. Example: 10000 bytes
    // read into a 4096-byte buffer gives 4096, 4096, 1808, then 0.
    static std::size_t read(char* buffer, std::size_t size, std::size_t count, void* self) {
        auto& upload = *static_cast<TUpload*>(self);
        const std::size_t n = std::min(size * count, upload.text.size() - upload.position);
        upload.text.copy(buffer, n, upload.position);
        upload.position += n;
        return n;
    }
};

// Owns a curl_slist and frees it when the list goes out of scope. If appending fails, the previous
// list stays owned and is freed by the destructor.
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

} // namespace

TSmtpClient::~TSmtpClient() {
    Disconnect();
}

void TSmtpClient::status(std::string_view text) const {
    if (m_onStatus)
        m_onStatus(text);
}

void TSmtpClient::Connect() {
    // Any open session is closed first, so a Connect that fails leaves no session open.
    Disconnect();
    const TSmtpSettings& s = m_settings;
    // AuthType is a plain int in the settings, so values outside the enum are rejected here.
    if (s.AuthType < satNone || s.AuthType > satLoginTLS)
        throw EMessagingError("Unknown SMTP authentication type " + std::to_string(s.AuthType) + ".");
    // libcurl presents the URL path, here the local host name, as the name in the SMTP greeting.
    m_url = "smtp://" + urlHost(s.Host) + ":" + std::to_string(checkedPort(s.Port)) + "/" + localHostName();

    status("Connecting to " + s.Host + ":" + std::to_string(s.Port) + ".");
    auto session = std::make_unique<TCurlSession>();
    session->setStatusHandler(m_onStatus);
    session->setIdleHandler(m_onIdle);
    session->set(CURLOPT_URL, m_url.c_str());
    session->set(CURLOPT_PROTOCOLS_STR, "smtp");
    session->setNoProxy();
    session->setTimeouts(s.ConnectTimeoutSeconds, s.ReadTimeoutSeconds);
    session->set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    session->set(CURLOPT_SSL_VERIFYPEER, 1L);
    session->set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.CAFile.empty())
        session->set(CURLOPT_CAINFO, s.CAFile.c_str());
    // Only satLoginTLS demands STARTTLS; the other types run without TLS.
    session->set(CURLOPT_USE_SSL,
                 static_cast<long>(s.AuthType == satLoginTLS ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    if (s.AuthType != satNone) {
        session->set(CURLOPT_USERNAME, s.User.c_str());
        session->set(CURLOPT_PASSWORD, s.Password.c_str());
        session->set(CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    // A NOOP makes libcurl connect, greet, switch to TLS and log in now; the connection then stays
    // open for the messages.
    session->set(CURLOPT_CUSTOMREQUEST, "NOOP");
    session->perform();
    // Clearing the custom request lets later transfers on this handle send mail instead of
    // repeating the NOOP.
    session->set(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    // If perform throws, the local unique_ptr destroys the half-set-up session and m_session stays
    // empty.
    m_session = std::move(session);
}

void TSmtpClient::Send(const TMailMessage& message) {
    if (!m_session)
        throw EMessagingError("Not connected.");
    const std::vector<std::string> recipients = parseRecipientAddresses(message.Recipients);
    if (recipients.empty())
        throw EMessagingError("The message '" + message.Subject + "' has no recipient.");
    TStringList rcpt;
    for (const std::string& address : recipients) {
        if (!isUsableAddress(address))
            throw EMessagingError("Invalid e-mail address '" + address + "'.");
        rcpt.add("<" + address + ">");
    }
    // An empty sender is accepted and becomes "<>" below.
    if (!message.From.Address.empty() && !isUsableAddress(message.From.Address))
        throw EMessagingError("Invalid sender address '" + message.From.Address + "'.");

    // The message is built before any option is set, so an EReadError from the attachment leaves
    // the session as it was.
    TUpload upload{buildMimeMessage(message, std::time(nullptr))};
    const std::string from = "<" + message.From.Address + ">";
    TCurlSession& session = *m_session;
    session.set(CURLOPT_MAIL_FROM, from.c_str());
    session.set(CURLOPT_MAIL_RCPT, rcpt.list);
    session.set(CURLOPT_UPLOAD, 1L);
    session.set(CURLOPT_READFUNCTION, &TUpload::read);
    session.set(CURLOPT_READDATA, static_cast<void*>(&upload));
    session.set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.text.size()));
    try {
        session.perform();
    } catch (...) {
        // The list is detached on failure too, because rcpt is freed as the exception leaves this
        // call.
        session.set(CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
        throw;
    }
    // The list dies with this call; libcurl must not keep a pointer to it.
    session.set(CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
    // upload lives in this call's frame; clearing READDATA keeps the handle from holding a pointer
    // to it.
    session.set(CURLOPT_READDATA, static_cast<void*>(nullptr));
}

void TSmtpClient::Disconnect() noexcept {
    if (!m_session)
        return;
    // Disconnect is noexcept, so any exception from the status handler is swallowed.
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
