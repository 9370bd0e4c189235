// The player's character: runs straight up or down at a fixed speed while the game runs,
// reverses on every accepted tap, bounces off the gates, the bumpers and the chaser, and reports
// through its events when it touches an enemy, the finish or a level coin.
#pragma once

#include "core/GameTypes.h"
#include "engine/Animator.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Renderers.h"

class StatePersister;
class SoundManager;

class CharController : public engine::Component {
public:
    static constexpr const char* kLogPrefix = "Char: "; // of its log lines
    float moveSpeed = 13;                               // world units per second
    CharAction currentCharAction = CharAction::Idle;
    engine::Event<> OnCharDead;
    engine::Event<> OnCharFinish;
    engine::Event<> OnCoinCatched;
    // Raised with the new direction and the character's y whenever the direction changes.
    engine::Event<int, float> onDirectionChanged;

    // Scene references.
    engine::Ref<engine::TrailRenderer> _trail;
    engine::Ref<engine::GameObject> _startPosition;
    engine::Ref<engine::Animator> _anim;
    engine::Ref<engine::SpriteRenderer> _spr;
    // A button of the start screen's bottom row: while it shows, the menu covers the field.
    engine::Ref<engine::GameObject> _menuBottomRow;
    float _personalSoundFactor = 0.25f;   // chance 0..1 of a voice line once one is allowed
    int _charPersonalSoundMaxCounter = 3; // turns to count before a voice line is allowed
    float _deathTime = 1;                 // reserved

    static int kAnimReset();

    void ShowCharAtStart();
    void ChangeDirection();
    void SwitchToCharType(int charType);
    void SwitchToCharAction(CharAction a);
    void ChangeTrailColor(engine::Color c);
    void DieAndHideChar();
    void Revive();

    int movingDirection() const { return _movingDirection; }
    bool isDead() const { return _isDead; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerStay2D(engine::Collider2D& other) override;

private:
    void PlayDirectionChangeSound();
    void SetDirection(int dir);
    engine::Routine ClearTrailNextFrame();

    int _movingDirection = 1;  // +1 runs up, -1 runs down
    engine::Vec3 _defLocalPos; // where every run starts
    engine::Ref<SoundManager> _sm;
    int _charSoundCounter = 0; // turns since the last voice line, counted from 1
    engine::Ref<StatePersister> _sp;
    bool _hiddenUnderMenu = false; // the look is switched off while the start screen covers the field
    bool _isDead = false;
};
