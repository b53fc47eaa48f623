#pragma once
// The addresses the update service may talk to: HTTPS anywhere, plain HTTP only to this
// machine, and redirects only within the same scheme and host.
#include <cstdint>
#include <string>
#include <string_view>

namespace OrvaneUpdate {

struct UrlParts {
    std::string scheme; // lower case: "http" or "https"
    std::string host;   // lower case; an IPv6 address keeps its brackets
    uint16_t port = 0;  // the scheme's default when none is written
    std::string target; // path and query, beginning with "/"
};

// scheme://host[:port][/path][?query]; false for any other scheme, a user part ("@"), an
// empty host, a bad port or a character below 0x21 or above 0x7E.
bool splitUrl(std::string_view url, UrlParts& parts);

// 127.0.0.1 or [::1], written exactly so: any other spelling ("0127.0.0.1", "127.1",
// "localhost") is read differently by some resolver or can be made to name another machine.
bool isLoopbackHost(std::string_view host);

// HTTPS to any host; HTTP only to a loopback host (development and tests).
bool transportAllowed(std::string_view url);

// Where a redirect from `from` with the Location header `location` leads, or empty when it
// leaves the scheme, the host or the port (or cannot be read).
std::string redirectTarget(std::string_view from, std::string_view location);

constexpr int kRedirectLimit = 5;

} // namespace OrvaneUpdate
