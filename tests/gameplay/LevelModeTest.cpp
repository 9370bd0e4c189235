// The level mode on the real game scene, with small packs written for each test: building a
// level from its map, the finish, the run end with its revive offer, and the tutorial.
#include <algorithm>
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "content/GameScene.h"
#include "core/Constants.h"
#include "core/StatePersister.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "frontend/ReviveController.h"
#include "frontend/StartUIController.h"
#include "gameplay/BigRedGuyController.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/CharController.h"
#include "gameplay/MainGameManager.h"
#include "gameplay/ProgressBarController.h"
#include "gameplay/StoryEnemyController.h"
#include "services/LevelsDBManager.h"
#include "support/GameFixture.h"
#include "ui/GlobalSplash.h"

namespace {

// ---- pure rules -------------------------------------------------------------------------------

TEST(LevelRules, PastTheEndTheLevelsFromNineteenComeBackInACycle) {
    struct Case {
        int currentLevel, levels, expected;
    };
    const Case cases[] = {
        {0, 30, 0},   {29, 30, 29},                             // inside the pack: the level itself, the last one too
        {30, 30, 20}, {38, 30, 28}, {39, 30, 19}, {40, 30, 20}, // past it: 19 + (L - 19) mod 10
        {21, 21, 19}, {25, 21, 19},                             // the shortest pack with a cycle has one level in it
        {20, 20, -1}, {0, 0, -1},   {5, 0, -1},                 // too short for a cycle: no level, no division by 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainGameManager::LevelIndexToPlay(c.currentLevel, c.levels), c.expected)
            << c.currentLevel << " of " << c.levels;
}

TEST(LevelRules, LaserCellsTurnIntoTimings) {
    struct Case {
        float speed, offset, offtime, fire, delay, off;
    };
    const Case cases[] = {
        {0, 0, 0, 2, 100, 2},        // no numbers
        {4, 0.5f, 1, 0.25f, 2, 1},   // each number is a rate
        {0.5f, 2, 0.5f, 2, 0.5f, 2}, // the tutorial's barrier
    };
    for (const Case& c : cases) {
        const auto t = MainGameManager::LaserTimingsFromCell(c.speed, c.offset, c.offtime);
        EXPECT_FLOAT_EQ(t.fireTime, c.fire);
        EXPECT_FLOAT_EQ(t.offsetTime, c.delay);
        EXPECT_FLOAT_EQ(t.offTime, c.off);
    }
}

// ---- the scene ---------------------------------------------------------------------------------

constexpr float kDt = 1.0f / 60;

// A barrier that stays on for a hundred seconds: a wall the character dies on.
constexpr const char* kWall = R"({"type":"LaserShock","speed":0.01,"offtime":1000})";

class LevelModeTest : public tltest::EngineFixture {
protected:
    // `pack` is written as the player's override file before the scene is built.
    void Build(const std::string& pack, bool tutorialDone = true) {
        e.persistentDataPath = dir.path;
        std::ofstream(dir / "levelPack.txt") << pack;
        e.random.Seed(3);
        scene = content::BuildGameScene(e, nullptr);
        gm = scene.gm;
        scene.sp->SetTutorialFinished(tutorialDone);
        gm->onObstaclePlaced.Subscribe([this](ObstaclesType k, int lane, engine::Vec3 p) {
            placed.push_back({k, lane, p});
        });
        gm->onReviveOffered.Subscribe([this] { ++offers; });
        Frames(1);
        ASSERT_EQ(scene.sp->gameState, GameState::GameStartScreen);
    }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s / kDt)), kDt); }
    // Starts the level and steps until the character runs.
    void StartLevel() {
        gm->StartStoryMode();
        for (int i = 0; i < 300 && scene.sp->gameState != GameState::GameRunning; ++i) Frames(1, kDt);
        ASSERT_EQ(scene.sp->gameState, GameState::GameRunning);
    }
    void WaitFor(GameState s, float maxSeconds) {
        for (int i = 0; i < maxSeconds / kDt && scene.sp->gameState != s; ++i) Frames(1, kDt);
    }
    float CharY() const { return scene.character->gameObject().position().y; }
    int Obstacles() const { return static_cast<int>(gm->_obstaclesContainer->children().size()); }
    bool Press(const std::string& name) { return engine::ui::Press(e, name); }
    void Tap() { e.input.pointerDown = true; }

    struct Placed {
        ObstaclesType kind;
        int lane;
        engine::Vec3 at;
    };
    content::GameScene scene;
    MainGameManager* gm = nullptr;
    std::vector<Placed> placed;
    int offers = 0;
};

TEST_F(LevelModeTest, EachCellPlacesItsObstacleOnItsLane) {
    Build(R"([[
        [{"type":"Coin"}],
        [{}, {"type":"EnemyTumboloBig","speed":2}, {"type":"Bumper","speed":1.5},
         {"type":"Circle2hole","speed":0.7,"cw":true}, {"type":"LaserShock","speed":4,"offset":0.5,"offtime":1}]
    ]])");
    StartLevel();
    EXPECT_EQ(gm->numberOfLanesStory(), 20);
    ASSERT_EQ(placed.size(), 5u);
    const float laneY0 = gm->_lanesStartPoint->position().y;
    const struct {
        ObstaclesType kind;
        int lane;
    } expected[] = {
        {ObstaclesType::Coin, 0},         {ObstaclesType::EnemyTumboloBig, 11}, {ObstaclesType::Bumper, 12},
        {ObstaclesType::Circle2hole, 13}, {ObstaclesType::LaserShock, 14},
    };
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].kind, expected[i].kind) << i;
        EXPECT_EQ(placed[i].lane, expected[i].lane) << i;
        EXPECT_FLOAT_EQ(placed[i].at.y, laneY0 + 3.84f * static_cast<float>(expected[i].lane)) << i;
    }
    EXPECT_EQ(Obstacles(), 5) << "every obstacle hangs under the container";

    // The corridor is the view's width less 0.1 a side; enemies turn 0.3 inside the view.
    const float half = gm->cameraWidth() / 2;
    EXPECT_FLOAT_EQ(gm->sidewallDistance(), half - 0.1f);
    EXPECT_FLOAT_EQ(gm->startXRight(), half - 0.3f);
    auto* enemy = e.FindObjectsOfType<StoryEnemyController>().at(0);
    EXPECT_TRUE(enemy->enabled());
    EXPECT_FLOAT_EQ(std::fabs(enemy->fromPoint().x), half - 0.3f);
    EXPECT_FLOAT_EQ(enemy->toPoint().x, -enemy->fromPoint().x);
    EXPECT_FLOAT_EQ(enemy->moveTime(), 2);
    EXPECT_EQ(enemy->gameObject().GetComponent<engine::SpriteRenderer>()->sortingOrder, 20 - 11 + 1);

    // The bumper sweeps between the walls less 1.56 and is on the level's list.
    ASSERT_EQ(gm->bumperTweens().size(), 1u);
    for (engine::GameObject* g : gm->_obstaclesContainer->children()) {
        if (g->CompareTag(Constants::kTagBumper)) {
            EXPECT_LE(std::fabs(g->position().x), gm->sidewallDistance() - 1.56f + 1e-4f);
        }
        if (auto* anim = g->GetComponent<engine::Animator>(); anim && g->name() == "LaserShock") {
            EXPECT_FLOAT_EQ(anim->GetFloat(MainGameManager::kAnimFireTime), 0.25f);
            EXPECT_FLOAT_EQ(anim->GetFloat(MainGameManager::kAnimOffset), 2);
            EXPECT_FLOAT_EQ(anim->GetFloat(MainGameManager::kAnimOffTime), 1);
        }
        if (auto* anim = g->GetComponent<engine::Animator>(); anim && g->name() == "Circle") {
            EXPECT_TRUE(anim->GetBool(MainGameManager::kAnimClockwize));
            EXPECT_FLOAT_EQ(anim->GetFloat(MainGameManager::kAnimSpeed), 0.7f);
            const float start = anim->GetFloat(MainGameManager::kAnimAngleStart);
            EXPECT_TRUE(start == 0 || start == 0.5f) << start;
        }
    }
    // The finish lies where lane 20 would.
    EXPECT_FLOAT_EQ(gm->_bgBlocLastAnimator->gameObject().position().y, laneY0 + 3.84f * 20);
    EXPECT_FLOAT_EQ(gm->storyFullPathDist(), 3.84f * 20);
}

TEST_F(LevelModeTest, TheRunSquashesOnlyThePictureNotTheHitCircle) {
    Build(R"([[[{}]]])");
    StartLevel();
    Seconds(0.5f);
    engine::GameObject& ch = scene.character->gameObject();
    EXPECT_EQ(ch.localScale(), (engine::Vec3{1, 1, 1}));
    const engine::Vec3 look = ch.FindChild("Look")->localScale();
    EXPECT_NE(look.y, 1) << "the run animation is on the picture";
}

// Wherever the chaser is when the character runs down at it (far below, close, touching, or
// already above the character), it never climbs past the character: the character is thrown
// back up and runs on above it, and a tap down afterwards is caught again.
TEST_F(LevelModeTest, TheChaserNeverOvertakesTheCharacterWhateverTheDistance) {
    std::string pack = "[[";
    for (int i = 0; i < 10; ++i) pack += std::string(i ? "," : "") + "[{}]"; // a long, empty level
    Build(pack + "]]");
    StartLevel();
    BigRedGuyController* chaser = gm->_bigRedGuy.Get();
    CharController* ch = scene.character;
    engine::GameObject& cg = chaser->gameObject();
    float worst = 1e9f; // least distance below the character at which the chaser climbed
    // Steps until the character is thrown up (or `frames` run out), then `after` frames more.
    auto runDownIntoIt = [&](int frames, int after) {
        if (ch->movingDirection() == 1) ch->ChangeDirection();
        bool thrownUp = false;
        for (int f = 0; f < frames + after && (!thrownUp || after-- > 0); ++f) {
            const float before = cg.position().y;
            Frames(1, kDt);
            if (cg.position().y > before) worst = std::min(worst, CharY() - cg.position().y);
            thrownUp = thrownUp || ch->movingDirection() == 1;
        }
        return thrownUp;
    };
    const float distances[] = {14, 10, 8, 6.1f, 4, 2.6f, 2.2f, 2.0f, 1.8f, 1.0f, 0, -1.5f, -4};
    for (const float d : distances) {
        cg.SetPosition({0, CharY() - d, 0});
        worst = 1e9f;
        EXPECT_TRUE(runDownIntoIt(120, 20)) << d;
        EXPECT_TRUE(runDownIntoIt(120, 20)) << d << ": caught again";
        EXPECT_GE(worst, chaser->_contactDistance - 1e-3f) << d;
        EXPECT_GE(CharY(), cg.position().y + chaser->_contactDistance - 1e-3f)
            << d << ": the character runs on above it";
        ASSERT_EQ(scene.sp->gameState, GameState::GameRunning) << d;
    }
}

// However close the character is above it, the chaser climbs no faster than the character runs:
// its speed curve, read past its near end, would have it climb faster there.
TEST_F(LevelModeTest, TheChaserJustBelowTheCharacterClimbsNoFasterThanTheCharacterRuns) {
    std::string pack = "[[";
    for (int i = 0; i < 10; ++i) pack += std::string(i ? "," : "") + "[{}]"; // a long, empty level
    Build(pack + "]]");
    StartLevel();
    BigRedGuyController* chaser = gm->_bigRedGuy.Get();
    engine::GameObject& cg = chaser->gameObject();
    const float limit = scene.character->moveSpeed * kDt;
    float fastest = 0;
    // From just outside the contact band to where it runs at full speed (less the character's
    // own step of the frame; further behind it may run faster to catch up), a hundredth apart.
    for (float d = chaser->_contactDistance + 0.01f; d < chaser->_maxDistance - 2 * limit; d += 0.01f) {
        if (scene.character->movingDirection() != 1) scene.character->ChangeDirection();
        cg.SetPosition({0, CharY() - d, 0}); // the character held just above it
        const float before = cg.position().y;
        Frames(1, kDt);
        const float climb = cg.position().y - before;
        EXPECT_LE(climb, limit + 1e-4f) << "at " << d << " below the character";
        fastest = std::max(fastest, climb);
        ASSERT_EQ(scene.sp->gameState, GameState::GameRunning) << d;
    }
    EXPECT_GT(fastest, 0.5f * limit) << "the chaser climbed at all";
}

// A player waits for a hazard by running down onto the chaser: thrown up, a tap a reaction time
// later must turn the character down once (not down and back up in the same frame), and it then
// runs down into the chaser again, however far below the chaser was when it ran down at it.
TEST_F(LevelModeTest, EveryTapAfterABounceOffTheChaserTurnsTheCharacterOnce) {
    std::string pack = "[[";
    for (int i = 0; i < 10; ++i) pack += std::string(i ? "," : "") + "[{}]";
    Build(pack + "]]");
    StartLevel();
    BigRedGuyController* chaser = gm->_bigRedGuy.Get();
    CharController* ch = scene.character;
    engine::GameObject& cg = chaser->gameObject();
    int turnsThisFrame = 0;
    ch->onDirectionChanged.Subscribe([&](int, float) { ++turnsThisFrame; });
    int mostTurnsInAFrame = 0;
    auto step = [&] {
        turnsThisFrame = 0;
        Frames(1, kDt);
        mostTurnsInAFrame = std::max(mostTurnsInAFrame, turnsThisFrame);
    };
    // Steps until the chaser throws the character up; false when it did not within two seconds.
    auto untilThrownUp = [&] {
        for (int f = 0; f < 120; ++f) {
            step();
            if (ch->movingDirection() == 1) return true;
        }
        return false;
    };
    const float distances[] = {2.6f, 4, 6.1f, 10, 14}; // chaser below the character as it turns down
    const float delays[] = {0.15f, 0.25f, 0.4f, 0.6f, 1.0f}; // seconds from the bounce to the tap
    for (const float d : distances)
        for (const float delay : delays) {
            SCOPED_TRACE(testing::Message() << "distance " << d << ", tap " << delay << " s after the bounce");
            cg.SetPosition({0, CharY() - d, 0});
            if (ch->movingDirection() == 1) ch->ChangeDirection();
            mostTurnsInAFrame = 0;
            ASSERT_TRUE(untilThrownUp()) << "caught when it runs down";
            for (int bounce = 0; bounce < 3; ++bounce) {
                Seconds(delay - kDt);
                ASSERT_EQ(ch->movingDirection(), 1) << "still running up before the tap, bounce " << bounce;
                Tap();
                step();
                EXPECT_EQ(turnsThisFrame, 1) << "the tap's frame, bounce " << bounce;
                EXPECT_EQ(ch->movingDirection(), -1) << "the tap turned it down, bounce " << bounce;
                ASSERT_TRUE(untilThrownUp()) << "caught again, bounce " << bounce;
                // In the frame of the bounce the character may have run one frame's way into it.
                EXPECT_GE(CharY(), cg.position().y + chaser->_contactDistance - ch->moveSpeed * kDt) << "never passed";
            }
            EXPECT_EQ(mostTurnsInAFrame, 1);
            ASSERT_EQ(scene.sp->gameState, GameState::GameRunning);
        }
}

// A run held still, whether the game went to the background or the player pressed Escape (a
// pad's B sends the same key): nothing moves and taps do nothing until the 3-2-1 count after the
// way back has run out; then the run goes on from where it stood. `card`: the player paused it,
// so the pause card shows and its button lets the run go on.
class HeldRunTest : public LevelModeTest {
protected:
    void HoldAndGoOn(bool card) {
        std::string pack = "[[";
        for (int i = 0; i < 10; ++i) pack += std::string(i ? "," : "") + "[{}]";
        Build(pack + "]]");
        StartLevel();
        Seconds(1.0f);
        engine::GameObject& chaser = gm->_bigRedGuy->gameObject();
        engine::GameObject* counter = scene.ui->_backCounter.Get();
        ASSERT_NE(counter, nullptr);
        int paused = 0, resumed = 0;
        gm->onRunPaused.Subscribe([&] { ++paused; });
        gm->onRunResumed.Subscribe([&] { ++resumed; });
        e.input.pointerPos = {0.5f, 0.9f}; // taps off the card, the card's button being a tap too
        if (card) e.input.keysDown.push_back("escape");
        else e.SendApplicationPause(true);
        Frames(1, kDt);
        const float y = CharY(), chaserY = chaser.position().y;
        const int dir = scene.character->movingDirection();
        EXPECT_TRUE(gm->runPaused());
        EXPECT_EQ(gm->_pauseCard->activeSelf(), card);
        for (int i = 0; i < 3; ++i) {
            Tap();
            Seconds(0.5f);
        }
        EXPECT_FLOAT_EQ(CharY(), y) << "held";
        EXPECT_FLOAT_EQ(chaser.position().y, chaserY);
        if (card) {
            e.SendApplicationPause(true); // away and back: the card stays until it is answered
            e.SendApplicationPause(false);
            Seconds(0.5f);
            EXPECT_TRUE(gm->_pauseCard->activeSelf());
            EXPECT_FALSE(counter->activeSelf());
            ASSERT_TRUE(Press("ResumeButton"));
        } else {
            e.SendApplicationPause(false);
        }
        Frames(1, kDt);
        EXPECT_FALSE(gm->_pauseCard->activeSelf());
        EXPECT_TRUE(counter->activeSelf()) << "the count shows";
        for (int i = 0; i < 5; ++i) {
            Tap();
            Seconds(0.5f);
        }
        EXPECT_FLOAT_EQ(CharY(), y) << "still held through the count";
        EXPECT_EQ(scene.character->movingDirection(), dir) << "a tap during the count does nothing";
        EXPECT_EQ(resumed, 0);
        Seconds(0.6f); // the count's three seconds are over
        EXPECT_EQ(resumed, 1);
        EXPECT_FALSE(counter->activeSelf());
        EXPECT_FALSE(gm->runPaused());
        EXPECT_GT(CharY(), y + 1) << "the run goes on";
        EXPECT_EQ(paused, 1);
        EXPECT_EQ(scene.sp->gameState, GameState::GameRunning);
    }
};

TEST_F(HeldRunTest, BackFromTheBackgroundTheRunCountsThreeBeforeItMoves) { HoldAndGoOn(false); }
TEST_F(HeldRunTest, EscapePausesTheRunOnACardAndResumeCountsThree) { HoldAndGoOn(true); }

// Play with no level to play (past the end of a pack too short to cycle) goes back to the start
// screen and counts no run, so the chest's schedule does not move.
TEST_F(LevelModeTest, AStartWithoutALevelCountsNoRun) {
    Build(R"([[[{}]]])");
    scene.sp->SetCurrentLevel(5);
    const int matches = scene.sp->MatchesCount(), runs = scene.sp->gameInDay;
    gm->StartStoryMode();
    Seconds(2.0f);
    EXPECT_EQ(scene.sp->gameState, GameState::GameStartScreen);
    EXPECT_EQ(scene.sp->MatchesCount(), matches);
    EXPECT_EQ(scene.sp->gameInDay, runs);
    EXPECT_TRUE(Logged("no level -1 to play"));
    // A level that exists is counted as it starts.
    scene.sp->SetCurrentLevel(0);
    StartLevel();
    EXPECT_EQ(scene.sp->MatchesCount(), matches + 1);
    EXPECT_EQ(scene.sp->gameInDay, runs + 1);
}

// Running up and down through a level coin, again and again, pays it once.
TEST_F(LevelModeTest, ALevelCoinCountsOnceHoweverOftenItIsCrossed) {
    Build(R"([[[{"type":"Coin"}]]])");
    const int before = scene.sp->TotalCoins();
    StartLevel();
    const float coinY = gm->_lanesStartPoint->position().y;
    int crossings = 0;
    float last = CharY();
    for (int f = 0; f < 600 && crossings < 6; ++f) {
        const int dir = scene.character->movingDirection();
        if ((dir == 1 && CharY() > coinY + 1.5f) || (dir == -1 && CharY() < coinY - 1.5f)) Tap();
        Frames(1, kDt);
        if ((last - coinY) * (CharY() - coinY) <= 0) ++crossings;
        last = CharY();
    }
    ASSERT_GE(crossings, 6) << "the character went through the coin again and again";
    EXPECT_EQ(scene.sp->TotalCoins(), before + 1);
}

TEST_F(LevelModeTest, TheTutorialPutsItsBarrierIntoTheFirstLevel) {
    Build(R"([[[{"type":"Coin"},{},{},{},{"type":"EnemyTumboloSmall","speed":3}]], [[{},{},{}]]])", false);
    gm->StartStoryMode();
    Seconds(1.0f);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].kind, ObstaclesType::LaserShock);
    EXPECT_EQ(placed[1].lane, 4);
    ASSERT_NE(gm->tutorialLaserShockAnimator(), nullptr);
    EXPECT_FLOAT_EQ(gm->tutorialLaserShockAnimator()->GetFloat(MainGameManager::kAnimFireTime), 2);
    EXPECT_FLOAT_EQ(gm->tutorialLaserShockAnimator()->GetFloat(MainGameManager::kAnimOffset), 0.5f);
}

TEST_F(LevelModeTest, ATooShortFirstSegmentStillGetsTheTutorialBarrier) {
    Build(R"([[[{"type":"Coin"}]]])", false);
    gm->StartStoryMode();
    Seconds(1.0f);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].lane, 4);
}

TEST_F(LevelModeTest, TheTutorialWaitsForTwoTapsWithTheBarrierFrozen) {
    Build(R"([[[{},{},{},{},{}]]])", false);
    StartLevel();
    Tap(); // before the prompt a tap does nothing
    Frames(1, kDt);
    EXPECT_EQ(scene.character->movingDirection(), 1);

    WaitFor(GameState::GamePaused, 2);
    ASSERT_EQ(scene.sp->gameState, GameState::GamePaused);
    EXPECT_TRUE(gm->waitingForTouch());
    EXPECT_EQ(gm->tutorialLaserShockAnimator()->speed, 0);
    EXPECT_FALSE(gm->_bigRedGuy->canMove);
    EXPECT_NE(e.Find("TutorialFinger"), nullptr);
    const float pausedAt = CharY();
    Seconds(1);
    EXPECT_FLOAT_EQ(CharY(), pausedAt) << "the character waits";

    Tap();
    Frames(1, kDt);
    EXPECT_EQ(scene.character->movingDirection(), -1);
    EXPECT_EQ(scene.sp->gameState, GameState::GameRunning);
    EXPECT_EQ(gm->tutorialLaserShockAnimator()->speed, 1);
    EXPECT_FALSE(gm->_bigRedGuy->canMove) << "the chaser waits until the second tap";
    EXPECT_EQ(e.Find("TutorialFinger"), nullptr);

    WaitFor(GameState::GamePaused, 1);
    ASSERT_EQ(scene.sp->gameState, GameState::GamePaused);
    Tap();
    Frames(1, kDt);
    EXPECT_EQ(scene.character->movingDirection(), 1);
    EXPECT_TRUE(gm->_bigRedGuy->canMove);
    EXPECT_FALSE(scene.sp->TutorialFinished());
    Seconds(2.1f);
    EXPECT_TRUE(scene.sp->TutorialFinished());
    EXPECT_NE(scene.sp->gameState, GameState::GameDead) << "the tutorial's barrier lets the character through";
}

TEST_F(LevelModeTest, ADeathEndsTheTutorialsLessonUntilTheNextAttempt) {
    Build(std::string(R"([[[{},{},)") + kWall + R"(,{},{}]]])", false);
    StartLevel();
    WaitFor(GameState::GameDead, 2);
    ASSERT_EQ(scene.sp->gameState, GameState::GameDead);
    Seconds(2); // past the moment the first prompt would have come
    EXPECT_EQ(scene.sp->gameState, GameState::GameDead) << "no prompt over the run's end";
    EXPECT_FALSE(gm->waitingForTouch());
    EXPECT_EQ(e.Find("TutorialFinger"), nullptr);
    EXPECT_FALSE(scene.sp->TutorialFinished());
}

// A won level and the coins caught in it are in the stored file the moment the level is won, so
// a crash or a pulled battery then does not take them back.
TEST_F(LevelModeTest, AWonLevelAndItsCoinsAreOnDiskAtOnce) {
    Build(R"([[[{},{},{"type":"Coin"}]]])");
    const int totalCoins = scene.sp->TotalCoins();
    StartLevel();
    for (int i = 0; i < 600 && !gm->touchesDisabledByFinish(); ++i) Frames(1, kDt);
    ASSERT_TRUE(gm->touchesDisabledByFinish());
    const engine::PrefsStore disk = OnDisk();
    EXPECT_EQ(disk.GetInt("CurrentLevel", 0), 1);
    EXPECT_EQ(disk.GetInt("TotalScore", 0), totalCoins + 1);
}

TEST_F(LevelModeTest, TouchingTheFinishWinsOnceAndReturnsBehindTheCurtain) {
    Build(R"([[[{},{},{"type":"Coin"}]]])");
    const int totalCoins = scene.sp->TotalCoins();
    StartLevel();
    Seconds(0.4f);
    EXPECT_TRUE(gm->_cameraFollow->enabled());
    // 38.4 units from lane 0 to the finish; the character starts below lane 0.
    for (int i = 0; i < 600 && !gm->touchesDisabledByFinish(); ++i) Frames(1, kDt);
    ASSERT_TRUE(gm->touchesDisabledByFinish());
    EXPECT_EQ(scene.sp->CurrentLevel(), 1);
    EXPECT_EQ(scene.sp->TotalCoins(), totalCoins + 1);
    EXPECT_EQ(gm->currentScore, 0) << "level coins do not score";
    EXPECT_FALSE(gm->_cameraFollow->enabled());
    EXPECT_FALSE(gm->_progressBar->gameObject().activeSelf());
    EXPECT_FALSE(gm->_bigRedGuy->canMove);

    Tap(); // ignored while the character runs on past the finish
    Frames(1, kDt);
    EXPECT_EQ(scene.character->movingDirection(), 1);
    Seconds(1.9f);
    EXPECT_EQ(scene.sp->gameState, GameState::GameRunning);
    Seconds(0.2f);
    EXPECT_EQ(scene.sp->gameState, GameState::GameDead);
    EXPECT_GT(GlobalSplash::Instance()->closeValue(), 0);
    Seconds(1.1f);
    EXPECT_EQ(scene.sp->CurrentLevel(), 1) << "raised once";
    EXPECT_EQ(Obstacles(), 0);
    EXPECT_FLOAT_EQ(e.mainCamera()->gameObject().position().y, 0);
    EXPECT_FALSE(gm->_storyContainer->activeSelf());
    EXPECT_TRUE(scene.ui->uiShown());
    EXPECT_EQ(scene.ui->lastEndGameVictory(), 1);
    EXPECT_FLOAT_EQ(GlobalSplash::Instance()->closeValue(), 0);
}

TEST_F(LevelModeTest, ALevelIndexWithoutALevelGoesBackToTheStartScreen) {
    Build(R"([[[{}]]])");
    scene.sp->SetCurrentLevel(5); // past the end of a pack too short to cycle
    gm->StartStoryMode();
    Seconds(1.5f);
    EXPECT_EQ(scene.sp->gameState, GameState::GameStartScreen);
    EXPECT_TRUE(scene.ui->uiShown());
    EXPECT_FALSE(gm->_storyContainer->activeSelf());
    EXPECT_FLOAT_EQ(GlobalSplash::Instance()->closeValue(), 0);
    EXPECT_TRUE(Logged("no level -1 to play"));
}

// ---- run end ------------------------------------------------------------------------------------

class LevelRunEndTest : public LevelModeTest {
protected:
    // A coin on lane 0 and a wall on lane 2; more wall further up.
    void SetUp() override {
        Build(std::string(R"([[[{"type":"Coin"},{},)") + kWall + R"(,{},{},{},{},)" + kWall + R"(]]])");
        StartLevel();
        WaitFor(GameState::GameDead, 3);
        ASSERT_EQ(scene.sp->gameState, GameState::GameDead);
        ASSERT_TRUE(scene.character->isDead());
        deathY = CharY();
    }
    ReviveController* Popup() const { return gm->_revivePopup->GetComponent<ReviveController>(); }
    float deathY = 0;
};

TEST_F(LevelRunEndTest, FirstDeathOffersARevive) {
    Seconds(0.8f);
    EXPECT_EQ(offers, 1);
    EXPECT_TRUE(gm->_revivePopup->activeSelf());
    EXPECT_FALSE(scene.sp->canContinueAfterRevive);
    EXPECT_FALSE(gm->_revivePopup->FindChild("ReviveWindow")->FindChild("VideoContinueButton")->activeSelf())
        << "no rewarded video to offer";
}

TEST_F(LevelRunEndTest, PayingForTheReviveClearsTheViewAndRunsOnAfterThreeSeconds) {
    scene.sp->SetTotalCoins(scene.sp->Tunables().CoinsForRevive()); // exactly the price
    Seconds(0.8f);
    ASSERT_TRUE(Press("CoinsContinueButton"));
    Frames(1, kDt);
    EXPECT_EQ(scene.sp->TotalCoins(), 0);
    EXPECT_FALSE(gm->_revivePopup->activeSelf());
    EXPECT_FALSE(scene.character->isDead());
    // The barriers in view are gone; the coin (caught already) and the one above the view stay.
    int walls = 0;
    for (engine::GameObject* g : gm->_obstaclesContainer->children())
        if (g->name() == "LaserShock") ++walls;
    EXPECT_EQ(walls, 1);
    Seconds(2.9f);
    EXPECT_EQ(scene.sp->gameState, GameState::GameDead) << "frozen for three seconds";
    EXPECT_FLOAT_EQ(CharY(), deathY);
    Seconds(0.2f);
    EXPECT_EQ(scene.sp->gameState, GameState::GameRunning);
    EXPECT_EQ(scene.character->currentCharAction, CharAction::RunUp);
    Seconds(0.2f);
    EXPECT_GT(CharY(), deathY);

    // The second death of the attempt goes straight back, without an offer.
    WaitFor(GameState::GameDead, 3);
    ASSERT_EQ(scene.sp->gameState, GameState::GameDead);
    Seconds(3);
    EXPECT_EQ(offers, 1);
    EXPECT_TRUE(scene.ui->uiShown());
    EXPECT_EQ(scene.ui->lastEndGameVictory(), 0);
    EXPECT_EQ(Obstacles(), 0);
    EXPECT_EQ(scene.sp->DeathsCounter(), 2);
}

TEST_F(LevelRunEndTest, NoThanksOnlyAfterThreeSecondsThenTheLevelGoesAway) {
    Seconds(0.8f);
    EXPECT_FALSE(Press("NoThanxButton")) << "not yet";
    EXPECT_TRUE(gm->_revivePopup->activeSelf());
    Seconds(3.0f); // usable 3 s after the offer opened
    ASSERT_TRUE(Press("NoThanxButton"));
    Frames(1, kDt);
    EXPECT_FALSE(gm->_revivePopup->activeSelf());
    EXPECT_TRUE(scene.sp->canContinueAfterRevive);
    EXPECT_FALSE(scene.sp->reviveSuccessful);
    Seconds(1.2f);
    EXPECT_FALSE(gm->_storyContainer->activeSelf());
    EXPECT_EQ(Obstacles(), 0);
    EXPECT_FALSE(gm->_bigRedGuy->canMove);
    EXPECT_FLOAT_EQ(gm->_bigRedGuy->gameObject().position().y, gm->_bigRedGuy->_startPosition->position().y);
    EXPECT_TRUE(scene.ui->uiShown());
    EXPECT_EQ(scene.sp->gameState, GameState::GameDead);
}

// Too few coins open the coins window; topped up there to exactly the price, its close pays
// for the revive.
TEST_F(LevelRunEndTest, CoinsToppedUpToExactlyThePriceReviveWhenTheCoinsWindowCloses) {
    const int price = scene.sp->Tunables().CoinsForRevive();
    scene.sp->SetTotalCoins(0);
    Seconds(0.8f);
    ASSERT_TRUE(Press("CoinsContinueButton"));
    Frames(1, kDt);
    ASSERT_TRUE(scene.ui->_coinsShopNode->activeSelf());
    scene.ui->GetCoinsFromVideo(price); // as a watched video pays
    ASSERT_EQ(scene.sp->TotalCoins(), price);
    ASSERT_TRUE(Press("CoinsCloseButton"));
    Frames(1, kDt);
    EXPECT_TRUE(scene.sp->reviveSuccessful);
    EXPECT_TRUE(scene.sp->canContinueAfterRevive);
    EXPECT_EQ(scene.sp->TotalCoins(), 0);
    EXPECT_EQ(OnDisk().GetInt("TotalScore", -1), 0);
    EXPECT_FALSE(gm->_revivePopup->activeSelf());
}

TEST_F(LevelRunEndTest, TheCountdownRunsOutAsADecline) {
    Seconds(0.8f); // the offer opens 0.76 s after the death
    ReviveController* rc = Popup();
    ASSERT_TRUE(rc->gameObject().activeSelf());
    Seconds(2.5f);
    EXPECT_NEAR(rc->timeLeft(), 2.45f, 0.06f); // a step at the start and one every 0.05 s
    scene.sp->SetTotalCoins(0);
    ASSERT_TRUE(Press("CoinsContinueButton")); // too few coins: the coins window opens, the count waits
    Frames(1, kDt);
    EXPECT_TRUE(scene.ui->_coinsShopNode->activeSelf());
    Seconds(1.0f);
    EXPECT_NEAR(rc->timeLeft(), 2.45f, 0.06f);
    ASSERT_TRUE(Press("CoinsCloseButton")); // still too few: the count goes on from where it stood
    Frames(1, kDt);
    EXPECT_TRUE(rc->counting());
    Seconds(2.3f);
    EXPECT_TRUE(gm->_revivePopup->activeSelf());
    Seconds(0.4f);
    EXPECT_FALSE(gm->_revivePopup->activeSelf());
    EXPECT_TRUE(scene.sp->canContinueAfterRevive);
    EXPECT_FALSE(scene.sp->reviveSuccessful);
}

// With too few coins the coins button is disabled and greyed out while there is no coins window
// to open; with enough coins, or with a window to open, it can be pressed, and then too few coins
// open the window with the countdown paused.
TEST_F(LevelRunEndTest, TheCoinsButtonIsDisabledOnlyWhenItCanDoNothing) {
    const int price = scene.sp->Tunables().CoinsForRevive();
    engine::GameObject* window = e.CreateObject("CoinsWindow");
    window->SetActive(false);
    const struct {
        int coins;
        bool coinsWindow, usable;
    } cases[] = {
        {price - 1, false, false},
        {0, false, false},
        {price, false, true},
        {price - 1, true, true},
    };
    for (const auto& c : cases) {
        gm->_revivePopup->SetActive(false);
        Popup()->_uiController->_coinsShopNode = c.coinsWindow ? window : nullptr;
        scene.sp->SetTotalCoins(c.coins);
        gm->_revivePopup->SetActive(true);
        auto* button = gm->_revivePopup->FindChild("ReviveWindow")->FindChild("CoinsContinueButton");
        auto* look = button->GetComponent<engine::ui::Image>();
        EXPECT_EQ(button->GetComponent<engine::ui::Button>()->interactable(), c.usable)
            << c.coins << " " << c.coinsWindow;
        EXPECT_EQ(look->material == engine::ui::Look::Normal, c.usable) << c.coins << " " << c.coinsWindow;
    }
    // The last case: the press opens the coins window and pauses the countdown.
    Frames(1, kDt);
    ASSERT_TRUE(Press("CoinsContinueButton"));
    Frames(1, kDt);
    EXPECT_TRUE(window->activeSelf());
    EXPECT_FALSE(Popup()->counting());
    EXPECT_TRUE(gm->_revivePopup->activeSelf());
}

// The death, with the coin caught before it, is stored as it happens; so are coins granted while
// the offer shows and the coins the revive then costs.
TEST_F(LevelRunEndTest, TheDeathAndTheCoinsOfTheReviveAreOnDiskAtOnce) {
    EXPECT_EQ(OnDisk().GetInt("DeathsCounter", 0), 1);
    EXPECT_EQ(OnDisk().GetInt("TotalScore", -1), scene.sp->TotalCoins()) << "the coin caught before the death";
    Seconds(0.8f);
    scene.sp->SetTotalCoins(scene.sp->Tunables().CoinsForRevive() + 5); // a grant
    EXPECT_EQ(OnDisk().GetInt("TotalScore", -1), scene.sp->Tunables().CoinsForRevive() + 5);
    Popup()->gameObject().SetActive(false); // opened again, it sees the coins
    Popup()->gameObject().SetActive(true);
    ASSERT_TRUE(Press("CoinsContinueButton"));
    Frames(1, kDt);
    EXPECT_EQ(OnDisk().GetInt("TotalScore", -1), 5) << "the price paid";
}

TEST_F(LevelRunEndTest, TheThirdDeathEverFinishesTheTutorial) {
    scene.sp->SetTutorialFinished(false);
    EXPECT_EQ(scene.sp->DeathsCounter(), 1);
    scene.sp->SetDeathsCounter(2);
    gm->Die(); // as a third death would
    EXPECT_TRUE(scene.sp->TutorialFinished());
}

} // namespace
