/*
 * Turns the text of a script into a list of timed actions that Session plays. ParseScript takes
 * the text line by line, drops comments, splits the rest into words and lets the action word
 * decide which arguments are checked and stored. The first bad line ends the parse, so a caller
 * gets the whole list or none of it.
 */
#include "app/Script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace app {

namespace {
// The whole word has to be a number: "0.5s" stops strtod at the "s" and is refused. strtod also
// reads "inf" and "nan", which isfinite turns down. `out` may be written even when the answer is
// false.
bool ToNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}
} // namespace

std::optional<std::vector<ScriptAction>> ParseScript(const std::string& text, std::string& error) {
    std::vector<ScriptAction> out;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = "script:" + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // line's place in the text.
        ++lineNo;
        const auto hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream ls(raw);
        std::vector<std::string> words;
        for (std::string w; ls >> w;) words.push_back(w);
        if (words.empty()) continue;
        ScriptAction a;
        a.line = lineNo;
        if (!ToNumber(words[0], a.time) || a.time < 0) return fail("'" + words[0] + "' is not a time in seconds");
        if (words.size() < 2) return fail("missing action after the time");
        const std::string& act = words[1];
        // Words after the time and the action: "2 tap 0.3 0.8" has four words, so args is 2 and X
        // is words[2].
        const size_t args = words.size() - 2;
        if (act == "tap") {
            a.kind = ScriptAction::Kind::Tap;
            if (args == 2) {
                double x, y;
                if (!ToNumber(words[2], x) || !ToNumber(words[3], y) || x < 0 || x > 1 || y < 0 || y > 1)
                    return fail("tap position must be two numbers from 0 to 1");
                a.hasPoint = true;
                a.x = static_cast<float>(x);
                a.y = static_cast<float>(y);
            } else if (args != 0) {
                return fail("tap takes no arguments or X Y");
            }
        } else if (act == "drag") {
            a.kind = ScriptAction::Kind::Drag;
            if (args != 5) return fail("drag needs X0 Y0 X1 Y1 SECONDS");
            double v[4];
            for (int k = 0; k < 4; ++k)
                if (!ToNumber(words[2 + k], v[k]) || v[k] < 0 || v[k] > 1)
                    return fail("drag positions must be numbers from 0 to 1");
            if (!ToNumber(words[6], a.duration) || a.duration <= 0)
                return fail("drag needs a length in seconds above 0");
            a.hasPoint = true;
            a.x = static_cast<float>(v[0]);
            a.y = static_cast<float>(v[1]);
            a.x1 = static_cast<float>(v[2]);
            a.y1 = static_cast<float>(v[3]);
        } else if (act == "key") {
            a.kind = ScriptAction::Kind::Key;
            if (args != 1) return fail("key needs one key name");
            // The same two names FrameInput::Take puts in keysDown. A scripted space enters only
            // that list, while the Space key also makes a tap.
            if (words[2] != "escape" && words[2] != "space")
                return fail("unknown key '" + words[2] + "' (escape, space)");
            a.arg = words[2];
        } else if (act == "press") {
            a.kind = ScriptAction::Kind::Press;
            if (args != 1) return fail("press needs one object name");
            a.arg = words[2];
        } else if (act == "pause" || act == "resume" || act == "quit") {
            if (args != 0) return fail(act + " takes no arguments");
            a.kind = act == "pause"    ? ScriptAction::Kind::Pause
                     : act == "resume" ? ScriptAction::Kind::Resume
                                       : ScriptAction::Kind::Quit;
        } else {
            return fail("unknown action '" + act + "'");
        }
        out.push_back(a);
    }
    // Session::Frame walks the list once and stops at the first action not yet due, so an early
    // action behind a late one would be held up. Lines with equal times keep their order in the
    // text.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptAction& l, const ScriptAction& r) { return l.time < r.time; });
    return out;
}

} // namespace app
