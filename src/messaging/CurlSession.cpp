#include "messaging/CurlSession.h"

#include <cctype>
#include <mutex>
#include <utility>

namespace qel {

namespace {

void initialiseCurlOnce() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        throw EMessagingError(std::string("Cannot initialise the network library: ") +
                              curl_easy_strerror(result));
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view trimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    return line;
}

// A reply that refuses something: "4xx ..." or "5xx ...".
bool isRefusal(std::string_view reply) {
    return reply.size() >= 3 && (reply[0] == '4' || reply[0] == '5') &&
           std::isdigit(static_cast<unsigned char>(reply[1])) &&
           std::isdigit(static_cast<unsigned char>(reply[2]));
}

} // namespace

TCurlSession::TCurlSession() {
    initialiseCurlOnce();
    m_handle = curl_easy_init();
    if (!m_handle)
        throw EMessagingError("Cannot initialise the network library.");
    set(CURLOPT_ERRORBUFFER, m_errorBuffer);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_VERBOSE, 1L);
    set(CURLOPT_DEBUGFUNCTION, &TCurlSession::onDebug);
    set(CURLOPT_DEBUGDATA, static_cast<void*>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &TCurlSession::onProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &TCurlSession::onWrite);
}

TCurlSession::~TCurlSession() {
    if (!m_handle)
        return;
    // Closing sends QUIT on the cached connection; nobody is told about it any more.
    m_onStatus = nullptr;
    m_onIdle = nullptr;
    curl_easy_setopt(m_handle, CURLOPT_VERBOSE, 0L);
    curl_easy_cleanup(m_handle);
}

void TCurlSession::setTimeouts(int connectSeconds, int readSeconds) {
    const long connect = connectSeconds > 0 ? connectSeconds : 30;
    const long read = readSeconds > 0 ? readSeconds : 60;
    set(CURLOPT_CONNECTTIMEOUT, connect);
    // Each protocol reply (greeting, login, commands) must come within the read time-out, and a
    // transfer that moves less than one byte per second for that long is given up.
    set(CURLOPT_SERVER_RESPONSE_TIMEOUT, read);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, read);
}

void TCurlSession::setNoProxy() {
    // An empty proxy also keeps libcurl from taking one from the environment.
    set(CURLOPT_PROXY, "");
}

void TCurlSession::status(std::string_view text) const {
    if (m_onStatus)
        m_onStatus(text);
}

void TCurlSession::perform() {
    m_errorBuffer[0] = '\0';
    m_lastReply.clear();
    m_idleError = nullptr;
    const CURLcode result = curl_easy_perform(m_handle);
    if (m_idleError)
        std::rethrow_exception(std::exchange(m_idleError, nullptr));
    if (result == CURLE_OK)
        return;
    std::string text =
        m_errorBuffer[0] ? std::string(m_errorBuffer) : std::string(curl_easy_strerror(result));
    if (isRefusal(m_lastReply) && text.find(m_lastReply) == std::string::npos)
        text += " (" + m_lastReply + ")";
    throw EMessagingError(text);
}

int TCurlSession::onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
    auto& session = *static_cast<TCurlSession*>(self);
    const std::string_view text(data, size);
    try {
        switch (type) {
        case CURLINFO_TEXT:
            if (startsWith(text, "Connected to "))
                session.status("Connected.");
            break;
        case CURLINFO_HEADER_IN: {
            // A reply may come in several lines; the last one carries the final status.
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t end = text.find('\n', start);
                if (end == std::string_view::npos)
                    end = text.size();
                const std::string_view line = trimLine(text.substr(start, end - start));
                if (!line.empty())
                    session.m_lastReply = std::string(line.substr(0, 512));
                start = end + 1;
            }
            break;
        }
        case CURLINFO_HEADER_OUT:
            // Only the command word is looked at: the arguments may hold credentials.
            if (startsWith(text, "STARTTLS"))
                session.status("Switching to TLS.");
            else if (startsWith(text, "AUTH ") || startsWith(text, "USER "))
                session.status("Logging in.");
            break;
        default:
            break;
        }
    } catch (...) {
        // A status handler must not unwind through libcurl; the status is simply not shown.
    }
    return 0;
}

int TCurlSession::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& session = *static_cast<TCurlSession*>(self);
    if (!session.m_onIdle)
        return 0;
    try {
        session.m_onIdle();
        return 0;
    } catch (...) {
        session.m_idleError = std::current_exception();
        return 1; // ends the transfer
    }
}

std::size_t TCurlSession::onWrite(char*, std::size_t size, std::size_t count, void*) {
    // Replies to commands (NOOP, directory listings) are not needed.
    return size * count;
}

std::string percentEncode(std::string_view text, bool keepSlashes) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || (keepSlashes && c == '/')) {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0x0F];
        }
    }
    return out;
}

} // namespace qel
