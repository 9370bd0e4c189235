// The chaser of the level mode: it climbs behind the character while it may move, slowing as it
// closes in and speeding up when it falls behind or when the character runs down into it, and
// swallows the level enemies it reaches.
#pragma once

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/tween/Ease.h"

class StatePersister;

class BigRedGuyController : public engine::Component {
public:
    float _maxDistance = 10;  // below the character: full speed
    float _minDistance = 6.1f; // below the character: standing
    engine::tween::Ease _speedEase = engine::tween::Ease::OutSine;
    engine::Ref<engine::Animator> _anim;
    engine::Ref<engine::GameObject> _char;          // the character
    engine::Ref<engine::GameObject> _startPosition; // where it waits outside a level
    bool canMove = false;
    float _maxSpeed = 0; // the character's moveSpeed, taken at the start
    float _minSpeed = 0;

    // Climbing speed at `distance` below the character (not clamped outside the two distances).
    float SpeedAt(float distance) const;

    void Appear() {}
    void Disappear();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

private:
    engine::Ref<StatePersister> _sp;
};
