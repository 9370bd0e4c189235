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

int RemoteTunables::ReadInt(const char* key, int defaultValue, Range range) const {
    const int v = ReadInt(key, defaultValue);
    if (v >= range.lo && v <= range.hi) return v;
    const int held = v < range.lo ? range.lo : range.hi;
    if (_log)
        _log("SP: remote " + std::string(key) + " = " + std::to_string(v) + " is outside " + std::to_string(range.lo) + ".." +
             std::to_string(range.hi) + "; using " + std::to_string(held));
    return held;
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
    return ReadInt(Constants::kLowPriceTierParseKey, Constants::kLowPriceTierDefaultValue, kPriceRange);
}
int RemoteTunables::HighPriceTier() const {
    return ReadInt(Constants::kHighPriceTierParseKey, Constants::kHighPriceTierDefaultValue, kPriceRange);
}
int RemoteTunables::TimeToGift() const {
    return ReadInt(Constants::kTimeToGiftParseKey, Constants::kTimeToGiftDefaultValue, kTimeToGiftRange);
}
int RemoteTunables::VideosForOpenChar() const {
    return ReadInt(Constants::kVideosForOpenCharParseKey, Constants::kVideosForOpenCharDefaultValue, kVideosForOpenCharRange);
}
int RemoteTunables::CoinsForVideo() const {
    return ReadInt(Constants::kCoinsForVideoParseKey, Constants::kCoinsForVideoDefaultValue, kCoinsForVideoRange);
}
int RemoteTunables::GameToShowEndGameChest() const {
    return ReadInt(Constants::kGameToShowEndGameChestParseKey, Constants::kGameToShowEndGameChestDefaultValue, kGameToShowEndGameChestRange);
}
int RemoteTunables::MaxVideosPerDay() const {
    return ReadInt(Constants::kMaxVideosPerDayParseKey, Constants::kMaxVideosPerDayDefaultValue, kMaxVideosPerDayRange);
}
int RemoteTunables::CoinsForRevive() const {
    return ReadInt(Constants::kCoinsForReviveParseKey, Constants::kCoinsForReviveDefaultValue, kCoinsForReviveRange);
}
int RemoteTunables::SubscriptionCoins() const {
    return ReadInt(Constants::kSubscriptionCoinsParseKey, Constants::kSubscriptionCoinsDefaultValue, kSubscriptionCoinsRange);
}
std::vector<int> RemoteTunables::GiftValues() const {
    std::vector<int> values = ReadIntArray(_service, Constants::kGiftValuesParseKey, Constants::kGiftValuesDefaultValue, _log);
    // A draw needs at least one entry; only the first may be the character slot (negative), and
    // a coin entry of 0 would be a prize of nothing.
    bool ok = false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == 0 || (i > 0 && values[i] < 0)) {
            ok = false;
            break;
        }
        ok = ok || values[i] > 0; // at least one coin prize, for when no chest character is left
    }
    if (!ok) {
        if (_log) _log("SP: remote GiftValues " + nlohmann::json(values).dump() + " is no prize table (a first entry, then positive coin amounts, at least one of them); using the default");
        return {Constants::kGiftValuesDefaultValue.begin(), Constants::kGiftValuesDefaultValue.end()};
    }
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] > kGiftCoinsRange.hi) {
            if (_log) _log("SP: remote GiftValues entry " + std::to_string(values[i]) + " is above " + std::to_string(kGiftCoinsRange.hi) + "; using " + std::to_string(kGiftCoinsRange.hi));
            values[i] = kGiftCoinsRange.hi;
        }
    return values;
}
std::vector<int> RemoteTunables::NotificationHours() const {
    return ReadIntArray(_service, Constants::kNotificationHoursParseKey, Constants::kNotificationHoursDefaultValue,
                        _log);
}
