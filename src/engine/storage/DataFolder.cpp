/*
 * Works out where the game's data and cache folders are, and creates a folder with its parents.
 * Both lookups share one chain of choices and differ only in the variable and the path under home.
 * Resolving touches nothing on disk and gives an empty string when no place is known, which
 * EnsureFolder then turns into an error message.
 */
#include "engine/storage/DataFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {

namespace {

constexpr const char* kGameFolder = "tumbolunex";

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    // Holds the strings that `pw` points into, so the folder name is copied into the result before
    // this goes away.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // The call can succeed without finding an entry; `found` is null then.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) return found->pw_dir;
    return std::string();
}

// The override, else the XDG variable when it holds an absolute path, else the folder under home.
std::string XdgFolder(const std::string& overrideDir, const char* variable, const char* underHome) {
    // Used exactly as given, without the game's folder name added.
    if (!overrideDir.empty()) return overrideDir;
    const std::string xdg = Env(variable);
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/" + kGameFolder;
    const std::string home = HomeFolder();
    if (home.empty()) return std::string();
    // `underHome` brings its own slashes: "/home/u" and "/.cache/" give
    // "/home/u/.cache/tumbolunex".
    return home + underHome + kGameFolder;
}

} // namespace

std::string ResolveDataFolder(const std::string& overrideDir) {
    return XdgFolder(overrideDir, "XDG_DATA_HOME", "/.local/share/");
}

std::string ResolveCacheFolder(const std::string& overrideDir) {
    return XdgFolder(overrideDir, "XDG_CACHE_HOME", "/.cache/");
}

bool EnsureFolder(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no data folder (no home folder known)";
        return false;
    }
    // Make each prefix in turn: "/a", "/a/b", "/a/b/c".
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash. After the last slash the result is
        // npos, which makes `part` the whole path and ends the loop after this round.
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == '/') continue; // "//" in the path
        if (::mkdir(part.c_str(), 0700) == 0) continue;
        // Saved because the stat below may change it.
        const int err = errno;
        struct stat st {};
        // Some systems report EACCES or EROFS for a folder that is already there.
        if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (error) {
            if (err == EEXIST) *error = "cannot create folder " + path + ": " + part + " exists and is not a folder";
            else *error = "cannot create folder " + path + ": " + part + ": " + std::strerror(err);
        }
        return false;
    }
    return true;
}

} // namespace engine
