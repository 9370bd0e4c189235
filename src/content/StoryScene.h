// The level mode's part of the game scene: the corridor blocks and their pool, the finish with
// its fireworks, the chaser, the obstacles' container and templates, the camera follow, the
// tutorial finger and the curtain.
#pragma once

#include "engine/Engine.h"

class MainGameManager;

namespace content {

struct StoryLayout {
    static constexpr float kLanesStartY = 0.0f;    // level lane 0, where block 0 lies
    static constexpr float kLaneInterval = 3.84f;  // one block per lane, five lanes in view
    static constexpr float kChaserStartY = -15.4f; // below the view, under the character's start
    static constexpr int kBlockPool = 205;         // twenty segments and the five blocks below
    static constexpr float kFinishTriggerHeight = 0.8f;
    static constexpr float kCameraMaxY = 10000; // far above any level
};

// Fills the game manager's level-mode fields; `story` is the level field's container and
// `camera` the main camera's object.
void BuildStoryField(engine::Engine& e, MainGameManager& gm, engine::GameObject& story, engine::GameObject& camera,
                     engine::GameObject& character);

// Templates.
engine::GameObject* BuildBgBlock(engine::Engine& e);
engine::GameObject* BuildFinger(engine::Engine& e);

} // namespace content
