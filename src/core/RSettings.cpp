/*
 * Answers typed reads in two steps: a default is worked out from three tables (int, float,
 * string), then the service is asked with it; without a service the default itself is returned.
 * Each SetDefault overload writes one table, and a single-value read looks in the table of its own
 * type before converting from the others. List reads use the string table alone and split the text
 * they get. The public reads call Initialize first, so the built-in links are registered before a
 * lookup.
 */
#include "core/RSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/Constants.h"
#include "core/Toolbox.h"
#include "engine/CharsCompat.h"
#include "engine/Engine.h"
#include "engine/Text.h"
#include "engine/storage/RemoteSettings.h"

RSettingsFormatError::RSettingsFormatError(const std::string& key, const std::string& text)
    : std::runtime_error("RSettings: value of \"" + key + "\" is not a number: \"" + text + "\""),
      _key(key),
      _text(text) {}

namespace {

using engine::Trimmed;

std::string LowerCased(std::string s) {
    // tolower is undefined for a negative char, so each byte goes through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// from_chars takes no '+' sign: skip one, unless another sign follows it ("+-1" stays bad).
void SkipPlus(const char*& b, const char* e) {
    if (b < e && *b == '+' && !(e - b > 1 && (b[1] == '-' || b[1] == '+'))) ++b;
}

// Decimal integer with optional surrounding white space and sign; anything else, or a value
// outside int, is a format error.
int ParseInt(const std::string& key, const std::string& text) {
    const std::string t = Trimmed(text);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    SkipPlus(b, e);
    int value = 0;
    auto [p, ec] = std::from_chars(b, e, value);
    // from_chars stops at the first character it cannot use, so p != e catches "12x"; b == e
    // catches blank text and a lone "+".
    if (b == e || ec != std::errc() || p != e) throw RSettingsFormatError(key, text);
    return value;
}

// Decimal number (fraction and exponent allowed, no hex, no inf/nan); a value beyond float's
// range is a format error, a tiny one rounds towards zero.
float ParseFloat(const std::string& key, const std::string& text) {
    const std::string t = Trimmed(text);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    SkipPlus(b, e);
    double value = 0;
    auto [p, ec] = engine::FromCharsDouble(b, e, value);
    // The range is checked while the value is still a double: 1e39 fits there but not in a float,
    // whose largest value is about 3.4e38.
    if (b == e || ec != std::errc() || p != e || !std::isfinite(value) ||
        std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        throw RSettingsFormatError(key, text);
    return static_cast<float>(value);
}

// Truncation toward zero; out-of-range values saturate and NaN reads as 0, so a float default
// never gives an undefined conversion.
int TruncateToInt(float f) {
    if (std::isnan(f)) return 0;
    // A float holds 2147483648 (2^31) exactly but not the largest int, 2147483647, hence >= here.
    // The lower bound -2^31 is itself a valid int, so it passes the < test and is cast.
    if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (f < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

std::string FloatText(float f) { return engine::ShortestText(f); }

// Gives at least one piece, even for empty text, and ListPiece relies on that. A trailing blank
// adds an empty last piece: "5 " gives "5" and "".
std::vector<std::string> SplitAtBlanks(const std::string& s) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = s.find(' ', start);
        if (blank == std::string::npos) {
            pieces.push_back(s.substr(start));
            return pieces;
        }
        pieces.push_back(s.substr(start, blank - start));
        start = blank + 1;
    }
}

} // namespace

void RSettings::SetDefault(const std::string& key, const std::string& value) { T().sDefault[key] = value; }
void RSettings::SetDefault(const std::string& key, const char* value) { T().sDefault[key] = value ? value : ""; }
void RSettings::SetDefault(const std::string& key, int value) { T().iDefault[key] = value; }
void RSettings::SetDefault(const std::string& key, bool value) { T().iDefault[key] = value ? 1 : 0; }
void RSettings::SetDefault(const std::string& key, float value) { T().fDefault[key] = value; }
void RSettings::SetDefault(const std::string& key, double value) { T().fDefault[key] = static_cast<float>(value); }

void RSettings::Initialize() {
    if (T().initialized) return;
    T().initialized = true;
    // try_emplace leaves an existing entry alone; plain assignment would overwrite a link
    // registered before the first read.
    T().sDefault.try_emplace(LinkTerms, Constants::kLinkTermsDefaultValue);
    T().sDefault.try_emplace(LinkPrivacy, Constants::kLinkPrivacyDefaultValue);
    T().sDefault.try_emplace(LinkFacebook, Constants::kLinkFacebookDefaultValue);
}

void RSettings::ResetForTests() { T() = Tables(); }

RSettings::Tables& RSettings::T() {
    if (Toolbox* tb = Toolbox::Instance()) return tb->Slot<Tables>();
    static Tables none; // no engine: defaults only
    return none;
}

engine::RemoteSettings* RSettings::Service() {
    engine::Engine* e = engine::Engine::Current();
    return e ? &e->remote() : nullptr;
}

// The first table that holds the key decides, even if another holds it too: with 7 in the int
// table and 2.9 in the float table this gives 7, and with 2.9 alone it gives 2.
int RSettings::IntDefault(const std::string& key) {
    if (auto it = T().iDefault.find(key); it != T().iDefault.end()) return it->second;
    if (auto it = T().fDefault.find(key); it != T().fDefault.end()) return TruncateToInt(it->second);
    if (auto it = T().sDefault.find(key); it != T().sDefault.end()) return ParseInt(key, it->second);
    return 0;
}

// Returns an int because the service is asked for one. Numbers keep their value, so a default of 5
// stays 5 until GetBool compares it with 0; a float default of 0.5 truncates to 0 and reads as
// false.
int RSettings::BoolDefault(const std::string& key) {
    if (auto it = T().iDefault.find(key); it != T().iDefault.end()) return it->second;
    if (auto it = T().fDefault.find(key); it != T().fDefault.end()) return TruncateToInt(it->second);
    if (auto it = T().sDefault.find(key); it != T().sDefault.end()) {
        const std::string word = LowerCased(Trimmed(it->second));
        if (word == "true" || word == "yes") return 1;
        if (word == "false") return 0;
        return ParseInt(key, it->second);
    }
    return 0;
}

float RSettings::FloatDefault(const std::string& key) {
    if (auto it = T().fDefault.find(key); it != T().fDefault.end()) return it->second;
    if (auto it = T().iDefault.find(key); it != T().iDefault.end()) return static_cast<float>(it->second);
    if (auto it = T().sDefault.find(key); it != T().sDefault.end()) return ParseFloat(key, it->second);
    return 0.0f;
}

// A default registered as bool sits in the int table, so its text is "1" or "0".
std::string RSettings::StringDefault(const std::string& key) {
    if (auto it = T().sDefault.find(key); it != T().sDefault.end()) return it->second;
    if (auto it = T().iDefault.find(key); it != T().iDefault.end()) return std::to_string(it->second);
    if (auto it = T().fDefault.find(key); it != T().fDefault.end()) return FloatText(it->second);
    return std::string();
}

bool RSettings::GetBool(const std::string& key) {
    Initialize();
    // The default is converted before the service is asked, so a malformed string default throws
    // even when the service holds a value for the key.
    const int def = BoolDefault(key);
    return (Service() ? Service()->GetInt(key, def) : def) != 0;
}

int RSettings::GetInt(const std::string& key) {
    Initialize();
    const int def = IntDefault(key);
    return Service() ? Service()->GetInt(key, def) : def;
}

float RSettings::GetFloat(const std::string& key) {
    Initialize();
    const float def = FloatDefault(key);
    return Service() ? Service()->GetFloat(key, def) : def;
}

std::string RSettings::GetString(const std::string& key) {
    Initialize();
    std::string def = StringDefault(key);
    return Service() ? Service()->GetString(key, def) : def;
}

std::optional<std::vector<std::string>> RSettings::ReadList(const std::string& key) {
    auto it = T().sDefault.find(key);
    std::string def = it != T().sDefault.end() ? it->second : std::string();
    const std::string s = Service() ? Service()->GetString(key, def) : def;
    // Without this check an empty value would split into one empty piece, and a numeric read would
    // throw on it instead of giving 0.
    if (s.empty()) return std::nullopt;
    return SplitAtBlanks(s);
}

std::optional<std::string> RSettings::ListPiece(const std::string& key, int index, bool returnLastForIndexOut) {
    auto pieces = ReadList(key);
    if (!pieces) return std::nullopt;
    const int count = static_cast<int>(pieces->size());
    if (!returnLastForIndexOut && index >= count) return std::nullopt;
    // ReadList never gives an empty vector, so count - 1 is at least 0 and the clamp range is
    // valid. For "10 20 30", index 5 reads 30 when the last piece is wanted, and -1 reads 10
    // either way.
    return (*pieces)[static_cast<std::size_t>(std::clamp(index, 0, count - 1))];
}

int RSettings::GetInt(const std::string& key, int index, bool returnLastForIndexOut) {
    Initialize();
    auto piece = ListPiece(key, index, returnLastForIndexOut);
    // Only a missing piece gives 0; an empty one, as between two adjacent blanks, reaches ParseInt
    // and throws.
    return piece ? ParseInt(key, *piece) : 0;
}

float RSettings::GetFloat(const std::string& key, int index, bool returnLastForIndexOut) {
    Initialize();
    auto piece = ListPiece(key, index, returnLastForIndexOut);
    return piece ? ParseFloat(key, *piece) : 0.0f;
}

std::string RSettings::GetString(const std::string& key, int index, bool returnLastForIndexOut) {
    Initialize();
    auto piece = ListPiece(key, index, returnLastForIndexOut);
    return piece ? *piece : std::string();
}

std::optional<std::vector<std::string>> RSettings::GetStringsArray(const std::string& key) {
    Initialize();
    return ReadList(key);
}
