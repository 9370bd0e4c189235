/*
 * Static calls act on one State, looked up through the Toolbox on each call, so none of them holds
 * on to another engine's data. Scheduling checks the delay, builds the notification, hands it to
 * the schedule and then raises the event; cancelling also tells the schedule before the listeners.
 * The setters replace the schedule or the clock for later calls, and the small service class at
 * the top forwards the store's calls to the same statics.
 */
#include "services/APLNotifications.h"

#include <cmath>
#include <ctime>
#include <memory>

#include "core/Toolbox.h"
#include "engine/Engine.h"

namespace {

int64_t DeviceNow() { return static_cast<int64_t>(std::time(nullptr)); }

void Warn(const std::string& line) {
    if (auto* e = engine::Engine::Current()) e->log.Warning(line);
}

// The wrapper's state for the engine that is running now, kept in its Toolbox; a new engine
// finds it fresh. Without an engine (nothing should call then) a throwaway state takes the call.
struct State {
    std::unique_ptr<platform::NotificationSchedule> schedule = std::make_unique<platform::NotificationSchedule>();
    std::function<int64_t()> now;
    APLNotifications::NotifyEvent onNotify;

    static State& Get() {
        if (Toolbox* tb = Toolbox::Instance()) return tb->Slot<State>();
        static State none;
        return none;
    }
    int64_t Now() const { return now ? now() : DeviceNow(); }
};

// The static operations as the state store's notification service.
class StoreNotificationService final : public NotificationService {
public:
    void RegisterForNotifications() override { APLNotifications::RegisterForNotifications(); }
    bool NotificationsEnabled() const override { return APLNotifications::NotificationsEnabled(); }
    void ScheduleNotification(const std::string& text, double seconds) override {
        APLNotifications::ScheduleNotification(text, std::chrono::duration<double>(seconds));
    }
    void CancelAllNotifications() override { APLNotifications::CancelAllNotifications(); }
};

} // namespace

NotificationService& APLNotifications::Service() {
    static StoreNotificationService service; // holds no state: every call goes to the running engine's
    return service;
}

void APLNotifications::RegisterForNotifications() {
    State::Get().schedule->RegisterChannel({kChannelId, kChannelName, kChannelDescription, kChannelImportance});
}

void APLNotifications::ScheduleNotification(const std::string& text, std::chrono::duration<double> delay) {
    const double seconds = delay.count();
    // The finite test is needed because NaN fails both comparisons and would otherwise pass as a
    // good delay. Zero is accepted, and so is exactly kMaxDelaySeconds, 3,153,600,000 seconds.
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > kMaxDelaySeconds) {
        Warn("Notifications: not scheduling \"" + text + "\": the delay of " + std::to_string(seconds) +
             " s is not a time from now");
        return;
    }
    auto& s = State::Get();
    // Rounds to the nearest second, halves upward: 0.4 becomes 0 and 2.5 becomes 3. The limit
    // above keeps the result far inside int64_t.
    const int64_t whole = std::llround(seconds);
    platform::LocalNotification n;
    n.channelId = kChannelId;
    n.title = kProductName;
    n.text = text;
    n.smallIcon = kSmallIcon;
    n.largeIcon = kLargeIcon;
    // Fixed as an absolute time here, so a clock set later does not move it: at 1000, a delay of
    // 90.4 gives 1090.
    n.fireTime = s.Now() + whole;
    s.schedule->Send(n);
    s.onNotify.Raise("schedule", text, whole);
}

void APLNotifications::CancelAllNotifications() {
    auto& s = State::Get();
    s.schedule->CancelAll();
    s.onNotify.Raise("cancel", "", 0);
}

void APLNotifications::SetScheduleFile(const std::string& path) {
    auto& s = State::Get();
    if (path.empty()) {
        // Destroys the old schedule, so a reference taken from Schedule() earlier must not be used
        // after this call.
        s.schedule = std::make_unique<platform::NotificationSchedule>();
        return;
    }
    s.schedule = std::make_unique<platform::NotificationSchedule>(path, Warn);
}

void APLNotifications::SetClock(std::function<int64_t()> nowSeconds) { State::Get().now = std::move(nowSeconds); }

const platform::NotificationSchedule& APLNotifications::Schedule() { return *State::Get().schedule; }

APLNotifications::NotifyEvent& APLNotifications::OnNotify() { return State::Get().onNotify; }
