// What the state store asks of the services in the layer above it. The store sits below the
// services (they read and write it), so it knows them only through these interfaces, which the
// services implement and put in the Toolbox.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Object.h"

// The leaderboard service as the store reports to it (GameCenterManager).
class ScoreReporter {
public:
    // Reports under one of the game's leaderboard names ("SCORE_LEADERBOARD", ...).
    virtual void ReportScore(const std::string& leaderboardName, int64_t score) = 0;
    // The implementing component's life, so that a Ref can hold the reporter.
    virtual std::weak_ptr<engine::LifeToken> Life() const = 0;

protected:
    ~ScoreReporter() = default;
};

// The system's local notifications as the store uses them (APLNotifications).
class NotificationService {
public:
    virtual void RegisterForNotifications() = 0;
    virtual bool NotificationsEnabled() const = 0;
    // `text` as the body of one notification firing `seconds` from now.
    virtual void ScheduleNotification(const std::string& text, double seconds) = 0;
    virtual void CancelAllNotifications() = 0;

protected:
    ~NotificationService() = default;
};
