// The start screen controller. The run end and the game manager reach it for the haptics flag
// and to bring the start screen back; the screen itself is built on top of these entry points.
#pragma once

#include "engine/Object.h"

class StartUIController : public engine::Component {
public:
    bool hapticsSupported = true; // the device supports haptics

    bool WantsUpdate() const override { return false; }
    void ShowUI() {}
    void ShowEndGameNode(bool /*storyVictory*/) {}
    // Offers the end-of-game chest. Without a rewarded video to offer there is no chest, and the
    // run end goes on at once.
    void ShowChestAfterGame();
};
