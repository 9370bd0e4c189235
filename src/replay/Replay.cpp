/*
 * Writes a replay to its binary form and reads it back. Serialize appends the fields to one
 * string, and Parse takes them in the same order through a Reader whose first error sticks: later
 * reads then give zero or empty, so Parse can go on field by field and settle the failure near its
 * end. The order, width and encoding of each field must stay the same on both sides. The limits
 * are applied only on reading; Serialize writes what it is given.
 */
#include "replay/Replay.h"

namespace replay {

namespace {

constexpr char kMagic[4] = {'T', 'L', 'R', 'P'};

class Reader {
public:
    explicit Reader(std::string_view b)
        : _b(b) {}

    bool failed() const { return !_error.empty(); }
    const std::string& error() const { return _error; }
    std::size_t at() const { return _at; }
    bool AtEnd() const { return _at == _b.size(); }

    // Only the first error is kept, since later ones may just follow from it. A non-empty text is
    // also what failed() tests.
    void Fail(std::size_t at, const std::string& field, const std::string& why) {
        if (_error.empty()) _error = "replay: byte " + std::to_string(at) + ": " + field + ": " + why;
    }

    uint64_t Fixed(int bytes, const char* field) {
        if (failed()) return 0;
        // Compared with what is left instead of adding to _at; _at never passes the size, so the
        // subtraction cannot wrap.
        if (_b.size() - _at < static_cast<std::size_t>(bytes)) {
            Fail(_at, field, "the file is cut short");
            return 0;
        }
        uint64_t v = 0;
        // The lowest byte comes first whatever the machine's own order: 01 02 gives 1 | 2 << 8 =
        // 513. Without the unsigned char cast, a byte from 0x80 up could spread its sign over the
        // higher bits.
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(_b[_at + static_cast<std::size_t>(i)])) << (8 * i);
        _at += static_cast<std::size_t>(bytes);
        return v;
    }

    // Each byte carries seven bits, lowest first, and its top bit says that more follow: AC 02
    // gives 0x2c | 2 << 7 = 300. Errors name the byte where the number starts.
    uint64_t Varint(const char* field) {
        if (failed()) return 0;
        const std::size_t start = _at;
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            if (_at == _b.size()) {
                Fail(start, field, "the file is cut short");
                return 0;
            }
            const auto byte = static_cast<unsigned char>(_b[_at++]);
            // Nine bytes carry 63 bits, so the tenth may add only one more. A continuation bit
            // there also makes the byte greater than 1, so the loop ends before a shift of 64 or
            // more, which would be undefined.
            if (shift == 63 && byte > 1) {
                Fail(start, field, "a number too large");
                return 0;
            }
            v |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                // The shortest form only, so one replay has one encoding.
                if (byte == 0 && shift > 0) {
                    // For example, 80 00 would read as 0, which 00 alone already says.
                    Fail(start, field, "a number in a longer form than it needs");
                    return 0;
                }
                return v;
            }
        }
    }

    // A count or length, refused above `max`.
    uint64_t Bounded(const char* field, uint64_t max) {
        const std::size_t start = _at;
        const uint64_t v = Varint(field);
        if (!failed() && v > max)
            Fail(start, field,
                 std::to_string(v) + " is more than a run can hold (at most " + std::to_string(max) + ")");
        return failed() ? 0 : v;
    }

    std::string Text(const char* field) {
        const uint64_t n = Bounded(field, kMaxNameLength);
        if (failed()) return {};
        if (_b.size() - _at < n) {
            Fail(_at, field, "the file is cut short");
            return {};
        }
        std::string s(_b.substr(_at, n));
        // _at still points at the text's first byte during this check, so an error names that
        // place. Bytes from 0x80 up pass, as UTF-8 needs.
        for (char c : s)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                Fail(_at, field, "a control character in a name");
                return {};
            }
        _at += n;
        return s;
    }

private:
    std::string_view _b;
    std::size_t _at = 0;
    std::string _error;
};

void PutFixed(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void PutVarint(std::string& out, uint64_t v) {
    // 300 goes out as AC, its low seven bits with the top bit set, then 300 >> 7 = 2. The last
    // byte is zero only for the value 0, which gives the shortest form that Varint insists on.
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void PutText(std::string& out, const std::string& s) {
    PutVarint(out, s.size());
    out += s;
}

// Folds the sign into the lowest bit so that small negative values stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
// Undoes ZigZag: 3 gives 1 ^ -1 = -2.
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

} // namespace

const char* InputKindName(InputKind k) {
    switch (k) {
    case InputKind::Tap: return "tap";
    case InputKind::Pause: return "pause";
    case InputKind::Resume: return "resume";
    case InputKind::ReviveCoins: return "revive-coins";
    case InputKind::ReviveVideo: return "revive-video";
    case InputKind::ReviveDeclined: return "revive-declined";
    case InputKind::VideoWatched: return "video-watched";
    case InputKind::VideoClosed: return "video-closed";
    case InputKind::CoinsWindowVideo: return "coins-window-video";
    case InputKind::CoinsWindowClosed: return "coins-window-closed";
    case InputKind::PauseCard: return "pause-card";
    }
    return "?";
}

const char* ModeName(Mode m) { return m == Mode::Level ? "story" : "pong"; }

uint64_t Fnv1a64(std::string_view bytes) {
    // The xor must come before the multiply: the other order is FNV-1, with different hashes. The
    // product wraps modulo 2^64 as the algorithm intends, and empty input returns this starting
    // value.
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

ParseResult Parse(std::string_view bytes) {
    ParseResult res;
    if (bytes.size() > kMaxBytes) {
        res.error = "replay: " + std::to_string(bytes.size()) + " bytes is too large for a replay (at most " +
                    std::to_string(kMaxBytes) + ")";
        return res;
    }
    Reader in(bytes);
    if (bytes.size() < sizeof kMagic || bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic)) {
        // A short file that matches the magic so far counts as cut short: "TL" is reported at byte
        // 2, an empty file at byte 0, while "TX" is not a replay at all.
        res.error = bytes.size() < sizeof kMagic && std::string_view(kMagic, bytes.size()) == bytes
                        ? "replay: byte " + std::to_string(bytes.size()) + ": magic: the file is cut short"
                        : "replay: byte 0: magic: not a replay file";
        return res;
    }
    // The magic is already checked; this read only moves the reader past it.
    in.Fixed(4, "magic");
    Replay r;
    r.formatVersion = static_cast<uint16_t>(in.Fixed(2, "format version"));
    if (!in.failed() && r.formatVersion != kFormatVersion) {
        res.error = "replay: byte 4: format version: " + std::to_string(r.formatVersion) +
                    " is not the format this game reads (" + std::to_string(kFormatVersion) + ")";
        return res;
    }
    r.simulationVersion = static_cast<uint32_t>(in.Fixed(4, "simulation version"));
    const std::size_t modeAt = in.at();
    const uint64_t mode = in.Fixed(1, "mode");
    if (!in.failed() && mode > 1) in.Fail(modeAt, "mode", std::to_string(mode) + " is no mode (0 endless, 1 level)");
    // A refused value may reach this cast, but r is dropped once the reader has failed.
    r.mode = static_cast<Mode>(mode);
    const std::size_t flagsAt = in.at();
    const uint64_t flags = in.Fixed(1, "flags");
    // Unknown bits are refused, not ignored: Serialize would drop them, and the bytes would not
    // come back the same.
    if (!in.failed() && (flags & ~3ull)) in.Fail(flagsAt, "flags", "unknown flags set");
    r.tutorialDone = (flags & 1) != 0;
    r.startedInStep = (flags & 2) != 0;
    r.levelIndex = static_cast<uint32_t>(in.Bounded("level index", 1u << 20));
    r.levelPackHash = in.Fixed(8, "level pack hash");
    r.seed = in.Fixed(8, "seed");
    r.coins = in.Bounded("coins", 1ull << 40);
    r.character = in.Text("character");
    const uint64_t nSettings = in.Bounded("settings count", kMaxSettings);
    for (uint64_t i = 0; i < nSettings && !in.failed(); ++i) {
        // The key and the value are read in separate statements because C++ does not fix the order
        // in which function arguments are evaluated.
        std::string key = in.Text("setting key");
        const int64_t value = UnZigZag(in.Varint("setting value"));
        r.settings.emplace_back(std::move(key), value);
    }
    r.steps = static_cast<uint32_t>(in.Bounded("steps", kMaxSteps));
    // Kept so that a refused count is reported where it begins, not after it.
    const std::size_t countAt = in.at();
    const uint64_t nInputs = in.Bounded("inputs count", kMaxInputs);
    // Every input takes two bytes at least: a count the rest of the file cannot hold is refused
    // before anything is reserved for it.
    if (!in.failed() && nInputs > (bytes.size() - in.at()) / 2)
        in.Fail(countAt, "inputs count",
                std::to_string(nInputs) + " inputs cannot fit in the " + std::to_string(bytes.size() - in.at()) +
                    " bytes left");
    if (!in.failed()) r.inputs.reserve(nInputs);
    uint64_t step = 0;
    for (uint64_t i = 0; i < nInputs && !in.failed(); ++i) {
        const std::size_t at = in.at();
        const uint64_t kind = in.Fixed(1, "input kind");
        if (!in.failed() && kind >= kInputKindCount) {
            in.Fail(at, "input kind", std::to_string(kind) + " is no kind of input");
            break;
        }
        const std::size_t stepAt = in.at();
        const uint64_t at64 = in.Varint("input step");
        if (in.failed()) break;
        // Equal steps pass, since several inputs can land in one step: 5, 5, 9 is accepted and 5,
        // 4 is refused.
        if (at64 < step) {
            in.Fail(stepAt, "input step",
                    "input " + std::to_string(i) + " (step " + std::to_string(at64) +
                        ") is out of order: it comes before step " + std::to_string(step) + " of the one before");
            break;
        }
        // An input at r.steps itself is accepted, as Recorder takes the length and the input steps
        // from the same clock. The length is at most kMaxSteps, 864000, so the cast to 32 bits
        // below loses nothing.
        if (at64 > r.steps) {
            in.Fail(stepAt, "input step",
                    "input " + std::to_string(i) + " (step " + std::to_string(at64) +
                        ") lands past the run's end (step " + std::to_string(r.steps) + ")");
            break;
        }
        step = at64;
        r.inputs.push_back({static_cast<InputKind>(kind), static_cast<uint32_t>(step)});
    }
    if (!in.failed() && !in.AtEnd())
        in.Fail(in.at(), "end", std::to_string(bytes.size() - in.at()) + " bytes after the replay's end");
    if (in.failed()) {
        res.error = in.error();
        return res;
    }
    // Judged last and without returning, so the replay is still handed over; Verify copies it into
    // its outcome even though it will not play it.
    if (r.simulationVersion != kSimulationVersion) {
        res.otherSimulation = true;
        res.error = "This replay was recorded by another version of the game (simulation " +
                    std::to_string(r.simulationVersion) + "; this one plays " + std::to_string(kSimulationVersion) +
                    ") and cannot be played here";
    }
    res.replay = std::move(r);
    return res;
}

std::string Serialize(const Replay& r) {
    // The size is passed because kMagic has no terminating zero.
    std::string out(kMagic, sizeof kMagic);
    PutFixed(out, r.formatVersion, 2);
    PutFixed(out, r.simulationVersion, 4);
    PutFixed(out, static_cast<uint8_t>(r.mode), 1);
    PutFixed(out, (r.tutorialDone ? 1u : 0u) | (r.startedInStep ? 2u : 0u), 1);
    PutVarint(out, r.levelIndex);
    PutFixed(out, r.levelPackHash, 8);
    PutFixed(out, r.seed, 8);
    PutVarint(out, r.coins);
    PutText(out, r.character);
    PutVarint(out, r.settings.size());
    for (const auto& [k, v] : r.settings) {
        PutText(out, k);
        PutVarint(out, ZigZag(v));
    }
    // The length goes before the inputs because Parse checks each input against it while reading.
    PutVarint(out, r.steps);
    PutVarint(out, r.inputs.size());
    for (const Input& i : r.inputs) {
        PutFixed(out, static_cast<uint8_t>(i.kind), 1);
        // Steps are written as counts from the run's start, not as differences from the input
        // before.
        PutVarint(out, i.step);
    }
    return out;
}

} // namespace replay
