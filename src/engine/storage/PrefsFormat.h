// The bytes of the preferences file.
//
//   offset  size  field
//   0       4     magic "TLPF"
//   4       2     format version, little-endian (kPrefsFormatVersion)
//   6       24    nonce, fresh from the random source at every save
//   30      n+16  the plaintext sealed with XChaCha20-Poly1305 (16-byte tag last); the six
//                 header bytes are the associated data, so they cannot be altered either
//
// The plaintext is a JSON object:
//   {"values": {"<key>": {"type": "int" | "float" | "bool" | "string", "value": ...}, ...}}
// A float that is not finite is written as the string "nan", "inf" or "-inf". Reading is
// strict: any member or type this build does not know makes the whole file unreadable rather
// than quietly dropping part of it; a format change that older builds cannot read bumps the
// version.
//
// The parser takes any byte string without reading out of bounds or throwing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/storage/PrefsKey.h"

namespace engine {

using PrefsValue = std::variant<std::int32_t, float, bool, std::string>;
using PrefsValues = std::map<std::string, PrefsValue>;

// "int", "float", "bool" or "string", as in the file.
const char* PrefsTypeName(const PrefsValue& value);

constexpr unsigned char kPrefsMagic[4] = {'T', 'L', 'P', 'F'};
constexpr std::uint16_t kPrefsFormatVersion = 1;
constexpr std::size_t kPrefsHeaderSize = 6;
constexpr std::size_t kPrefsNonceSize = 24;
constexpr std::size_t kPrefsTagSize = 16;
constexpr std::size_t kPrefsMinFileSize = kPrefsHeaderSize + kPrefsNonceSize + kPrefsTagSize;

// True when the text is valid UTF-8 (what JSON text can carry).
bool IsValidUtf8(std::string_view text);

// The JSON plaintext of a set of values. Fails (with `error` naming the key) when a key or
// a string is not valid UTF-8.
bool EncodePrefsJson(const PrefsValues& values, std::string& out, std::string* error);
// Reads the JSON plaintext; `error` names the field at fault.
bool DecodePrefsJson(std::string_view text, PrefsValues& out, std::string* error);

// Header, fresh nonce and sealed plaintext. Empty if the key is invalid or the random source
// is unavailable.
std::vector<unsigned char> SealPrefsFile(std::string_view plaintext, const PrefsKey& key);

enum class PrefsFileFault {
    None,
    Truncated,      // shorter than its fixed parts
    Foreign,        // not our magic
    Version,        // our magic, a format version this build does not read
    Authentication, // tampered, or sealed with another key
    Contents,       // authentic, but the plaintext is not the expected JSON
};

struct PrefsFileResult {
    PrefsFileFault fault = PrefsFileFault::None;
    std::string reason; // for the log, e.g. "authentication failed (tampered or wrong key)"
    PrefsValues values; // empty unless fault is None
};

PrefsFileResult ParsePrefsFile(std::span<const unsigned char> bytes, const PrefsKey& key);

} // namespace engine
