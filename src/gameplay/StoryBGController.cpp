/*
 * Builds a level's background as one vertical column of pooled blocks topped by the finish block,
 * whose position it returns. Each layout clears the previous one first, so the block list
 * describes the current column alone.
 */
#include "gameplay/StoryBGController.h"

#include <string>

#include "engine/Engine.h"

void StoryBGController::OnEnable() { ClearAll(); }

void StoryBGController::ClearAll() {
    for (const auto& block : _bgBlocks)
        if (auto* b = block.Get()) b->SetActive(false);
    // Dropped once deactivated; a kept reference would let a later clear switch off a block the
    // pool has handed out again.
    _bgBlocks.clear();
    if (auto* last = _bgLastBlock.Get()) last->SetActive(false);
}

void StoryBGController::Fit(engine::GameObject& block, float sideOffset) {
    if (fitBlockToCorridor) fitBlockToCorridor(block, sideOffset);
}

void StoryBGController::FitArtAhead(float sideOffset) {
    if (auto* b = _artBlock.Get()) Fit(*b, sideOffset);
    if (auto* last = _bgLastBlock.Get()) Fit(*last, sideOffset);
}

engine::Vec3 StoryBGController::CreateBlocks(int numberOfBlocks, float sideOffset) {
    ClearAll();
    const float startY = _startPoint ? _startPoint->position().y : 0.0f;
    if (!_startPoint) engine().log.Warning("StoryBG: no start point, blocks laid from y 0");

    engine::ObjectPool* pool = _bgBlocksPool.Get();
    int missing = 0;
    // For 10 blocks, i runs from -5 to 9: fifteen places, the lowest 19.2 units under the start at
    // the default spacing.
    for (int i = -kBlocksBelowStart; i < numberOfBlocks; ++i) {
        const engine::Vec3 at{0, startY + _blocksOffsest * static_cast<float>(i), 0};
        engine::GameObject* block = pool ? pool->Take(at) : nullptr;
        if (!block) {
            // Height depends on i alone, so a gap doesn't shift the blocks above it.
            ++missing;
            continue;
        }
        _bgBlocks.emplace_back(block);
        Fit(*block, sideOffset);
    }
    if (missing > 0)
        engine().log.Warning("StoryBG: block pool ran out, " + std::to_string(missing) + " of " +
                             std::to_string(numberOfBlocks + kBlocksBelowStart) + " places left empty");

    const engine::Vec3 finish{0, startY + _blocksOffsest * static_cast<float>(numberOfBlocks), 0};
    if (auto* last = _bgLastBlock.Get()) {
        last->SetActive(true);
        last->SetPosition(finish);
        Fit(*last, sideOffset);
        // Read back after the fit, so any move the fit makes is included.
        return last->position();
    }
    engine().log.Warning("StoryBG: no finish block");
    return finish;
}

void StoryBGController::PlaySaluts() {
    for (const auto& salut : _saluts)
        if (auto* s = salut.Get()) s->Emit();
}
