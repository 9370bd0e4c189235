// Templates of the field shared by both modes: the enemies (the endless mode's crossers and the
// level mode's patrollers are the same objects with one of two controllers switched on), the
// coin and the bang of a death.
#pragma once

#include "engine/Engine.h"

namespace content {

// kind 0 small, 1 medium, 2 big.
engine::GameObject* BuildEnemy(engine::Engine& engine, int kind);
engine::GameObject* BuildBang(engine::Engine& engine);
engine::GameObject* BuildCoin(engine::Engine& engine, engine::GameObject* parent = nullptr);

} // namespace content
