/*
 * Holds notification channels and pending notifications in memory and mirrors them to a JSON file.
 * The constructor that takes a path loads the file; after that, registering, sending and
 * cancelling change the vectors first and then write the whole schedule again. ToJsonText and
 * Parse are two halves of one format and have to change together. Load turns writing off when a
 * broken file could not be moved away, and the schedule then lives on in memory. DueReminders
 * stands apart: it only filters a list of entries against a given time.
 */
#include "platform/NotificationSchedule.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <span>

#include <nlohmann/json.hpp>

#include "engine/storage/AtomicFile.h"
#include "engine/storage/Json.h"

namespace platform {

namespace {

// ToJsonText writes this number and Parse accepts no other, so raising it makes existing files
// count as broken: they are moved aside and the schedule starts empty.
constexpr int kFormatVersion = 1;

std::string LocalTimeText(int64_t epochSeconds) {
    // Guards the cast below where time_t is narrower than 64 bits; where it is as wide, the test
    // never holds.
    if (epochSeconds < std::numeric_limits<std::time_t>::min() ||
        epochSeconds > std::numeric_limits<std::time_t>::max())
        return "";
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    // The conversion fails when the year does not fit the tm field. The text is then empty, which
    // does no harm because Parse never reads it.
    if (!localtime_r(&t, &local)) return "";
    char buf[64];
    // The result looks like "2024-01-01 12:00:00 +0000", 25 characters, well inside the buffer.
    // strftime returns the length written, which sizes the string.
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z", &local);
    return std::string(buf, n);
}

// Reads one string member; false with `error` naming the field when it is missing or not text.
bool ReadString(const nlohmann::json& obj, const char* key, const std::string& where, std::string& out,
                std::string* error) {
    // `out` is left untouched on failure.
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) {
        if (error) *error = where + "." + key + ": missing or not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

} // namespace

NotificationSchedule::NotificationSchedule(std::string path, LogFn log)
    : _path(std::move(path)),
      _log(std::move(log)) {
    Load();
}

bool NotificationSchedule::HasChannel(const std::string& id) const {
    for (const auto& c : _channels)
        if (c.id == id) return true;
    return false;
}

void NotificationSchedule::RegisterChannel(const NotificationChannel& channel) {
    // A known id is replaced in place, so the order of channels stays that of first registration.
    // Pending entries are not revisited: one sent before its channel existed keeps its mark.
    for (auto& c : _channels) {
        if (c.id != channel.id) continue;
        if (c.name == channel.name && c.description == channel.description && c.importance == channel.importance)
            return; // nothing changed: no write
        c = channel;
        Write();
        return;
    }
    _channels.push_back(channel);
    Write();
}

void NotificationSchedule::Send(const LocalNotification& notification) {
    // Whether the channel exists is settled at this moment and stored with the entry, so a channel
    // has to be registered before the send to count.
    _pending.push_back({notification, HasChannel(notification.channelId)});
    Write();
}

void NotificationSchedule::CancelAll() {
    if (_pending.empty()) return; // every start and every return cancels; spare the disk
    // Only pending notifications go; the channels stay registered.
    _pending.clear();
    Write();
}

std::string NotificationSchedule::ToJsonText() const {
    nlohmann::json root;
    // The JSON library keeps object keys sorted by name, so the file lists channels, pending and
    // then version, whatever the order of assignment here.
    root["version"] = kFormatVersion;
    nlohmann::json channels = nlohmann::json::array();
    for (const auto& c : _channels)
        channels.push_back(
            {{"id", c.id}, {"name", c.name}, {"description", c.description}, {"importance", c.importance}});
    root["channels"] = std::move(channels);
    nlohmann::json pending = nlohmann::json::array();
    for (const auto& e : _pending) {
        const auto& n = e.notification;
        // Parse looks for these same keys, and "channel" is the one whose name differs from its
        // field, channelId. A renamed key here makes the next start reject the file.
        pending.push_back({{"channel", n.channelId},
                           {"channelRegistered", e.channelRegistered},
                           {"title", n.title},
                           {"text", n.text},
                           {"smallIcon", n.smallIcon},
                           {"largeIcon", n.largeIcon},
                           {"fireTime", n.fireTime},
                           // For people reading the file; the loader goes by fireTime.
                           {"fireTimeLocal", LocalTimeText(n.fireTime)}});
    }
    root["pending"] = std::move(pending);
    // Texts are the game's own, but never let a stray byte throw out of a save.
    return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool NotificationSchedule::Parse(const std::string& text, std::vector<NotificationChannel>& channelsOut,
                                 std::vector<Entry>& pendingOut, std::string* error) {
    // Emptied first and filled only at the very end, so each failing return in between leaves both
    // outputs empty.
    channelsOut.clear();
    pendingOut.clear();
    // Returns false so that a check can store its reason and leave in one statement.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    nlohmann::json root;
    std::string where;
    if (!engine::ParseJson(text, root, &where)) return fail("not JSON (" + where + ")");
    if (!root.is_object()) return fail("not a JSON object");
    const auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer() || version->get<int64_t>() != kFormatVersion)
        return fail("version: expected " + std::to_string(kFormatVersion));

    std::vector<NotificationChannel> channels;
    std::vector<Entry> pending;
    const auto ch = root.find("channels");
    if (ch == root.end() || !ch->is_array()) return fail("channels: missing or not an array");
    for (std::size_t i = 0; i < ch->size(); ++i) {
        const auto& c = (*ch)[i];
        // The path to the element, to which ReadString adds the field: a second channel without a
        // name gives "channels[1].name: missing or not a string".
        const std::string where = "channels[" + std::to_string(i) + "]";
        if (!c.is_object()) return fail(where + ": not an object");
        NotificationChannel out;
        std::string why;
        // Evaluation stops at the first bad field, so `why` names that one.
        if (!ReadString(c, "id", where, out.id, &why) || !ReadString(c, "name", where, out.name, &why) ||
            !ReadString(c, "description", where, out.description, &why))
            return fail(why);
        const auto imp = c.find("importance");
        // The range also makes the later cast to int lossless. An unsigned value of 2^63 or more
        // turns negative when read as int64_t and so fails the lower bound.
        if (imp == c.end() || !imp->is_number_integer() || imp->get<int64_t>() < 0 || imp->get<int64_t>() > 5)
            return fail(where + ".importance: not an integer from 0 to 5");
        out.importance = static_cast<int>(imp->get<int64_t>());
        channels.push_back(std::move(out));
    }

    const auto pe = root.find("pending");
    if (pe == root.end() || !pe->is_array()) return fail("pending: missing or not an array");
    for (std::size_t i = 0; i < pe->size(); ++i) {
        const auto& p = (*pe)[i];
        const std::string where = "pending[" + std::to_string(i) + "]";
        if (!p.is_object()) return fail(where + ": not an object");
        Entry out;
        auto& n = out.notification;
        std::string why;
        if (!ReadString(p, "channel", where, n.channelId, &why) || !ReadString(p, "title", where, n.title, &why) ||
            !ReadString(p, "text", where, n.text, &why) || !ReadString(p, "smallIcon", where, n.smallIcon, &why) ||
            !ReadString(p, "largeIcon", where, n.largeIcon, &why))
            return fail(why);
        const auto fire = p.find("fireTime");
        if (fire == p.end() || !fire->is_number_integer()) return fail(where + ".fireTime: missing or not an integer");
        // An unsigned value beyond the signed range would wrap; refuse it rather than invent a time.
        if (fire->is_number_unsigned() &&
            fire->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return fail(where + ".fireTime: out of range");
        n.fireTime = fire->get<int64_t>();
        const auto reg = p.find("channelRegistered");
        // The mark is optional and counts as false when absent, but a value of another type makes
        // the file invalid.
        if (reg != p.end() && !reg->is_boolean()) return fail(where + ".channelRegistered: not true or false");
        out.channelRegistered = reg != p.end() && reg->get<bool>();
        pending.push_back(std::move(out));
    }
    // Reached only when each channel and entry passed, so a caller never sees half a schedule.
    channelsOut = std::move(channels);
    pendingOut = std::move(pending);
    return true;
}

void NotificationSchedule::Load() {
    _channels.clear();
    _pending.clear();
    _canWrite = true;
    if (_path.empty()) return;
    engine::RemoveStaleTemporaries(_path); // what a write cut short by a kill left behind
    std::vector<unsigned char> bytes;
    std::string why;
    // A missing file returns with writing still allowed, so the first change creates it. A failed
    // read and a text that does not parse both leave the switch and go on to the step that moves
    // the file aside.
    switch (engine::ReadWholeFile(_path, kMaxFileSize, bytes, &why, engine::Links::Refuse)) {
    case engine::ReadStatus::Missing: return;
    case engine::ReadStatus::Failed: break;
    case engine::ReadStatus::Ok: {
        const std::string text(bytes.begin(), bytes.end());
        // Reading straight into the members is fine because Parse leaves them empty when it fails.
        if (Parse(text, _channels, _pending, &why)) return;
        break;
    }
    }
    // Unusable: kept aside for a look later, like the other files of the data folder, rather
    // than written over by the next schedule.
    std::string asideError;
    // An empty name means the file is still in its place. Changes are then kept in memory only
    // until Load succeeds in a new object.
    const std::string aside = engine::KeepAside(_path, {}, &asideError);
    _canWrite = !aside.empty(); // a file left in place is never written over
    Say("Notifications: " + _path + ": " + why + "; starting with an empty schedule" +
        (aside.empty() ? " (could not move the file aside: " + asideError + ")" : " (kept as " + aside + ")"));
}

void NotificationSchedule::Write() {
    // The callers have already changed the vectors, so skipping the write loses nothing within
    // this run.
    if (_path.empty() || !_canWrite) return;
    const std::string text = ToJsonText();
    std::string why;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    // A failed save is only logged. Since the whole schedule is written each time, the next change
    // that succeeds also stores what this one could not.
    if (!engine::WriteFileAtomically(_path, std::span<const unsigned char>(data, text.size()), engine::FileHooks{},
                                     &why))
        Say("Notifications: could not save the schedule: " + why);
}

std::vector<LocalNotification> DueReminders(const std::vector<NotificationSchedule::Entry>& pending, int64_t now) {
    std::vector<LocalNotification> out;
    for (const NotificationSchedule::Entry& e : pending) {
        const LocalNotification& n = e.notification;
        // A reminder due exactly now is included: with `now` at 100, fire times up to 100 are
        // listed and 101 is not.
        if (n.fireTime > now) continue;
        // Only title and text are compared, so the same message sent for several days appears
        // once. The copy kept is the first one sent, with its own channel, icons and fire time.
        const bool listed = std::any_of(out.begin(), out.end(), [&n](const LocalNotification& o) {
            return o.title == n.title && o.text == n.text;
        });
        if (!listed) out.push_back(n);
    }
    return out;
}

} // namespace platform
