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

    // The speed curve at `distance` below the character (not clamped outside the two distances).
    float SpeedAt(float distance) const;
    // The speed it actually climbs at: the curve, held to the character's speed inside
    // `_maxDistance`, so that it never runs faster than the character it closes in on.
    float ClimbSpeedAt(float distance) const;
    // Where a chaser at `chaserY` is `dt` seconds later, the character being at `charY`.
    float NextY(float chaserY, float charY, float dt) const;

    void Appear() {}
    void Disappear();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

private:
    engine::Ref<StatePersister> _sp;
};
