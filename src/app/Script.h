// Input scripts of headless runs: one action a line, `SECONDS ACTION [ARG]`, `#` starts a
// comment. Actions: tap [X Y], drag X0 Y0 X1 Y1 SECONDS, key NAME, press OBJECTNAME, pause,
// resume, quit.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct ScriptAction {
    enum class Kind { Tap, Drag, Key, Press, Pause, Resume, Quit };
    double time = 0; // seconds of unscaled time since launch
    Kind kind = Kind::Tap;
    bool hasPoint = false;
    float x = 0.5f, y = 0.5f;   // tap position or a drag's start, 0..1 from the bottom left
    float x1 = 0.5f, y1 = 0.5f; // a drag's end
    double duration = 0;        // a drag's length, seconds
    std::string arg;            // key name or object name
    int line = 0;
};

// Parses a whole script; actions come out sorted by time (stable). On a bad line returns
// nothing and sets `error` to "script:LINE: what is wrong".
std::optional<std::vector<ScriptAction>> ParseScript(const std::string& text, std::string& error);

} // namespace app
