// Lets a front end rest: a frame whose picture is the one already on the screen is neither
// drawn nor presented. The start screen, the shop and a paused run stand still most of the
// time, and drawing them again at 60 Hz costs a core's share for nothing.
//
// The simulation still steps at its own rate (animations that run keep running, and a blink or
// a countdown makes rest come and go); only the drawing waits for something to change.
#pragma once

#include <optional>

#include "engine/DrawList.h"

namespace app {

class FrameRest {
public:
    // True when `list` has to be drawn: something changed since the last picture drawn, or the
    // window lost that picture.
    bool NeedsDrawing(const engine::DrawList& list) const {
        return !_last || _lost || !list.SamePicture(*_last);
    }
    // The list was drawn and presented; it is the picture on the screen now.
    void Drew(engine::DrawList&& list) {
        _last = std::move(list);
        _lost = false;
        ++_drawn;
    }
    void Rested() { ++_rested; }
    // The window's picture is gone or changed shape (exposed, resized, a screenshot asked):
    // the next frame is drawn whatever it holds.
    void Lost() { _lost = true; }

    int drawn() const { return _drawn; }   // frames drawn and presented
    int rested() const { return _rested; } // frames left undrawn

private:
    std::optional<engine::DrawList> _last;
    bool _lost = false;
    int _drawn = 0;
    int _rested = 0;
};

} // namespace app
