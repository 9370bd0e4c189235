// The remote key-value settings service as the game sees it: typed get-with-default and
// has-key over whatever values were last applied. Values come from a JSON object (a file given
// on the command line today). A missing or malformed source leaves the service empty, so every
// read returns its default, and the reason goes to the log.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class RemoteSettings {
public:
    using LogFn = std::function<void(const std::string&)>;

    static constexpr std::size_t kMaxFileSize = 4u << 20; // bytes; a larger file is refused

    // Replaces all values with the members of a JSON object. Returns false (and keeps nothing)
    // when the text is not a JSON object; `error` then says why.
    bool ApplyJsonText(const std::string& text, std::string* error = nullptr);
    // Reads a JSON object from a regular file of at most kMaxFileSize bytes; failures are
    // logged with the file name and leave the service empty.
    bool LoadFile(const std::string& path, const LogFn& log);
    void Clear() { _values.clear(); }

    bool HasKey(const std::string& key) const { return _values.count(key) != 0; }
    // Numbers convert between int and float; a numeric text converts to a number; a bool reads
    // as 1 or 0. A value that cannot be converted reads as the default.
    int GetInt(const std::string& key, int defaultValue) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    // Any scalar but null reads as text (numbers and bools as their JSON text); arrays and
    // objects read as their compact JSON text; null reads as the default.
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    std::string GetString(const std::string& key) const { return GetString(key, std::string()); }

    // Sets one value directly (tests, development tools).
    void Set(const std::string& key, nlohmann::json value) { _values[key] = std::move(value); }

private:
    std::map<std::string, nlohmann::json> _values;
};

} // namespace engine
