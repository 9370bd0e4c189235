// A recorded run: what a run starts from (the mode, the level, the seed of the run's own random
// stream, the character, the coins and the few settings that change play) and every input that
// changed it, at its step counted from the run's start. A run plays the same from these on every
// build, so a replay is both the player's "watch it again" and a score a server can check by
// playing it.
//
// The file is small and binary, little-endian, and says what it is before anything else:
//
//   "TLRP"             4 bytes  magic
//   format version     u16      kFormatVersion
//   simulation version u32      the kSimulationVersion of the build that recorded it
//   mode               u8       0 endless, 1 level
//   flags              u8       bit 0: the lesson of the first level was done before the run;
//                               bit 1: the run was started inside a step (a player's press, which
//                               the game takes in its step), not between two (a tool's)
//   level index        varint   the level played (0 in the endless mode)
//   level pack hash    u64      FNV-1a of the level pack the run played (0 in the endless mode)
//   seed               u64      the run's random stream
//   coins              varint   the balance at the run's start
//   character          varint length + bytes
//   settings           varint count, then each: varint length + key bytes, zigzag varint value
//   steps              varint   the run's length in steps of 1/60 s
//   inputs             varint count, then each: u8 kind, varint step (never before the one before)
//
// A parser refuses anything else with a message that names the place and the field: a file cut
// short, another format or simulation version, a kind it does not know, inputs out of order or
// past the run's end, counts or lengths beyond what a run could hold, bytes after the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace replay {

// Changes whenever a change to the game alters how a run plays (a golden trace changes with it):
// a replay records the version it was played with, and one of another version does not play.
constexpr uint32_t kSimulationVersion = 2;
constexpr uint16_t kFormatVersion = 1;

constexpr uint32_t kMaxSteps = 60u * 60 * 60 * 4; // four hours of steps: longer is no run
constexpr uint32_t kMaxInputs = 1u << 20;         // far beyond a tap every step of a long run
constexpr std::size_t kMaxNameLength = 64;        // bytes of a character's name or a setting's key
constexpr uint32_t kMaxSettings = 32;             // settings that change play
constexpr std::size_t kMaxBytes = 8u << 20;       // a replay file larger than this is not one

enum class Mode : uint8_t {
    Endless = 0, // the endless run between the gates ("pong")
    Level = 1,   // one level of the pack ("story")
};

enum class InputKind : uint8_t {
    Tap = 0,               // a press on the field that turned (or was meant to turn) the character
    Pause = 1,             // the run was held as the game went to the background
    Resume = 2,            // the held run began its count to go on
    ReviveCoins = 3,       // the revive offer's coins button
    ReviveVideo = 4,       // its video button
    ReviveDeclined = 5,    // its no-thanks button
    VideoWatched = 6,      // a video shown during the run was watched to its end
    VideoClosed = 7,       // it was closed early
    CoinsWindowVideo = 8,  // the coins window (opened from the offer) showed its video
    CoinsWindowClosed = 9, // the coins window closed
    PauseCard = 10,        // the player paused the run on its card (Escape, a pad's B)
};
constexpr uint8_t kInputKindCount = 11;
const char* InputKindName(InputKind k);

struct Input {
    InputKind kind = InputKind::Tap;
    uint32_t step = 0; // steps of 1/60 s from the run's start; the input lands in that step
    bool operator==(const Input&) const = default;
};

struct Replay {
    uint16_t formatVersion = kFormatVersion;
    uint32_t simulationVersion = kSimulationVersion;
    Mode mode = Mode::Endless;
    bool tutorialDone = true; // the first level's lesson was already done
    // The run began inside a step. A level's opening waits count from the time of the step the
    // press came in, so a run pressed in a step plays one step later than one started between
    // steps; the replay starts it where the recorded run started.
    bool startedInStep = false;
    uint32_t levelIndex = 0; // the level played (level mode)
    uint64_t levelPackHash = 0;
    uint64_t seed = 0;  // the run's own random stream
    uint64_t coins = 0; // the balance at the run's start
    std::string character;
    std::vector<std::pair<std::string, int64_t>> settings; // remote settings that change play
    uint32_t steps = 0;                                    // the run's length
    std::vector<Input> inputs;                             // in order of their steps
    bool operator==(const Replay&) const = default;
};

// "pong" or "story", as the command line names the modes.
const char* ModeName(Mode m);

struct ParseResult {
    std::optional<Replay> replay; // empty when refused
    std::string error;            // why, naming the byte offset and the field
    // A replay of another simulation version reads whole but does not play: `replay` holds it,
    // and `otherSimulation` says so (with `error` the plain message for the player).
    bool otherSimulation = false;
    explicit operator bool() const { return replay.has_value() && !otherSimulation; }
};

// Reads a replay. Never throws; anything malformed is refused with its reason.
ParseResult Parse(std::string_view bytes);
// The replay's bytes, as they are: a replay whose inputs are out of order or past its end is
// written so, and refused when read.
std::string Serialize(const Replay& r);

// FNV-1a (64 bits) of some bytes: the level pack's hash.
uint64_t Fnv1a64(std::string_view bytes);

} // namespace replay
