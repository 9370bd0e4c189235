// The level verifier: checks a level pack as the game's loader does, plays every level headless
// on the real game scene with the level bot over several seeds, and reports per level whether
// and how the bot got through.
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
    std::string failure;        // why not, when not
    int taps = 0;
    float seconds = 0;          // from the start of the run to the finish
    std::vector<Passage> passages;
    double bits = -1;           // timing bits of the level (see TimingBits), -1 when not measured
    int predictionMisses = 0;
    int clockMismatches = 0;
    int plans = 0;
};

// Plays one level on a fresh engine whose data folder `dataDir` holds the pack as the player's
// override file. `tutorial` plays it with the tutorial on (the bot answers its prompts).
RunOutcome PlayLevel(const std::string& dataDir, int level, uint64_t seed, bool tutorial, bool measureBits);

// Timing bits: the level split into gates (stretches of hazards without room between them to
// turn round in), and for each gate the share p of moments, over 8 s, at which running
// straight up through it gets through untouched; the level's figure is the sum of -log2(p).
double TimingBits(const HazardModel& model, float fromY, float toY, float charX, float r, float dt, float step);

struct LevelReport {
    int index = 0;
    bool tutorial = false;
    int segments = 0;
    int runs = 0, passed = 0;
    double meanTaps = 0, meanSeconds = 0; // over the runs that finished
    float minSlack = -1;                  // seconds; -1 when no hazard was passed
    int slackLane = -1;
    std::string slackKind;
    double bits = 0;
    int predictionMisses = 0, clockMismatches = 0;
    std::vector<std::string> failures; // "seed N: why"
};

struct Options {
    std::string packFile;
    int seeds = 10;
    int from = 0, to = -1; // levels, inclusive; -1: to the last
    std::string plotPath, jsonPath;
    uint64_t firstSeed = 1;
    int bitsSeeds = 3; // seeds on which the timing bits are measured
};

// Parses the command line; false with `error` set on a bad one.
bool ParseArgs(int argc, char** argv, Options& o, std::string& error);

// The whole check, printing to stdout/stderr. Returns the exit code: 0 every level passed in
// every seed, 1 something failed, 2 the pack is malformed or cannot be read.
int RunCheck(const Options& o);

// Writes the timing bits per level as a PNG curve.
bool WritePlot(const std::vector<LevelReport>& reports, const std::string& path, std::string& error);

} // namespace levelcheck
