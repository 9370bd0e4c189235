// The state store's side of the local notifications: which phrases, after how long, and
// whether the player wants them at all. The system's side is the Toolbox's notification service
// (APLNotifications in the game); without one, nothing is scheduled.
//
// Return reminders are scheduled when the game goes to the background and everything is
// cancelled when it comes back or starts (see Start and OnApplicationPause); the start screen
// adds the chest reminders while the free gift is still counting down.
#include "core/Constants.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"

namespace {
NotificationService* Notifications() { return Toolbox::Instance()->notifications; }
} // namespace

void StatePersister::ScheduleLocalNotification(const std::string& text, double seconds) {
    if (!NotificationsEnabledByUser() || !NotificationEnabledInSystem()) return;
    Notifications()->ScheduleNotification(text, seconds);
}

void StatePersister::SetReturnNotifications() {
    constexpr double kSecondsPerHour = 3600.0;
    for (const int hours : Tunables().NotificationHours()) {
        // In floating point: a remote value of a few hundred thousand hours would overflow int.
        const double delay = static_cast<double>(hours) * kSecondsPerHour;
        const auto& phrases = Constants::kReturnPhrases;
        const char* text = phrases[engine().textsRandom.Range(0, static_cast<int>(phrases.size()))];
        ScheduleLocalNotification(text, delay);
    }
}

void StatePersister::SetChestNotification(int seconds) {
    const auto& phrases = Constants::kChestPhrases;
    const char* text = phrases[engine().textsRandom.Range(0, static_cast<int>(phrases.size()))];
    ScheduleLocalNotification(text, static_cast<double>(seconds));
}

void StatePersister::AskForNotifications() {
    if (NotificationsEnabledByUser() && Notifications()) Notifications()->RegisterForNotifications();
}

void StatePersister::ClearNotifications() {
    if (auto* n = Notifications()) n->CancelAllNotifications();
}

bool StatePersister::NotificationEnabledInSystem() const {
    return Notifications() && Notifications()->NotificationsEnabled();
}
