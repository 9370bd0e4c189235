#include "core/RemoteTunables.h"

#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/Constants.h"
#include "engine/storage/RemoteSettings.h"

namespace {

std::optional<int> IntOfElement(const nlohmann::json& e) {
    if (e.is_number_integer()) {
        // Non-negative numbers are held unsigned; compare in the widest types.
        if (e.is_number_unsigned()) {
            const auto u = e.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(std::numeric_limits<int>::max())) return std::nullopt;
            return static_cast<int>(u);
        }
        const auto n = e.get<long long>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(n);
    }
    if (e.is_number_float()) {
        const double d = std::trunc(e.get<double>());
        if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(d);
    }
    return std::nullopt; // bools, texts, nulls, arrays, objects
}

} // namespace

std::vector<int> RemoteTunables::ReadIntArray(const engine::RemoteSettings* service, const std::string& key,
                                              std::span<const int> defaultValue, const LogFn& log) {
    std::vector<int> fallback(defaultValue.begin(), defaultValue.end());
    if (!service || !service->HasKey(key)) return fallback;

    const std::string text = service->GetString(key);
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    std::vector<int> values;
    bool ok = !root.is_discarded() && root.is_array();
    if (ok) {
        values.reserve(root.size());
        for (const auto& e : root) {
            const auto v = IntOfElement(e);
            if (!v) {
                ok = false;
                break;
            }
            values.push_back(*v);
        }
    }
    if (!ok) {
        if (log) log("SP: remote " + key + " is not a JSON array of numbers: " + text + "; using the default");
        return fallback;
    }
    return values;
}

int RemoteTunables::ReadInt(const char* key, int defaultValue) const {
    return _service ? _service->GetInt(key, defaultValue) : defaultValue;
}

std::string RemoteTunables::ReadString(const char* key, const char* defaultValue) const {
    return _service ? _service->GetString(key, defaultValue) : std::string(defaultValue);
}

std::string RemoteTunables::ShareString() const {
    return ReadString(Constants::kShareStringParseKey, Constants::kShareStringDefaultValue);
}
std::string RemoteTunables::ShareURL() const {
    return ReadString(Constants::kShareURLAndroidParseKey, Constants::kShareURLAndroidDefaultValue);
}
std::string RemoteTunables::PrivacyURL() const {
    return ReadString(Constants::kPrivacyURLParseKey, Constants::kPrivacyURLDefaultValue);
}
std::string RemoteTunables::TermsURL() const {
    return ReadString(Constants::kTermsURLParseKey, Constants::kTermsURLDefaultValue);
}
int RemoteTunables::LowPriceTier() const {
    return ReadInt(Constants::kLowPriceTierParseKey, Constants::kLowPriceTierDefaultValue);
}
int RemoteTunables::HighPriceTier() const {
    return ReadInt(Constants::kHighPriceTierParseKey, Constants::kHighPriceTierDefaultValue);
}
int RemoteTunables::TimeToGift() const {
    return ReadInt(Constants::kTimeToGiftParseKey, Constants::kTimeToGiftDefaultValue);
}
int RemoteTunables::VideosForOpenChar() const {
    return ReadInt(Constants::kVideosForOpenCharParseKey, Constants::kVideosForOpenCharDefaultValue);
}
int RemoteTunables::CoinsForVideo() const {
    return ReadInt(Constants::kCoinsForVideoParseKey, Constants::kCoinsForVideoDefaultValue);
}
int RemoteTunables::GameToShowEndGameChest() const {
    return ReadInt(Constants::kGameToShowEndGameChestParseKey, Constants::kGameToShowEndGameChestDefaultValue);
}
int RemoteTunables::MaxVideosPerDay() const {
    return ReadInt(Constants::kMaxVideosPerDayParseKey, Constants::kMaxVideosPerDayDefaultValue);
}
int RemoteTunables::CoinsForRevive() const {
    return ReadInt(Constants::kCoinsForReviveParseKey, Constants::kCoinsForReviveDefaultValue);
}
int RemoteTunables::SubscriptionCoins() const {
    return ReadInt(Constants::kSubscriptionCoinsParseKey, Constants::kSubscriptionCoinsDefaultValue);
}
std::vector<int> RemoteTunables::GiftValues() const {
    return ReadIntArray(_service, Constants::kGiftValuesParseKey, Constants::kGiftValuesDefaultValue, _log);
}
std::vector<int> RemoteTunables::NotificationHours() const {
    return ReadIntArray(_service, Constants::kNotificationHoursParseKey, Constants::kNotificationHoursDefaultValue,
                        _log);
}
