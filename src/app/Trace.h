// The trace of a headless run: JSON lines of the game's observable state, the contract that
// tests, tools and benchmarks read. Every line has `t` (seconds since launch, unscaled clock),
// `frame` and `ev`.
#pragma once

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "content/GameScene.h"

namespace platform {
class FileAnalytics;
}
class AdsManager;
class StartUIController;
namespace QB {
class TimeManager;
}

namespace app {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Opens the file; false with `error` set when it cannot be written.
    bool Open(const std::string& path, std::string& error);
    // Writes out what is buffered and closes the file; false with `error` set when any of the
    // trace could not be written. Nothing is traced after it.
    bool Close(std::string& error);
    // Hooks the log, so that lines written while the scene is being built are traced too.
    void AttachLog(engine::Engine& engine);
    // Hooks the trusted clock's readiness.
    void AttachClock(QB::TimeManager& clock);
    // Hooks the rewarded-video events.
    void AttachAds(AdsManager& ads);
    // Hooks the analytics events.
    void AttachAnalytics(platform::FileAnalytics& analytics);
    // Hooks the scene's events. Call once, after the scene is built.
    void Attach(engine::Engine& engine, const content::GameScene& scene);
    // Once per frame after the step: direction changes and snapshots.
    void AfterFrame(int traceEvery);
    void Event(const char* ev, nlohmann::json fields);
    bool isOpen() const { return _file != nullptr; }

private:
    nlohmann::json Snapshot() const;
    // The coin counter's counts, the allowance, the free gift, flights, the badge and the chest.
    void AttachEconomy(StartUIController& ui);

    std::FILE* _file = nullptr;
    std::string _path;
    engine::Engine* _engine = nullptr;
    content::GameScene _scene;
};

} // namespace app
