#include "platform/WebOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// The preferences key may come from the environment; no program the game starts gets it.
constexpr const char* kHiddenVariable = "TUMBOLUNEX_PREFS_KEY=";

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

} // namespace

bool IsWebAddress(const std::string& url) {
    // Schemes compare without case, as addresses define them.
    std::string rest;
    if (StartsWithNoCase(url, "https://")) rest = url.substr(8);
    else if (StartsWithNoCase(url, "http://")) rest = url.substr(7);
    else return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == '-') return false; // a host must follow
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

std::vector<std::string> ChildEnvironment(char** env) {
    std::vector<std::string> out;
    for (char** v = env; v && *v; ++v)
        if (std::strncmp(*v, kHiddenVariable, std::strlen(kHiddenVariable)) != 0) out.emplace_back(*v);
    return out;
}

bool OpenWebPage(const std::string& url, std::string* why, const std::string& opener) {
    if (!IsWebAddress(url)) {
        if (why) *why = "not an http or https address";
        return false;
    }
#ifdef __EMSCRIPTEN__
    // A page starts no programs: the browser front end opens links in a new tab instead.
    (void)opener;
    if (why) *why = "no system opener in the browser";
    return false;
#else
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(url.c_str()), nullptr};
    std::vector<std::string> envText = ChildEnvironment(environ);
    std::vector<char*> envp;
    for (auto& v : envText) envp.push_back(v.data());
    envp.push_back(nullptr);
    // Only standard input, output and error go to the child: whatever the game (or a library
    // of it) opened without close-on-exec stays with the game.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, opener.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (why) *why = "cannot start " + opener + ": " + std::strerror(rc);
        return false;
    }
    // The opener hands the page to the browser and leaves; it is reaped as soon as it does, by
    // a thread that waits for it alone, so no exited opener lingers.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
#endif
}

} // namespace platform
