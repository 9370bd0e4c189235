// Which addresses the game's fetches may reach, the same rule on the desktop and in the browser.
#include "platform/Http.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Whether the address (already lower case, after its scheme) names this machine.
bool IsLoopbackAuthority(std::string host) {
    host = host.substr(0, host.find_first_of("/?#"));
    if (const auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    if (host.rfind("[::1]", 0) == 0) return true;
    host = host.substr(0, host.find(':'));
    return host == "127.0.0.1" || host == "localhost";
}

} // namespace

// This machine, by an http or https address.
bool IsLoopbackUrl(const std::string& url) {
    const std::string u = Lower(url);
    if (u.rfind("https://", 0) == 0) return IsLoopbackAuthority(u.substr(8));
    if (u.rfind("http://", 0) == 0) return IsLoopbackAuthority(u.substr(7));
    return false;
}

bool IsFetchableUrl(const std::string& url, std::string* why) {
    const std::string u = Lower(url);
    if (u.rfind("https://", 0) == 0) return true;
    if (u.rfind("http://", 0) == 0) {
        if (IsLoopbackAuthority(u.substr(7))) return true;
        if (why) *why = "plain http is only allowed to this machine; use https";
        return false;
    }
#ifdef __EMSCRIPTEN__
    // No scheme: a path on the page's own server ("settings.json", "/time"), which the page
    // came from anyway. "//host/..." would name another server.
    const auto colon = u.find(':');
    const bool hasScheme = colon != std::string::npos && colon < u.find_first_of("/?#");
    if (!u.empty() && !hasScheme && u.rfind("//", 0) != 0) return true;
#endif
    if (why) *why = "not an http(s) address";
    return false;
}

} // namespace platform
