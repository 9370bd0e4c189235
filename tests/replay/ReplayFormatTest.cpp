// The replay file: what is written reads back the same, and anything malformed is refused with
// its own reason, never a crash.
#include <gtest/gtest.h>

#include <string>

#include "replay/Replay.h"

namespace {

// Round trips, size and refusals of the replay codec are checked here, mostly starting from the
// one valid replay this function builds. Serialize turns it into bytes, Parse turns them back, and
// the tests look at the result's truth value, its replay, its error and its otherSimulation flag.
// Malformed cases come either from a changed replay that is then serialized or from patched bytes.
// The patches rely on fixed offsets in the sample's header, so a change to the layout or to these
// values can move them.
replay::Replay Sample() {
    replay::Replay r;
    r.mode = replay::Mode::Level;
    r.tutorialDone = false;
    r.startedInStep = true;
    r.levelIndex = 4;
    // The bytes of this number and of the seed all differ, so one dropped or swapped on the way
    // shows up in the comparison.
    r.levelPackHash = 0x0123456789abcdefull;
    r.seed = 0xfedcba9876543210ull;
    r.coins = 1234;
    r.character = "Lunex";
    r.settings = {{"CoinsForRevive", 100}, {"Negative", -7}};
    r.steps = 3600;
    // Two inputs share step 200 and the last falls on step 3600, the run's length: both are legal
    // limits that the refusals below must not catch.
    r.inputs = {{replay::InputKind::Tap, 0},
                {replay::InputKind::Tap, 200},
                {replay::InputKind::Pause, 200},
                {replay::InputKind::Resume, 300},
                {replay::InputKind::ReviveVideo, 3000},
                {replay::InputKind::VideoWatched, 3500},
                {replay::InputKind::CoinsWindowClosed, 3600}};
    return r;
}

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
    const replay::Replay r = Sample();
    const std::string bytes = replay::Serialize(r);
    const replay::ParseResult p = replay::Parse(bytes);
    ASSERT_TRUE(p) << p.error;
    EXPECT_EQ(*p.replay, r);
    // Writing the parsed replay again must give identical bytes, so a replay has one encoding.
    EXPECT_EQ(replay::Serialize(*p.replay), bytes);
}

TEST(ReplayFormat, AMinuteOfTappingStaysSmall) {
    // A tap every half second for 60 s, the endless mode's usual settings.
    replay::Replay r;
    r.character = "Lunex";
    r.settings = {{"CoinsForRevive", 100}, {"CoinsForVideo", 50}};
    r.steps = 3600;
    // 3600 / 30 gives 120 taps, so the limit of 500 bytes leaves about four bytes for each, header
    // included.
    for (uint32_t s = 0; s < 3600; s += 30) r.inputs.push_back({replay::InputKind::Tap, s});
    EXPECT_LT(replay::Serialize(r).size(), 500u);
}

TEST(ReplayFormat, ReplayOfAnotherSimulationReadsButDoesNotPlay) {
    replay::Replay r = Sample();
    r.simulationVersion = replay::kSimulationVersion + 1;
    const replay::ParseResult p = replay::Parse(replay::Serialize(r));
    EXPECT_FALSE(p);
    // The result is false and still carries the replay, so a caller can tell a well-formed replay
    // of other rules from a broken one.
    ASSERT_TRUE(p.replay.has_value());
    EXPECT_TRUE(p.otherSimulation);
    EXPECT_NE(p.error.find("another version of the game"), std::string::npos) << p.error;
}

// Bytes of a sample with one change made by `edit`.
std::string Edited(void (*edit)(replay::Replay&)) {
    replay::Replay r = Sample();
    edit(r);
    return replay::Serialize(r);
}

TEST(ReplayFormat, MalformedReplaysAreRefusedWithTheirReason) {
    const std::string good = replay::Serialize(Sample());
    // The offset of the inputs count: the end minus the inputs (7 of them, 1 kind byte and a
    // varint step each).
    std::string absurdCount = replay::Serialize([] {
        replay::Replay r = Sample();
        r.inputs.clear();
        return r;
    }());
    // With no inputs the count is the last byte written, so removing it lets another count take
    // its place.
    absurdCount.pop_back(); // the count 0
    std::string hugeCount = absurdCount;
    // Seven bits a byte, lowest first: 0x40 + (0x04 << 7) + (0x3d << 14) = 64 + 512 + 999424 =
    // 1000000.
    absurdCount += "\xc0\x84\x3d";                   // a million inputs in no bytes
    hugeCount += std::string("\xff\xff\xff\x7f", 4); // 268 million
    std::string longVarint = good;
    // 0x84 is 4 with the continuation bit set, and the zero byte inserted after it adds nothing:
    // the value is still 4, so only its length can be the reason for refusal.
    longVarint[12] = static_cast<char>(0x84); // the level index 4 written in two bytes
    longVarint.insert(13, 1, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* says; // part of the message
    };
    const Case cases[] = {
        {"empty", "", "cut short"},
        {"half a magic", "TL", "cut short"},
        {"another kind of file", "PK\x03\x04 not a replay", "not a replay file"},
        {"truncated in the header", good.substr(0, 12), "cut short"},
        {"truncated in the inputs", good.substr(0, good.size() - 3), "cut short"},
        {"another format version",
         [&] {
             // The format version is the byte at offset 4.
             std::string b = good;
             b[4] = 9;
             return b;
         }(),
         "format version: 9"},
        {"an unknown flag", good.substr(0, 11) + '\x04' + good.substr(12), "unknown flags set"},
        {"an unknown mode", Edited([](replay::Replay& r) { r.mode = static_cast<replay::Mode>(7); }), "no mode"},
        {"inputs out of order", Edited([](replay::Replay& r) { r.inputs[3].step = 100; }), "out of order"},
        {"an input past the run's end", Edited([](replay::Replay& r) { r.inputs.back().step = r.steps + 1; }),
         "past the run's end"},
        {"an unknown input", Edited([](replay::Replay& r) { r.inputs[1].kind = static_cast<replay::InputKind>(200); }),
         "no kind of input"},
        {"an absurd run length", Edited([](replay::Replay& r) {
             r.steps = replay::kMaxSteps + 1;
             r.inputs.clear();
         }),
         "more than a run can hold"},
        {"an absurd inputs count", absurdCount, "cannot fit"},
        {"an inputs count beyond any run", hugeCount, "more than a run can hold"},
        {"a name too long", Edited([](replay::Replay& r) { r.character = std::string(200, 'x'); }),
         "more than a run can hold"},
        {"a control character in a name", Edited([](replay::Replay& r) { r.character = "a\nb"; }), "control character"},
        {"too many settings", Edited([](replay::Replay& r) {
             for (int i = 0; i < 40; ++i) r.settings.emplace_back("k" + std::to_string(i), i);
         }),
         "settings count"},
        {"bytes after the end", good + "x", "after the replay's end"},
        {"a number in a longer form", longVarint, "longer form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const replay::ParseResult p = replay::Parse(c.bytes);
        EXPECT_FALSE(p);
        // Damage must not be reported as a replay of another simulation.
        EXPECT_FALSE(p.otherSimulation);
        EXPECT_NE(p.error.find(c.says), std::string::npos) << p.error;
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix.
        EXPECT_EQ(p.error.rfind("replay: ", 0), 0u) << p.error;
    }
}

} // namespace
