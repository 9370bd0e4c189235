// The game's remote tunables (prices, rewards, timers, share text, page addresses), each read
// from the remote settings service with its compiled default from Constants on every call.
// Nothing is cached. With no service every read returns the compiled default.
//
// The two array settings hold JSON text such as [24, 48, 72, 168]. A value that is not a JSON
// array of numbers (bad JSON, another JSON type, a non-number element, a number outside int)
// reads as the compiled default array, and one line naming the key and the text goes to the
// log function. Fractional elements are truncated toward zero.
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

    // The array rule above, for any key.
    static std::vector<int> ReadIntArray(const engine::RemoteSettings* service, const std::string& key,
                                         std::span<const int> defaultValue, const LogFn& log);

private:
    int ReadInt(const char* key, int defaultValue) const;
    std::string ReadString(const char* key, const char* defaultValue) const;

    const engine::RemoteSettings* _service;
    LogFn _log;
};
