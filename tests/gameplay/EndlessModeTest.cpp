// The endless mode on the real game scene: the spawner and its drifting interval, the lane grid,
// the enemies' templates, and what the character and the coins do on contact.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "content/GameScene.h"
#include "core/StatePersister.h"
#include "engine/Physics2D.h"
#include "gameplay/CharController.h"
#include "gameplay/CoinController.h"
#include "gameplay/MainGameManager.h"
#include "gameplay/PongEnemyController.h"
#include "support/GameFixture.h"

namespace {

class EndlessModeTest : public tltest::EngineFixture {
protected:
    void SetUp() override {
        e.random.Seed(7);
        scene = content::BuildGameScene(e, nullptr);
        gm = scene.gm;
        scene.sp->SetTutorialFinished(true);
        Frames(1);
        ASSERT_EQ(scene.sp->gameState, GameState::GameStartScreen);
        gm->onSpawn.Subscribe([this](const MainGameManager::SpawnInfo& s) {
            spawns.push_back(s);
            spawnTimes.push_back(e.time.time);
        });
        gm->onLaneFree.Subscribe([this](int lane) { freed.push_back(lane); });
    }

    // A run without the character in the way of the spawner.
    void StartWithoutCharacter() {
        gm->StartPongMode();
        scene.character->gameObject().SetActive(false);
    }
    // A run without enemies.
    void StartWithoutEnemies() {
        gm->_minSpawnTime = gm->_maxSpawnTime = 1e6f;
        gm->StartPongMode();
    }
    int CountEnemies() const { return static_cast<int>(e.FindObjectsOfType<PongEnemyController>().size()); }

    content::GameScene scene;
    MainGameManager* gm = nullptr;
    std::vector<MainGameManager::SpawnInfo> spawns;
    std::vector<float> spawnTimes;
    std::vector<int> freed;
};

TEST_F(EndlessModeTest, StartingARunSetsTheFieldUp) {
    const int matches = scene.sp->MatchesCount();
    gm->StartPongMode();
    EXPECT_EQ(scene.sp->gameState, GameState::GameRunning);
    EXPECT_EQ(scene.sp->gameType, GameType::Pong);
    EXPECT_EQ(scene.sp->MatchesCount(), matches + 1);
    EXPECT_EQ(scene.sp->gameInDay, 1);
    EXPECT_FLOAT_EQ(gm->currentSpawnTime(), 1.0f);
    EXPECT_FLOAT_EQ(gm->timeToSpawn(), 1.0f);
    EXPECT_NEAR(gm->speedIncDelta(), 0.06f, 1e-6f);
    EXPECT_NEAR(gm->evilLaneGridSize(), 1.2f, 1e-5f);
    EXPECT_EQ(gm->evilLanesBusyStatus(), std::vector<bool>(10, false));
    EXPECT_EQ(scene.character->movingDirection(), 1);
    EXPECT_NEAR(scene.character->gameObject().position().y, content::FieldLayout::kCharStartY, 1e-5f);
    // A second start while running is ignored.
    gm->StartPongMode();
    EXPECT_EQ(scene.sp->MatchesCount(), matches + 1);
}

TEST_F(EndlessModeTest, SpawnIntervalDriftsBetweenItsBoundsOvershootingByOneStep) {
    gm->StartPongMode();
    const float lo = gm->_minSpawnTime, hi = gm->_maxSpawnTime, step = gm->speedIncDelta();
    float prev = gm->currentSpawnTime();
    int turns = 0;
    int direction = -1;
    for (int i = 0; i < 60; ++i) {
        gm->UpdateSharkStartInterval();
        const float now = gm->currentSpawnTime();
        EXPECT_NEAR(std::fabs(now - prev), step, 1e-5f);
        EXPECT_GT(now, lo - step - 1e-5f);
        EXPECT_LT(now, hi + step + 1e-5f);
        const int d = now < prev ? -1 : 1;
        if (d != direction) {
            ++turns;
            // It only turns after leaving the range.
            EXPECT_TRUE(prev < lo + 1e-5f || prev > hi - 1e-5f) << "turned at " << prev;
            direction = d;
        }
        prev = now;
    }
    EXPECT_GE(turns, 4) << "a minute of drift crosses the range several times";
}

TEST_F(EndlessModeTest, SpawnsFollowTheTimerAndDropTheOvershoot) {
    StartWithoutCharacter();
    gm->_minSpawnTime = gm->_maxSpawnTime = 1.0f; // a steady interval
    gm->ResetSpawnTime();
    Frames(10, 0.3f);
    // 1.0 - 0.3*4 < 0: first spawn in the fourth frame; the timer restarts at the full interval,
    // so the next one is four frames later again.
    ASSERT_GE(spawnTimes.size(), 2u);
    EXPECT_NEAR(spawnTimes[0], 1.0f / 60 + 0.3f * 4, 1e-4f); // after the fixture's first frame
    EXPECT_NEAR(spawnTimes[1] - spawnTimes[0], 1.2f, 1e-4f);
}

TEST_F(EndlessModeTest, OneSpawnPerFrameEvenWhenTheFrameIsLong) {
    StartWithoutCharacter();
    gm->_minSpawnTime = gm->_maxSpawnTime = 0.01f;
    gm->ResetSpawnTime();
    Frames(5, 0.1f);
    EXPECT_EQ(spawns.size(), 5u);
}

TEST_F(EndlessModeTest, EnemiesTakeFreeLanesAndCrossTheFieldInTheirTime) {
    StartWithoutCharacter();
    Frames(60 * 8);
    ASSERT_GT(spawns.size(), 5u);
    std::set<int> lanesInUse;
    for (const auto& s : spawns) {
        EXPECT_GE(s.lane, 0);
        EXPECT_LT(s.lane, 10);
        EXPECT_NEAR(s.y, -6.0f + 1.2f * static_cast<float>(s.lane), 1e-4f);
        EXPECT_GE(s.moveTime, gm->_minSpeedTime);
        EXPECT_LE(s.moveTime, gm->_maxSpeedTime);
        // From one side to one unit past the other.
        if (s.side == 0) {
            EXPECT_FLOAT_EQ(s.fromX, -6.6f);
            EXPECT_FLOAT_EQ(s.toX, 7.6f);
        } else {
            EXPECT_FLOAT_EQ(s.fromX, 6.6f);
            EXPECT_FLOAT_EQ(s.toX, -7.6f);
        }
    }
    // Every busy flag belongs to exactly one enemy on the field.
    int busy = 0;
    for (bool b : gm->evilLanesBusyStatus()) busy += b ? 1 : 0;
    EXPECT_EQ(busy, CountEnemies());
    // Enemies that arrived freed their lane and are gone.
    EXPECT_EQ(freed.size(), spawns.size() - static_cast<size_t>(CountEnemies()));
}

TEST_F(EndlessModeTest, AnEnemyArrivesAfterItsMoveTime) {
    StartWithoutCharacter();
    gm->_minSpawnTime = gm->_maxSpawnTime = 1e6f;
    gm->ResetSpawnTime();
    gm->StartNewEnemyPongMode();
    ASSERT_EQ(spawns.size(), 1u);
    const auto s = spawns[0];
    const int frames = static_cast<int>(std::ceil(s.moveTime * 60)) + 2;
    Frames(frames - 4);
    EXPECT_EQ(CountEnemies(), 1);
    auto* enemy = e.FindObjectOfType<PongEnemyController>();
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->lane, s.lane);
    EXPECT_EQ(enemy->gameObject().GetComponent<engine::SpriteRenderer>()->sortingOrder, 10 - s.lane + 1);
    Frames(6);
    EXPECT_EQ(CountEnemies(), 0);
    EXPECT_EQ(freed, std::vector<int>{s.lane});
    EXPECT_FALSE(gm->evilLanesBusyStatus()[static_cast<size_t>(s.lane)]);
}

TEST_F(EndlessModeTest, AFullGridSpawnsNothingAndKeepsThePreviousTemplate) {
    StartWithoutCharacter();
    for (int i = 0; i < 10; ++i) gm->StartNewEnemyPongMode();
    ASSERT_EQ(spawns.size(), 10u);
    std::set<int> lanes;
    for (const auto& s : spawns) lanes.insert(s.lane);
    EXPECT_EQ(lanes.size(), 10u) << "each enemy got a lane of its own";
    EXPECT_EQ(gm->GetNewEnemyLane(), -1);
    const int prev = gm->prevSharkType();
    gm->StartNewEnemyPongMode();
    EXPECT_EQ(spawns.size(), 10u);
    EXPECT_EQ(gm->prevSharkType(), prev);
    gm->EnemyGone(3);
    EXPECT_EQ(gm->GetNewEnemyLane(), 3) << "the only free lane";
}

TEST_F(EndlessModeTest, TemplatesNeverRepeatBackToBack) {
    StartWithoutCharacter();
    std::set<int> used;
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 10; ++i) gm->StartNewEnemyPongMode();
        gm->ClearEvilLanesArray();
    }
    ASSERT_EQ(spawns.size(), 80u);
    for (size_t i = 1; i < spawns.size(); ++i) {
        EXPECT_NE(spawns[i].templateIndex, spawns[i - 1].templateIndex) << "spawn " << i;
        used.insert(spawns[i].templateIndex);
    }
    EXPECT_EQ(used.size(), 3u);
}

TEST_F(EndlessModeTest, ASingleTemplateStillSpawns) {
    StartWithoutCharacter();
    gm->_enemyTemplates.resize(1);
    gm->StartNewEnemyPongMode();
    gm->StartNewEnemyPongMode();
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[1].templateIndex, 0);
}

TEST_F(EndlessModeTest, GatesTurnTheCharacterOnlyWhenRunningIntoThem) {
    StartWithoutEnemies();
    std::vector<std::pair<int, float>> dirs;
    scene.character->onDirectionChanged.Subscribe([&](int d, float y) { dirs.emplace_back(d, y); });
    Frames(60 * 4);
    ASSERT_GE(dirs.size(), 3u);
    // Up to the upper gate, down to the lower one, up again.
    EXPECT_EQ(dirs[0].first, -1);
    EXPECT_GT(dirs[0].second, content::FieldLayout::kGateUpY - 1.0f);
    EXPECT_EQ(dirs[1].first, 1);
    EXPECT_LT(dirs[1].second, content::FieldLayout::kGateDownY + 1.0f);
    EXPECT_EQ(dirs[2].first, -1);
    // Never leaves the field.
    const float y = scene.character->gameObject().position().y;
    EXPECT_LT(y, content::FieldLayout::kGateUpY + 0.5f);
    EXPECT_GT(y, content::FieldLayout::kGateDownY - 0.5f);
}

TEST_F(EndlessModeTest, TappingInsideAGateStillSendsTheCharacterBack) {
    StartWithoutEnemies();
    // Run up until the gate has turned the character.
    int dir = 1;
    scene.character->onDirectionChanged.Subscribe([&](int d, float) { dir = d; });
    for (int i = 0; i < 200 && dir == 1; ++i) Frames(1);
    ASSERT_EQ(dir, -1);
    // A tap at once points it back into the gate; the contact that stays turns it again.
    e.input.pointerDown = true;
    Frames(1);
    Frames(2);
    EXPECT_EQ(dir, -1);
    EXPECT_LT(scene.character->gameObject().position().y, content::FieldLayout::kGateUpY + 0.5f);
}

TEST_F(EndlessModeTest, TapsReverseTheCharacterOnlyWhileRunning) {
    StartWithoutEnemies();
    Frames(10);
    e.input.pointerDown = true;
    Frames(1);
    EXPECT_EQ(scene.character->movingDirection(), -1);
    gm->Die();
    e.input.pointerDown = true;
    Frames(1);
    EXPECT_EQ(scene.character->movingDirection(), -1) << "no turns once dead";
}

TEST_F(EndlessModeTest, TouchingAnEnemyEndsTheRun) {
    gm->StartPongMode();
    std::vector<engine::Vec3> deaths;
    gm->onDeath.Subscribe([&](engine::Vec3 p) { deaths.push_back(p); });
    // An enemy parked in the character's path.
    engine::GameObject* enemy = e.Instantiate(gm->_enemyTemplates[0], {0, -3, 0});
    Frames(60);
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_NEAR(deaths[0].y, -3, 1.5f);
    EXPECT_EQ(scene.sp->gameState, GameState::GameDead);
    EXPECT_TRUE(scene.character->isDead());
    const float y = scene.character->gameObject().position().y;
    Frames(30);
    EXPECT_FLOAT_EQ(scene.character->gameObject().position().y, y) << "a dead character stands still";
    (void)enemy;
}

TEST_F(EndlessModeTest, CoinsAlternateAndEachCatchScores) {
    StartWithoutEnemies();
    const int coins = scene.sp->TotalCoins();
    std::vector<int> scores;
    auto track = [&](CoinController*, const std::string&) { scores.push_back(gm->currentScore); };
    gm->_coinUpController->OnCoinCatched.Subscribe(track);
    gm->_coinDownController->OnCoinCatched.Subscribe(track);
    // The lower coin is not out at the start: running up past it catches nothing.
    Frames(20);
    EXPECT_TRUE(scores.empty());
    // Up to the upper coin, down to the lower one, up again: one point each time.
    Frames(60 * 4);
    ASSERT_GE(scores.size(), 3u);
    EXPECT_EQ(scores[0], 1);
    EXPECT_EQ(scores[1], 2);
    EXPECT_EQ(scores[2], 3);
    EXPECT_EQ(scene.sp->TotalCoins(), coins + gm->currentScore);
    EXPECT_EQ(gm->_scoreText->text(), std::to_string(gm->currentScore));
}

TEST_F(EndlessModeTest, ACaughtCoinCannotBeCaughtTwice) {
    StartWithoutEnemies();
    CoinController* up = gm->_coinUpController.Get();
    int catches = 0;
    up->OnCoinCatched.Subscribe([&](CoinController*, const std::string&) { ++catches; });
    // Park the character on the upper coin: entering catches it once, staying does nothing.
    scene.character->SetEnabled(false);
    scene.character->gameObject().SetPosition(up->gameObject().position());
    Frames(10);
    EXPECT_EQ(catches, 1);
    // Only the player catches coins.
    engine::GameObject* other = e.CreateObject("NotPlayer");
    other->SetTag("Untagged");
    other->AddComponent<engine::CircleCollider2D>()->radius = 0.5f;
    up->Show();
    scene.character->gameObject().SetPosition({0, 0, 0});
    other->SetPosition(up->gameObject().position());
    Frames(5);
    EXPECT_EQ(catches, 1);
}

} // namespace
