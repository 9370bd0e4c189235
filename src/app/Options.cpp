/*
 * Turns the command line into an Options value and holds the fixed texts for usage, help and
 * version. ParseOptions walks the arguments once, storing each value in its field and checking it
 * there, with ParseFloat and ParseInt refusing text that is only partly a number. Rules that join
 * several options are tested after the walk, so the order of arguments does not matter to them.
 * The first problem ends the parse with a message in the caller's error string and no Options, so
 * a half-filled value never gets out.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace app {

namespace {

// 100 * 366 * 86400 is 3,162,240,000, more than a 32-bit int holds, so the LL on the first factor
// makes the whole product long long.
constexpr long long kMaxClockOffset = 100LL * 366 * 86400; // seconds

// The whole text must be one finite number. strtof stops at the first character it cannot use, so
// "1.5s" leaves end on the 's' and is refused. It also accepts "inf" and "nan" and turns a huge
// number into infinity, which isfinite keeps out. `out` changes only on success.
bool ParseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Accepts a plain decimal integer that fits T. from_chars skips no spaces, takes no leading '+',
// and takes a '-' only when T is signed. Text such as "12x" is refused because p stops before the
// end, but `out` then already holds 12, so a caller must not use `out` after false.
template <class T>
bool ParseInt(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// A frame shorter than a millisecond makes a run of any length take forever to step through;
// one longer than a tenth of a second is more than the game ever steps at once.
constexpr float kMinDt = 0.001f;   // seconds
constexpr float kMaxDt = 0.1f;     // seconds
// Limits --at as well as --run-for.
constexpr float kMaxRunFor = 3600; // seconds: an hour of play is longer than any test or tool needs

} // namespace

const char* UsageText() {
    return "Usage: tumbolunex [OPTION]...                  play in a window\n"
           "  or:  tumbolunex --headless [OPTION]...       run without a window, for tests and tools\n"
           "  or:  tumbolunex --demo                       watch a bot play one endless run\n"
           "  or:  tumbolunex --dump-state --data-dir DIR  print a player's saved state\n"
           "  or:  tumbolunex [--headless] --replay FILE   play a recorded run again\n"
           "  or:  tumbolunex --help | --version\n";
}

const char* HelpText() {
    // The defaults, option names and exit codes in this text are typed by hand. They repeat the
    // initial values in Options, the names compared in ParseOptions and the kExit constants, so a
    // change to one of those needs the same change here.
    return "TumboLunex: a one-touch arcade game. The character runs up or down the field and every\n"
           "tap turns it round; dodge what crosses the lanes, catch the coins, reach the finish.\n"
           "\n"
           "Controls:\n"
           "  tap (left mouse button, a touch), Space, gamepad A   turn the character round\n"
           "  Escape, gamepad B or Back                            back: see below\n"
           "  F11                                                   full screen on and off\n"
           "\n"
           "Back closes the window that is open (the settings, the coins, the shop, a chest once it\n"
           "may be closed); on the start screen with none open it does nothing (close the game's\n"
           "window to quit). In a run it pauses the run on a card; back again, or RESUME, goes on\n"
           "after a 3-2-1 count. A replay played with --replay in the window ends with it.\n"
           "\n"
           "The game pauses while its window is minimised or in the background, and counts 3-2-1\n"
           "before the run moves again.\n"
           "\n"
           "Your progress (coins, levels, characters, settings) is kept encrypted in prefs.dat,\n"
           "with its key in prefs.key, in $XDG_DATA_HOME/tumbolunex (usually\n"
           "~/.local/share/tumbolunex). To start afresh, quit the game and delete that folder, or\n"
           "play with another one: --data-dir DIR. One copy of the game at a time uses a folder.\n"
           "\n"
           "Options:\n"
           "  --size WxH                the window's size (default 540x960), or the screenshot's\n"
           "  --data-dir DIR            the folder of the player's files instead of the default\n"
           "  --remote-settings SOURCE  tunable settings from a JSON file or an https address\n"
           "  --scores-server URL       report to this score server (https, or http to this machine)\n"
           "                            instead of the one the remote settings name (ScoresServer)\n"
           "  --development             a development build: debug log lines, debug gestures\n"
           "  --ads always|never|flaky  how the local video network behaves (default always)\n"
           "  --deeplink URL            the link that opened the game (an attribution event)\n"
           "  --demo                    play one run headless with a bot and print how it went\n"
           "  --bot                     in the window: the demo's bot plays the endless runs, one\n"
           "                            started at once (with --run-for, to watch or measure play)\n"
           "  --headless                run without a window, frame by frame, for tests and tools\n"
           "  --seed N                  headless: fix the random source (same seed, same run)\n"
           "  --dt SECONDS              headless: the fixed frame time (default 1/60 s)\n"
           "  --run-for SECONDS         how long the run lasts (headless: default 60; a window\n"
           "                            without it stays open until it is closed)\n"
           "  --script FILE             headless: taps, keys and button presses at given times\n"
           "  --trace FILE              write what happens as JSON lines\n"
           "  --trace-every FRAMES      add a snapshot of the field every FRAMES frames\n"
           "  --prefs-key HEX           the preferences key (64 hex digits) instead of prefs.key\n"
           "  --start pong|story        press the endless (pong) or the level (story) mode's button\n"
           "                            as soon as the start screen shows\n"
           "  --replay FILE             play a recorded run: headless, print its score and how it\n"
           "                            ended; in the window, watch it (Escape leaves)\n"
           "  --screenshot FILE.png     write a picture of the frame at --at SECONDS, then stop\n"
           "  --at SECONDS              when the screenshot is taken (default 0)\n"
           "  --frame-stats FILE        write what the frames cost (median, 99th percentile, worst\n"
           "                            frames and what they drew) as JSON when the game ends;\n"
           "                            headless runs then draw every frame at --size\n"
           "  --clock-offset SECONDS    headless: the device clock the game reads runs this far ahead\n"
           "                            (or behind, negative), for jumping days in tests\n"
           "  --dump-state              print the saved state of --data-dir DIR as JSON\n"
           "  --help                    this text\n"
           "  --version                 the game's version\n"
           "\n"
           "Exit codes:\n"
           "  0  the game ended normally\n"
           "  1  it could not start or run (no window, the data folder or a file unusable)\n"
           "  2  a bad command line, script or trace file\n"
           "  3  another copy of the game is using the same data folder\n";
}

// TL_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
const char* VersionText() { return "tumbolunex " TL_VERSION "\n"; }

// When an option is repeated, the last value wins. --help and --version only set a flag and do not
// stop the walk, so a bad argument after them still gives an error.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
    Options o;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the option and moves `i` on, so the loop does not read the
        // value as an option of its own. The value is taken as it stands even when it starts with
        // a dash, which is how --clock-offset can be given -86400.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Scratch text for values that need converting; options that keep plain text pass their
        // own field to value() instead.
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--demo") o.demo = true;
        else if (a == "--bot") o.bot = true;
        else if (a == "--dump-state") o.dumpState = true;
        else if (a == "--development") o.development = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--seed") {
            // The type is unsigned, so "-1" is refused. o.seed is optional, which lets a given
            // seed of 0 differ from no seed at all.
            uint64_t s = 0;
            if (!value(v)) return std::nullopt;
            if (!ParseInt(v, s)) {
                error = "--seed: '" + v + "' is not a whole number";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--dt") {
            if (!value(v)) return std::nullopt;
            // The parse must come first: it fills o.dt, which the range tests then read. A failed
            // parse leaves the default 1/60 there, which would pass the range, so its result has
            // to be tested too. For example 0.05 is accepted, while 0.2 parses but is over kMaxDt.
            if (!ParseFloat(v, o.dt) || o.dt < kMinDt || o.dt > kMaxDt) {
                error = "--dt: '" + v + "' is not a frame time in seconds (0.001 to 0.1)";
                return std::nullopt;
            }
        } else if (a == "--run-for") {
            if (!value(v)) return std::nullopt;
            if (!ParseFloat(v, o.runFor) || o.runFor < 0 || o.runFor > kMaxRunFor) {
                error = "--run-for: '" + v + "' is not a number of seconds (0 to 3600)";
                return std::nullopt;
            }
            // runFor is already 60 by default, so the number alone cannot tell "--run-for 60" from
            // no option. A window needs to know, since without the option it stays open until
            // closed.
            o.runForGiven = true;
        } else if (a == "--trace-every") {
            if (!value(v)) return std::nullopt;
            // 0 is the field's default and means no snapshots; it cannot be asked for by hand, as
            // the smallest accepted value is 1.
            if (!ParseInt(v, o.traceEvery) || o.traceEvery < 1) {
                error = "--trace-every: '" + v + "' is not a positive number of frames";
                return std::nullopt;
            }
        } else if (a == "--script") {
            // Paths and addresses are stored without a look at them here, so a missing file is not
            // found during parsing.
            if (!value(o.scriptPath)) return std::nullopt;
        } else if (a == "--trace") {
            if (!value(o.tracePath)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--remote-settings") {
            if (!value(o.remoteSettings)) return std::nullopt;
        } else if (a == "--scores-server") {
            if (!value(o.scoresServer)) return std::nullopt;
        } else if (a == "--prefs-key") {
            if (!value(o.prefsKeyHex)) return std::nullopt;
        } else if (a == "--deeplink") {
            if (!value(o.deeplink)) return std::nullopt;
        } else if (a == "--ads") {
            if (!value(o.ads)) return std::nullopt;
            if (o.ads != "always" && o.ads != "never" && o.ads != "flaky") {
                error = "--ads: '" + o.ads + "' is not always, never or flaky";
                return std::nullopt;
            }
        } else if (a == "--frame-stats") {
            if (!value(o.frameStatsPath)) return std::nullopt;
        } else if (a == "--clock-offset") {
            if (!value(v)) return std::nullopt;
            // ParseInt takes no '+', so one at the very start is cut off first: "+3600" is read as
            // 3600. rfind with position 0 looks only at the start of the text. Both limits are
            // themselves allowed.
            if (!ParseInt(v.rfind('+', 0) == 0 ? v.substr(1) : v, o.clockOffset) || o.clockOffset < -kMaxClockOffset ||
                o.clockOffset > kMaxClockOffset) {
                error = "--clock-offset: '" + v + "' is not a whole number of seconds (within 100 years either way)";
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshotPath)) return std::nullopt;
        } else if (a == "--at") {
            if (!value(v)) return std::nullopt;
            if (!ParseFloat(v, o.screenshotAt) || o.screenshotAt < 0 || o.screenshotAt > kMaxRunFor) {
                error = "--at: '" + v + "' is not a number of seconds (0 to 3600)";
                return std::nullopt;
            }
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            // Splits at the first 'x': "1080x1920" gives x = 4, then "1080" and "1920". With a
            // second 'x' the height text would be "1920x2", which ParseInt refuses. The npos test
            // has to stay ahead of the substr calls, because npos + 1 wraps round to 0.
            const auto x = v.find('x');
            if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) || !ParseInt(v.substr(x + 1), o.height) ||
                o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192) {
                error = "--size: '" + v + "' is not a size like 1080x1920 (16 to 8192 pixels a side)";
                return std::nullopt;
            }
        } else if (a == "--replay") {
            if (!value(o.replayPath)) return std::nullopt;
        } else if (a == "--start") {
            if (!value(o.start)) return std::nullopt;
            if (o.start != "pong" && o.start != "story") {
                error = "--start: '" + o.start + "' is not pong or story";
                return std::nullopt;
            }
        } else {
            // Names are compared whole and there are no positional arguments, so a bare word or
            // the form --dt=0.01 ends up here.
            error = "unknown argument '" + a + "'";
            return std::nullopt;
        }
    }
    // width starts at 0 and an accepted --size is at least 16, so a positive width means the
    // option was given. With --size 800x600 both the picture and the window get 800x600. Without
    // it the picture is 1080x1920 and the window keeps its own default of 540x960.
    if (o.width > 0) {
        o.windowWidth = o.width;
        o.windowHeight = o.height;
    } else {
        o.width = 1080;
        o.height = 1920;
    }
    // Tested after the loop so that --headless may follow --clock-offset. An offset of 0 changes
    // nothing and is let through in a window too.
    if (o.clockOffset != 0 && !o.headless) {
        error = "--clock-offset works in headless runs only (--headless)";
        return std::nullopt;
    }
    // A recording brings its own mode and input, so a start button or scripted taps would compete
    // with it.
    if (!o.replayPath.empty() && (!o.start.empty() || !o.scriptPath.empty())) {
        error = "--replay plays its own run: it takes no --start or --script";
        return std::nullopt;
    }
    // An empty dataDir otherwise stands for the default folder; here the folder must be named, and
    // an empty value counts as not given.
    if (o.dumpState && o.dataDir.empty()) {
        error = "--dump-state needs --data-dir DIR";
        return std::nullopt;
    }
    return o;
}

} // namespace app
