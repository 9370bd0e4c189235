// The level verifier: checks a level pack as the game's loader does, plays every level headless
// on the real game scene over several seeds - with the level bot's perfect hands, with human
// hands and without a tap - and holds each level, and the pack's shape, to the rules of fair
// play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "levelcheck/LevelBot.h"

namespace levelcheck {

// Faults of content that the loader lets through but that no shipped pack may have: too few
// levels for the replay cycle, a first level without the tutorial's cell, levels longer than the
// background, moving obstacles that do not move. One message a fault, named like the loader's.
std::vector<std::string> ContentProblems(const nlohmann::json& pack, const std::string& file);

struct RunOutcome {
    bool finished = false;
    std::string failure; // why not, when not
    int taps = 0;
    float seconds = 0; // from the start of the run to the finish, or to the death
    bool died = false;
    std::vector<float> tapTimes; // seconds of running at each tap
    float seenLast = -1;         // human hands: when the level's top obstacle came on screen (in-process only)
    std::vector<Passage> passages;
    double bits = -1; // timing bits of the level (see TimingBits), -1 when not measured
    int predictionMisses = 0;
    int clockMismatches = 0;
    int plans = 0;
    int chaserWaits = 0; // human hands: waits made by running down onto the chaser
};

// Plays one level on a fresh engine whose data folder `dataDir` holds the pack as the player's
// override file, with the bot's `hands`. `tutorial` plays it with the tutorial on (the bot
// answers its prompts).
// `shotPath`, when not empty, gets the picture of the frame `shotAt` seconds into the run.
// `chaserWaits`: the share of human waits made by running down onto the chaser.
RunOutcome PlayLevel(const std::string& dataDir, int level, uint64_t seed, bool tutorial, bool measureBits,
                     Hands hands = Hands::Perfect, const std::string& shotPath = "", float shotAt = 0,
                     double chaserWaits = 0);

// The run as one JSON object and back (the form a worker process sends it in).
nlohmann::json RunToJson(const RunOutcome& r);
RunOutcome RunFromJson(const nlohmann::json& j);

// Timing bits: the level split into gates (stretches of hazards without room between them to
// turn round in), and for each gate the share p of moments, over 8 s, at which running
// straight up through it gets through untouched; the level's figure is the sum of -log2(p).
double TimingBits(const HazardModel& model, float fromY, float toY, float charX, float r, float dt, float step);

// The figures of one pair of hands over the seeds.
struct HandsFigures {
    int runs = 0, passed = 0;
    double meanTaps = 0, meanSeconds = 0; // over the runs that finished
    float minSlack = -1;                  // seconds; -1 when no hazard was passed
    int slackLane = -1;
    std::string slackKind;
    std::vector<std::string> failures; // "seed N: why"
};

struct LevelReport {
    int index = 0;
    bool tutorial = false;
    int segments = 0;
    HandsFigures bot, human;
    int idleRuns = 0, idleWins = 0;
    float idleFirstDeath = -1; // the earliest a run without taps ended in a death, seconds; -1 none
    double bits = 0;
    int predictionMisses = 0, clockMismatches = 0;
    std::vector<std::string> problems; // the rules of fair play this level breaks
};

// The rules every level of a pack is held to.
struct FairPlay {
    static constexpr float kNoTapsBefore = LevelBot::kNoTapsBefore; // seconds a level runs without needing a tap
    // Seeds the human hands may lose out of `seeds`: one in ten.
    static int AllowedLosses(int seeds) { return seeds / 10; }
    static constexpr int kFirstPlayedLevel = 1; // from here on a level must need the player
    static constexpr int kBlock = 10;           // levels whose mean difficulty must beat the ten before
    static constexpr int kLongestClimb = 5;     // levels in a row each harder than the one before
};
// Fills `r.problems` from its figures.
void JudgeLevel(LevelReport& r);
// The shape of the whole pack, from its levels' timing bits: the mean of each ten levels from
// level 1 on is above the ten before, and a level easier than the one before (a rest) comes at
// least every kLongestClimb + 1 levels. Empty when `reports` does not hold levels 1 to `last`.
std::vector<std::string> ShapeProblems(const std::vector<LevelReport>& reports, int last);

struct Options {
    std::string packFile;
    int seeds = 10;
    int from = 0, to = -1; // levels, inclusive; -1: to the last
    std::string plotPath, jsonPath;
    uint64_t firstSeed = 1;
    int bitsSeeds = 3; // seeds on which the timing bits are measured
    int jobs = 0;      // worker processes; 0: one per core
    double chaserWaits = 0; // --chaser-waits: share of human waits made on the chaser, 0 to 1
    // --shot LEVEL:SEED:SECONDS:FILE: instead of the check, one run of that level and seed with
    // human hands, and the picture of that moment of it (1080x1920).
    int shotLevel = -1;
    uint64_t shotSeed = 1;
    float shotAt = 0;
    std::string shotPath;
};

// Parses the command line; false with `error` set on a bad one.
bool ParseArgs(int argc, char** argv, Options& o, std::string& error);

// The whole check, printing to stdout/stderr (and its progress to a terminal). Returns the exit
// code: 0 every level keeps every rule, 1 something broke one, 2 the pack is malformed or cannot
// be read. With `shotPath` set, plays that one run instead and writes its picture.
int RunCheck(const Options& o);

// Writes the difficulty figures per level as a PNG: taps, tightest window, wins, timing bits.
bool WritePlot(const std::vector<LevelReport>& reports, const std::string& path, std::string& error);

} // namespace levelcheck
