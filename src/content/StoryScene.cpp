/*
 * Assembles the level field in code and hands the results to the game manager; play itself is
 * driven from elsewhere. The corridor's pooled blocks and the finish block get their floor and
 * walls from the same helper, so one fitting hook serves both. Each part is created before the
 * controller that points at it: the lane start, pool and finish go into the background controller,
 * which then goes to the manager along with the chaser, the camera follow and the obstacle
 * factories. Two small per-frame behaviours live here too, the finish flash and the tutorial
 * finger's pulse.
 */
#include "content/StoryScene.h"

#include <cmath>
#include <memory>

#include "content/FieldTemplates.h"
#include "content/HazardAnimControllers.h"
#include "core/Constants.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/ObjectPool.h"
#include "engine/Particles.h"
#include "engine/Physics2D.h"
#include "engine/Renderers.h"
#include "engine/SimMath.h"
#include "engine/SortingLayers.h"
#include "engine/ui/DrawAhead.h"
#include "gameplay/BGBlockController.h"
#include "gameplay/BigRedGuyController.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/MainGameManager.h"
#include "gameplay/StoryBGController.h"

namespace content {

namespace {

// Shared by the floor sprites and the finish line's collider, so the collider spans the whole
// floor width.
constexpr float kViewWidth = 10.8f;
// Half of this, 0.2, becomes each block's side correction, so a new width also shifts the walls.
constexpr float kWallWidth = 0.4f;

// Must keep the same text as Constants::kAnimFinish, or a trigger set under that constant is not
// recognised here.
const int kFinish = engine::Animator::StringToHash("Finish");

// The finish line flashes when it is crossed.
class FinishAnimController : public engine::AnimatorController {
public:
    void OnParameter(engine::Animator& anim, int id) override {
        // Consuming the trigger makes one crossing start one flash; a new trigger during a flash
        // restarts it at full length.
        if (id == kFinish && anim.ConsumeTrigger(kFinish)) _flash = kFlashTime;
    }
    void Tick(engine::Animator& anim, float dt) override {
        if (_flash <= 0) return;
        // The clamp makes the last step land on exactly 0, where the sine is 0 and the tint
        // returns to full white before the early return takes over.
        _flash = std::max(0.0f, _flash - dt);
        // The angle runs from 4 pi down to 0, and its absolute value gives four dips. With 1.05 s
        // left it is 3.5 pi, so k is -1 and red and green drop to 0.65 while blue stays at 1.
        const float k = engine::Sin(_flash / kFlashTime * 3.14159265f * 4);
        const float v = 1 - 0.35f * std::fabs(k);
        // Only direct children are tinted, and their alpha is kept, so the animator has to sit on
        // the block that holds the floor and walls.
        for (auto* child : anim.gameObject().children())
            for (auto* s : child->GetComponents<engine::SpriteRenderer>()) s->color = {v, v, 1, s->color.a};
    }

private:
    static constexpr float kFlashTime = 1.2f;
    float _flash = 0;
};

// The tutorial's finger taps the air below the character.
class FingerTap : public engine::Component {
public:
    void Update() override {
        // Unscaled time keeps the finger tapping when the game's time is slowed or stopped.
        _t += engine().time.unscaledDeltaTime;
        // The scale moves between 1 and 0.88, one tap every 1 / 1.6 = 0.625 s.
        const float k = 1 - 0.12f * std::fabs(engine::Sin(_t * 3.14159265f * 1.6f));
        gameObject().SetLocalScale({k, k, 1});
    }

private:
    float _t = 0;
};

engine::SpriteRenderer* Sprite(engine::GameObject* g, const char* name, engine::Vec2 size, int layer, int order) {
    auto* spr = g->AddComponent<engine::SpriteRenderer>();
    spr->sprite = name;
    spr->size = size;
    spr->sortingLayer = layer;
    spr->sortingOrder = order;
    return spr;
}

// One corridor block: the floor across the corridor and a wall piece on each side.
void FitPieces(engine::Engine& e, engine::GameObject* root, const char* floorSprite) {
    auto* block = root->AddComponent<BGBlockController>();
    engine::GameObject* floor = e.CreateObject("Floor", root);
    auto* floorSpr = Sprite(floor, floorSprite, {kViewWidth, StoryLayout::kLaneInterval}, engine::kLayerBackground, 2);
    floorSpr->tiled = true;
    block->_lineSpriteRenderers.push_back(floorSpr);
    for (int side = 0; side < 2; ++side) {
        engine::GameObject* wall = e.CreateObject(side == 0 ? "LeftWall" : "RightWall", root);
        // Order 3 against the floor's 2 draws the walls over the floor where they overlap.
        Sprite(wall, "story_block_wall", {kWallWidth, StoryLayout::kLaneInterval}, engine::kLayerBackground, 3);
        (side == 0 ? block->_leftSideElement : block->_rightSideElement) = wall;
    }
    block->_sideElementsCorrection = kWallWidth / 2; // the walls stand just outside the corridor
}

} // namespace

engine::GameObject* BuildBgBlock(engine::Engine& e) {
    engine::GameObject* g = e.CreateObject("BGBlock");
    g->SetActive(false);
    FitPieces(e, g, "story_block_floor");
    return g;
}

engine::GameObject* BuildFinger(engine::Engine& e) {
    engine::GameObject* g = e.CreateObject("TutorialFinger");
    Sprite(g, "finger", {1.6f, 2.0f}, engine::kLayerEffects, 10);
    g->AddComponent<FingerTap>();
    return g;
}

void BuildStoryField(engine::Engine& e, MainGameManager& gm, engine::GameObject& story, engine::GameObject& camera,
                     engine::GameObject& character) {
    using L = StoryLayout;
    engine::GameObject* lanesStart = e.CreateObject("LanesStartPoint", &story);
    lanesStart->SetPosition({0, L::kLanesStartY, 0});
    engine::GameObject* obstacles = e.CreateObject("ObstaclesContainer", &story);

    // The corridor: a pool of blocks and the finish block.
    engine::GameObject* bgObj = e.CreateObject("StoryBGController", &story);
    engine::GameObject* poolObj = e.CreateObject("BGBlocksPool", bgObj);
    auto* pool = poolObj->AddComponent<engine::ObjectPool>();
    pool->Prepare(BuildBgBlock, L::kBlockPool);
    // The corridor's art (a screenful of floor, the walls) is made on the renderer's worker
    // while a level starts, not in the frame its field first shows through the opening splash.
    // Every block is a copy of the first: one marked is enough (fitted to the corridor ahead).
    engine::GameObject* artBlock = poolObj->children().empty() ? nullptr : poolObj->children().front();
    // Added after the pool is filled, so the mark lands on this one block and is not copied to the
    // others. An empty pool leaves the pointer null, and the controller receives that null below.
    if (artBlock) artBlock->AddComponent<engine::ui::DrawAhead>();

    engine::GameObject* finish = e.CreateObject("FinishBlock", bgObj);
    finish->SetActive(false);
    FitPieces(e, finish, "story_finish");
    // The finish comes into view near a level's end: its art is ready by then.
    finish->AddComponent<engine::ui::DrawAhead>();
    engine::GameObject* line = e.CreateObject("FinishLine", finish);
    line->SetTag(Constants::kTagFinish);
    line->AddComponent<engine::BoxCollider2D>()->size = {kViewWidth, L::kFinishTriggerHeight};
    auto* finishAnim = finish->AddComponent<engine::Animator>();
    finishAnim->SetController(std::make_unique<FinishAnimController>());

    auto* bg = bgObj->AddComponent<StoryBGController>();
    bg->_bgBlocksPool = pool;
    bg->_bgLastBlock = finish;
    // The same interval goes to the game manager below; the two must agree, or blocks and lanes
    // drift apart.
    bg->_blocksOffsest = L::kLaneInterval;
    bg->_startPoint = lanesStart;
    bg->_artBlock = artBlock;
    // Works for pooled and finish blocks alike, since both carry a BGBlockController; an object
    // without one is left as it is.
    bg->fitBlockToCorridor = [](engine::GameObject& block, float sideOffset) {
        if (auto* b = block.GetComponent<BGBlockController>()) b->UpdateSideOffset(sideOffset);
    };
    // Fireworks: three bursts along the finish line.
    static constexpr engine::Color kSalutColors[] = {
        {1.0f, 0.78f, 0.24f, 1}, {0.24f, 0.96f, 1.0f, 1}, {1.0f, 0.31f, 0.64f, 1}};
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* s = e.CreateObject("Salut", finish);
        // Local x is -3.2, 0 and 3.2 for the three bursts; as children of the finish block they
        // move and switch on with it.
        s->SetLocalPosition({-3.2f + 3.2f * static_cast<float>(i), 1.2f, 0});
        auto* burst = s->AddComponent<engine::ParticleBurst>();
        burst->settings.count = 28;
        burst->settings.minSpeed = 4;
        burst->settings.maxSpeed = 10;
        burst->settings.minLife = 0.6f;
        burst->settings.maxLife = 1.2f;
        burst->settings.gravity = -5;
        burst->settings.drag = 1.5f;
        burst->settings.color = kSalutColors[i];
        burst->settings.colorVariation = {0.1f, 0.1f, 0.1f, 0};
        bg->_saluts.emplace_back(burst);
    }

    // The chaser waits below the view.
    engine::GameObject* chaserStart = e.CreateObject("BigRedGuyStart", &story);
    chaserStart->SetPosition({0, L::kChaserStartY, 0});
    engine::GameObject* chaser = BuildBigRedGuy(e);
    chaser->SetParent(&story, false);
    // Set after parenting, so the chaser ends up on the start marker whatever the change of parent
    // did to its position.
    chaser->SetPosition(chaserStart->position());
    auto* brg = chaser->GetComponent<BigRedGuyController>();
    brg->_char = &character;
    brg->_startPosition = chaserStart;

    auto* follow = camera.AddComponent<CameraFollow>();
    follow->m_Player = &character;
    follow->minXAndY = {0, 0};
    // Both x limits are 0, leaving no sideways range, and y runs from 0 upwards.
    follow->maxXAndY = {0, L::kCameraMaxY};
    // Starts disabled, so the camera stays put until the follow is switched on.
    follow->SetEnabled(false);

    gm._lanesStartPoint = lanesStart;
    gm._lanesIntervalStory = L::kLaneInterval;
    gm._obstaclesContainer = obstacles;
    gm._storyBgController = bg;
    gm._bgBlocLastAnimator = finishAnim;
    gm._bigRedGuy = brg;
    gm._cameraFollow = follow;
    gm._coinTemplate = [](engine::Engine& en) { return BuildCoin(en); };
    gm._laserShockTemplate = BuildLaserShock;
    gm._bumperTemplate = BuildBumper;
    // The index is captured by value, so entry 0 calls BuildCircle with 0, entry 1 with 1 and
    // entry 2 with 2. Entries are appended, so building the field twice for one manager would
    // leave six.
    for (int k = 0; k < 3; ++k) gm._circleTemplates.push_back([k](engine::Engine& en) { return BuildCircle(en, k); });
    gm._tutorialFingerTemplate = BuildFinger;
}

} // namespace content
