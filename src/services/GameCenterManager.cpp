#include "services/GameCenterManager.h"

#include "core/Toolbox.h"

void GameCenterManager::Awake() {
    gameObject().MarkDontDestroyOnLoad();
    if (auto* tb = Toolbox::Instance()) tb->gameCenterManager = this;
}

void GameCenterManager::ReportScore(const std::string& leaderboardName, int64_t score) {
    if (!_serviceAvailable) return; // dropped silently while signed out
    OnReported.Raise(leaderboardName, score);
}
