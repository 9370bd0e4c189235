// Typed reads of the remote settings with per-key defaults kept here, and blank-separated list
// values. Nothing is cached: every read goes to the service, so it sees whatever the service
// holds at that moment.
//
// The service is the running engine's remote settings, and the default tables belong to that
// engine too (kept in its Toolbox), so a new engine starts with none registered. With no
// engine, every read returns its default.
//
// Failures: a string default or a list element that is not a number makes the numeric reads
// throw RSettingsFormatError; the caller decides what to do with it. The game's own defaults
// never do this.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
class RemoteSettings;
}

// A numeric read found text that is not a number (or does not fit the type).
class RSettingsFormatError : public std::runtime_error {
public:
    RSettingsFormatError(const std::string& key, const std::string& text);
    const std::string& Key() const { return _key; }
    const std::string& Text() const { return _text; }

private:
    std::string _key;
    std::string _text;
};

class RSettings {
public:
    static constexpr const char* LinkTerms = "LinkTerms";
    static constexpr const char* LinkPrivacy = "LinkPrivacy";
    static constexpr const char* LinkFacebook = "FacebookPage";

    // The running engine's settings; null without an engine.
    static engine::RemoteSettings* Service();

    // A second registration of a key in the same table replaces the first.
    static void SetDefault(const std::string& key, const std::string& value);
    static void SetDefault(const std::string& key, const char* value); // keeps literals off the bool overload
    static void SetDefault(const std::string& key, int value);
    static void SetDefault(const std::string& key, bool value); // stored as 1 or 0
    static void SetDefault(const std::string& key, float value);
    static void SetDefault(const std::string& key, double value); // stored as float

    // Registers the built-in link defaults once; a key registered earlier by the game keeps
    // its value.
    static void Initialize();

    static bool GetBool(const std::string& key);
    static int GetInt(const std::string& key);
    static float GetFloat(const std::string& key);
    static std::string GetString(const std::string& key);

    // One piece of a blank-separated list. A negative index reads the first piece; an index
    // past the end reads the last one when returnLastForIndexOut, else gives 0 / "".
    static int GetInt(const std::string& key, int index, bool returnLastForIndexOut);
    static float GetFloat(const std::string& key, int index, bool returnLastForIndexOut);
    static std::string GetString(const std::string& key, int index, bool returnLastForIndexOut);

    // The whole list, split at every single blank (two blanks give an empty piece); nothing
    // when the value is empty.
    static std::optional<std::vector<std::string>> GetStringsArray(const std::string& key);

    // Forgets every default and the built-in registration.
    static void ResetForTests();

private:
    static int IntDefault(const std::string& key);
    static int BoolDefault(const std::string& key);
    static float FloatDefault(const std::string& key);
    static std::string StringDefault(const std::string& key);
    // The list value with its string default, or nothing when it is empty.
    static std::optional<std::vector<std::string>> ReadList(const std::string& key);
    // The piece that an indexed read returns, or nothing for 0 / "".
    static std::optional<std::string> ListPiece(const std::string& key, int index, bool returnLastForIndexOut);

    struct Tables {
        bool initialized = false; // the built-in defaults are registered
        std::map<std::string, int> iDefault;
        std::map<std::string, float> fDefault;
        std::map<std::string, std::string> sDefault;
    };
    static Tables& T();
};
