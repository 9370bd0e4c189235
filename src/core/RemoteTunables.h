// The game's remote tunables (prices, rewards, timers, share text, page addresses), each read
// from the remote settings service with its compiled default from Constants on every call.
// Nothing is cached. With no service every read returns the compiled default.
//
// The two array settings hold JSON text such as [24, 48, 72, 168]. A value that is not a JSON
// array of numbers (bad JSON, another JSON type, a non-number element, a number outside int)
// reads as the compiled default array, and one line naming the key and the text goes to the
// log function. Fractional elements are truncated toward zero.
//
// Every coin amount, price and count is held to a sane range when read (a negative price would
// hand coins out, a huge grant would overflow the balance): a value outside its range reads as
// the nearest end, with one log line. The prize table must keep its shape (a first entry that
// may be negative for the character slot, then positive coin amounts); one that does not reads
// as the default table, with one log line.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace engine {
class RemoteSettings;
}

class RemoteTunables {
public:
    using LogFn = std::function<void(const std::string&)>;

    explicit RemoteTunables(const engine::RemoteSettings* service = nullptr, LogFn log = {})
        : _service(service), _log(std::move(log)) {}

    std::string ShareString() const; // {0} stands for the score
    std::string ShareURL() const;
    std::string PrivacyURL() const;
    std::string TermsURL() const;
    int LowPriceTier() const;
    int HighPriceTier() const;
    int TimeToGift() const; // seconds
    int VideosForOpenChar() const;
    int CoinsForVideo() const;
    int GameToShowEndGameChest() const;
    int MaxVideosPerDay() const;
    int CoinsForRevive() const;
    int SubscriptionCoins() const;
    std::vector<int> GiftValues() const;
    std::vector<int> NotificationHours() const; // hours

    // The range each numeric tunable is held to, both ends included.
    struct Range {
        int lo, hi;
    };
    static constexpr Range kPriceRange{0, 1000000};      // coins, either price tier
    static constexpr Range kTimeToGiftRange{1, 2592000};  // seconds: up to 30 days
    static constexpr Range kVideosForOpenCharRange{1, 1000};
    static constexpr Range kCoinsForVideoRange{0, 100000};
    static constexpr Range kGameToShowEndGameChestRange{0, 1000}; // runs; 0 offers no chest
    static constexpr Range kMaxVideosPerDayRange{0, 1000000};
    static constexpr Range kCoinsForReviveRange{0, 100000};
    static constexpr Range kSubscriptionCoinsRange{0, 100000};
    static constexpr Range kGiftCoinsRange{1, 100000};    // each coin entry of the prize table

    // The array rule above, for any key.
    static std::vector<int> ReadIntArray(const engine::RemoteSettings* service, const std::string& key,
                                         std::span<const int> defaultValue, const LogFn& log);

private:
    int ReadInt(const char* key, int defaultValue) const;
    int ReadInt(const char* key, int defaultValue, Range range) const; // held to the range
    std::string ReadString(const char* key, const char* defaultValue) const;

    const engine::RemoteSettings* _service;
    LogFn _log;
};
