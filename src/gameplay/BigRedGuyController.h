// The chaser of the level mode: it climbs behind the character while it may move, slowing as it
// closes in and speeding up when it falls behind or when the character runs down into it, and
// swallows the level enemies it reaches.
//
// Closer than the distance where its speed curve comes back up to the character's speed, the
// chaser is held to that speed, and it never climbs past `_contactDistance` below the character:
// otherwise the curve, read past its near end, would carry it over a character that runs down
// into it, and a character above nothing could run off the bottom of a level for ever. Its
// collider reaches up past that distance (and far down), so a character that comes that close,
// or is below it for whatever reason, is touching it and is thrown back up.
//
// After the character has touched it, it falls back: it climbs slower than the character until
// it is as far below as where it would stop, so the gap opens past the reach of its collider and
// a tap a reaction time later turns the character down again (and the player has room to wait
// once more). Held to the character's speed there instead, it would ride along inside its own
// collider and undo every later tap.
#pragma once

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/tween/Ease.h"

class StatePersister;

class BigRedGuyController : public engine::Component {
public:
    float _maxDistance = 10;   // below the character: full speed
    float _minDistance = 6.1f; // below the character: standing
    engine::tween::Ease _speedEase = engine::tween::Ease::OutSine;
    engine::Ref<engine::Animator> _anim;
    engine::Ref<engine::GameObject> _char;          // the character
    engine::Ref<engine::GameObject> _startPosition; // where it waits outside a level
    bool canMove = false;
    float _maxSpeed = 0; // the character's moveSpeed, taken at the start
    float _minSpeed = 0;
    float _contactDistance = 1.8f; // closest its centre comes below the character's centre
    float _fallBackFactor = 0.5f;  // its top speed while falling back, a fraction of the character's

    // The speed curve at `distance` below the character (not clamped outside the two distances).
    float SpeedAt(float distance) const;
    // The speed it actually climbs at: the curve, held to the character's speed inside
    // `_maxDistance`, so that it never runs faster than the character it closes in on, and to
    // the slower fall-back speed while `fallingBack`.
    float ClimbSpeedAt(float distance, bool fallingBack = false) const;
    // Where a chaser at `chaserY` is `dt` seconds later, the character being at `charY`.
    float NextY(float chaserY, float charY, float dt, bool fallingBack = false) const;
    // Falling back after a touch by the character, until it is `_minDistance` below it again.
    bool fallingBack() const { return _fallingBack; }

    void Appear() {}
    void Disappear();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

private:
    engine::Ref<StatePersister> _sp;
    bool _fallingBack = false;
};
