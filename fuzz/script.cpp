// Input scripts of headless runs: any text is either refused with its line or gives actions in
// time order.
#include "app/Script.h"
#include "FuzzTarget.h"

#include <cmath>

TL_FUZZ_TARGET {
    std::string error;
    const auto actions = app::ParseScript(std::string(fuzz::Text(data, size)), error);
    if (!actions) {
        fuzz::Check(error.rfind("script:", 0) == 0, "a refusal names the line");
        return 0;
    }
    double last = -INFINITY;
    for (const auto& a : *actions) {
        fuzz::Check(std::isfinite(a.time) && a.time >= 0, "times are finite and not negative");
        fuzz::Check(a.time >= last, "actions come in time order");
        if (a.kind == app::ScriptAction::Kind::Drag)
            fuzz::Check(std::isfinite(a.duration) && a.duration > 0 && a.x1 >= 0 && a.x1 <= 1 && a.y1 >= 0 && a.y1 <= 1,
                        "a drag has a length and ends on the screen");
        last = a.time;
    }
    return 0;
}
