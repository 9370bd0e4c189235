#include "platform/WebOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>
#include <algorithm>

extern char** environ;

namespace platform {

bool IsWebAddress(const std::string& url) {
    std::string rest;
    if (url.rfind("https://", 0) == 0) rest = url.substr(8);
    else if (url.rfind("http://", 0) == 0) rest = url.substr(7);
    else return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == '-') return false; // a host must follow
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool OpenWebPage(const std::string& url, std::string* why, const std::string& opener) {
    if (!IsWebAddress(url)) {
        if (why) *why = "not an http or https address";
        return false;
    }
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        if (why) *why = "cannot start " + opener + ": " + std::strerror(rc);
        return false;
    }
    // The opener hands the page to the browser and leaves; openers that have are reaped here,
    // without ever waiting for one.
    static std::vector<pid_t> running;
    running.push_back(pid);
    std::erase_if(running, [](pid_t p) {
        int status = 0;
        return ::waitpid(p, &status, WNOHANG) != 0;
    });
    return true;
}

} // namespace platform
