// The game's remote tunables (prices, rewards, timers, share text, page addresses): the one
// typed view of the remote settings. Each tunable is declared once, in `Tunables` below, with
// its key, its compiled default from Constants and the range a remote value must fall in; every
// read goes to the settings service with that default (nothing is cached) and is checked
// against that range here, so no caller needs to check it again. With no service every read
// returns the compiled default.
//
// A number outside its range is clamped into it, and one line naming the key, the value and
// the range goes to the log function: a price cannot go negative and hand out coins, a reward
// cannot be made absurd by a typing slip in the remote configuration.
//
// The two array settings hold JSON text such as [24, 48, 72, 168]. A value that is not a JSON
// array of numbers (bad JSON, another JSON type, a non-number element, a number outside int),
// or one whose length is outside the tunable's range, reads as the compiled default array, and
// one line naming the key and the text goes to the log function. Elements outside the element
// range are clamped like single numbers. Fractional elements are truncated toward zero.
//
// The prize table GiftValues must also keep its shape: only its first entry may be the
// character slot (negative), no entry is 0 (a prize of nothing), and at least one is a coin
// amount (the draw falls back to coins once every chest character is open). A table that breaks
// it reads as the default table, with one log line.
#pragma once

#include <climits>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/Constants.h"

namespace engine {
class RemoteSettings;
}

struct IntTunable {
    const char* key;
    int defaultValue;
    int min; // smallest value taken as it stands
    int max; // largest value taken as it stands
};

struct StringTunable {
    const char* key;
    const char* defaultValue;
};

struct IntArrayTunable {
    const char* key;
    std::span<const int> defaultValue;
    int minLength, maxLength; // a list of another length reads as the default
    int min, max;             // each element's range
};

// Every tunable, once.
namespace Tunables {
using C = Constants;
constexpr int kMaxCoins = 1'000'000; // any single price or reward, in coins

inline constexpr StringTunable kShareString{C::kShareStringParseKey, C::kShareStringDefaultValue};
inline constexpr StringTunable kShareURL{C::kShareURLAndroidParseKey, C::kShareURLAndroidDefaultValue};
inline constexpr StringTunable kPrivacyURL{C::kPrivacyURLParseKey, C::kPrivacyURLDefaultValue};
inline constexpr StringTunable kTermsURL{C::kTermsURLParseKey, C::kTermsURLDefaultValue};
inline constexpr IntTunable kLowPriceTier{C::kLowPriceTierParseKey, C::kLowPriceTierDefaultValue, 0, kMaxCoins};
inline constexpr IntTunable kHighPriceTier{C::kHighPriceTierParseKey, C::kHighPriceTierDefaultValue, 0, kMaxCoins};
// Seconds; up to thirty days.
inline constexpr IntTunable kTimeToGift{C::kTimeToGiftParseKey, C::kTimeToGiftDefaultValue, 0, 30 * 24 * 3600};
// At least one video, or a video character would open without any.
inline constexpr IntTunable kVideosForOpenChar{C::kVideosForOpenCharParseKey, C::kVideosForOpenCharDefaultValue, 1,
                                               1000};
inline constexpr IntTunable kCoinsForVideo{C::kCoinsForVideoParseKey, C::kCoinsForVideoDefaultValue, 0, kMaxCoins};
// Runs between two end-of-game chests; 0 offers none.
inline constexpr IntTunable kGameToShowEndGameChest{C::kGameToShowEndGameChestParseKey,
                                                    C::kGameToShowEndGameChestDefaultValue, 0, 1000};
inline constexpr IntTunable kMaxVideosPerDay{C::kMaxVideosPerDayParseKey, C::kMaxVideosPerDayDefaultValue, 0,
                                             1'000'000};
inline constexpr IntTunable kCoinsForRevive{C::kCoinsForReviveParseKey, C::kCoinsForReviveDefaultValue, 0, kMaxCoins};
inline constexpr IntTunable kSubscriptionCoins{C::kSubscriptionCoinsParseKey, C::kSubscriptionCoinsDefaultValue, 0,
                                               kMaxCoins};
// The gift draw: -1 is its special entry, the rest are coin amounts; it needs one entry to draw.
inline constexpr IntArrayTunable kGiftValues{
    C::kGiftValuesParseKey, C::kGiftValuesDefaultValue, 1, 1000, -1, kMaxCoins};
// Hours; an empty list schedules no reminder, and the notification wrapper itself refuses a
// delay that is not ahead, so the elements are taken as they come.
inline constexpr IntArrayTunable kNotificationHours{
    C::kNotificationHoursParseKey, C::kNotificationHoursDefaultValue, 0, 1000, INT_MIN, INT_MAX};
} // namespace Tunables

class RemoteTunables {
public:
    using LogFn = std::function<void(const std::string&)>;

    explicit RemoteTunables(const engine::RemoteSettings* service = nullptr, LogFn log = {})
        : _service(service),
          _log(std::move(log)) {}

    // Any tunable, read, checked and clamped as above.
    int Get(const IntTunable& t) const;
    std::string Get(const StringTunable& t) const;
    std::vector<int> Get(const IntArrayTunable& t) const;

    std::string ShareString() const { return Get(Tunables::kShareString); } // {0} stands for the score
    std::string ShareURL() const { return Get(Tunables::kShareURL); }
    std::string PrivacyURL() const { return Get(Tunables::kPrivacyURL); }
    std::string TermsURL() const { return Get(Tunables::kTermsURL); }
    int LowPriceTier() const { return Get(Tunables::kLowPriceTier); }
    int HighPriceTier() const { return Get(Tunables::kHighPriceTier); }
    int TimeToGift() const { return Get(Tunables::kTimeToGift); } // seconds
    int VideosForOpenChar() const { return Get(Tunables::kVideosForOpenChar); }
    int CoinsForVideo() const { return Get(Tunables::kCoinsForVideo); }
    int GameToShowEndGameChest() const { return Get(Tunables::kGameToShowEndGameChest); }
    int MaxVideosPerDay() const { return Get(Tunables::kMaxVideosPerDay); }
    int CoinsForRevive() const { return Get(Tunables::kCoinsForRevive); }
    int SubscriptionCoins() const { return Get(Tunables::kSubscriptionCoins); }
    std::vector<int> GiftValues() const; // checked for its shape too (above)
    std::vector<int> NotificationHours() const { return Get(Tunables::kNotificationHours); } // hours

    // The array rule above for any key, with no length or element range.
    static std::vector<int> ReadIntArray(const engine::RemoteSettings* service, const std::string& key,
                                         std::span<const int> defaultValue, const LogFn& log);

private:
    int Clamped(const char* key, int value, int min, int max) const;

    const engine::RemoteSettings* _service;
    LogFn _log;
};
