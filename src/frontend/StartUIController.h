// The start screen controller. The run end and the game manager reach it for the haptics flag
// and to bring the start screen back; the screen itself is built on top of these entry points.
#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

class StartUIController : public engine::Component {
public:
    bool hapticsSupported = true; // the device supports haptics

    bool WantsUpdate() const override { return false; }
    // Until the start screen is built these only keep the menus' visible state for the flow.
    void ShowUI() { _uiShown = true; }
    void HideUI() { _uiShown = false; }
    void ShowEndGameNode(bool storyVictory) { _lastEndGameVictory = storyVictory ? 1 : 0; }
    // The back counter shown while a revived character waits to run on.
    void ShowBackCounter() {}
    // Opens the coins window; false when there is none to open (the offer then goes on).
    bool OpenCoins() { return false; }
    // Raised when the coins window closes.
    engine::Event<> OnCoinsShopClosed;

    bool uiShown() const { return _uiShown; }
    int lastEndGameVictory() const { return _lastEndGameVictory; } // -1 none yet, 0 lost, 1 won
    // Offers the end-of-game chest. Without a rewarded video to offer there is no chest, and the
    // run end goes on at once.
    void ShowChestAfterGame();

private:
    bool _uiShown = true;
    int _lastEndGameVictory = -1;
};
