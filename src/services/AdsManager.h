// The rewarded-video service. Until an ad network is wired in, no video is ever available;
// the two events are the ones every listener of video start and end subscribes to.
#pragma once

#include <functional>

#include "core/Singleton.h"
#include "engine/Event.h"

class AdsManager : public QB::QBSingleton<AdsManager> {
public:
    static const char* FullTypeName() { return "AdsManager"; }
    bool WantsUpdate() const override { return false; }

    static engine::Event<>& OnAdVideoStarted() { return Events().started; }
    static engine::Event<>& OnAdVideoFinished() { return Events().finished; }

    bool IsRewardedVideoAvailable() const { return false; }

private:
    struct StaticEvents {
        engine::Event<> started;
        engine::Event<> finished;
    };
    static StaticEvents& Events() {
        static StaticEvents e;
        return e;
    }
};
