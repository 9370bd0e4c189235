// Starts the analytics SDK when the application loads, before the first scene, and tells it
// whether this is an update of an install that ran before (the state store writes "FirstStart"
// on the first start ever, so the key's presence means the game ran here before).
//
// The API key is an account setting read from the remote settings; it is handed to the SDK and
// never logged.
#pragma once

#include <string>

namespace engine {
class Engine;
class PrefsStore;
} // namespace engine
namespace platform {
class FileAnalytics;
}

class AnalyticsActivator {
public:
    static constexpr const char* kApiKeySetting = "AnalyticsApiKey"; // a 36-character UUID
    static constexpr const char* kFirstStartKey = "FirstStart";

    // Call once the preferences are open and before the scene is built.
    static void Activate(engine::Engine& engine, platform::FileAnalytics& sdk);
    // True when the preferences have no "FirstStart" key (of the current engine; true without one).
    static bool IsFirstLaunch();
    static bool IsFirstLaunch(const engine::PrefsStore& prefs);
};
