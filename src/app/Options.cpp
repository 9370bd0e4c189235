#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace app {

namespace {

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
    return "usage: tumbolunex [--demo]\n"
           "       tumbolunex --headless [--seed N] [--dt SECONDS] [--run-for SECONDS] [--script FILE]\n"
           "                  [--trace FILE] [--trace-every FRAMES] [--data-dir DIR]\n"
           "                  [--remote-settings FILE] [--prefs-key HEX] [--development] [--start pong|story]\n"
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
    if (o.dumpState && o.dataDir.empty()) {
        error = "--dump-state needs --data-dir DIR";
        return std::nullopt;
    }
    return o;
}

} // namespace app
