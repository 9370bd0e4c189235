/*
 * Counts presses whose gaps stay within the limit and raises the event on the third.
 */
#include "ui/TouchMultitapDetector.h"

#include "core/MyDebug.h"
#include "engine/Engine.h"

void TouchMultitapDetector::Start() { SetEnabled(engine().development); }

void TouchMultitapDetector::Update() {
    const float dt = engine().time.deltaTime;
    if (_tapsNumber > 0) _time += dt;
    // Tested before this frame's press is counted, so a late press starts again at 1.
    if (_time > _timeBetweenTaps) _tapsNumber = 0;
    if (engine().input.pointerDown) {
        ++_tapsNumber;
        _time = 0;
    }
    if (_tapsNumber == 3) {
        _tapsNumber = 0;
        MyDebug::LogRed("[TouchMultiTapDetector] Tripple tap");
        onTrippleTap.Raise();
    }
}
