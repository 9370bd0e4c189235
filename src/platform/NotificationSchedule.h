// Local notifications: the operating system's notification service as the game sees it, and the
// desktop stand-in for it.
//
// A phone keeps the game's channels and pending notifications and shows each one at its fire
// time while the game is away. The desktop has nothing to show them with, so the stand-in keeps
// the same schedule as a JSON file in the data folder: the channels registered and, for every
// pending notification, its text, its channel and when it would fire. A player or a tool can
// read what would have appeared and when. Every change is written at once and crash-safely (the
// game may be killed right after it goes to the background), and a file that cannot be read
// back counts as an empty schedule, with the reason in the log.
//
// A notification sent on a channel that was never registered is kept, marked as such: the
// game sends on its one channel whether or not the player has been asked yet, and a phone
// without the channel would not show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3; // None 0, Low 2, Default 3, High 4
};

struct LocalNotification {
    std::string channelId;
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    int64_t fireTime = 0; // seconds since the Unix epoch (shown in the device's local time)
};

// The calls the game makes into the system's notification service.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    virtual void Send(const LocalNotification& notification) = 0;
    virtual void CancelAll() = 0;
};

class NotificationSchedule : public LocalNotifications {
public:
    using LogFn = std::function<void(const std::string&)>;

    static constexpr std::size_t kMaxFileSize = 1u << 20; // bytes; a larger file counts as broken

    struct Entry {
        LocalNotification notification;
        bool channelRegistered = false; // the channel existed when it was sent
    };

    // An in-memory schedule: nothing is written until a file is given.
    NotificationSchedule() = default;
    // The schedule kept in `path`, read now; a missing file is an empty schedule, a broken one
    // too (said through `log`). Changes are written back to `path`.
    explicit NotificationSchedule(std::string path, LogFn log = {});

    // Re-registering a channel id replaces its name, description and importance.
    void RegisterChannel(const NotificationChannel& channel) override;
    void Send(const LocalNotification& notification) override;
    void CancelAll() override;

    const std::vector<NotificationChannel>& channels() const { return _channels; }
    const std::vector<Entry>& pending() const { return _pending; }
    const std::string& path() const { return _path; }
    bool HasChannel(const std::string& id) const;

    // The file's text for the current schedule; Parse reads it back. Parse returns false with
    // `error` naming the field (e.g. "pending[1].fireTime: not an integer") and leaves the
    // outputs empty.
    std::string ToJsonText() const;
    static bool Parse(const std::string& text, std::vector<NotificationChannel>& channels, std::vector<Entry>& pending,
                      std::string* error);

private:
    void Load();
    void Write();
    void Say(const std::string& line) const {
        if (_log) _log(line);
    }

    std::string _path;     // "" keeps the schedule in memory only
    bool _canWrite = true; // off while a broken file could not be moved out of the way
    LogFn _log;
    std::vector<NotificationChannel> _channels;
    std::vector<Entry> _pending; // in the order sent
};

// The reminders a page can list when it is shown again, having no notifications of its own:
// those that fell due by `now` (what a phone would have shown while the game was away), each
// title and text once, in the order sent. Ones dated later are left out: nothing will ever
// deliver them to a page.
std::vector<LocalNotification> DueReminders(const std::vector<NotificationSchedule::Entry>& pending, int64_t now);

} // namespace platform
