// The game's clock: the simulation always steps 1/60 s at a time, whatever the front end's frame
// rate. Contacts are checked once a step, so a step as long as a slow frame (a tenth of a second
// is more than a character's length) could carry the character through a laser that is on; and
// the window, the headless runs and the level verifier's model would each play another game.
//
// A front end calls Tick once per frame of its own (a desktop loop turn, a browser's animation
// frame) with the real time now. The real time since the last call is added up and as many
// whole steps as it holds are run, the rest carried to the next call. After a stall (a dragged
// window, a debugger, a tab in the background) at most `maxCatchUp` steps are run and the rest
// of the stall is dropped: the game slows down rather than running ever more steps to catch up.
// Input gathered before a call belongs to the first step of that call; a call that runs no step
// leaves it waiting for the next one. The picture is drawn at the last step.
#pragma once

#include <functional>

namespace engine {

class FixedStep {
public:
    explicit FixedStep(double step = 1.0 / 60.0, int maxCatchUp = 6);

    // Runs the steps that are due at real time `now` (seconds, any origin, never going back);
    // returns how many ran. The first call starts the clock and runs one step.
    int Tick(double now, const std::function<void(float dt)>& stepOnce);
    // Forgets the time since the last call (the game was away and stood still); the next call
    // starts the clock again.
    void Reset() {
        _started = false;
        _carried = 0;
    }

    double step() const { return _step; }
    int maxCatchUp() const { return _maxCatchUp; }
    double carried() const { return _carried; } // real seconds waiting for the next step

private:
    double _step;
    int _maxCatchUp;
    bool _started = false;
    double _last = 0;
    double _carried = 0;
};

} // namespace engine
