// Passes the link that opened the game, and every link delivered while it runs, to the
// attribution SDK as one event carrying the link as its "deeplinkurl" callback parameter.
//
// The application's links live in AppLinks: the launch link (the command line's --deeplink)
// and the deep-link-activated event. The attribution event is named by its event token, an
// account setting; with no token the SDK has nothing to file the event under and it is dropped
// with a log line.
#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/Object.h"

namespace platform {
class Analytics;
}

// The application's links, kept in the running engine's Toolbox (a new engine starts with none).
class AppLinks {
public:
    static AppLinks& Current();

    std::string absoluteURL;                             // the link that opened the game; "" when none
    engine::Event<const std::string&> deepLinkActivated; // a link delivered while running

    // Call before the first frame with the link that opened the game.
    static void SetLaunchLink(const std::string& url) { Current().absoluteURL = url; }
    // A link that arrives while the game runs: becomes the current link and is announced.
    static void Deliver(const std::string& url);
};

class GetDeeplink : public engine::Component {
public:
    static constexpr const char* kEventTokenSetting = "DeeplinkEventToken"; // 6 characters
    static constexpr const char* kCallbackParameter = "deeplinkurl";
    static constexpr const char* kNoLink = "[none]";

    std::string deeplinkURL;                  // the last link that opened the game, or "[none]"
    platform::Analytics* analytics = nullptr; // where attribution events go; null drops them

    bool WantsUpdate() const override { return false; }
    void Start() override;
    void OnDestroy() override;

    void onDeepLinkActivated(const std::string& url);

private:
    engine::Routine StartRoutine();
    engine::Event<const std::string&>::Token _subscription = 0;
};
