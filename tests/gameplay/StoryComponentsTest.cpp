// The level mode's own components: the patrolling enemy, the camera that follows the character
// and the background laid out from the block pool.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "content/HazardAnimControllers.h"
#include "content/StoryScene.h"
#include "engine/Animator.h"
#include "engine/ObjectPool.h"
#include "engine/Particles.h"
#include "engine/Physics2D.h"
#include "engine/Renderers.h"
#include "engine/tween/TweenManager.h"
#include "gameplay/BGBlockController.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/StoryBGController.h"
#include "gameplay/StoryEnemyController.h"
#include "support/GameFixture.h"

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// The camera cases' expected positions are written out for this step, for example 5 per second x
// 0.02 s = a tenth of the gap, so a different step means working them out again. The patrol
// tolerance scales with it by itself.
constexpr float kDt = 0.02f;   // one fixed frame
// Half the view less the offset: 10.8 / 2 - 0.3 = 5.1, and the same on the other side.
constexpr float kLeft = -5.1f; // patrol ends of a 10.8-wide view with the 0.3 enemy offset
constexpr float kRight = 5.1f;
// Not zero, so that the restart test can tell by height which patrol is in force: its second one
// runs at y = 0.
constexpr float kLaneY = 7.68f;

// --- enemy -----------------------------------------------------------------------------------

class StoryEnemyTest : public tltest::EngineFixture {
protected:
    StoryEnemyTest() {
        enemy = e.CreateObject("enemy");
        auto* col = enemy->AddComponent<engine::BoxCollider2D>();
        col->size = {1.3f, 1};
        anim = enemy->AddComponent<engine::Animator>();
        trail = e.CreateObject("trail", enemy);
        // Hidden beforehand, so that a trail found active after a frame was switched on by the
        // controller.
        trail->SetActive(false);
        trail->AddComponent<engine::TrailRenderer>();
        ctl = enemy->AddComponent<StoryEnemyController>();
        ctl->_trail = trail;
    }
    float X() const { return enemy->position().x; }
    // Yaw 180 counts as facing right and any other angle as left, so the unturned enemy faces
    // left.
    bool FacesRight() const { return std::fabs(enemy->localEulerAngles().y - 180.0f) < 1e-3f; }
    // Runs frames up to `seconds` of game time since the start of the test.
    void RunTo(float seconds) {
        // The half frame of slack absorbs rounding in the summed time. For 1 s, 49 frames give
        // 0.98 + 0.01, still short, so a 50th runs; after that a sum of 0.9999 no longer buys an
        // extra frame. A time already reached runs nothing.
        while (_elapsed + kDt * 0.5f < seconds) {
            e.Step(kDt);
            _elapsed += kDt;
        }
    }

    GameObject* enemy = nullptr;
    GameObject* trail = nullptr;
    engine::Animator* anim = nullptr;
    StoryEnemyController* ctl = nullptr;
    // Counts only the frames run through RunTo; a direct e.Step moves the game on without being
    // added here.
    float _elapsed = 0;
};

// The patrol starts at `from` and turns at `to`; `name` becomes the suffix of the test's name.
struct PatrolCase {
    const char* name;
    float from, to;
};

class StoryEnemyPatrolTest : public StoryEnemyTest, public ::testing::WithParamInterface<PatrolCase> {};

// Speed 2 means two seconds a pass: there after 2 s, turned round, back after 4 s, and again.
TEST_P(StoryEnemyPatrolTest, PatrolsWallToWallFacingItsWay) {
    const PatrolCase c = GetParam();
    const bool outRight = c.to > c.from;
    // A pass covers 10.2 units in 2 s, which is 5.1 per second or 0.102 a frame, so the tolerance
    // comes to 0.153. It holds only for the 2 s pass started below.
    const float tol = (kRight - kLeft) / 2.0f * kDt * 1.5f; // a frame and a half of travel

    // The checks that follow run before any frame: starting a patrol must itself put the enemy at
    // its first end and turn it the right way.
    ctl->StartMoveFromTo({c.from, kLaneY, 0}, {c.to, kLaneY, 0}, 2.0f);
    EXPECT_FLOAT_EQ(X(), c.from);
    EXPECT_FLOAT_EQ(enemy->position().y, kLaneY);
    EXPECT_EQ(FacesRight(), outRight);

    RunTo(1.0f);
    EXPECT_NEAR(X(), (c.from + c.to) / 2, tol);
    EXPECT_EQ(FacesRight(), outRight);

    RunTo(2.0f);
    EXPECT_NEAR(X(), c.to, tol);
    // Facing is read 0.2 s after the end of the pass, since the frame on which the turn itself
    // falls can shift by one with rounding.
    RunTo(2.2f);
    EXPECT_EQ(FacesRight(), !outRight) << "turned for the way back";
    EXPECT_LT(std::fabs(X() - c.to), std::fabs(c.from - c.to)) << "inside the corridor";

    RunTo(4.0f);
    EXPECT_NEAR(X(), c.from, tol);
    RunTo(4.2f);
    EXPECT_EQ(FacesRight(), outRight) << "out again, without end";
    RunTo(5.0f);
    EXPECT_NEAR(X(), (c.from + c.to) / 2, tol);
    EXPECT_FLOAT_EQ(enemy->position().y, kLaneY);
}

// GoogleTest builds the test names from this lambda's result, so each case needs a unique name
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(StoryEnemyBothSides, StoryEnemyPatrolTest,
                         ::testing::Values(PatrolCase{"FromTheRight", kRight, kLeft},
                                           PatrolCase{"FromTheLeft", kLeft, kRight}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryEnemyTest, StartingAgainReplacesThePatrol) {
    ctl->StartMoveFromTo({kRight, kLaneY, 0}, {kLeft, kLaneY, 0}, 2.0f);
    RunTo(0.5f);
    ctl->StartMoveFromTo({kLeft, 0, 0}, {kRight, 0, 0}, 1.0f);
    // One tween, not two: the first patrol has to be stopped, or both would go on writing the same
    // position.
    EXPECT_EQ(e.tweens().ActiveCount(), 1);
    EXPECT_TRUE(FacesRight());
    // The new pass began at 0.5 s and takes 1 s, so it reaches its far end at 1.5 s. It moves 10.2
    // units per second, about 0.2 a frame, hence the wider tolerance.
    RunTo(1.5f);
    EXPECT_NEAR(X(), kRight, 0.3f);
    EXPECT_FLOAT_EQ(enemy->position().y, 0.0f);
}

TEST_F(StoryEnemyTest, StartShowsAFreshTrail) {
    e.Step(kDt);
    EXPECT_TRUE(trail->activeSelf());
}

TEST_F(StoryEnemyTest, FallingStopsThePatrolAndPlaysTheFall) {
    ctl->StartMoveFromTo({kRight, kLaneY, 0}, {kLeft, kLaneY, 0}, 2.0f);
    RunTo(0.5f);
    ctl->FallDown();
    // Taken after FallDown, then compared a full second later; a patrol still running would have
    // moved the enemy by about 5 units.
    const float at = X();
    RunTo(1.5f);
    EXPECT_FLOAT_EQ(X(), at);
    EXPECT_FALSE(ctl->patrolling());
    EXPECT_FALSE(trail->activeSelf());
    EXPECT_FALSE(enemy->GetComponent<engine::Collider2D>()->enabled());
    // The fixture gives the animator no controller, and the trigger is expected to be still set
    // fifty frames after the fall began.
    EXPECT_TRUE(anim->IsTriggerSet(StoryEnemyController::kFall));

    // The reference turns false once the object is destroyed, whereas the raw `enemy` pointer
    // would dangle and must not be used after that.
    engine::Ref<GameObject> ref(enemy);
    ctl->KillAfterFall();
    e.Step(kDt);
    EXPECT_FALSE(ref);
}

TEST_F(StoryEnemyTest, OnlyTheChaserSwallowsItAtOnce) {
    ctl->StartMoveFromTo({0, 0, 0}, {kLeft, 0, 0}, 2.0f);
    engine::Ref<GameObject> ref(enemy);

    GameObject* player = e.CreateObject("player");
    player->SetTag("Player");
    player->AddComponent<engine::BoxCollider2D>();
    // The patrol has only gone 0.05 units from the origin by now, so the enemy still lies over the
    // character; what spares it is the tag.
    e.Step(kDt);
    EXPECT_TRUE(ref) << "the character does not remove it";

    GameObject* chaser = e.CreateObject("chaser");
    chaser->SetTag(StoryEnemyController::kChaserTag);
    // Reaches from -5.4 to 5.4, wider than the whole patrol, so the enemy is inside it wherever it
    // has got to.
    chaser->AddComponent<engine::BoxCollider2D>()->size = {10.8f, 4};
    e.Step(kDt);
    e.Step(kDt);
    EXPECT_FALSE(ref);
    EXPECT_EQ(e.tweens().ActiveCount(), 0) << "its patrol died with it";
}

// --- camera ----------------------------------------------------------------------------------

class CameraFollowTest : public tltest::EngineFixture {
protected:
    // The character is created and tagged before the camera component is added, because
    // FindsTheTaggedCharacterByItself expects it to be found without a single frame run. The wide
    // bounds keep the clamp out of the single-step cases.
    CameraFollowTest() {
        player = e.CreateObject("player");
        player->SetTag(CameraFollow::kPlayerTag);
        cam = e.CreateObject("camera");
        cam->SetPosition({0, 10, -10});
        follow = cam->AddComponent<CameraFollow>();
        follow->minXAndY = {-100, -100};
        follow->maxXAndY = {100, 100};
    }
    GameObject* player = nullptr;
    GameObject* cam = nullptr;
    CameraFollow* follow = nullptr;
};

TEST_F(CameraFollowTest, FindsTheTaggedCharacterByItself) { EXPECT_EQ(follow->m_Player.Get(), player); }

struct FollowCase {
    const char* name;
    Vec2 player;   // character's position; the camera starts at (0, 10)
    Vec2 expected; // camera after one 0.02 s frame
};

class CameraFollowStepTest : public CameraFollowTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(CameraFollowStepTest, OneFrame) {
    const FollowCase c = GetParam();
    player->SetPosition({c.player.x, c.player.y, 0});
    e.Step(kDt);
    EXPECT_NEAR(cam->position().x, c.expected.x, 1e-4f);
    EXPECT_NEAR(cam->position().y, c.expected.y, 1e-4f);
    EXPECT_FLOAT_EQ(cam->position().z, -10) << "keeps its own depth";
}

// The rate applies to the whole gap, not just the part beyond the margin, and each axis is worked
// out alone. BothWays: x moves -3 x 8 x 0.02 = -0.48, y moves 3 x 5 x 0.02 = 0.3. A gap of exactly
// 1 does not move the camera.
INSTANTIATE_TEST_SUITE_P(CameraFollowMargins, CameraFollowStepTest,
                         ::testing::Values(
                             // 2.5 above, margin 1: a tenth (5 per second x 0.02 s) of the gap.
                             FollowCase{"AboveBeyondTheMargin", {0, 12.5f}, {0, 10.25f}},
                             FollowCase{"AboveWithinTheMargin", {0, 10.8f}, {0, 10}},
                             FollowCase{"AboveOnTheMargin", {0, 11}, {0, 10}},
                             // 2.5 below: the slower downward rate, 3 per second.
                             FollowCase{"BelowBeyondTheMargin", {0, 7.5f}, {0, 9.85f}},
                             FollowCase{"BelowWithinTheMargin", {0, 9.2f}, {0, 10}},
                             // Sideways at 8 per second.
                             FollowCase{"SidewaysBeyondTheMargin", {2, 10}, {0.32f, 10}},
                             FollowCase{"SidewaysWithinTheMargin", {-0.9f, 10}, {0, 10}},
                             FollowCase{"BothWays", {-3, 13}, {-0.48f, 10.3f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraFollowTest, StaysWithinItsBounds) {
    follow->minXAndY = {-1, 0};
    follow->maxXAndY = {1, 10.1f};
    player->SetPosition({50, 60, 0});
    // Two seconds of following a character far outside the bounds, which leaves the camera pressed
    // against the upper limit on both axes.
    for (int i = 0; i < 100; ++i) e.Step(kDt);
    EXPECT_FLOAT_EQ(cam->position().x, 1);
    EXPECT_FLOAT_EQ(cam->position().y, 10.1f);

    // Bounds set the wrong way round still hold the camera between them.
    follow->minXAndY = {1, 10.1f};
    // With the ends swapped the camera must still stop at the numerically lower values, -1 and 0,
    // although they are now stored as the maximum.
    follow->maxXAndY = {-1, 0};
    player->SetPosition({-50, -60, 0});
    for (int i = 0; i < 100; ++i) e.Step(kDt);
    EXPECT_FLOAT_EQ(cam->position().x, -1);
    EXPECT_FLOAT_EQ(cam->position().y, 0);
}

TEST_F(CameraFollowTest, TrackingAlwaysSticksToTheCharacter) {
    follow->_trackAlways = true;
    follow->minXAndY = {0, 0};
    follow->maxXAndY = {0, 0}; // bounds do not apply either
    // Offsets of 0.5 and 0.3 are inside the margin, so ordinary following would not move at all.
    // Landing exactly there in one frame shows that neither margin nor rate applies, and the
    // character's depth of 4 is not taken over.
    player->SetPosition({0.5f, 10.3f, 4});
    e.Step(kDt);
    EXPECT_EQ(cam->position(), Vec3(0.5f, 10.3f, -10));
}

TEST_F(CameraFollowTest, StandsStillWhileDisabledOrWithoutACharacter) {
    follow->SetEnabled(false);
    player->SetPosition({3, 20, 0});
    e.Step(kDt);
    EXPECT_EQ(cam->position(), Vec3(0, 10, -10));

    e.Destroy(player);
    // Lets the destruction finish before the camera is enabled again, so that it wakes with nobody
    // to follow.
    e.Step(kDt);
    follow->SetEnabled(true);
    e.Step(kDt);
    EXPECT_EQ(cam->position(), Vec3(0, 10, -10));
}

// --- background ------------------------------------------------------------------------------

class StoryBGTest : public tltest::EngineFixture {
protected:
    // Lays out a background root with a pool of `poolSize` bare objects. They carry no
    // BGBlockController, so the fitting hook only records its calls. The firework hangs under the
    // finish block and is therefore inactive until that block is shown.
    void Build(int poolSize) {
        // Wired while inactive, the way the scene builds it, so that enabling sees the fields.
        GameObject* root = e.CreateObject("bg");
        root->SetActive(false);
        auto* poolObj = e.CreateObject("pool", root);
        pool = poolObj->AddComponent<engine::ObjectPool>();
        pool->Prepare([](engine::Engine& eng) { return eng.CreateObject("block"); }, poolSize);
        start = e.CreateObject("start", root);
        // Height of lane 0; every expected height below is -5 + 3.84 x lane.
        start->SetPosition({0, -5, 0});
        last = e.CreateObject("finish", root);
        auto* salutObj = e.CreateObject("salut", last);
        salut = salutObj->AddComponent<engine::ParticleBurst>();
        bg = root->AddComponent<StoryBGController>();
        bg->_bgBlocksPool = pool;
        bg->_startPoint = start;
        bg->_bgLastBlock = last;
        bg->_saluts = {salut};
        bg->fitBlockToCorridor = [this](GameObject& b, float side) { fitted.emplace_back(&b, side); };
        root->SetActive(true);
    }
    engine::ObjectPool* pool = nullptr;
    GameObject* start = nullptr;
    GameObject* last = nullptr;
    engine::ParticleBurst* salut = nullptr;
    StoryBGController* bg = nullptr;
    // Block and side offset of each fitting call, in call order; it keeps growing over repeated
    // layouts.
    std::vector<std::pair<GameObject*, float>> fitted;
};

TEST_F(StoryBGTest, FinishBlockStartsHidden) {
    Build(4);
    EXPECT_FALSE(last->activeSelf());
}

TEST_F(StoryBGTest, ThreeSegmentsLayThirtyFiveBlocksAndTheFinishWhereLaneThirtyWouldBe) {
    Build(40);
    // Thirty lanes plus five below the start make 35 blocks, lanes -5 to 29. Block 0 lies at -5 -
    // 19.2 = -24.2, and the finish takes lane 30 at -5 + 115.2 = 110.2.
    const Vec3 finish = bg->CreateBlocks(30, 5.3f);

    const float lane30 = -5 + 3.84f * 30;
    EXPECT_NEAR(finish.y, lane30, 1e-3f);
    EXPECT_FLOAT_EQ(finish.x, 0);
    EXPECT_TRUE(last->activeSelf());
    EXPECT_EQ(last->position(), finish);

    ASSERT_EQ(bg->blocks().size(), 35u);
    for (size_t i = 0; i < bg->blocks().size(); ++i) {
        GameObject* b = bg->blocks()[i].Get();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->activeInHierarchy());
        EXPECT_NEAR(b->position().y, -5 + 3.84f * (static_cast<float>(i) - 5), 1e-3f) << "block " << i;
        EXPECT_FLOAT_EQ(b->position().x, 0);
    }
    EXPECT_EQ(pool->Available(), 5);

    ASSERT_EQ(fitted.size(), 36u) << "every block and the finish fitted to the corridor";
    for (const auto& [block, side] : fitted) EXPECT_FLOAT_EQ(side, 5.3f);
    // The finish is fitted after all the pooled blocks, which makes it the 36th call.
    EXPECT_EQ(fitted.back().first, last);
}

TEST_F(StoryBGTest, ASmallPoolLeavesGapsWithoutFailing) {
    Build(10);
    // Ten blocks fill lanes -5 to 4 and the other 25 are left out. The finish height comes from
    // the lane count asked for, not from the blocks obtained, so the level keeps its length.
    const Vec3 finish = bg->CreateBlocks(30, 5.3f);
    EXPECT_EQ(bg->blocks().size(), 10u);
    EXPECT_NEAR(bg->blocks().front()->position().y, -5 - 3.84f * 5, 1e-3f) << "filled from the bottom";
    EXPECT_NEAR(finish.y, -5 + 3.84f * 30, 1e-3f);
    EXPECT_TRUE(last->activeSelf());
    // Matches the controller's log text, so rewording that message means changing this line too.
    EXPECT_TRUE(Logged("block pool ran out, 25 of 35"));
}

TEST_F(StoryBGTest, ClearingGivesEveryBlockBackForTheNextLevel) {
    Build(40);
    bg->CreateBlocks(30, 5.3f);
    bg->ClearAll();
    EXPECT_EQ(pool->Available(), 40);
    EXPECT_TRUE(bg->blocks().empty());
    EXPECT_FALSE(last->activeSelf());

    // A second level reuses the same copies; laying one out over another also starts clean.
    bg->CreateBlocks(20, 5.3f);
    // Laid over the 20-lane level without ClearAll. The 25 blocks of that level must go back
    // first, then 15 are taken, leaving 40 - 15 = 25. If they were kept, the pool would end up
    // empty.
    bg->CreateBlocks(10, 5.3f);
    EXPECT_EQ(bg->blocks().size(), 15u);
    EXPECT_EQ(pool->Available(), 25);
    EXPECT_NEAR(last->position().y, -5 + 3.84f * 10, 1e-3f);
}

TEST_F(StoryBGTest, SalutsFireTheFireworks) {
    Build(4);
    // Shows the finish block, and the firework with it; the next check makes sure that this alone
    // sets nothing off.
    bg->CreateBlocks(1, 5.3f);
    EXPECT_TRUE(salut->particles().empty());
    bg->PlaySaluts();
    EXPECT_FALSE(salut->particles().empty());
}

} // namespace

// --- corridor fitting -------------------------------------------------------------------------

TEST_F(StoryBGTest, BlocksAndBarriersStretchAcrossTheCorridor) {
    // The real templates: a background block (tiled floor, two walls) and a laser barrier
    // (a plain beam sprite stretched by its object's scale, so its collider stretches too).
    GameObject* block = content::BuildBgBlock(e);
    block->SetActive(true);
    auto* fit = block->GetComponent<BGBlockController>();
    // The offset is half the corridor's width: 2.6 puts the walls at 2.6 plus their correction on
    // either side and makes the floor 5.2 plus its own, separate correction. Both corrections are
    // read from the component, so retuning them does not break the test.
    fit->UpdateSideOffset(2.6f);
    const float wallX = fit->_sideElementsCorrection + 2.6f;
    EXPECT_FLOAT_EQ(block->FindChild("LeftWall")->localPosition().x, -wallX);
    EXPECT_FLOAT_EQ(block->FindChild("RightWall")->localPosition().x, wallX);
    EXPECT_FLOAT_EQ(block->FindChild("Floor")->GetComponent<engine::SpriteRenderer>()->size.x, 5.2f + fit->_correction);

    GameObject* laser = content::BuildLaserShock(e);
    GameObject* beam = laser->FindChild("Beam");
    // Remembered to show that the beam stretches in width only: its x scale times the sprite's
    // width must give 5.2, with no correction added.
    const float y = beam->localScale().y;
    laser->GetComponent<BGBlockController>()->UpdateSideOffset(2.6f);
    EXPECT_FLOAT_EQ(beam->localScale().x * content::kLaserBeamWidth, 5.2f);
    EXPECT_FLOAT_EQ(beam->localScale().y, y);
}
