#include "services/GameCenterManager.h"

#include "core/Toolbox.h"
#include "engine/storage/RemoteSettings.h"
#include "platform/LocalBoards.h"
#include "ui/BoardsOverlay.h"

std::vector<Leaderboard> GameCenterManager::GameLeaderboards() {
    // The ids are settings; these defaults name the two boards of the local stand-in, so a
    // player without any settings still keeps scores.
    return {
        {"SCORE_LEADERBOARD_SCORE", "", kLocalMaxScoreBoard, kMaxScoreBoardSetting, "BEST SCORE"},
        {"COINS_LEADERBOARD", "", kLocalMaxScoreBoard, kMaxScoreBoardSetting, "BEST SCORE"},
        {"SCORE_LEADERBOARD", "", kLocalMaxLevelBoard, kMaxLevelBoardSetting, "MAX LEVEL"},
    };
}

platform::LocalBoards& GameCenterManager::boards() {
    if (!_service) {
        engine::Engine* e = &engine();
        _service = std::make_shared<platform::LocalBoards>(platform::LocalBoards::ConfigFrom(e->remote(), ""),
                                                           [e](const std::string& line) { e->log.Info(line); });
    }
    return *_service;
}

void GameCenterManager::Awake() {
    gameObject().MarkDontDestroyOnLoad();
    if (auto* tb = Toolbox::Instance()) tb->gameCenterManager = this;
    InitPlatform();
}

bool GameCenterManager::IsAuthenticated() const { return _service && _service->IsSignedIn(); }

std::optional<std::string> GameCenterManager::Username() const {
    if (!_service) return std::nullopt;
    return _service->UserName();
}

void GameCenterManager::InitPlatform() {
    engine().log.Info("GCM: Init platform");
    // The local boards are the only social platform of this build; making them active is
    // choosing them here.
    boards().SetDebugLog(false);
    Authenticate([this](bool success, const std::string& message) {
        engine().log.Info(std::string("[GameCenterManager] available: ") + (success ? "True" : "False"));
        engine().log.Info("[GameCenterManager] answer: " + message);
        _serviceAvailable = success;
    });
}

void GameCenterManager::Authenticate(const std::function<void(bool, const std::string&)>& done) {
    boards().Authenticate(done);
}

std::string GameCenterManager::BoardIdFor(const std::string& leaderboardName) const {
    for (const auto& row : _leaderboards) {
        if (row.name != leaderboardName) continue;
        if (row.androidIDSetting.empty()) return row.androidID;
        return engine().remote().GetString(row.androidIDSetting, row.androidID);
    }
    return {};
}

void GameCenterManager::ReportScore(const std::string& leaderboardName, int64_t score) {
    if (!IsAuthenticated()) return; // lost: nothing is queued for a later sign-in
    const std::string id = BoardIdFor(leaderboardName);
    if (id.empty()) return;
    engine().log.Info("GCM: Reporting to LB with ID: " + id);
    boards().ReportScore(id, score, [](bool) {});
    OnReported.Raise(leaderboardName, score);
}

void GameCenterManager::ReportScore(int64_t score) {
    if (!_leaderboards.empty()) ReportScore(_leaderboards.front().name, score);
}

void GameCenterManager::ShowLeaderboard() {
    if (!IsAuthenticated()) return;
    std::vector<BoardsOverlay::Section> sections;
    for (const auto& row : _leaderboards) {
        const std::string id = BoardIdFor(row.name);
        if (id.empty()) continue;
        bool seen = false;
        for (const auto& s : sections) seen = seen || s.boardId == id;
        if (seen) continue;
        const platform::Board* b = boards().Find(id);
        sections.push_back(
            {id, row.title.empty() ? row.name : row.title, b ? b->entries : std::vector<platform::BoardEntry>{}});
    }
    std::function<void()> watch;
    if (hasBestRun && watchBestRun && hasBestRun()) watch = watchBestRun;
    BoardsOverlay::Open(engine(), Username().value_or(""), std::move(sections), std::move(watch));
}
