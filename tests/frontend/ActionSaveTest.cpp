// Everything one action changes reaches the disk together or not at all. Each action of the
// table runs on the real scene with the store's file steps watched: at every step of every save
// it makes (the write, the flush of the file, the rename, the flush of the folder) the file is
// copied as a kill at that moment would leave it. A fresh launch on any copy must find the whole
// state from before the action or the whole state after it, never a mix of the two.
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <variant>

#include <gtest/gtest.h>

#include "content/GameScene.h"
#include "core/Constants.h"
#include "core/StatePersister.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/RemoteSettings.h"
#include "engine/ui/UiSystem.h"
#include "frontend/ChestNodeController.h"
#include "frontend/StartUIController.h"
#include "gameplay/MainGameManager.h"
#include "platform/LocalAdNetwork.h"
#include "services/AdsManager.h"
#include "services/TimeManager.h"
#include "support/GameFixture.h"

namespace {

constexpr float kDt = 1.0f / 60;
// Seconds since the epoch at which the test clock starts; it moves only when a case adds to `now`.
constexpr std::int64_t kNow = 1'800'000'000;
constexpr int kBolt = 1; // a character for 100 coins

// The whole store, one "key=value" line per key, so that two states compare and print.
std::string Dump(const engine::PrefsStore& store) {
    // States are compared as text, so any key added, dropped or changed makes two dumps differ.
    std::ostringstream out;
    for (const auto& [key, value] : store.Values()) {
        out << key << '=';
        std::visit([&out](const auto& v) { out << v; }, value);
        out << '\n';
    }
    return out.str();
}

// The fixture and the table row refer to each other. Declaring the row here is enough for
// Actions() to return a reference to a vector of it; the body of Actions() has to come after both
// are complete.
struct ActionCase;

// The test parameter is an index into Actions(). A test builds the scene, runs the row's
// `prepare`, runs its `act` under ExpectAllOrNothing and ends with its `check`.
class ActionSaveTest : public tltest::EngineFixture, public ::testing::WithParamInterface<int> {
public:
    // The table of actions (a member, so that its steps reach the fixture's parts).
    static const std::vector<ActionCase>& Actions();

protected:
    // The clock function set in Build reads `now` through `this`, so it is replaced before the
    // fixture's members go. `clock` is still null if Build did not get that far.
    ~ActionSaveTest() override {
        if (clock) clock->deviceClock = [] { return std::chrono::system_clock::now(); };
    }
    // The data path, the level file, the remote setting and the random seed are in place before
    // the scene is built, so that building it can already use them.
    void Build(const std::string& levels) {
        e.persistentDataPath = dir.path;
        std::ofstream(dir / "levelPack.txt") << levels;
        e.remote().Set(Constants::kUseServerTimeParseKey, false);
        e.random.Seed(5);
        scene = content::BuildGameScene(e, nullptr);
        ui = scene.ui;
        sp = scene.sp;
        sp->SetFirstStart(false);
        sp->SetTutorialFinished(true);
        clock = QB::TimeManager::Instance();
        // Reads `now` on every call, so a case passes days by adding to it. It is set ahead of
        // Initialize(), so a device time read there is the test's own.
        clock->deviceClock = [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(now)); };
        clock->Initialize();
        // Nothing is played: the callbacks are kept, and the case decides when the video ends by
        // calling WatchVideo.
        AdsManager::Instance()->localNetwork()->presenter = [this](const platform::AdInfo&, platform::AdPlayback pb) {
            playback = std::move(pb);
            return true;
        };
        chest = ui->_chestNodeController.Get();
        Frames(1, kDt);
    }
    // The half rounds to the nearest frame, as the cast alone cuts down: 0.8 s is 48 frames, and a
    // quotient just under 48 would otherwise give 47.
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f), kDt); }
    // The frame runs whether or not the press succeeded; callers assert on the result.
    bool Press(const std::string& name) {
        const bool ok = engine::ui::Press(e, name);
        Frames(1, kDt);
        return ok;
    }
    void WatchVideo() {
        // A set `closed` callback is the sign that a video is pending. The callbacks are emptied
        // below, so a second call needs a new video.
        ASSERT_TRUE(playback.closed) << "no video is playing";
        playback.completed();
        playback.closed();
        playback = {};
        Frames(1, kDt);
    }
    // Gives the ad up to 120 frames, two seconds of game time, and stops as soon as one is
    // available.
    void WaitForVideo() {
        for (int i = 0; i < 120 && !AdsManager::Instance()->IsRewardedAdAvailable(); ++i) Frames(1, kDt);
        ASSERT_TRUE(AdsManager::Instance()->IsRewardedAdAvailable());
    }

    // Runs `act` with every step of every save watched, and checks each moment as above.
    void ExpectAllOrNothing(const std::function<void()>& act) {
        // Saved before the hooks go in, so what `prepare` left in memory belongs to the state
        // before and this save adds no moments.
        ASSERT_TRUE(e.prefs().Save()); // the state before the action, as the disk holds it
        const std::string before = Dump(OnDisk());
        std::vector<std::pair<std::string, std::vector<unsigned char>>> moments;
        engine::FileHooks hooks;
        // Called ahead of each file step, so the copy shows the store's file as the steps before
        // it left it. Returning true lets the save go on.
        hooks.beforeStep = [&](engine::FileStep step) {
            std::vector<unsigned char> bytes;
            // EXPECT, because ASSERT returns without a value and would not compile in a lambda
            // that returns bool.
            EXPECT_EQ(engine::ReadWholeFile(PrefsPath(), 1 << 20, bytes, nullptr), engine::ReadStatus::Ok);
            moments.emplace_back("killed before step " + std::to_string(static_cast<int>(step)) + " of a save",
                                 std::move(bytes));
            return true;
        };
        e.prefs().SetFileHooks(hooks);
        act();
        // The hook refers to locals of this function, so it must not outlive the call. An ASSERT
        // failing inside `act` leaves only that lambda, so this line is still reached.
        e.prefs().SetFileHooks({});
        const std::string after = Dump(OnDisk());
        // With equal states the comparison below could not tell a half-done action from a whole
        // one.
        ASSERT_NE(before, after) << "the action changed nothing on the disk";
        ASSERT_FALSE(moments.empty());
        for (std::size_t i = 0; i < moments.size(); ++i) {
            SCOPED_TRACE(moments[i].first + " (moment " + std::to_string(i) + ")");
            const std::string copy = dir / "killed.dat";
            {
                // The inner block closes the stream, so all bytes are written before the store
                // opens the copy. Opening it also empties the file left by the previous moment.
                std::ofstream out(copy, std::ios::binary);
                out.write(reinterpret_cast<const char*>(moments[i].second.data()),
                          static_cast<std::streamsize>(moments[i].second.size()));
            }
            engine::PrefsStore relaunched;
            ASSERT_EQ(relaunched.Open(copy, key), engine::PrefsStore::OpenResult::Loaded);
            const std::string found = Dump(relaunched);
            // If a purchase at 100 from 500 coins were saved in two parts, a kill between them
            // would leave 400 coins and no character, which equals neither dump.
            EXPECT_TRUE(found == before || found == after) << "a mix of the two states\n--- before:\n"
                                                           << before << "--- after:\n"
                                                           << after << "--- found:\n"
                                                           << found;
        }
    }

    content::GameScene scene;
    StartUIController* ui = nullptr;
    StatePersister* sp = nullptr;
    ChestNodeController* chest = nullptr;
    QB::TimeManager* clock = nullptr;
    platform::AdPlayback playback;
    // Device time in whole seconds, read by the clock function from Build.
    std::int64_t now = kNow;
};

// A barrier that stays on: a wall the character dies on in a level.
constexpr const char* kWallLevel =
    R"([[[{},{},{"type":"LaserShock","speed":0.01,"offtime":1000},{},{},{},{},{},{},{}]]])";
constexpr const char* kCoinLevel = R"([[[{"type":"Coin"}]]])";

struct ActionCase {
    // Also gives the test its name, from its letters and digits, so these must differ from row to
    // row.
    const char* action;
    const char* levels;
    std::function<void(ActionSaveTest&)> prepare; // what leads up to it, saved before it
    std::function<void(ActionSaveTest&)> act;
    std::function<void(ActionSaveTest&)> check; // the whole action is on the disk afterwards
};

// Built on the first call, since the suite's instantiation needs the size before any fixture
// exists. The lambdas therefore capture nothing and get the running test as an argument.
const std::vector<ActionCase>& ActionSaveTest::Actions() {
    static const std::vector<ActionCase> cases = {
        {"buying a character for coins", kCoinLevel,
         [](ActionSaveTest& t) {
             t.sp->SetTotalCoins(500);
             ASSERT_TRUE(t.Press("SkinBtnTr"));
             ASSERT_TRUE(t.Press("ShopUnit" + std::to_string(kBolt)));
         },
         [](ActionSaveTest& t) { ASSERT_TRUE(t.Press("BuyButton")); },
         [](ActionSaveTest& t) {
             const engine::PrefsStore disk = t.OnDisk();
             // 500 coins less the price of 100.
             EXPECT_EQ(disk.GetInt("TotalScore", -1), 400);
             EXPECT_TRUE(disk.GetBool(t.sp->chars[kBolt].name, false));
         }},
        {"claiming the free gift", kCoinLevel,
         [](ActionSaveTest& t) {
             // Both values are the same, so the prize is 40 whichever is drawn.
             t.e.remote().Set("GiftValues", "[40, 40]");
             t.ui->GiftButtonPressed();
             ASSERT_TRUE(t.Press("ContinueButton"));
             t.Seconds(1.0f); // the opening
         },
         [](ActionSaveTest& t) { ASSERT_TRUE(t.Press("ClaimButton")); },
         [](ActionSaveTest& t) {
             EXPECT_EQ(t.OnDisk().GetInt("TotalScore", -1), 40);
             // The coins and the time stamp have to arrive in the same save: a copy with only one
             // of them would count as a mix.
             EXPECT_TRUE(t.OnDisk().HasKey(QB::TimeManager::GetKeyForDeviceTimeStamp(Constants::kTMLocalFreeGiftKey)));
         }},
        {"claiming a chest opened for a video", kCoinLevel,
         [](ActionSaveTest& t) {
             t.e.remote().Set("GiftValues", "[30, 30]");
             t.WaitForVideo();
             t.ui->ShowChestAfterGame();
             ASSERT_TRUE(t.Press("ContinueButton"));
             t.WatchVideo();
             t.Seconds(1.0f);
             // The prize is already on the disk as unclaimed before the claim begins. The claim
             // must add the 30 coins and remove this key together, or a relaunch could find the
             // prize both paid and still waiting, or neither.
             ASSERT_EQ(t.OnDisk().GetInt("UnclaimedPrizeCoins", 0), 30);
         },
         [](ActionSaveTest& t) { ASSERT_TRUE(t.Press("ClaimButton")); },
         [](ActionSaveTest& t) {
             EXPECT_EQ(t.OnDisk().GetInt("TotalScore", -1), 30);
             EXPECT_FALSE(t.OnDisk().HasKey("UnclaimedPrizeCoins"));
         }},
        {"the daily allowance", kCoinLevel,
         [](ActionSaveTest& t) {
             t.sp->SetTotalCoins(10);
             t.clock->ResetTimeStampForKey(Constants::kTMCheckSubcriptionLastTimeKey, 0);
             // Three days and a minute, so the third day is surely over.
             t.now += 3 * 86400 + 60;
         },
         [](ActionSaveTest& t) { t.ui->CheckCoinAllowance(); },
         [](ActionSaveTest& t) {
             const engine::PrefsStore disk = t.OnDisk();
             // The 10 coins held before plus 1500 for the three days, 500 a day.
             EXPECT_EQ(disk.GetInt("TotalScore", -1), 1510);
             EXPECT_EQ(
                 disk.GetInt(QB::TimeManager::GetKeyForDeviceTimeStamp(Constants::kTMCheckSubcriptionLastTimeKey), -1),
                 t.now)
                 << "the periods paid for are over";
         }},
        {"the end of an endless run with a new best", kCoinLevel,
         [](ActionSaveTest& t) {
             t.scene.gm->_minSpawnTime = t.scene.gm->_maxSpawnTime = 1e6f; // no enemies
             t.scene.gm->StartPongMode();
             t.Frames(5, kDt);
             t.scene.gm->currentScore = 3;
             t.sp->SetTotalCoins(t.sp->TotalCoins() + 3); // the coins caught, saved with the run's end
         },
         [](ActionSaveTest& t) {
             // The wait is part of the action, so saves made on the way to the end screen are
             // watched too, not just those made at the death.
             t.scene.gm->Die();
             t.Seconds(4.0f); // to the end screen
         },
         [](ActionSaveTest& t) {
             const engine::PrefsStore disk = t.OnDisk();
             EXPECT_EQ(disk.GetInt("BestScore", -1), 3);
             EXPECT_EQ(disk.GetInt("DeathsCounter", -1), 1);
             EXPECT_EQ(disk.GetInt("TotalScore", -1), 3);
             EXPECT_TRUE(t.ui->scoreBackBestLabel->activeSelf()) << "the end screen still shows the record";
         }},
        {"switching the sound off", kCoinLevel, [](ActionSaveTest& t) { ASSERT_TRUE(t.Press("SettingsButton")); },
         [](ActionSaveTest& t) { ASSERT_TRUE(t.Press("SoundButton")); },
         [](ActionSaveTest& t) { EXPECT_FALSE(t.OnDisk().GetBool("SoundEnabled", true)) << "kept at once"; }},
        {"a revive paid for with coins", kWallLevel,
         [](ActionSaveTest& t) {
             t.scene.gm->StartStoryMode();
             // Waits at most 600 frames, ten seconds, for the wall to end the run; the assertion
             // after it reports a character that is still alive.
             for (int i = 0; i < 600 && t.sp->gameState != GameState::GameDead; ++i) t.Frames(1, kDt);
             ASSERT_EQ(t.sp->gameState, GameState::GameDead);
             t.Seconds(0.8f); // the offer opens
             // Set relative to the price, so that exactly 7 coins remain whatever the revive
             // costs.
             t.sp->SetTotalCoins(t.sp->Tunables().CoinsForRevive() + 7);
         },
         [](ActionSaveTest& t) { ASSERT_TRUE(t.Press("CoinsContinueButton")); },
         [](ActionSaveTest& t) {
             EXPECT_TRUE(t.sp->reviveSuccessful);
             EXPECT_EQ(t.OnDisk().GetInt("TotalScore", -1), 7);
         }},
    };
    return cases;
}

TEST_P(ActionSaveTest, AKilledActionLeavesAllOfItOrNone) {
    const ActionCase& c = Actions()[static_cast<std::size_t>(GetParam())];
    Build(c.levels);
    c.prepare(*this);
    // A failed ASSERT in `prepare` returns only from that lambda, so the test has to stop itself
    // here rather than act on a half-prepared scene.
    if (HasFatalFailure()) return;
    ExpectAllOrNothing([&] { c.act(*this); });
    if (HasFatalFailure()) return;
    c.check(*this);
}

// The range leaves out its end, so it gives one test for each row, and a row added to the table is
// picked up by itself.
INSTANTIATE_TEST_SUITE_P(Actions, ActionSaveTest,
                         ::testing::Range(0, static_cast<int>(ActionSaveTest::Actions().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Test names may not hold spaces, so only letters and digits are
                             // kept: "the daily allowance" becomes "thedailyallowance".
                             std::string name;
                             for (const char ch :
                                  std::string(ActionSaveTest::Actions()[static_cast<std::size_t>(info.param)].action))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

} // namespace
