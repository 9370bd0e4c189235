#include "platform/FileAnalytics.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "engine/storage/AtomicFile.h"

namespace platform {

namespace {
constexpr const char* kPrefix = "[Analytics] ";
}

FileAnalytics::FileAnalytics(std::string path, LogFn log, std::function<std::time_t()> clock)
    : _path(std::move(path)),
      _log(std::move(log)),
      _clock(std::move(clock)) {
    if (!_clock) _clock = [] { return std::time(nullptr); };
}

FileAnalytics::~FileAnalytics() {
    if (_file) std::fclose(_file);
}

void FileAnalytics::Activate(const AnalyticsConfig& config) {
    _config = config;
    _activated = true;
}

bool FileAnalytics::EnsureOpen() {
    if (_file) return true;
    if (_path.empty() || _openFailed) return false;
    // Owner-only, appended to, never truncated; never through a link planted in its place.
    std::string why;
    const int fd = engine::OpenForAppending(_path, &why);
    if (fd >= 0) {
        _file = ::fdopen(fd, "a");
        if (!_file) why = std::strerror(errno);
    }
    if (!_file) {
        if (fd >= 0) ::close(fd);
        _openFailed = true;
        if (_log) _log(std::string(kPrefix) + _path + ": cannot open for appending: " + why);
        return false;
    }
    return true;
}

void FileAnalytics::Track(const std::string& name, const nlohmann::json& params) {
    nlohmann::json p = params;
    if (p.is_null()) p = nlohmann::json::object();
    else if (!p.is_object()) p = nlohmann::json{{"value", params}};
    if (EnsureOpen()) {
        const nlohmann::json line = {{"t", static_cast<int64_t>(_clock())}, {"name", name}, {"params", p}};
        // Parameters carry outside text (links); bytes that are not UTF-8 are replaced, and the
        // JSON escapes keep a line break inside a value from splitting the line.
        const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // fputs may only fill the buffer, so a full disk can first show in fflush. The stream
        // stays open after a failure and the next event tries again.
        if (std::fputs(text.c_str(), _file) < 0 || std::fflush(_file) != 0) {
            if (_log)
                _log(std::string(kPrefix) + _path + ": could not write event \"" + name +
                     "\": " + std::strerror(errno));
        }
    }
    OnTracked.Raise(name, p);
}

} // namespace platform
