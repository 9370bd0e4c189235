// The leaderboard wrapper. The local player counts as signed in; every report is announced on
// `OnReported` (the trace and the local boards listen there).
#pragma once

#include <cstdint>
#include <string>

#include "core/Singleton.h"
#include "engine/Event.h"

class GameCenterManager : public QB::QBSingleton<GameCenterManager> {
public:
    static const char* FullTypeName() { return "GameCenterManager"; }
    bool WantsUpdate() const override { return false; }

    void Awake() override;
    bool IsAuthenticated() const { return _serviceAvailable; }
    void ReportScore(const std::string& leaderboardName, int64_t score);

    engine::Event<const std::string&, int64_t> OnReported;

private:
    bool _serviceAvailable = true; // result of the last sign-in attempt
};
