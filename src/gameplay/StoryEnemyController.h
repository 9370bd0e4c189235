// A level-mode enemy: patrols its lane from wall to wall and back for as long as it lives.
//
// The patrol is one endless tween sequence (face, move, face, move back) aimed at the enemy's
// object, so destroying the enemy or killing the object's tweens stops it. The enemy templates
// are drawn facing left; a half turn about the vertical axis makes them face right. The chaser
// swallows any enemy it reaches, without the fall animation.
#pragma once

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/tween/Tween.h"

class MainGameManager;

class StoryEnemyController : public engine::Component {
public:
    static inline const int kFall = engine::Animator::StringToHash("Fall"); // animator trigger of the fall
    static constexpr const char* kChaserTag = "BigRedGuy";

    engine::Ref<MainGameManager> gm;        // set when the level places the enemy
    engine::Ref<engine::GameObject> _trail; // child carrying the trail (scene)

    // Places the enemy at `fromPoint` and sets it patrolling to `toPoint` and back, `moveTime`
    // seconds each way, for ever. A patrol already running is replaced.
    void StartMoveFromTo(engine::Vec3 fromPoint, engine::Vec3 toPoint, float moveTime);
    // Stops the patrol and plays the fall; the fall animation ends with KillAfterFall.
    void FallDown();
    void KillAfterFall();

    bool patrolling() const { return _moveTween && _moveTween->IsActive(); }
    engine::Vec3 fromPoint() const { return _fromPoint; }
    engine::Vec3 toPoint() const { return _toPoint; }
    float moveTime() const { return _moveTime; }

    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    bool WantsUpdate() const override { return false; }

private:
    // 180 degrees about the vertical axis faces right, 0 faces left.
    void Face(bool right);
    void StopPatrol();

    engine::tween::SequencePtr _moveTween; // the running patrol sequence
    engine::Vec3 _fromPoint;               // world position of one end of the patrol
    engine::Vec3 _toPoint;                 // world position of the other end
    float _moveTime = 0;                   // seconds for one pass from end to end
};
