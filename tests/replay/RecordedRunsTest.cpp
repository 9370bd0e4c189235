// Runs recorded as a player plays them, in one engine, then verified in a fresh one from their
// bytes alone: the same score, the same end, the same step count. The suite runs in every build
// type CI builds (Debug, RelWithDebInfo, Release, the sanitizers), so each of them replays these
// runs alike.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "content/GameScene.h"
#include "core/Constants.h"
#include "core/StatePersister.h"
#include "engine/Engine.h"
#include "engine/Sprites.h"
#include "engine/storage/RemoteSettings.h"
#include "frontend/ReviveController.h"
#include "frontend/StartUIController.h"
#include "gameplay/MainGameManager.h"
#include "levelcheck/LevelBot.h"
#include "replay/Recorder.h"
#include "replay/Verify.h"
#include "services/AdsManager.h"

namespace {

// One step is a sixtieth of a second, so the frame numbers below divide by 60 to give seconds:
// frame 200 is about 3.3 s into the run.
constexpr float kDt = 1.0f / 60.0f;

// One run played in an engine of its own, as the game would with a player's hands: taps on the
// field, the offer's buttons, videos that play for two seconds.
class RecordedRun {
public:
    // The order matters: settings and seed go in before the scene is built, so that building and
    // starting already run under them. The recorder is attached only once the game has reached its
    // start screen. The callbacks capture this, so a RecordedRun must stay where it was
    // constructed.
    explicit RecordedRun(uint64_t seed, const std::map<std::string, int>& settings = {}) {
        e.log.echoToStderr = false;
        e.resourcePath = engine::FindAssetFolder();
        e.remote().Set(Constants::kUseServerTimeParseKey, false);
        for (const auto& [k, v] : settings) e.remote().Set(k, v);
        e.random.Seed(seed);
        scene = content::BuildGameScene(e, nullptr, nullptr);
        // Waits for the start screen for at most 600 steps, ten simulated seconds.
        for (int i = 0; i < 600 && !(scene.gm->ready() && scene.sp->gameState == GameState::GameStartScreen); ++i)
            e.Step(kDt);
        recorder = std::make_unique<replay::Recorder>(e, scene);
        // Setting recorded is also what ends the loop in Play.
        recorder->onRecorded = [this](const replay::Recorded& r) { recorded = r; };
        if (auto* net = AdsManager::Instance()->localNetwork())
            net->presenter = recorder->Wrap([this](const platform::AdInfo&, platform::AdPlayback p) {
                // Nothing is shown: the callbacks are kept and Play calls them when the countdown
                // runs out. A second video presented meanwhile would replace the first and restart
                // the count.
                _video = std::move(p);
                _videoLeft = 120;
                return true;
            });
        // Stores the frame of the latest offer, so a second offer starts SinceOffer again from
        // there.
        scene.gm->onReviveOffered.Subscribe([this] { offeredAt = frame; });
        scene.gm->onReviveResult.Subscribe([this](bool r) { revived = revived || r; });
        scene.gm->onSpawn.Subscribe([this](const MainGameManager::SpawnInfo&) { ++spawns; });
    }

    // Plays until the run is recorded (or `maxFrames` pass). `each` runs before every frame.
    // `inStep`: the mode's button is pressed inside the first step, as a finger's press lands
    // (the game takes it in its step), rather than between two steps as a tool's does.
    void Play(bool level, const std::function<void(RecordedRun&)>& each, bool inStep, int maxFrames = 60 * 120) {
        auto press = [this, level] {
            if (level) scene.ui->PlayButtonPressed();
            else scene.ui->PongButtonPressed();
        };
        int token = 0;
        // The handler removes itself after one press, so the button is pressed in the first step
        // only. It reads token by reference, which is set by then because the handler first runs
        // inside Step, after Subscribe has returned. It must not outlive this call, since it
        // refers to locals.
        if (inStep)
            token = e.onFrameBegin.Subscribe([&] {
                press();
                e.onFrameBegin.Unsubscribe(token);
            });
        else press();
        for (frame = 0; frame < maxFrames && !recorded; ++frame) {
            // The countdown comes before the frame's own actions, so a video started in frame 60
            // ends in frame 180, a full 120 frames later. Completion is reported before closing,
            // and both land between steps.
            if (_videoLeft > 0 && --_videoLeft == 0) {
                _video.completed();
                _video.closed();
            }
            if (each) each(*this);
            e.Step(kDt);
        }
    }
    // Only sets the input state; called from the before-frame function, it is there for the step
    // of that same frame.
    void Tap() {
        e.input.pointerDown = true;
        e.input.pointerPos = {0.5f, 0.5f};
    }
    // Null when the popup does not exist or is not showing. Callers must check, because SinceOffer
    // goes on counting after an offer has closed.
    ReviveController* Offer() {
        engine::GameObject* popup = scene.gm->_revivePopup.Get();
        return popup && popup->activeInHierarchy() ? popup->GetComponent<ReviveController>() : nullptr;
    }
    // Is -1 until an offer is made, so comparisons with a frame count cannot match early. An offer
    // raised inside a step reads as 1 before the next one.
    int SinceOffer() const { return offeredAt < 0 ? -1 : frame - offeredAt; }

    // The engine is declared first and so destroyed last, after the recorder and the scene that
    // were built on it.
    engine::Engine e;
    content::GameScene scene;
    std::unique_ptr<replay::Recorder> recorder;
    std::optional<replay::Recorded> recorded;
    int frame = 0;
    int offeredAt = -1;
    bool revived = false;
    int spawns = 0;

private:
    platform::AdPlayback _video;
    int _videoLeft = 0;
};

TEST(RecordedRuns, PlayAgainToTheSameScoreEndAndSteps) {
    struct Case {
        const char* name;
        uint64_t seed;
        bool level;
        std::map<std::string, int> settings;
        std::function<void(RecordedRun&)> setup; // before the run
        std::function<void(RecordedRun&)> each;  // before every frame
        const char* end;
        bool revived;
    };
    // The bot is made in a case's setup and used in its per-frame function. These are separate
    // lambdas, so they share it through this outer pointer.
    auto bot = std::make_shared<std::unique_ptr<levelcheck::LevelBot>>();
    const Case cases[] = {
        {"endless with enemies and coins",
         12,
         false,
         {},
         nullptr,
         [](RecordedRun& r) {
             if (r.frame == 200 || r.frame == 230) r.Tap();
         },
         "dead",
         false},
        {"endless, held for the background and paused on its card, tapped during the counts",
         12,
         false,
         {},
         nullptr,
         [](RecordedRun& r) {
             // The application is paused for half a second, and the escape key is sent at frames
             // 150 and 200. The taps at 120 and 230 each come 30 frames after a resume.
             if (r.frame == 60) r.e.SendApplicationPause(true);
             if (r.frame == 90) r.e.SendApplicationPause(false);
             if (r.frame == 150 || r.frame == 200) r.e.input.keysDown.push_back("escape"); // the card, its resume
             if (r.frame == 120 || r.frame == 230 || r.frame == 500 || r.frame == 530) r.Tap();
         },
         "dead",
         false},
        {"a level won",
         3,
         true,
         {},
         [bot](RecordedRun& r) {
             // Progress is set before the mode's button is pressed, so that the press starts the
             // intended level.
             r.scene.sp->SetTutorialFinished(true);
             r.scene.sp->SetCurrentLevel(1);
             *bot = std::make_unique<levelcheck::LevelBot>(r.e, r.scene, levelcheck::Hands::Perfect, 3);
         },
         [bot](RecordedRun&) { (*bot)->BeforeFrame(); },
         "won",
         false},
        {"a level lost, the offer left to run out",
         4,
         true,
         {},
         [](RecordedRun& r) { r.scene.sp->SetCurrentLevel(2); },
         nullptr,
         "dead",
         false},
        {"the offer declined",
         4,
         true,
         {},
         [](RecordedRun& r) { r.scene.sp->SetCurrentLevel(2); },
         [](RecordedRun& r) {
             if (r.SinceOffer() == 200)
                 if (auto* rc = r.Offer()) rc->NoThanxPressed();
         },
         "dead",
         false},
        {"a revive for coins, then the level won",
         4,
         true,
         {},
         [](RecordedRun& r) {
             r.scene.sp->SetCurrentLevel(2);
             // Gives the player coins beforehand, so that the offer's coin button can be paid at
             // once.
             r.scene.sp->SetTotalCoins(1000);
         },
         [](RecordedRun& r) {
             if (r.SinceOffer() == 60)
                 if (auto* rc = r.Offer()) rc->ContinueCoinsPressed();
         },
         "won",
         true},
        {"a revive for a video, then the level won",
         4,
         true,
         {},
         [](RecordedRun& r) { r.scene.sp->SetCurrentLevel(2); },
         [](RecordedRun& r) {
             if (r.SinceOffer() == 60)
                 if (auto* rc = r.Offer()) rc->ContinueVideoPressed();
         },
         "won",
         true},
        {"coins from the coins window's video pay for the revive",
         4,
         true,
         {{Constants::kCoinsForVideoParseKey, 300}, {Constants::kCoinsForReviveParseKey, 250}},
         [](RecordedRun& r) {
             // Starting from no coins, the press at 30 cannot pay. The video started at 60 ends at
             // about 180 and brings 300, enough for the price of 250, before the window is closed
             // at 240.
             r.scene.sp->SetCurrentLevel(2);
             r.scene.sp->SetTotalCoins(0);
         },
         [](RecordedRun& r) {
             if (r.SinceOffer() == 30)
                 if (auto* rc = r.Offer()) rc->ContinueCoinsPressed();
             if (r.SinceOffer() == 60) r.scene.ui->WatchRewardAD();
             if (r.SinceOffer() == 240) r.scene.ui->CloseCoins();
         },
         "dead",
         true},
    };
    // Each case runs with both ways of starting, since a press between steps and one inside the
    // first step reach the game at different points and both must replay alike.
    for (const bool inStep : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (inStep ? ", started by a press inside a step" : ", started between steps"));
            replay::Outcome got;
            std::optional<replay::Recorded> want;
            int spawns = 0;
            {
                // The run lives in its own block, so its engine is gone before Verify plays the
                // replay. What the comparison needs is copied out first.
                RecordedRun run(c.seed, c.settings);
                if (c.setup) c.setup(run);
                run.Play(c.level, c.each, inStep);
                // The bot was built on this run's engine and scene, so it must go before them. It
                // is dropped ahead of the assertion, which leaves the test when it fails.
                bot->reset();
                ASSERT_TRUE(run.recorded.has_value()) << "the run did not end";
                want = run.recorded;
                EXPECT_EQ(run.revived, c.revived);
                spawns = run.spawns;
            }
            EXPECT_EQ(want->end, c.end);
            // Guards against an empty success: a run without coins, enemies or taps would replay
            // equally without exercising them. Both endless cases contain taps, so their inputs
            // cannot be empty.
            if (!c.level) {
                EXPECT_GT(want->score, 0) << "coins caught";
                EXPECT_GT(spawns, 2) << "enemies crossed";
                EXPECT_FALSE(want->replay.inputs.empty());
            }
            // Only the serialized bytes are passed on, so anything that shaped the run, such as
            // the seed or the changed coin settings, has to be carried in them for the results to
            // agree.
            got = replay::Verify(replay::Serialize(want->replay), {});
            ASSERT_TRUE(got.ok) << got.error;
            EXPECT_EQ(got.score, want->score);
            EXPECT_EQ(got.end, want->end);
            EXPECT_EQ(got.steps, want->replay.steps);
            // Also checks the format itself: what was read back from the bytes equals what was
            // written.
            EXPECT_EQ(got.replay, want->replay);
        }
    }
}

TEST(RecordedRuns, VerifyRefusesWhatCannotPlayHere) {
    // The base that the cases start from. Each one changes a single aspect in a copy, so the
    // reason given can be tied to that change.
    replay::Replay r;
    r.character = "Lunex";
    r.steps = 100;
    struct Case {
        const char* name;
        std::function<void(replay::Replay&)> edit;
        replay::Limits limits;
        const char* says;
    };
    // The last case edits nothing: its 100 steps are simply more than the limit of 50 passed to
    // Verify.
    const Case cases[] = {
        {"another simulation", [](replay::Replay& x) { x.simulationVersion += 1; }, {}, "another version of the game"},
        {"another level pack",
         [](replay::Replay& x) {
             x.mode = replay::Mode::Level;
             x.levelPackHash = 42;
         },
         {},
         "another level pack"},
        {"an unknown character", [](replay::Replay& x) { x.character = "Nobody"; }, {}, "character 'Nobody'"},
        {"longer than the limit", nullptr, {50}, "at most 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replay::Replay x = r;
        if (c.edit) c.edit(x);
        // The edited replay is serialized as usual, so its bytes are well formed and the refusal
        // concerns what they say, not how they read.
        const replay::Outcome o = replay::Verify(replay::Serialize(x), c.limits);
        EXPECT_FALSE(o.ok);
        EXPECT_NE(o.error.find(c.says), std::string::npos) << o.error;
    }
}

} // namespace
