/*
 * Turns request bodies into typed structs and builds the texts that clients sign. A parser runs
 * its helpers in order and stops at the first refusal: an empty string means go on, anything else
 * is the reason to send back. A struct may be half filled by then, so it may be used only after an
 * empty return. The message builders work from the parsed values, so a signature is checked
 * against the server's own rendering of a request, not the client's spelling of it.
 */
#include "Requests.h"

#include <nlohmann/json.hpp>

#include "Crypto.h"

namespace scores {

namespace {

using nlohmann::json;

std::string Field(const char* name, const char* what) { return std::string("field '") + name + "': " + what; }

// The last argument of parse() turns exceptions off: malformed text gives a discarded value,
// tested before anything else.
std::string Object(std::string_view body, json& doc) {
    doc = json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded()) return "the body is not JSON";
    if (!doc.is_object()) return "the body is not a JSON object";
    return {};
}

// The limit counts bytes after JSON escapes are decoded, and is tested before the copy, so `out`
// is untouched by a refusal.
std::string String(const json& doc, const char* name, std::string& out, std::size_t maxLength) {
    const auto it = doc.find(name);
    if (it == doc.end()) return Field(name, "missing");
    if (!it->is_string()) return Field(name, "not a string");
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > maxLength) return Field(name, "too long");
    out = s;
    return {};
}

// Two digits a byte: a 32-byte value may have at most 64, and longer text is refused before it is
// decoded.
std::string Hex(const json& doc, const char* name, std::size_t bytes, std::string& out) {
    std::string text;
    if (auto e = String(doc, name, text, bytes * 2); !e.empty()) return e;
    auto raw = FromHex(text, bytes);
    if (!raw) return Field(name, "not hex of the right length");
    out = std::move(*raw);
    return {};
}

// Hands the parsed document back, so that ParseRename() can read one more field without parsing
// the body again.
std::string Keyed(std::string_view body, KeyedRequest& out, json& doc) {
    if (auto e = Object(body, doc); !e.empty()) return e;
    if (auto e = Hex(doc, "key", kPublicKeyBytes, out.key); !e.empty()) return e;
    std::string challenge;
    if (auto e = Hex(doc, "challenge", 32, challenge); !e.empty()) return e;
    out.challenge = ToHex(challenge); // one spelling, whatever case the client wrote
    return Hex(doc, "signature", kSignatureBytes, out.signature);
}

// Accepts 0 to INT64_MAX, which is what lets callers cast the result to a signed 64-bit integer.
// 5.0 is stored as a float and so is not a whole number here; 9223372036854775808 is one, but too
// large.
std::string Unsigned(const json& doc, const char* name, std::uint64_t& out) {
    const auto it = doc.find(name);
    if (it == doc.end()) return Field(name, "missing");
    if (!it->is_number_integer()) return Field(name, "not a whole number");
    if (it->is_number_unsigned()) {
        out = it->get<std::uint64_t>();
        if (out > static_cast<std::uint64_t>(INT64_MAX)) return Field(name, "too large");
        return {};
    }
    // The JSON parser keeps a number as signed when it is written with a minus, so -3 is refused
    // here while -0 passes as 0.
    const auto v = it->get<std::int64_t>();
    if (v < 0) return Field(name, "negative");
    out = static_cast<std::uint64_t>(v);
    return {};
}

} // namespace

std::string ParseRegister(std::string_view body, KeyedRequest& out) {
    json doc;
    return Keyed(body, out, doc);
}

std::string ParseDelete(std::string_view body, KeyedRequest& out) {
    json doc;
    return Keyed(body, out, doc);
}

std::string ParseRename(std::string_view body, KeyedRequest& out) {
    json doc;
    if (auto e = Keyed(body, out, doc); !e.empty()) return e;
    // 64 only bounds the size. A name of 17 to 64 bytes passes here and is refused by
    // NameRules::Check(), which tells the player the actual rule.
    return String(doc, "name", out.name, 64);
}

std::string ParseSubmission(std::string_view body, RunSubmission& out) {
    json doc;
    if (auto e = Object(body, doc); !e.empty()) return e;
    if (auto e = Hex(doc, "key", kPublicKeyBytes, out.key); !e.empty()) return e;
    std::string mode;
    if (auto e = String(doc, "mode", mode, 16); !e.empty()) return e;
    if (mode == "endless")
        out.mode = RunMode::Endless;
    else if (mode == "daily")
        out.mode = RunMode::Daily;
    else
        return Field("mode", "neither \"endless\" nor \"daily\"");
    if (auto e = Unsigned(doc, "run", out.run); !e.empty()) return e;
    // The day is part of the signed text: an endless run signs an empty line there, and one that
    // brings a day is refused rather than having it ignored.
    out.day.clear();
    if (out.mode == RunMode::Daily) {
        if (auto e = String(doc, "day", out.day, 10); !e.empty()) return e;
        if (!ValidDay(out.day)) return Field("day", "not a date written YYYY-MM-DD");
    } else if (doc.contains("day")) {
        return Field("day", "only a daily run has one");
    }
    std::uint64_t score = 0;
    if (auto e = Unsigned(doc, "score", score); !e.empty()) return e;
    out.score = static_cast<std::int64_t>(score);
    std::string replay;
    // Base64 writes 4 characters for every 3 bytes begun: 262144 bytes make 87382 groups, so at
    // most 349528 characters.
    if (auto e = String(doc, "replay", replay, (kMaxReplayBytes + 2) / 3 * 4); !e.empty()) return e;
    auto bytes = FromBase64(replay);
    if (!bytes) return Field("replay", "not base64");
    if (bytes->empty()) return Field("replay", "empty");
    out.replay = std::move(*bytes);
    return Hex(doc, "signature", kSignatureBytes, out.signature);
}

const char* ModeName(RunMode mode) { return mode == RunMode::Daily ? "daily" : "endless"; }

// The separators and digits are checked first, so stoi() cannot throw and the subtractions give
// true digits. 2000-02-29 passes; 2100-02-29 does not, as 2100 divides by 100 but not by 400.
bool ValidDay(std::string_view d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    const int y = std::stoi(std::string(d.substr(0, 4)));
    const int m = (d[5] - '0') * 10 + (d[6] - '0');
    const int day = (d[8] - '0') * 10 + (d[9] - '0');
    if (y < 2000 || m < 1 || m > 12 || day < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return day <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// The first line names the kind of request, so a signature made for one kind does not fit another,
// even over the same challenge.
std::string RegisterMessage(std::string_view challengeHex) {
    return "tumbolunex register\n" + std::string(challengeHex);
}

std::string RenameMessage(std::string_view challengeHex, std::string_view name) {
    return "tumbolunex name\n" + std::string(challengeHex) + "\n" + std::string(name);
}

std::string DeleteMessage(std::string_view challengeHex) { return "tumbolunex delete\n" + std::string(challengeHex); }

// Seven lines in both modes, since an endless run leaves the day's line empty, and no newline
// after the last. Changing the order, the number format or a separator breaks the signatures of
// clients that build the old text.
std::string RunMessage(const RunSubmission& s) {
    return "tumbolunex run\n" + ToHex(s.key) + "\n" + ModeName(s.mode) + "\n" + std::to_string(s.run) + "\n" + s.day +
           "\n" + std::to_string(s.score) + "\n" + Sha256Hex(s.replay);
}

} // namespace scores
