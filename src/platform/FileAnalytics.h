// The analytics and attribution SDKs of the desktop build: every event becomes one JSON line
//   {"t": <unix seconds>, "name": "...", "params": {...}}
// appended to a file in the data folder and flushed at once, so a crash loses at most the line
// being written. Each event is also raised on `OnTracked` (the trace listens there), whether or
// not the file could be written.
//
// Activation keeps the configuration it was given; the API key is held for the SDK only and is
// never written to the file or the log.
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "engine/Event.h"
#include "platform/Analytics.h"

namespace platform {

struct AnalyticsConfig {
    std::string apiKey;                   // the account's key (a UUID); a secret
    bool firstActivationAsUpdate = false; // the app ran on this device before the SDK came
};

class FileAnalytics : public Analytics {
public:
    using LogFn = std::function<void(const std::string&)>;

    static constexpr const char* kFileName = "analytics.jsonl"; // in the data folder

    // `path` empty: events are only raised, not written.
    explicit FileAnalytics(std::string path, LogFn log = {}, std::function<std::time_t()> clock = {});
    ~FileAnalytics() override;
    FileAnalytics(const FileAnalytics&) = delete;
    FileAnalytics& operator=(const FileAnalytics&) = delete;

    void Activate(const AnalyticsConfig& config);
    bool activated() const { return _activated; }
    bool firstActivationAsUpdate() const { return _config.firstActivationAsUpdate; }

    // `params` should be an object; null counts as {} and anything else is kept as {"value": ...}.
    void Track(const std::string& name, const nlohmann::json& params) override;

    engine::Event<const std::string&, const nlohmann::json&> OnTracked; // name, params (an object)

    const std::string& path() const { return _path; }

private:
    bool EnsureOpen();

    std::string _path;
    LogFn _log;
    std::function<std::time_t()> _clock;
    std::FILE* _file = nullptr;
    bool _openFailed = false; // said once; later events are still raised
    bool _activated = false;
    AnalyticsConfig _config;
};

} // namespace platform
