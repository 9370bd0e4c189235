#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace app {

namespace {

constexpr long long kMaxClockOffset = 100LL * 366 * 86400; // seconds

bool ParseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

template <class T>
bool ParseInt(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

} // namespace

const char* UsageText() {
    return "usage: tumbolunex [--size WxH] [--data-dir DIR] [--remote-settings FILE] [--development]\n"
           "       tumbolunex --demo\n"
           "       tumbolunex --headless [--seed N] [--dt SECONDS] [--run-for SECONDS] [--script FILE]\n"
           "                  [--trace FILE] [--trace-every FRAMES] [--data-dir DIR]\n"
           "                  [--remote-settings FILE] [--prefs-key HEX] [--development] [--start pong|story]\n"
           "                  [--screenshot FILE.png [--at SECONDS] [--size WxH]] [--clock-offset SECONDS]\n"
           "       (any run) [--deeplink URL] [--ads always|never|flaky]\n"
           "       tumbolunex --dump-state --data-dir DIR\n";
}

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--demo") o.demo = true;
        else if (a == "--dump-state") o.dumpState = true;
        else if (a == "--development") o.development = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--seed") {
            uint64_t s = 0;
            if (!value(v)) return std::nullopt;
            if (!ParseInt(v, s)) {
                error = "--seed: '" + v + "' is not a whole number";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--dt") {
            if (!value(v)) return std::nullopt;
            if (!ParseFloat(v, o.dt) || o.dt <= 0 || o.dt > 0.1f) {
                error = "--dt: '" + v + "' is not a frame time in seconds (more than 0, at most 0.1)";
                return std::nullopt;
            }
        } else if (a == "--run-for") {
            if (!value(v)) return std::nullopt;
            if (!ParseFloat(v, o.runFor) || o.runFor < 0) {
                error = "--run-for: '" + v + "' is not a number of seconds";
                return std::nullopt;
            }
            o.runForGiven = true;
        } else if (a == "--trace-every") {
            if (!value(v)) return std::nullopt;
            if (!ParseInt(v, o.traceEvery) || o.traceEvery < 1) {
                error = "--trace-every: '" + v + "' is not a positive number of frames";
                return std::nullopt;
            }
        } else if (a == "--script") {
            if (!value(o.scriptPath)) return std::nullopt;
        } else if (a == "--trace") {
            if (!value(o.tracePath)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--remote-settings") {
            if (!value(o.remoteSettings)) return std::nullopt;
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
        } else if (a == "--clock-offset") {
            if (!value(v)) return std::nullopt;
            if (!ParseInt(v.rfind('+', 0) == 0 ? v.substr(1) : v, o.clockOffset) || o.clockOffset < -kMaxClockOffset ||
                o.clockOffset > kMaxClockOffset) {
                error = "--clock-offset: '" + v + "' is not a whole number of seconds (within 100 years either way)";
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshotPath)) return std::nullopt;
        } else if (a == "--at") {
            if (!value(v)) return std::nullopt;
            if (!ParseFloat(v, o.screenshotAt) || o.screenshotAt < 0) {
                error = "--at: '" + v + "' is not a number of seconds";
                return std::nullopt;
            }
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            const auto x = v.find('x');
            if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) || !ParseInt(v.substr(x + 1), o.height) ||
                o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192) {
                error = "--size: '" + v + "' is not a size like 1080x1920 (16 to 8192 pixels a side)";
                return std::nullopt;
            }
        } else if (a == "--start") {
            if (!value(o.start)) return std::nullopt;
            if (o.start != "pong" && o.start != "story") {
                error = "--start: '" + o.start + "' is not pong or story";
                return std::nullopt;
            }
        } else {
            error = "unknown argument '" + a + "'";
            return std::nullopt;
        }
    }
    if (o.width > 0) {
        o.windowWidth = o.width;
        o.windowHeight = o.height;
    } else {
        o.width = 1080;
        o.height = 1920;
    }
    if (o.clockOffset != 0 && !o.headless) {
        error = "--clock-offset works in headless runs only (--headless)";
        return std::nullopt;
    }
    if (o.dumpState && o.dataDir.empty()) {
        error = "--dump-state needs --data-dir DIR";
        return std::nullopt;
    }
    return o;
}

} // namespace app
