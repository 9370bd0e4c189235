// Moves one enemy across its lane in the endless mode and frees the lane when it arrives.
#pragma once

#include "engine/Animator.h"
#include "engine/Object.h"

class MainGameManager;

class PongEnemyController : public engine::Component {
public:
    static constexpr const char* kMoveActionName = "MoveEnemy";
    int lane = 0;                         // the endless lane it occupies
    engine::Ref<MainGameManager> gm;      // set at the spawn
    engine::Ref<engine::GameObject> _trail; // child carrying the trail

    void MoveFromTo(engine::Vec3 fromPoint, engine::Vec3 toPoint, float moveTime, bool checkRotation);
    void FallDown();
    void KillAfterFall();
    void NotifyEnemyGone();
    bool leaving() const { return _leaving; }

    void Start() override;
    bool WantsUpdate() const override { return false; }

private:
    bool _leaving = false;
};
