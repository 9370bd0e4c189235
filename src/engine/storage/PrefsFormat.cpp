/*
 * Converts a map of typed values to the bytes of the preferences file and back, in two layers:
 * JSON text inside, an authenticated envelope outside. Writing takes two calls, EncodePrefsJson
 * and then SealPrefsFile on its text. Reading takes one, ParsePrefsFile, which checks the
 * envelope, decrypts it and passes the text to DecodePrefsJson. Both directions share the type
 * names and the spelling of special floats, so a change on one side needs its match on the other.
 * Nothing is remembered between calls.
 */
#include "engine/storage/PrefsFormat.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "engine/storage/Json.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// These spellings are stored in files: PrefsTypeName supplies them for writing and DecodeEntry
// compares against them, so renaming one makes existing files fail with an unknown type.
constexpr const char* kTypeInt = "int";
constexpr const char* kTypeFloat = "float";
constexpr const char* kTypeBool = "bool";
constexpr const char* kTypeString = "string";

// Dumping the key as JSON quotes and escapes it, so a line break in a key cannot split the
// message. dump() throws on invalid UTF-8, so the key must have been checked or have come out of
// the parser.
std::string Field(const std::string& key) { return "values[" + Json(key).dump() + "]"; }

// JSON has no literal for NaN or infinity, and the library would print them as null, which
// JsonToFloat refuses.
Json FloatToJson(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return static_cast<double>(f); // exact; the printed double reads back to the same float
}

bool JsonToFloat(const Json& v, float& out) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "nan") out = std::numeric_limits<float>::quiet_NaN();
        else if (s == "inf") out = std::numeric_limits<float>::infinity();
        else if (s == "-inf") out = -std::numeric_limits<float>::infinity();
        else return false;
        return true;
    }
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // Phrased as a negated <= so that a NaN fails as well. 1e39 is above the largest float, about
    // 3.4e38, and is refused because converting it would be undefined.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

// The unsigned test has to come first, because is_number_integer() is true for unsigned values
// too: 18446744073709551615 read as a signed 64-bit number would become -1 and pass the range
// check. A literal such as 5.0 is a floating-point number to the library and is refused.
bool JsonToInt(const Json& v, std::int32_t& out) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
        out = static_cast<std::int32_t>(u);
        return true;
    }
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) return false;
        out = static_cast<std::int32_t>(n);
        return true;
    }
    return false;
}

// Assigns `out` only on success. Each branch assigns a value of exactly one variant alternative,
// so the stored type follows the "type" member and not the look of the number: 3 under "float"
// becomes 3.0f.
bool DecodeEntry(const std::string& key, const Json& entry, PrefsValue& out, std::string* error) {
    const std::string field = Field(key);
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    if (!entry.is_object()) return fail(field + ": not an object");
    // Runs before the checks for missing members, so a misspelt name is reported as itself:
    // {"type": "int", "val": 1} complains about val, not about a missing value.
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (it.key() != "type" && it.key() != "value") return fail(field + "." + it.key() + ": unknown member");
    const auto type = entry.find("type");
    const auto value = entry.find("value");
    if (type == entry.end()) return fail(field + ".type: missing");
    if (!type->is_string()) return fail(field + ".type: not a string");
    if (value == entry.end()) return fail(field + ".value: missing");
    const auto& t = type->get_ref<const std::string&>();
    if (t == kTypeInt) {
        std::int32_t n = 0;
        if (!JsonToInt(*value, n)) return fail(field + ".value: not a 32-bit integer");
        out = n;
    } else if (t == kTypeFloat) {
        float f = 0;
        if (!JsonToFloat(*value, f)) return fail(field + ".value: not a float");
        out = f;
    } else if (t == kTypeBool) {
        if (!value->is_boolean()) return fail(field + ".value: not a bool");
        out = value->get<bool>();
    } else if (t == kTypeString) {
        if (!value->is_string()) return fail(field + ".value: not a string");
        out = value->get<std::string>();
    } else {
        return fail(field + ".type: unknown type " + type->dump());
    }
    return true;
}

} // namespace

// The case numbers follow the order of the alternatives in PrefsValue; reordering the variant
// means reordering these.
const char* PrefsTypeName(const PrefsValue& value) {
    switch (value.index()) {
    case 0: return kTypeInt;
    case 1: return kTypeFloat;
    case 2: return kTypeBool;
    default: return kTypeString;
    }
}

// The lead byte gives the length and the top bits, and each continuation byte adds six more. E2 82
// AC goes 0x02, 0x82, 0x20AC. Empty text is valid.
bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07u;
        } else {
            return false; // continuation byte, overlong lead (C0, C1) or beyond U+10FFFF
        }
        // Must come before the loop, which reads up to s[i + len - 1]. Since i < n here, the
        // subtraction cannot wrap.
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false; // overlong
        // Surrogates have no UTF-8 form of their own, so ED A0 80 (0xD800) fails here, as does F4
        // 90 80 80 (0x110000), whose lead byte alone looks acceptable.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// Assigns `out` only once everything is encoded, so a refused key or string leaves the caller's
// text as it was. An empty map gives {"values":{}}.
bool EncodePrefsJson(const PrefsValues& values, std::string& out, std::string* error) {
    Json entries = Json::object();
    for (const auto& [key, value] : values) {
        // The message cannot quote this key, because Field would throw on it.
        if (!IsValidUtf8(key)) {
            if (error) *error = "a key is not valid UTF-8";
            return false;
        }
        Json entry = Json::object();
        entry["type"] = PrefsTypeName(value);
        if (const auto* n = std::get_if<std::int32_t>(&value)) {
            entry["value"] = *n;
        } else if (const auto* f = std::get_if<float>(&value)) {
            entry["value"] = FloatToJson(*f);
        } else if (const auto* b = std::get_if<bool>(&value)) {
            entry["value"] = *b;
        } else {
            const auto& s = std::get<std::string>(value);
            if (!IsValidUtf8(s)) {
                if (error) *error = Field(key) + ": the text is not valid UTF-8";
                return false;
            }
            entry["value"] = s;
        }
        entries[key] = std::move(entry);
    }
    Json root = Json::object();
    root["values"] = std::move(entries);
    try {
        out = root.dump();
    } catch (const Json::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    return true;
}

// All or nothing: `out` is emptied at the start and again on every failure, so a caller never sees
// part of a file.
bool DecodePrefsJson(std::string_view text, PrefsValues& out, std::string* error) {
    out.clear();
    Json root;
    std::string why;
    if (!ParseJson(text, root, &why)) {
        if (error) *error = "not JSON (" + why + ")";
        return false;
    }
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        out.clear();
        return false;
    };
    if (!root.is_object()) return fail("the top level is not an object");
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "values") return fail(it.key() + ": unknown member");
    const auto values = root.find("values");
    if (values == root.end()) return fail("values: missing");
    if (!values->is_object()) return fail("values: not an object");
    for (auto it = values->begin(); it != values->end(); ++it) {
        PrefsValue v;
        // DecodeEntry has already written the error, so the fail helper is not used here.
        if (!DecodeEntry(it.key(), it.value(), v, error)) {
            out.clear();
            return false;
        }
        out.emplace(it.key(), std::move(v));
    }
    return true;
}

// An empty result is the only sign of failure, and it is unambiguous because even an empty
// plaintext seals to 46 bytes. A plaintext of 100 bytes gives 6 + 24 + 100 + 16 = 146.
std::vector<unsigned char> SealPrefsFile(std::string_view plaintext, const PrefsKey& key) {
    std::vector<unsigned char> file;
    if (!key.IsValid() || sodium_init() < 0) return file;
    // The library takes bare pointers for the nonce and key and assumes their lengths, so a
    // constant that drifted from it would mean reads or writes past the end.
    static_assert(kPrefsNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    static_assert(kPrefsTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
    static_assert(PrefsKey::kSize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
    file.resize(kPrefsHeaderSize + kPrefsNonceSize + plaintext.size() + kPrefsTagSize);
    std::memcpy(file.data(), kPrefsMagic, sizeof kPrefsMagic);
    file[4] = static_cast<unsigned char>(kPrefsFormatVersion & 0xFF);
    file[5] = static_cast<unsigned char>(kPrefsFormatVersion >> 8);
    unsigned char* nonce = file.data() + kPrefsHeaderSize;
    // A nonce must not repeat under the same key: a repeat exposes relations between the two
    // plaintexts and weakens the tag. At 24 bytes, random choice makes one negligibly likely.
    randombytes_buf(nonce, kPrefsNonceSize);
    unsigned long long sealedSize = 0;
    // The magic and version must be in place by now, since the tag covers them as associated data;
    // changing them afterwards makes decryption fail.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kPrefsNonceSize, &sealedSize, reinterpret_cast<const unsigned char*>(plaintext.data()),
        plaintext.size(), file.data(), kPrefsHeaderSize, nullptr, nonce, key.Bytes());
    file.resize(kPrefsHeaderSize + kPrefsNonceSize + static_cast<std::size_t>(sealedSize));
    return file;
}

// The checks run from the outside in, and the first that fails decides the fault. `values` is
// filled only after the tag has been verified, and fault() empties it again.
PrefsFileResult ParsePrefsFile(std::span<const unsigned char> bytes, const PrefsKey& key) {
    PrefsFileResult r;
    auto fault = [&](PrefsFileFault f, std::string reason) {
        r.fault = f;
        r.reason = std::move(reason);
        r.values.clear();
        return r;
    };
    const std::size_t size = bytes.size();
    // Compares as many magic bytes as there are, before any length check, so a short file is still
    // told apart: "abc" is Foreign, while "TLP" and an empty file are Truncated.
    for (std::size_t i = 0; i < size && i < sizeof kPrefsMagic; ++i)
        if (bytes[i] != kPrefsMagic[i]) return fault(PrefsFileFault::Foreign, "not a preferences file (unknown magic)");
    if (size < kPrefsHeaderSize)
        return fault(PrefsFileFault::Truncated,
                     "truncated (" + std::to_string(size) + " bytes, shorter than the header)");
    // Judged before the minimum size, because that size belongs to this version's layout: ten
    // bytes marked version 2 are reported as Version, not Truncated.
    const unsigned version = bytes[4] | (static_cast<unsigned>(bytes[5]) << 8);
    if (version != kPrefsFormatVersion)
        return fault(PrefsFileFault::Version, "format version " + std::to_string(version) +
                                                  ", this build reads version " + std::to_string(kPrefsFormatVersion));
    // Also keeps the size subtractions below from wrapping around.
    if (size < kPrefsMinFileSize)
        return fault(PrefsFileFault::Truncated, "truncated (" + std::to_string(size) + " bytes, at least " +
                                                    std::to_string(kPrefsMinFileSize) + " expected)");
    if (!key.IsValid() || sodium_init() < 0)
        return fault(PrefsFileFault::Authentication, "authentication failed (no key)");

    const unsigned char* nonce = bytes.data() + kPrefsHeaderSize;
    const unsigned char* sealed = nonce + kPrefsNonceSize;
    const std::size_t sealedSize = size - kPrefsHeaderSize - kPrefsNonceSize;
    std::vector<unsigned char> plain(sealedSize - kPrefsTagSize + 1); // +1: never a zero-sized buffer
    unsigned long long plainSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr, sealed, sealedSize, bytes.data(),
                                                   kPrefsHeaderSize, nonce, key.Bytes()) != 0)
        return fault(PrefsFileFault::Authentication, "authentication failed (tampered or wrong key)");

    std::string why;
    const bool ok = DecodePrefsJson(
        std::string_view(reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(plainSize)), r.values,
        &why);
    // Done before looking at `ok`, so the decrypted text is wiped on both paths.
    sodium_memzero(plain.data(), plain.size());
    if (!ok) return fault(PrefsFileFault::Contents, "contents are not the expected JSON: " + why);
    return r;
}

} // namespace engine
