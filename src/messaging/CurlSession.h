#pragma once

// One libcurl easy handle with what the SMTP and FTP clients share: readable error texts (libcurl's
// own message, followed by the server's refusal when there was one), status texts taken from the
// protocol conversation, a callback that lets the user interface repaint while a transfer blocks,
// and bounded waiting. A connection made by one transfer is kept open for the next transfer on the
// same session and closed when the session is destroyed, so one session is one connection.

#include "base/Errors.h"

#include <curl/curl.h>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace qel {

// A failed connection, login, command or transfer; the text says what went wrong.
class EMessagingError : public EQelError {
public:
    using EQelError::EQelError;
};

class TCurlSession {
public:
    using TStatusHandler = std::function<void(std::string_view status)>;
    using TIdleHandler = std::function<void()>;

    // Raises EMessagingError when libcurl cannot be set up.
    TCurlSession();
    // Closes the connection (politely: QUIT) if one is open.
    ~TCurlSession();
    TCurlSession(const TCurlSession&) = delete;
    TCurlSession& operator=(const TCurlSession&) = delete;

    CURL* handle() const { return m_handle; }

    template <typename T>
    void set(CURLoption option, T value) {
        const CURLcode result = curl_easy_setopt(m_handle, option, value);
        if (result != CURLE_OK)
            throw EMessagingError(curl_easy_strerror(result));
    }

    // Bounded waiting: connecting, each server reply and stalled transfers.
    void setTimeouts(int connectSeconds, int readSeconds);
    // No proxy (also none from the environment) unless one is set afterwards.
    void setNoProxy();

    void setStatusHandler(TStatusHandler handler) { m_onStatus = std::move(handler); }
    void setIdleHandler(TIdleHandler handler) { m_onIdle = std::move(handler); }
    void status(std::string_view text) const;

    // Runs one transfer. Raises EMessagingError with a readable text on failure; an exception
    // raised by the idle handler ends the transfer and is raised again here.
    void perform();

    // The last reply line the server sent.
    const std::string& lastReply() const { return m_lastReply; }

private:
    static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static std::size_t onWrite(char*, std::size_t size, std::size_t count, void*);

    CURL* m_handle = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::string m_lastReply;
    TStatusHandler m_onStatus;
    TIdleHandler m_onIdle;
    std::exception_ptr m_idleError;
};

// Percent-encodes everything but unreserved characters (and "/" when keepSlashes is set).
std::string percentEncode(std::string_view text, bool keepSlashes);

} // namespace qel
