/*
 * Reads each setting with its compiled default and repairs what falls outside the declared limits.
 * Single numbers go through Clamped; arrays are parsed by ReadIntArray, then checked for length,
 * then clamped element by element, and GiftValues adds a check of the table's shape on top. Each
 * repair is logged if a log function was given.
 */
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
        // Truncating before the range test lets 2147483647.5 through as 2147483647. A double holds
        // both int limits exactly, so the comparisons are exact and the cast is defined.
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
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // turns into the default.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    std::vector<int> values;
    bool ok = !root.is_discarded() && root.is_array();
    if (ok) {
        values.reserve(root.size());
        for (const auto& e : root) {
            const auto v = IntOfElement(e);
            if (!v) {
                // One bad element rejects the whole array, so the values already collected are not
                // returned.
                ok = false;
                break;
            }
            values.push_back(*v);
        }
    }
    if (!ok) {
        if (log) log("remote " + key + " is not a JSON array of numbers: " + text + "; using the default");
        return fallback;
    }
    return values;
}

int RemoteTunables::Clamped(const char* key, int value, int min, int max) const {
    if (value >= min && value <= max) return value;
    const int clamped = value < min ? min : max;
    if (_log)
        _log("remote " + std::string(key) + " " + std::to_string(value) + " is outside " + std::to_string(min) + ".." +
             std::to_string(max) + "; using " + std::to_string(clamped));
    return clamped;
}

int RemoteTunables::Get(const IntTunable& t) const {
    const int value = _service ? _service->GetInt(t.key, t.defaultValue) : t.defaultValue;
    return Clamped(t.key, value, t.min, t.max);
}

std::string RemoteTunables::Get(const StringTunable& t) const {
    return _service ? _service->GetString(t.key, t.defaultValue) : std::string(t.defaultValue);
}

std::vector<int> RemoteTunables::Get(const IntArrayTunable& t) const {
    std::vector<int> values = ReadIntArray(_service, t.key, t.defaultValue, _log);
    const int n = static_cast<int>(values.size());
    // Length is tested before the elements are clamped, so a list of the wrong length is replaced
    // whole, not cut or padded.
    if (n < t.minLength || n > t.maxLength) {
        if (_log)
            _log("remote " + std::string(t.key) + " holds " + std::to_string(n) + " values, not " +
                 std::to_string(t.minLength) + ".." + std::to_string(t.maxLength) + "; using the default");
        return std::vector<int>(t.defaultValue.begin(), t.defaultValue.end());
    }
    for (int& v : values) v = Clamped(t.key, v, t.min, t.max);
    return values;
}

// The shape is checked after clamping, so a first entry of -7 has already become -1. [-1, 50, 100]
// passes; [50, -1] fails on the later negative, and [-1] fails because it has no coin amount.
std::vector<int> RemoteTunables::GiftValues() const {
    std::vector<int> values = Get(Tunables::kGiftValues);
    bool ok = false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == 0 || (i > 0 && values[i] < 0)) {
            ok = false;
            break;
        }
        // ok turns true at the first positive entry and stays so unless a forbidden entry resets
        // it and ends the loop.
        ok = ok || values[i] > 0;
    }
    if (ok) return values;
    if (_log)
        _log("remote " + std::string(Tunables::kGiftValues.key) + " " + nlohmann::json(values).dump() +
             " is no prize table (a first entry, then coin amounts above 0, at least one of them); using the default");
    return {Tunables::kGiftValues.defaultValue.begin(), Tunables::kGiftValues.defaultValue.end()};
}
