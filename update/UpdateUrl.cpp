#include "update/UpdateUrl.h"
#include <cctype>

namespace OrvaneUpdate {

namespace {

std::string lower(std::string_view text) {
    std::string out;
    for (char c : text)
        out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

bool plainCharacters(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return true;
}

bool decimalPart(std::string_view text, uint32_t limit, uint32_t& value) {
    // Five digits reach 99999 at most, so value cannot overflow before it is compared with the
    // limit.
    if (text.empty() || text.size() > 5) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint32_t(c - '0');
    }
    return value <= limit;
}

} // namespace

bool splitUrl(std::string_view url, UrlParts& parts) {
    // Cleared first, but a false return can leave some parts filled, so use them only on true.
    parts = UrlParts{};
    if (!plainCharacters(url)) return false;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return false;
    parts.scheme = lower(url.substr(0, schemeEnd));
    if (parts.scheme == "https")
        parts.port = 443;
    else if (parts.scheme == "http")
        parts.port = 80;
    else
        return false;
    std::string_view rest = url.substr(schemeEnd + 3);
    // The authority is cut off before the search for "@", which therefore stays legal in a path or
    // query.
    const size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view target =
        authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos || authority.empty()) return false;
    // An IPv6 literal keeps its brackets; a port follows the last ":" outside them.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    // In "[::1]:8080" the last colon (5) follows the bracket (4), so 8080 is the port. In "[::1]"
    // it is at 2, inside the brackets, and the default port stays.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        uint32_t port = 0;
        if (!decimalPart(authority.substr(colon + 1), 65535, port) || port == 0) return false;
        parts.port = uint16_t(port);
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) return false;
    if (authority.front() == '[' && authority.back() != ']') return false;
    parts.host = lower(authority);
    const size_t fragment = target.find('#');
    target = target.substr(0, fragment);
    // "?a=1" becomes "/?a=1", and an empty target becomes "/".
    if (target.empty() || target.front() == '?')
        parts.target.assign(1, '/').append(target);
    else
        parts.target = std::string(target);
    return true;
}

bool isLoopbackHost(std::string_view host) {
    return host == "127.0.0.1" || host == "[::1]";
}

bool transportAllowed(std::string_view url) {
    UrlParts parts;
    if (!splitUrl(url, parts)) return false;
    return parts.scheme == "https" || isLoopbackHost(parts.host);
}

std::string redirectTarget(std::string_view from, std::string_view location) {
    UrlParts origin;
    if (!splitUrl(from, origin) || location.empty() || !plainCharacters(location)) return {};
    std::string next(location);
    // Must be tested before the single slash, which would match it too and keep the old host.
    if (location.substr(0, 2) == "//") {
        next.insert(0, origin.scheme + ':');
    } else if (location.front() == '/') {
        const std::string_view rest = from.substr(from.find("://") + 3);
        std::string prefix = origin.scheme;
        prefix.append("://").append(rest.substr(0, rest.find_first_of("/?#")));
        next.insert(0, prefix);
    }
    UrlParts target;
    if (!splitUrl(next, target)) return {};
    // Ports are compared after defaults are filled in, so a written 443 equals an https address
    // without one. A relative location such as "next.exe" has no scheme and was already refused by
    // splitUrl.
    if (target.scheme != origin.scheme || target.host != origin.host || target.port != origin.port)
        return {};
    return next;
}

} // namespace OrvaneUpdate
