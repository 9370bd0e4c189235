// Moves one enemy across its lane in the endless mode and frees the lane when it arrives.
#pragma once

#include <memory>

#include "engine/Animator.h"
#include "engine/Object.h"

// Who keeps the endless lanes: told when an enemy leaves its lane (the game manager). An
// interface, so that the enemy needs nothing of the manager that spawns it.
class EnemyLanes {
public:
    virtual void EnemyGone(int lane) = 0;
    // The implementing component's life, so that a Ref can hold it.
    virtual std::weak_ptr<engine::LifeToken> Life() const = 0;

protected:
    ~EnemyLanes() = default;
};

class PongEnemyController : public engine::Component {
public:
    static constexpr const char* kMoveActionName = "MoveEnemy";
    int lane = 0;                           // the endless lane it occupies
    engine::Ref<EnemyLanes> gm;             // the game manager, set at the spawn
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
