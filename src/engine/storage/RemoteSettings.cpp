#include "engine/storage/RemoteSettings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/CharsCompat.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Json.h"

namespace engine {

namespace {

// The text without surrounding spaces and without a leading '+' before a digit or point
// (from_chars takes neither). A '+' before a '-' stays, so "+-5" is refused.
std::string_view Trimmed(const std::string& s) {
    const char* b = s.data();
    const char* e = s.data() + s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
    if (e - b >= 2 && *b == '+' && (std::isdigit(static_cast<unsigned char>(b[1])) || b[1] == '.')) ++b;
    return std::string_view(b, static_cast<std::size_t>(e - b));
}

bool ParseWholeInt(const std::string& s, int& out) {
    const std::string_view t = Trimmed(s);
    if (t.empty()) return false;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return ec == std::errc() && p == t.data() + t.size();
}

// Decimal only (no hex, inf or nan) and independent of the C locale's decimal point.
bool ParseWholeDouble(const std::string& s, double& out) {
    const std::string_view t = Trimmed(s);
    if (t.empty()) return false;
    double v = 0;
    auto [p, ec] = engine::FromCharsDouble(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Truncates toward zero; false when the result does not fit an int.
bool DoubleToInt(double d, int& out) {
    if (!std::isfinite(d)) return false;
    const double t = std::trunc(d);
    if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(t);
    return true;
}

// False when the magnitude is beyond the float range.
bool DoubleToFloat(double d, float& out) {
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

} // namespace

bool RemoteSettings::ApplyJsonText(const std::string& text, std::string* error) {
    _values.clear();
    nlohmann::json root;
    std::string why;
    if (!ParseJson(text, root, &why)) {
        if (error) *error = "not valid JSON (" + why + ")";
        return false;
    }
    if (!root.is_object()) {
        if (error) *error = "the top level is not a JSON object";
        return false;
    }
    for (auto it = root.begin(); it != root.end(); ++it) _values[it.key()] = it.value();
    return true;
}

bool RemoteSettings::LoadFile(const std::string& path, const LogFn& log) {
    _values.clear();
    std::vector<unsigned char> bytes;
    std::string why;
    switch (ReadWholeFile(path, kMaxFileSize, bytes, &why)) {
    case ReadStatus::Missing:
        if (log) log("Remote settings: " + path + ": no such file; using defaults");
        return false;
    case ReadStatus::Failed:
        if (log) log("Remote settings: " + path + ": " + why + "; using defaults");
        return false;
    case ReadStatus::Ok: break;
    }
    std::string error;
    if (!ApplyJsonText(std::string(bytes.begin(), bytes.end()), &error)) {
        if (log) log("Remote settings: " + path + ": " + error + "; using defaults");
        return false;
    }
    if (log) log("Remote settings: " + std::to_string(_values.size()) + " values from " + path);
    return true;
}

int RemoteSettings::GetInt(const std::string& key, int defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const auto& v = it->second;
    int n = 0;
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_unsigned()) {
        // Checked apart from signed values: read as long long, the top half would wrap negative.
        const auto u = v.get<unsigned long long>();
        return u > static_cast<unsigned long long>(std::numeric_limits<int>::max()) ? defaultValue
                                                                                    : static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<long long>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return defaultValue;
        return static_cast<int>(i);
    }
    if (v.is_number_float()) return DoubleToInt(v.get<double>(), n) ? n : defaultValue;
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (ParseWholeInt(s, n)) return n;
        // A numeric text follows the same rules as a number: "3.5" reads as 3.
        double d = 0;
        if (ParseWholeDouble(s, d) && DoubleToInt(d, n)) return n;
    }
    return defaultValue;
}

float RemoteSettings::GetFloat(const std::string& key, float defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const auto& v = it->second;
    float f = 0;
    if (v.is_boolean()) return v.get<bool>() ? 1.0f : 0.0f;
    if (v.is_number()) return DoubleToFloat(v.get<double>(), f) ? f : defaultValue;
    if (v.is_string()) {
        double d = 0;
        if (ParseWholeDouble(v.get_ref<const std::string&>(), d) && DoubleToFloat(d, f)) return f;
    }
    return defaultValue;
}

std::string RemoteSettings::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const auto& v = it->second;
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return defaultValue;
    // A value set directly may hold text that is not UTF-8; printing it must not throw.
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace engine
