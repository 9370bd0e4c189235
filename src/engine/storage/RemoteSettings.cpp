#include "engine/storage/RemoteSettings.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace engine {

namespace {

bool ParseWholeInt(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = s.data() + s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
    if (b < e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && b != e;
}

bool ParseWholeFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(s.c_str(), &end);
    if (end == s.c_str() || errno == ERANGE) return false;
    while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end != '\0') return false;
    out = v;
    return true;
}

} // namespace

bool RemoteSettings::ApplyJsonText(const std::string& text, std::string* error) {
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        if (error) *error = "not valid JSON";
        return false;
    }
    if (!root.is_object()) {
        if (error) *error = "the top level is not a JSON object";
        return false;
    }
    _values.clear();
    for (auto it = root.begin(); it != root.end(); ++it) _values[it.key()] = it.value();
    return true;
}

bool RemoteSettings::LoadFile(const std::string& path, const LogFn& log) {
    _values.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (log) log("Remote settings: cannot open " + path + " (" + std::strerror(errno) + "); using defaults");
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    if (!ApplyJsonText(ss.str(), &error)) {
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
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) {
        const auto n = v.get<long long>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return defaultValue;
        return static_cast<int>(n);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return defaultValue;
        return static_cast<int>(d);
    }
    if (v.is_string()) {
        int n = 0;
        if (ParseWholeInt(v.get<std::string>(), n)) return n;
    }
    return defaultValue;
}

float RemoteSettings::GetFloat(const std::string& key, float defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const auto& v = it->second;
    if (v.is_boolean()) return v.get<bool>() ? 1.0f : 0.0f;
    if (v.is_number()) return v.get<float>();
    if (v.is_string()) {
        float f = 0;
        if (ParseWholeFloat(v.get<std::string>(), f)) return f;
    }
    return defaultValue;
}

std::string RemoteSettings::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const auto& v = it->second;
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return defaultValue;
    return v.dump();
}

} // namespace engine
