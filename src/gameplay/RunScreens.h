// What a run asks of the screens around it. The game manager sits below the start screen: it
// holds the screens through this interface and tells them what happened, while the screens call
// the run's public operations (StartPongMode, StartStoryMode, currentScore).
//
// The start screen implements it; a test may give the game manager a double of its own.
#pragma once

#include <memory>

#include "engine/Object.h"

class RunScreens {
public:
    // The menu comes back after a run, or goes away when a level starts.
    virtual void ShowUI() = 0;
    virtual void HideUI() = 0;
    // Offers the end-of-game chest; the run end then waits for the state store's
    // canContinueShowEndGameScreen.
    virtual void ShowChestAfterGame() = 0;
    // The end-of-game chest is still open: the run end waits for it to close as well, since a
    // video watched to open it lets canContinueShowEndGameScreen go early.
    virtual bool EndGameChestOpen() const { return false; }
    // How the last run went: a won level (true), or a lost level or any endless run (false).
    virtual void ShowEndGameNode(bool storyVictory) = 0;
    // The 3-2-1 count shown before a held run moves again.
    virtual void ShowBackCounter() {}
    // The device can rumble, so the run's haptic pulses are worth sending.
    virtual bool HapticsSupported() const = 0;

    // The implementing component's life, so that an engine::Ref can hold the screens and read
    // empty once they are destroyed.
    virtual std::weak_ptr<engine::LifeToken> Life() const = 0;

protected:
    ~RunScreens() = default;
};
