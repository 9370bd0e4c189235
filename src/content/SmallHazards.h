// Prefabs of the small hazard pieces that no level cell places: a bomb that stays upright on
// whatever carries it, the white flash over the screen and the sonar's countdown ring (both on
// an interface canvas). The scene or a later obstacle puts them where it needs them.
#pragma once

#include "engine/Engine.h"

class FlasherController;
class SonarController;

namespace content {

inline constexpr float kBombSize = 1.0f; // world units, its sprite's width and height

// A bomb: harmful ("Shark"), round, kept upright by a BombRotationHolder.
engine::GameObject* BuildBomb(engine::Engine& e, engine::GameObject* parent = nullptr);
// The flash: a white image over the whole of `canvas`, off until it is switched on.
FlasherController* BuildFlasher(engine::Engine& e, engine::GameObject& canvas);
// The sonar ring: a radial countdown of `size` canvas units at `pos` from the canvas centre.
SonarController* BuildSonar(engine::Engine& e, engine::GameObject& canvas, engine::Vec2 pos, float size);

} // namespace content
