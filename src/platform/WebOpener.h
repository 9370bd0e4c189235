// Opening a web page in the player's browser: the system's opener is started directly, never
// through a shell, and only for http and https addresses, so an address from the remote
// settings cannot run anything else.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Whether `url` is an http or https address fit to hand to the opener: the scheme, a host, and
// no spaces or control characters.
bool IsWebAddress(const std::string& url);

// The environment a started program gets: the game's own, without the preferences key.
std::vector<std::string> ChildEnvironment(char** environment);

// Starts `opener` (looked up on PATH) with the address as its only argument and does not wait
// for it. False, with the reason, when the address is refused or the opener cannot start.
bool OpenWebPage(const std::string& url, std::string* why = nullptr, const std::string& opener = "xdg-open");

} // namespace platform
