#pragma once

// Host names and ports from the settings, checked before they go into a URL: a host name that
// holds URL syntax (blanks, "/", "@", "?" ...) or a port outside 1..65535 is an error, never part
// of a request.

#include <string>
#include <string_view>

namespace qel {

// The host as it stands in a URL (an IPv6 address in brackets). Raises EMessagingError for an empty
// or unusable host name.
std::string urlHost(std::string_view host);
// Raises EMessagingError outside 1..65535.
int checkedPort(int port);
// This machine's name for the SMTP greeting, or "localhost" when it has none usable.
std::string localHostName();

} // namespace qel
