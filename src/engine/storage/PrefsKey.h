// The secret key of the preferences file. It never ships inside the program: each install
// makes its own at first run and keeps it in a separate owner-only file, or a setting supplies
// it as hex. Key bytes are wiped from memory whenever a key object lets go of them.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

class PrefsKey {
public:
    static constexpr std::size_t kSize = 32; // bytes

    PrefsKey() = default; // no key: IsValid() is false
    PrefsKey(const PrefsKey& other);
    PrefsKey(PrefsKey&& other) noexcept;
    PrefsKey& operator=(const PrefsKey& other);
    PrefsKey& operator=(PrefsKey&& other) noexcept;
    ~PrefsKey() { Wipe(); }

    static PrefsKey FromBytes(const unsigned char* bytes); // kSize bytes
    // A fresh key from the system's secure random source; invalid if that is unavailable.
    static PrefsKey Random();

    bool IsValid() const { return _valid; }
    const unsigned char* Bytes() const { return _bytes.data(); }
    void Wipe();

    bool operator==(const PrefsKey& other) const;

private:
    std::array<unsigned char, kSize> _bytes{};
    bool _valid = false;
};

// Reads the key kept at `path`, or makes one and stores it there when there is no file yet.
// The file is created owner-only (0600) and published atomically without replacing a key
// another process may have created meanwhile. A key file readable by others is tightened to
// 0600 with a warning through `log`. A file that exists but is not a key (wrong size, not a
// regular file) is left alone and reported: replacing it would lock out the saved preferences.
// Returns an invalid key with `error` naming the file on failure.
PrefsKey LoadOrCreateKeyFile(const std::string& path, std::string* error = nullptr,
                             const std::function<void(const std::string&)>& log = nullptr);

// Reads the key kept at `path` and changes nothing on disk: a missing file is reported, not
// created, and a key file readable by others is only warned about through `log`. For tools
// that look at a data folder without touching it. Returns an invalid key with `error` naming
// the file on failure; `missing`, when given, tells a missing file from a bad one.
PrefsKey LoadKeyFile(const std::string& path, std::string* error = nullptr,
                     const std::function<void(const std::string&)>& log = nullptr, bool* missing = nullptr);

// Parses a key given as exactly 64 hex digits (either case). On failure returns an invalid key;
// `error` gives the position of the fault but never repeats the text, which is a secret.
PrefsKey KeyFromHex(const std::string& hex, std::string* error = nullptr);

} // namespace engine
