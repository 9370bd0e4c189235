// The level mode's background: a column of corridor blocks from below the start line up to the
// finish block, and the fireworks of the finish.
//
// Blocks come from a pool of prepared copies, one per lane plus five below the start so the
// view never shows the void under the character; a pool that runs short leaves gaps rather than
// failing. Blocks go back to the pool by being deactivated. Fitting a block to the corridor's
// width is the block's own business (its BGBlockController); the scene hands that over through
// `fitBlockToCorridor`.
#pragma once

#include <functional>
#include <vector>

#include "engine/Object.h"
#include "engine/ObjectPool.h"
#include "engine/Particles.h"

class StoryBGController : public engine::Component {
public:
    static constexpr int kBlocksBelowStart = 5; // blocks laid under block 0

    engine::Ref<engine::ObjectPool> _bgBlocksPool;           // copies of the background block (scene)
    engine::Ref<engine::GameObject> _bgLastBlock;            // the finish block (scene)
    float _blocksOffsest = 3.84f;                            // world units between two blocks, one lane interval
    engine::Ref<engine::GameObject> _startPoint;             // where block 0 lies (scene)
    engine::Ref<engine::GameObject> _artBlock;               // the pool's copy whose art is made ahead (scene)
    std::vector<engine::Ref<engine::ParticleBurst>> _saluts; // the finish's fireworks (scene)

    // Fits a block (or the finish block) to a corridor of half-width `sideOffset`; the scene sets
    // it to the block's BGBlockController::UpdateSideOffset. Left empty, blocks keep their width.
    std::function<void(engine::GameObject& block, float sideOffset)> fitBlockToCorridor;

    // Lays out blocks -5 .. numberOfBlocks-1 and the finish block above the last one; returns the
    // finish block's world position.
    engine::Vec3 CreateBlocks(int numberOfBlocks, float sideOffset);
    // Fits the copy whose art is made ahead (and the finish block) to the corridor a level is
    // about to have, so that its art is asked for at the size the level's blocks will show. The
    // same fit CreateBlocks gives them; nothing else changes.
    void FitArtAhead(float sideOffset);
    // Gives every block back to the pool and hides the finish block.
    void ClearAll();
    void PlaySaluts();

    const std::vector<engine::Ref<engine::GameObject>>& blocks() const { return _bgBlocks; }

    void OnEnable() override;
    bool WantsUpdate() const override { return false; }

private:
    void Fit(engine::GameObject& block, float sideOffset);

    std::vector<engine::Ref<engine::GameObject>> _bgBlocks; // blocks taken from the pool
};
