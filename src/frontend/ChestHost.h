// What the chest popup asks of the screen that holds it, the start screen: the free gift's
// countdown and readiness to listen to, and the grants of a claimed prize. The popup sits beside
// the start screen and reaches it only through this, so the two need not include each other.
#pragma once

#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"

struct CharInfo;

class ChestHost {
public:
    // Whole seconds left until the free gift, every time the countdown shows a new second.
    virtual engine::Event<int>& GiftTimerUpdated() = 0;
    // The free gift became ready.
    virtual engine::Event<>& GiftBecameReady() = 0;
    // A chest's prize was claimed: the free gift's timer starts again (from now when `resetTimer`).
    virtual void GiftClaimed(bool resetTimer) = 0;
    // Grants coins of a prize; they fly from the screen's centre or from the gift button.
    virtual void GetCoinsFromGift(int ammount, bool fromCenter) = 0;
    // Flies a won character's picture from a canvas point to the skin shop button.
    virtual void MakeFlyingChar(engine::Vec2 position, int charIndex) = 0;
    // The art of a character's picture (the big one when asked and drawn).
    virtual std::string CharPicture(const CharInfo& row, bool big) const = 0;

    // HH:MM:SS of whole seconds (negative reads as 0; 100 hours and more give three hour digits).
    static std::string CountdownText(int seconds);
    // Where an interface element's centre is, in canvas units.
    static engine::Vec2 CanvasPosition(const engine::GameObject& element);

    // The implementing component's life, so that an engine::Ref can hold the host.
    virtual std::weak_ptr<engine::LifeToken> Life() const = 0;

protected:
    ~ChestHost() = default;
};
