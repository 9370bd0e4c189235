// The level hazards on the real game scene: the laser barrier's cycle and its capped sounds, the
// rotating circle, the bumper's bursts and the chaser.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "content/GameScene.h"
#include "content/HazardAnimControllers.h"
#include "core/Constants.h"
#include "core/StatePersister.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Particles.h"
#include "engine/Physics2D.h"
#include "engine/Renderers.h"
#include "gameplay/BigRedGuyController.h"
#include "gameplay/BumperController.h"
#include "gameplay/CharController.h"
#include "gameplay/LaserShockController.h"
#include "gameplay/PongEnemyController.h"
#include "services/SoundManager.h"
#include "support/GameFixture.h"

namespace {

// One frame's length. Seconds() turns a duration into whole frames of this size, so 0.5 s is 30
// frames.
constexpr float kDt = 1.0f / 60.0f;

// Builds the whole game scene afresh for a test, with the tutorial done and sound on. A test that
// needs silence or another game type changes that state itself.
class HazardTest : public tltest::EngineFixture {
protected:
    void SetUp() override {
        e.random.Seed(3);
        scene = content::BuildGameScene(e, nullptr);
        scene.sp->SetTutorialFinished(true);
        scene.sp->SetSoundEnabled(true);
        Frames(1);
        // Read after a frame has run. Hazards placed at this height are in the camera's view,
        // which the barrier's sounds depend on.
        camY = e.mainCamera()->gameObject().position().y;
    }

    // A barrier in view (or at `y`), cycling `off` seconds off then `fire` seconds on.
    engine::GameObject* Barrier(float fire, float offset, float off, float y = NAN) {
        // NaN marks "no height given", because 0 is a valid height. It has to be tested with
        // isnan, since NaN compares unequal even to itself. The three times are set before the
        // next frame, so the cycle begins with them. `offset` is the delay until the first
        // switch-on.
        engine::GameObject* g = e.Instantiate(content::BuildLaserShock, {0, std::isnan(y) ? camY : y, 0});
        auto* a = g->GetComponent<engine::Animator>();
        a->SetFloat(Constants::kAnimOffTime, off);
        a->SetFloat(Constants::kAnimOffset, offset);
        a->SetFloat(Constants::kAnimFireTime, fire);
        return g;
    }
    // The beam's collider is enabled while the barrier is on, so the tests read its state as on or
    // off.
    static engine::Collider2D* Beam(engine::GameObject* g) {
        return g->FindChild("Beam")->GetComponent<engine::Collider2D>();
    }
    // Both conditions count: the same source is asked about "laser_on" and "laser_off", so playing
    // alone doesn't tell which switch was heard.
    static bool Heard(engine::GameObject* g, const std::string& clip) {
        auto* a = g->GetComponent<engine::AudioSource>();
        return a->isPlaying() && a->clip == clip;
    }
    // Rounds instead of truncating: 0.35 s divided by the step could come out just under 21 and
    // lose a frame, which matters for checks close to a switch.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s / kDt)), kDt); }

    content::GameScene scene;
    float camY = 0;
};

// ---- laser barrier ------------------------------------------------------------------------------

TEST_F(HazardTest, BarrierCycleFollowsItsThreeTimes) {
    struct Case {
        float fire, offset, off;
        double t;
        bool on;
    };
    // A NaN fire time is expected to leave the barrier off. A NaN offset behaves like 0: with 2 s
    // on and 2 s off, 1.5 s is still on.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With fire 2, offset 0.5 and off 2 the cycle lasts 4 s: off until 0.5, on until 2.5, off
    // until 4.5, then on again. Offset 100 is 25 such cycles, so it acts as 0: on at 0.5, off by
    // 2.5. Offset -0.5 starts the on time half a second early, so it ends at 1.5.
    const Case cases[] = {
        {2, 0.5f, 2, 0.0, false},
        {2, 0.5f, 2, 0.49, false},
        {2, 0.5f, 2, 0.51, true},
        {2, 0.5f, 2, 2.49, true},
        {2, 0.5f, 2, 2.51, false},
        {2, 0.5f, 2, 4.51, true},
        {2, 100, 2, 0.5, true},
        {2, 100, 2, 2.5, false}, // the "no offset" value is a whole number of cycles
        {2, 0, 0, 0.0, true},
        {2, 0, 0, 7.3, true}, // no off time: always on
        {0, 0, 2, 1.0, false},
        {0, 0, 2, 3.0, false}, // no fire time: never on
        {0, 0, 0, 1.0, false},
        {nan, 0, 2, 3.0, false},
        {2, nan, 2, 1.5, true},
        {-1, 0, 2, 3.0, false},
        {2, -0.5f, 2, 1.4, true},
        {2, -0.5f, 2, 1.6, false},
        // the tutorial's barrier: on while the first prompt waits, off from 0.4 s after it
        {2, 0.5f, 2, 2.4, true},
        {2, 0.5f, 2, 2.8, false},
        {2, 0.5f, 2, 4.4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(content::LaserShockAnimController::IsOnAt(c.fire, c.offset, c.off, c.t), c.on)
            << c.fire << " " << c.offset << " " << c.off << " at " << c.t;
}

TEST_F(HazardTest, BarrierSwitchesItsHarmfulPartAndSounds) {
    // Switches on at 0.5 s and off at 1 s.
    engine::GameObject* g = Barrier(0.5f, 0.5f, 0.5f);
    auto* beam = g->FindChild("Beam");
    ASSERT_TRUE(beam->CompareTag(Constants::kTagShark));
    Frames(2);
    EXPECT_FALSE(Beam(g)->enabled());
    // Kept for comparison: the beam's sprite must change along with its collider.
    const std::string offLook = beam->GetComponent<engine::SpriteRenderer>()->sprite;
    EXPECT_FALSE(Heard(g, "laser_off")) << "the starting state is silent";

    // Together with the two frames before it, this lands just past the switch at 0.5 s.
    Seconds(0.5f);
    EXPECT_TRUE(Beam(g)->enabled());
    EXPECT_NE(beam->GetComponent<engine::SpriteRenderer>()->sprite, offLook);
    EXPECT_TRUE(Heard(g, "laser_on"));
    EXPECT_EQ(scene.sp->electricOnSoundsPlaing, 1);
    // The count of playing "on" sounds drops back within 0.15 s of the switch, long before the
    // beam goes off. It limits sounds that start together and doesn't follow the beam's state.
    Seconds(0.15f);
    EXPECT_EQ(scene.sp->electricOnSoundsPlaing, 0);

    Seconds(0.35f); // it switches off 1 s after its start
    EXPECT_FALSE(Beam(g)->enabled());
    EXPECT_TRUE(Heard(g, "laser_off"));
    // Switching off has its own count, so the "on" count stays at 0 here.
    EXPECT_EQ(scene.sp->electricOffSoundsPlaing, 1);
    EXPECT_EQ(scene.sp->electricOnSoundsPlaing, 0);
}

TEST_F(HazardTest, BarriersSwitchingTogetherAreHeardOnce) {
    engine::GameObject* a = Barrier(0.5f, 0.5f, 0.5f);
    engine::GameObject* b = Barrier(0.5f, 0.5f, 0.5f);
    engine::GameObject* c = Barrier(0.5f, 0.7f, 0.5f); // switches on 0.2 s after the others
    Seconds(0.55f);
    EXPECT_TRUE(Beam(a)->enabled());
    EXPECT_TRUE(Beam(b)->enabled());
    // Adding the two booleans accepts either barrier as the one heard, so the test doesn't depend
    // on which updates first.
    EXPECT_EQ(Heard(a, "laser_on") + Heard(b, "laser_on"), 1);
    EXPECT_EQ(scene.sp->electricOnSoundsPlaing, 1);
    EXPECT_FALSE(Beam(c)->enabled());
    // Now at 0.75 s. The third barrier switched at 0.7 s, after the first sound had given back its
    // place at about 0.65 s, so it can be heard.
    Seconds(0.2f);
    EXPECT_TRUE(Beam(c)->enabled());
    EXPECT_TRUE(Heard(c, "laser_on"));
}

TEST_F(HazardTest, BarrierSoundIsSkippedWhenItCannotBeHeard) {
    enum class Why { OffScreen, SoundOff, VideoPlaying };
    // Both the sound setting and the video flag are set anew on each pass, so one reason doesn't
    // leak into the next.
    for (Why why : {Why::OffScreen, Why::SoundOff, Why::VideoPlaying}) {
        SCOPED_TRACE(static_cast<int>(why));
        scene.sp->SetSoundEnabled(why != Why::SoundOff);
        scene.sound->advActive = why == Why::VideoPlaying;
        // 100 units above the camera puts the barrier out of view; the other two cases keep it in
        // view, so they test their own reason alone.
        engine::GameObject* g = Barrier(0.5f, 0.5f, 0.5f, why == Why::OffScreen ? camY + 100 : NAN);
        Seconds(0.55f);
        EXPECT_TRUE(Beam(g)->enabled()) << "the barrier switches all the same";
        EXPECT_FALSE(Heard(g, "laser_on"));
        EXPECT_EQ(scene.sp->electricOnSoundsPlaing, 0);
        // The barrier is gone before the next pass, so it can't switch or sound during it.
        e.Destroy(g);
        Frames(1);
    }
}

TEST_F(HazardTest, SoundUnitComesBackWhenTheBarrierIsRemoved) {
    engine::GameObject* g = Barrier(0.5f, 0.5f, 0.5f);
    Seconds(0.5f);
    ASSERT_EQ(scene.sp->electricOnSoundsPlaing, 1);
    e.Destroy(g); // a level cleared right after a switch
    // Longer than the 0.15 s within which a sound gives back its place, although the barrier that
    // took it no longer exists.
    Seconds(0.2f);
    EXPECT_EQ(scene.sp->electricOnSoundsPlaing, 0);
    // Hearing a new barrier shows that the place is free again; a count stuck at 1 would keep it
    // silent.
    engine::GameObject* next = Barrier(0.5f, 0.5f, 0.5f);
    Seconds(0.55f);
    EXPECT_TRUE(Heard(next, "laser_on"));
}

TEST_F(HazardTest, FrozenBarrierHoldsItsState) {
    engine::GameObject* g = Barrier(0.5f, 0.1f, 0.5f); // switches on after 0.1 s
    g->GetComponent<engine::Animator>()->speed = 0;
    Seconds(2);
    EXPECT_FALSE(Beam(g)->enabled());
    g->GetComponent<engine::Animator>()->speed = 1;
    Seconds(0.2f);
    EXPECT_TRUE(Beam(g)->enabled());
}

// ---- rotating circle ----------------------------------------------------------------------------

TEST_F(HazardTest, CircleTurnsFromItsStartAngle) {
    // `start` is a fraction of a turn, so 0.5 is 180 degrees, and `speed` multiplies the turning
    // rate. `angle` is the expected rotation in degrees, counted counter-clockwise.
    struct Case {
        float start;
        bool cw;
        float speed;
        float seconds;
        float angle;
    };
    constexpr float T = content::CircleAnimController::kSecondsPerTurn;
    // A quarter turn clockwise from 0 is -90, written as 270. Starting at 180, half speed for half
    // a turn's time covers 90 degrees clockwise and ends at 90. Double speed for a full turn's
    // time makes two turns, back to 0.
    const Case cases[] = {
        {0, false, 1, T / 4, 90},      {0, true, 1, T / 4, 270}, {0.5f, false, 0, 1, 180},
        {0.5f, true, 0.5f, T / 2, 90}, {0, false, 2, T, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.cw << " " << c.speed);
        // The lambda fixes the circle's kind, leaving a builder that takes just the engine, as
        // Instantiate is given elsewhere.
        engine::GameObject* g =
            e.Instantiate([](engine::Engine& en) { return content::BuildCircle(en, 1); }, {0, camY, 0});
        auto* a = g->GetComponent<engine::Animator>();
        a->SetFloat(Constants::kAnimAngleStart, c.start);
        a->SetBool(Constants::kAnimClockwize, c.cw);
        a->SetFloat(Constants::kAnimSpeed, c.speed);
        Seconds(c.seconds);
        // Compares angles the short way round: 359.5 against 0 is 0.5 degrees apart, not 359.5.
        // The one degree of tolerance leaves room for Seconds() rounding to whole frames.
        float diff = std::fmod(std::fabs(g->rotationZ() - c.angle) + 360.0f, 360.0f);
        EXPECT_NEAR(std::min(diff, 360 - diff), 0, 1.0f);
        e.Destroy(g);
        Frames(1);
    }
}

TEST_F(HazardTest, CircleRingIsHarmfulExceptInItsHoles) {
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        // The ring's shape is checked straight after building, so no frame has turned it.
        engine::GameObject* g = content::BuildCircle(e, kind);
        const int holes = content::CircleHoles(kind);
        EXPECT_EQ(holes, kind == 0 ? 1 : kind == 1 ? 2 : 4);
        int segments = 0;
        for (auto* ch : g->children()) {
            ASSERT_TRUE(ch->CompareTag(Constants::kTagShark));
            ASSERT_NE(ch->GetComponent<engine::Collider2D>(), nullptr);
            ++segments;
            // The segment's direction from the ring's centre, from -180 to 180 degrees.
            const float a = std::atan2(ch->localPosition().y, ch->localPosition().x) * 180 / 3.14159265f;
            for (int h = 0; h < holes; ++h) {
                // Hole centres start at 90 degrees and are spread evenly: 90 and 270 for two
                // holes. The distance is again taken the short way round, so -170 against a hole
                // at 180 gives 350, then 10.
                float d = std::fmod(std::fabs(a - (90 + h * 360.0f / holes)) + 720, 360.0f);
                EXPECT_GT(std::min(d, 360 - d), content::kCircleHoleDegrees / 2 - 1) << "segment in a hole";
            }
        }
        // Without a lower bound a ring with no segments would pass the loop above; the upper bound
        // makes sure that some of the circle is left open.
        EXPECT_GT(segments, 10);
        EXPECT_LT(segments, 36);
        e.Destroy(g);
    }
}

// ---- bumper -------------------------------------------------------------------------------------

TEST_F(HazardTest, BumperPlaysTheBurstOfEachWall) {
    engine::GameObject* g = e.Instantiate(content::BuildBumper, {0, camY, 0});
    EXPECT_TRUE(g->CompareTag(Constants::kTagBumper));
    auto* bc = g->GetComponent<BumperController>();
    // The burst's particles exist as soon as the call returns, so no frame is needed before
    // checking. The right side must still be empty at that point.
    bc->PlayLeftBounce();
    EXPECT_FALSE(bc->_bounceLeft->particles().empty());
    EXPECT_TRUE(bc->_bounceRight->particles().empty());
    bc->PlayRightBounce();
    EXPECT_FALSE(bc->_bounceRight->particles().empty());
    EXPECT_LT(bc->_bounceLeft->gameObject().position().x, bc->_bounceRight->gameObject().position().x);
}

// ---- chaser -------------------------------------------------------------------------------------

class HazardChaserTest : public HazardTest {
protected:
    // Puts a chaser 20 units below a stand-still target, far above the start point it returns to.
    // The target is a plain object, so distances stay fixed unless the chaser moves. References
    // are wired before the first frame, in which the chaser starts.
    void SetUp() override {
        HazardTest::SetUp();
        scene.sp->gameType = GameType::Story;
        target = e.CreateObject("Target");
        target->SetPosition({0, 500, 0});
        start = e.CreateObject("ChaserStart");
        start->SetPosition({0, -30, 0});
        chaser = content::BuildBigRedGuy(e)->GetComponent<BigRedGuyController>();
        chaser->_char = target;
        chaser->_startPosition = start;
        chaser->gameObject().SetPosition({0, 480, 0});
        Frames(1);
        // Set after the first frame because the chaser picks its speed when it starts. The speed
        // table below is worked out for 13.
        chaser->_maxSpeed = 13;
    }
    float Y() const { return chaser->gameObject().position().y; }

    engine::GameObject* target = nullptr;
    engine::GameObject* start = nullptr;
    BigRedGuyController* chaser = nullptr;
};

TEST_F(HazardChaserTest, SpeedCurveAroundItsTwoDistances) {
    // The points fit 13 + 13 * sin((d - 10) / 3.9 * 90 degrees): 13 at distance 10, 0 at 6.1, 26
    // at 13.9 and 13 again at 2.2. Halfway between 10 and 6.1, at 8.05, it gives 13 - 9.19 = 3.81.
    const struct {
        float d, speed;
    } cases[] = {{10, 13}, {6.1f, 0}, {13.9f, 26}, {2.2f, 13}, {8.05f, 13 - 13 * std::sin(0.25f * 3.14159265f)}};
    for (const auto& c : cases) EXPECT_NEAR(chaser->SpeedAt(c.d), c.speed, 0.01f) << c.d;
}

TEST_F(HazardChaserTest, TakesTheCharactersSpeedWhenItStarts) {
    auto* other = content::BuildBigRedGuy(e)->GetComponent<BigRedGuyController>();
    // Assigned before the first frame, so the speed is there to be read when this second chaser
    // starts.
    other->_char = &scene.character->gameObject();
    Frames(1);
    EXPECT_FLOAT_EQ(other->_maxSpeed, scene.character->moveSpeed);
    EXPECT_FLOAT_EQ(other->_minSpeed, 0);
}

TEST_F(HazardChaserTest, ClimbsOnlyWhileReleasedAndRunning) {
    const struct {
        bool canMove;
        GameState state;
        bool moves;
    } cases[] = {
        {false, GameState::GameRunning, false},
        {true, GameState::GamePaused, false},
        {true, GameState::GameDead, false},
        {true, GameState::GameRunning, true},
    };
    for (const auto& c : cases) {
        chaser->gameObject().SetPosition({0, 480, 0}); // 20 below: full speed or more
        chaser->canMove = c.canMove;
        scene.sp->gameState = c.state;
        const float y0 = Y();
        chaser->Update(); // one frame of its own, so nothing else of the scene runs in these states
        EXPECT_EQ(Y() > y0, c.moves) << static_cast<int>(c.state) << " " << c.canMove;
    }
}

TEST_F(HazardChaserTest, SettlesBelowTheCharacter) {
    chaser->canMove = true;
    scene.sp->gameState = GameState::GameRunning;
    // Starts 10 below, where the speed is 13. As the gap closes the speed falls towards 0, so the
    // chaser comes to rest short of the target.
    chaser->gameObject().SetPosition({0, 490, 0});
    for (int i = 0; i < 600; ++i) chaser->Update();
    EXPECT_NEAR(500 - Y(), chaser->_minDistance, 0.2f);
}

TEST_F(HazardChaserTest, DisappearGoesBackToItsStart) {
    // Takes effect within the call: the height is the start object's -30 without a frame in
    // between.
    chaser->Disappear();
    EXPECT_FLOAT_EQ(Y(), -30);
}

TEST_F(HazardChaserTest, SwallowsLevelEnemiesButNotOtherHarmfulParts) {
    engine::GameObject* enemy = content::BuildEnemy(e, 0);
    enemy->SetPosition({0, 480, 0});
    engine::GameObject* barrier = content::BuildLaserShock(e);
    barrier->SetPosition({0, 480, 0});
    // Switched on by hand, so the barrier is harmful while it overlaps the chaser and its survival
    // isn't due to a disabled collider.
    Beam(barrier)->SetEnabled(true);
    // These references turn false once their object is destroyed; a raw pointer would be left
    // dangling and couldn't be tested.
    engine::Ref<engine::GameObject> enemyRef = enemy, barrierRef = barrier;
    Frames(1);
    EXPECT_FALSE(enemyRef);
    EXPECT_TRUE(barrierRef);
}

TEST_F(HazardChaserTest, LeavesEndlessEnemiesAlone) {
    // The same overlap as in the story test, with a different game type, so the type alone decides
    // whether the enemy survives.
    scene.sp->gameType = GameType::Pong;
    engine::GameObject* enemy = content::BuildEnemy(e, 0);
    enemy->SetPosition({0, 480, 0});
    engine::Ref<engine::GameObject> enemyRef = enemy;
    Frames(1);
    EXPECT_TRUE(enemyRef);
}

TEST_F(HazardChaserTest, TouchByTheCharacterSetsTouch) {
    engine::GameObject* bare = e.CreateObject("BareAnim");
    auto* anim = bare->AddComponent<engine::Animator>();
    // Replaces the chaser's own animator with one that has no controller set up here to use up the
    // trigger, so it can still be read after the frame.
    chaser->_anim = anim;
    engine::GameObject* player = e.CreateObject("P");
    // The tag and a collider are enough to count as the character; this object has no character
    // controller.
    player->SetTag(Constants::kTagPlayer);
    player->AddComponent<engine::BoxCollider2D>();
    player->SetPosition({0, 480, 0});
    Frames(1);
    EXPECT_TRUE(anim->IsTriggerSet(Constants::kAnimTouch));
}

} // namespace
