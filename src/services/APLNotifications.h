// The game's wrapper over the system's local notification service: one channel, one title,
// fixed icons, and fire times counted from the device's clock.
//
// All static. What it talks to belongs to the running engine and is kept in its Toolbox: the
// desktop stand-in schedule (platform/NotificationSchedule.h), in memory until the app gives it
// a file in the data folder with SetScheduleFile, and a clock that tests may replace. So that
// state starts afresh with every new engine, and a test or a restarted game never sees another
// one's schedule. The state store reaches it as the Toolbox's notification service (Service()
// below, put there by the game scene). Main thread only.
//
// Every schedule and cancel is announced on OnNotify (the trace listens there).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/StoreServices.h"
#include "engine/Event.h"
#include "platform/NotificationSchedule.h"

class APLNotifications {
public:
    static constexpr const char* kChannelId = "channel_id";
    static constexpr const char* kChannelName = "Default Channel";
    static constexpr const char* kChannelDescription = "Generic notifications";
    static constexpr int kChannelImportance = 3;              // the platform's Default (None 0, Low 2, High 4)
    static constexpr const char* kProductName = "TumboLunex"; // the title; a build setting of the app
    static constexpr const char* kSmallIcon = "icon_0";
    static constexpr const char* kLargeIcon = "icon_1";
    // Longest delay accepted, in seconds (about a century); anything longer is a bad setting,
    // not a reminder, and would overflow the fire time.
    static constexpr double kMaxDelaySeconds = 100.0 * 365.0 * 24.0 * 3600.0;

    // Registers the game's one channel (id, name, description, importance above).
    static void RegisterForNotifications();
    // The system lets the game notify; always so on the phone and on the desktop.
    static bool NotificationsEnabled() { return true; }
    // One notification on "channel_id" with the product name as title and `text` as body,
    // firing at the device's time now + `delay`. A negative, non-finite or absurdly long delay
    // is refused with a log line.
    static void ScheduleNotification(const std::string& text, std::chrono::duration<double> delay);
    // Cancels every pending notification of the game.
    static void CancelAllNotifications();

    // ---- wiring -----------------------------------------------------------------------------
    // These operations as the state store's notification service (for Toolbox::notifications).
    static NotificationService& Service();
    // Keeps the schedule in this file from now on (read now; written on every change). Call it
    // once the engine exists; "" goes back to an in-memory schedule.
    static void SetScheduleFile(const std::string& path);
    // Seconds since the Unix epoch; empty restores the device clock.
    static void SetClock(std::function<int64_t()> nowSeconds);
    static const platform::NotificationSchedule& Schedule();

    // op is "schedule" (text, whole seconds from now) or "cancel" ("", 0).
    using NotifyEvent = engine::Event<const std::string& /*op*/, const std::string& /*text*/, int64_t /*seconds*/>;
    static NotifyEvent& OnNotify();
};
