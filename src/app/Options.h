// The command line of the game binary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    bool demo = false; // the headless demo run with a bot at the controls
    bool bot = false;  // the window: the demo's bot plays the endless runs
    bool dumpState = false;
    std::optional<uint64_t> seed; // from the clock when not given
    float dt = 1.0f / 60.0f;      // seconds stepped per frame in headless runs
    float runFor = 60;            // seconds of unscaled time a headless run lasts (a window's, when given)
    bool runForGiven = false;
    std::string scriptPath;
    std::string tracePath;
    int traceEvery = 0;         // frames between snapshots; 0 writes none
    std::string dataDir;        // empty: the XDG data folder
    std::string remoteSettings; // a JSON file of remote settings
    std::string scoresServer;   // the score server, instead of the remote setting ScoresServer
    std::string prefsKeyHex;    // supplies the preferences key instead of the key file
    bool development = false;
    std::string start;      // "", "pong" or "story"
    std::string replayPath; // a replay to play (headless: played, its outcome printed; else watched)
    std::optional<std::string> replayBytes; // a replay's bytes to play instead of a file (a board's run)
    bool help = false;
    bool version = false;
    std::string screenshotPath; // headless: write the frame at `screenshotAt` as PNG
    std::string frameStatsPath; // what the frames cost, written as JSON at the end
    float screenshotAt = 0;     // seconds of unscaled time
    int width = 0, height = 0;  // --size: screenshot (default 1080x1920) or window (540x960)
    int windowWidth = 540, windowHeight = 960;
    std::string deeplink;       // the link that opened the game
    std::string ads = "always"; // the local ad network: always, never or flaky
    long long clockOffset = 0;  // headless: seconds added to the device clock the game reads
    bool echoLog = true;        // log lines also go to standard error (the demo turns it off)
};

// Parses argv. On a bad argument returns nothing and sets `error` to a message for the user.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);

// The usage block printed with a bad argument.
const char* UsageText();
// What --help prints: the controls, where the player's data is kept, every option, exit codes.
const char* HelpText();
const char* VersionText();

// Exit codes of the game binary (HelpText lists them for players).
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFolderInUse = 3;

} // namespace app
