/*
 * Checks host names and ports before they are put into an SMTP URL, and supplies this machine's
 * name for the greeting. urlHost and checkedPort either pass their input through or raise
 * EMessagingError; urlHost only changes a name by putting brackets around one that contains
 * colons. localHostName never raises and falls back to "localhost".
 */
#include "messaging/NetworkAddress.h"

#include "messaging/CurlSession.h"

#include <cctype>
#include <unistd.h>

namespace qel {

std::string urlHost(std::string_view host) {
    if (host.empty())
        throw EMessagingError("No host name given.");
    // 253 bytes is the longest text form of a DNS name.
    if (host.size() > 253)
        throw EMessagingError("The host name is too long.");
    if (host.find(':') != std::string_view::npos) {
        // Only an IPv6 address may contain colons.
        for (const char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                throw EMessagingError("Invalid host name '" + std::string(host) + "'.");
        return "[" + std::string(host) + "]";
    }
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        // Letters beyond ASCII are allowed (internationalised names); URL syntax is not.
        if (u <= 0x20 || u == 0x7F || c == '/' || c == '\\' || c == '@' || c == '?' || c == '#' || c == '%' ||
            c == '[' || c == ']' || c == '"' || c == '<' || c == '>' || c == '^' || c == '`' || c == '{' ||
            c == '}' || c == '|')
            throw EMessagingError("Invalid host name '" + std::string(host) + "'.");
    }
    return std::string(host);
}

int checkedPort(int port) {
    if (port < 1 || port > 65535)
        throw EMessagingError("Invalid port " + std::to_string(port) + ".");
    return port;
}

std::string localHostName() {
    char name[256] = {};
    // Passing one byte less than the buffer keeps the zeroed last byte, so the name is terminated
    // even when it is truncated.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    // Any other character, such as an underscore, makes the greeting use "localhost" instead.
    for (const char* p = name; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '.' && *p != '-')
            return "localhost";
    return name;
}

} // namespace qel
