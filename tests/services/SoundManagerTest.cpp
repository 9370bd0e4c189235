// The sound manager as the player hears it: what reaches the mixer, and what the trace is told,
// under the sound and music switches, during a rewarded video, and from the roar countdown.
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/GameScene.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Audio.h"
#include "services/AdsManager.h"
#include "services/SoundManager.h"
#include "support/GameFixture.h"

namespace {

// One call that reached the mixer. Stop, pause and resume carry an empty clip and volume 0; music
// is recorded at volume 1 because PlayMusic is given none.
struct MixerCall {
    std::string kind; // "effect", "music", "stop", "pause" or "resume"
    engine::AudioClip clip;
    float volume = 0;
    bool loop = false;
};

// Shared with the engine-owned mixer, so it outlives whichever of the two goes first.
struct Heard {
    std::vector<MixerCall> mixer;
    std::vector<std::string> ops; // names announced on onPlayed

    void Clear() {
        mixer.clear();
        ops.clear();
    }
    // Returns copies in call order, so a result stays valid after a later Clear.
    std::vector<MixerCall> Of(const std::string& kind) const {
        std::vector<MixerCall> out;
        for (const auto& c : mixer)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
};

class RecordingMixer : public engine::AudioMixer {
public:
    explicit RecordingMixer(std::shared_ptr<Heard> heard)
        : _heard(std::move(heard)) {}
    void PlayOneShot(const engine::AudioClip& clip, float volume) override {
        _heard->mixer.push_back({"effect", clip, volume, false});
    }
    void PlayMusic(const engine::AudioClip& clip, bool loop) override {
        _heard->mixer.push_back({"music", clip, 1, loop});
    }
    void StopMusic() override { _heard->mixer.push_back({"stop", {}, 0, false}); }
    void PauseMusic() override { _heard->mixer.push_back({"pause", {}, 0, false}); }
    void ResumeMusic() override { _heard->mixer.push_back({"resume", {}, 0, false}); }

private:
    std::shared_ptr<Heard> _heard;
};

// The voice clip is derived from the name, so a test can tell from the clip which row was used:
// "blob" gives "voice_blob".
CharInfo Row(const char* name) {
    CharInfo c;
    c.name = name;
    c.charSound = std::string("voice_") + name;
    return c;
}

// The store, the manager with its two sources, and the three scene-event forwarders.
class SoundManagerTest : public tltest::EngineFixture {
protected:
    void SetUp() override { Build(false); }

    void Build(bool musicOnStart) {
        // The mixer is installed before there is anything that could play, so no call goes
        // unrecorded.
        e.SetMixer(std::make_unique<RecordingMixer>(heard));
        engine::GameObject* managers = e.CreateObject("Managers");
        sp = managers->AddComponent<StatePersister>();
        sp->chars = {Row("lunex"), Row("blob")};

        engine::GameObject* obj = e.CreateObject("SoundManager");
        // Kept inactive until the clips and flags are set, so that the manager does not start half
        // configured.
        obj->SetActive(false);
        // Two components of one type; nothing here but the order in which they are added tells
        // them apart.
        obj->AddComponent<engine::AudioSource>(); // music
        obj->AddComponent<engine::AudioSource>(); // effects
        sm = obj->AddComponent<SoundManager>();
        sm->roarSounds = {"roar_1", "roar_2"};
        sm->changeDirSoundNode = "change_dir";
        sm->bounceSounds = {"bounce_1", "bounce_2"};
        sm->buttonSoundNode = "button";
        sm->splishSoundNode = "bang";
        sm->popupSoundNode = "popup";
        sm->sliderSoundNode = "slider";
        sm->logoSoundNode = "logo";
        sm->coinSoundNode = "coin";
        sm->chestSoundNode = "chest";
        sm->scoresSoundNode = "scores";
        sm->newRecordNode = "new_record";
        sm->victoryNode = "victory";
        sm->defeatNode = "defeat";
        sm->finishNode = "finish";
        sm->reviveNode = "revive";
        sm->counterNode = "counter";
        sm->electricOnSound = "laser_on";
        sm->electricOffSound = "laser_off";
        sm->lunexSounds = {"lunex_1", "lunex_2", "lunex_3"};
        sm->musicClip = "music";
        sm->playMusicOnStart = musicOnStart;
        obj->SetActive(true);
        // Captures a copy of the shared pointer and not the fixture, so the listener stays valid
        // for as long as the manager keeps it.
        sm->onPlayed.Subscribe([h = heard](const std::string& op) { h->ops.push_back(op); });

        engine::GameObject* events = e.CreateObject("SceneEvents");
        playSound = events->AddComponent<PlaySound>();
        // A clip of its own, so the forwarder's sound cannot be mistaken for one of the manager's.
        playSound->_soundNode = "event_clip";
        playLogo = events->AddComponent<PlayLogoSound>();
        playScores = events->AddComponent<PlayScoresSound>();

        Frames(1); // everything starts; the game sits on the start screen
        // Whatever the first frame played or announced is dropped; tests start with an empty
        // record.
        heard->Clear();
    }

    // Steps frames of `dt` until a roar is announced; the number of frames, or -1 if none came.
    int FramesUntilRoar(int maxFrames, float dt) {
        // Counts from 1, so the result includes the frame in which the roar came.
        for (int i = 1; i <= maxFrames; ++i) {
            // Cleared before each step so that an older roar is not counted again. The mixer
            // record is left alone, and callers can still look up which clip was played.
            heard->ops.clear();
            e.Step(dt);
            if (std::count(heard->ops.begin(), heard->ops.end(), "PlayRoarSound") > 0) return i;
        }
        return -1;
    }

    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    // Borrowed from the engine and null until Build has run.
    StatePersister* sp = nullptr;
    SoundManager* sm = nullptr;
    PlaySound* playSound = nullptr;
    PlayLogoSound* playLogo = nullptr;
    PlayScoresSound* playScores = nullptr;
};

TEST_F(SoundManagerTest, EveryEffectPlaysItsClipOnlyWithSoundOnAndNoVideo) {
    struct Case {
        const char* op; // the name the trace must see
        std::function<void()> call;
        // A set, because some effects pick one of several clips at random.
        std::set<std::string> clips; // what may reach the mixer
    };
    // The lambdas read sm and the forwarders when they are called. PlayCharSound(1) means the
    // second row, "blob".
    const std::vector<Case> cases = {
        {"PlayNewRecordSound", [&] { sm->PlayNewRecordSound(); }, {"new_record"}},
        {"PlayChestSound", [&] { sm->PlayChestSound(); }, {"chest"}},
        {"PlayLogoSound", [&] { sm->PlayLogoSound(); }, {"logo"}},
        {"PlayChangeDirSound", [&] { sm->PlayChangeDirSound(); }, {"change_dir"}},
        {"PlayBounceSound", [&] { sm->PlayBounceSound(); }, {"bounce_1", "bounce_2"}},
        {"PlayCharSound", [&] { sm->PlayCharSound(1); }, {"voice_blob"}},
        {"PlayLunexSound", [&] { sm->PlayLunexSound(); }, {"lunex_1", "lunex_2", "lunex_3"}},
        {"PlayButtonSound", [&] { sm->PlayButtonSound(); }, {"button"}},
        {"PlaySplishSound", [&] { sm->PlaySplishSound(); }, {"bang"}},
        {"PlayPopupSound", [&] { sm->PlayPopupSound(); }, {"popup"}},
        {"PlaySliderSound", [&] { sm->PlaySliderSound(); }, {"slider"}},
        {"PlayRoarSound", [&] { sm->PlayRoarSound(); }, {"roar_1", "roar_2"}},
        {"PlayScoresSound", [&] { sm->PlayScoresSound(); }, {"scores"}},
        {"PlayVictorySound", [&] { sm->PlayVictorySound(); }, {"victory"}},
        {"PlayDefeatSound", [&] { sm->PlayDefeatSound(); }, {"defeat"}},
        {"PlayFinishSound", [&] { sm->PlayFinishSound(); }, {"finish"}},
        {"PlayReviveSound", [&] { sm->PlayReviveSound(); }, {"revive"}},
        {"PlayCoinSound", [&] { sm->PlayCoinSound(1); }, {"coin"}},
        {"PlayCounterSound", [&] { sm->PlayCounterSound(); }, {"counter"}},
        {"PlaySound", [&] { sm->PlaySound("given_clip"); }, {"given_clip"}},
        {"PlayElectricOnSound", [&] { sm->PlayElectricOnSound(); }, {"laser_on"}},
        {"PlayElectricOffSound", [&] { sm->PlayElectricOffSound(); }, {"laser_off"}},
        // The scene-event forwarders go through the same manager and gate.
        {"PlaySound", [&] { playSound->PlayNow(); }, {"event_clip"}},
        {"PlayLogoSound", [&] { playLogo->PlaySoundNow(); }, {"logo"}},
        {"PlayScoresSound", [&] { playScores->PlaySoundNow(); }, {"scores"}},
    };
    // 25 calls under four combinations of sound and video, 100 checks in all; only sound on
    // without a video may be heard.
    for (const Case& c : cases) {
        for (bool soundOn : {true, false}) {
            for (bool video : {false, true}) {
                SCOPED_TRACE(std::string(c.op) + (soundOn ? " sound on" : " sound off") +
                             (video ? ", video playing" : ""));
                sp->SetSoundEnabled(soundOn);
                // Raised before Clear, so anything the event itself sets off is not charged to the
                // call under test.
                if (video) AdsManager::OnAdVideoStarted().Raise();
                heard->Clear();
                c.call();
                // Raised before the checks: a failing ASSERT leaves the test at once and would
                // otherwise skip the end of the video.
                if (video) AdsManager::OnAdVideoFinished().Raise();

                if (soundOn && !video) {
                    ASSERT_EQ(heard->mixer.size(), 1u);
                    EXPECT_EQ(heard->mixer[0].kind, "effect");
                    EXPECT_TRUE(c.clips.count(heard->mixer[0].clip)) << heard->mixer[0].clip;
                    EXPECT_FLOAT_EQ(heard->mixer[0].volume, 1);
                    // Announced exactly once. A forwarder adds no name of its own; the trace sees
                    // the manager's method.
                    EXPECT_EQ(heard->ops, std::vector<std::string>{c.op});
                } else {
                    EXPECT_TRUE(heard->mixer.empty());
                    // The trace is told what was played, not what was asked for, so a blocked
                    // effect is not announced.
                    EXPECT_TRUE(heard->ops.empty());
                }
            }
        }
    }
}

TEST_F(SoundManagerTest, VideoEventsSwitchTheAdFlagOnlyWhileTheManagerIsEnabled) {
    AdsManager::OnAdVideoStarted().Raise();
    EXPECT_TRUE(sm->advActive);
    AdsManager::OnAdVideoFinished().Raise();
    EXPECT_FALSE(sm->advActive);

    // A disabled manager must miss the start event, so its flag stays false although a video is
    // running.
    sm->SetEnabled(false);
    AdsManager::OnAdVideoStarted().Raise();
    EXPECT_FALSE(sm->advActive);
    sm->SetEnabled(true);
    AdsManager::OnAdVideoFinished().Raise(); // puts the clock back for the store
    EXPECT_FALSE(sm->advActive);
}

TEST_F(SoundManagerTest, RandomEffectsDrawEachTimeFromTheWholeArray) {
    struct Case {
        const char* op;
        std::function<void()> call;
        std::set<std::string> clips;
    };
    const std::vector<Case> cases = {
        {"PlayBounceSound", [&] { sm->PlayBounceSound(); }, {"bounce_1", "bounce_2"}},
        {"PlayLunexSound", [&] { sm->PlayLunexSound(); }, {"lunex_1", "lunex_2", "lunex_3"}},
        {"PlayRoarSound", [&] { sm->PlayRoarSound(); }, {"roar_1", "roar_2"}},
    };
    // Seeded, so the outcome is the same on each run.
    e.random.Seed(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        heard->Clear();
        // With three clips and even draws, the chance that 60 draws miss one of them is below one
        // in a billion.
        for (int i = 0; i < 60; ++i) c.call();
        std::set<std::string> played;
        for (const auto& m : heard->Of("effect")) played.insert(m.clip);
        // Equality works both ways: each clip of the array came up, and no other clip did.
        EXPECT_EQ(played, c.clips);
    }
}

TEST_F(SoundManagerTest, EmptyClipArraysPlayNothing) {
    sm->bounceSounds.clear();
    sm->lunexSounds.clear();
    // With nothing to pick from, there is no valid index to draw. The calls must return before
    // they touch the array, and announce nothing.
    sm->roarSounds.clear();
    sm->PlayBounceSound();
    sm->PlayLunexSound();
    sm->PlayRoarSound();
    EXPECT_TRUE(heard->mixer.empty());
    EXPECT_TRUE(heard->ops.empty());
}

TEST_F(SoundManagerTest, CharacterVoiceIsTheRowsOwnAndMissingRowsAreSilent) {
    struct Case {
        int row;
        const char* clip; // nullptr: nothing plays
    };
    // Row 2 is the first past the two rows of the fixture; -1 lies before the first. Neither may
    // read outside the list.
    const Case cases[] = {{0, "voice_lunex"}, {1, "voice_blob"}, {-1, nullptr}, {2, nullptr}, {1000, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        heard->Clear();
        sm->PlayCharSound(c.row);
        if (c.clip) {
            ASSERT_EQ(heard->Of("effect").size(), 1u);
            EXPECT_EQ(heard->Of("effect")[0].clip, c.clip);
            EXPECT_EQ(heard->ops, std::vector<std::string>{"PlayCharSound"});
        } else {
            EXPECT_TRUE(heard->mixer.empty());
            EXPECT_TRUE(heard->ops.empty());
        }
    }
}

TEST_F(SoundManagerTest, CoinSoundsTheSameForEveryPitch) {
    // The pitch never reaches the mixer, whose PlayOneShot takes only a clip and a volume. Even a
    // pitch of 0 leaves the coin at full volume.
    for (float pitch : {1.0f, 0.5f, 2.0f, 0.0f}) {
        SCOPED_TRACE("pitch " + std::to_string(pitch));
        heard->Clear();
        sm->PlayCoinSound(pitch);
        ASSERT_EQ(heard->mixer.size(), 1u);
        EXPECT_EQ(heard->mixer[0].clip, "coin");
        EXPECT_FLOAT_EQ(heard->mixer[0].volume, 1);
    }
}

TEST_F(SoundManagerTest, PlayMusicListensOnlyToTheMusicSwitch) {
    // 120 frames are about two seconds, well past the one-second delay after which music would
    // start if the flag were set.
    Frames(120); // without playMusicOnStart nothing starts by itself
    EXPECT_TRUE(heard->mixer.empty());

    for (bool musicOn : {true, false}) {
        for (bool soundOn : {true, false}) {
            for (bool video : {false, true}) {
                SCOPED_TRACE(std::string(musicOn ? "music on" : "music off") +
                             (soundOn ? ", sound on" : ", sound off") + (video ? ", video playing" : ""));
                sp->SetMusicEnabled(musicOn);
                sp->SetSoundEnabled(soundOn);
                // The flag is set directly instead of through the video event, so nothing else
                // reacts to a video here.
                sm->advActive = video;
                heard->Clear();
                sm->PlayMusic();
                if (musicOn) {
                    // A repeated PlayMusic sends just one call to the mixer, with no stop before
                    // it. Neither the sound switch nor a running video holds it back.
                    ASSERT_EQ(heard->mixer.size(), 1u);
                    EXPECT_EQ(heard->mixer[0].kind, "music");
                    EXPECT_EQ(heard->mixer[0].clip, "music");
                    EXPECT_TRUE(heard->mixer[0].loop);
                    EXPECT_EQ(heard->ops, std::vector<std::string>{"PlayMusic"});
                } else {
                    EXPECT_TRUE(heard->mixer.empty());
                    EXPECT_TRUE(heard->ops.empty());
                }
            }
        }
    }
}

TEST_F(SoundManagerTest, StopPauseAndResumeActWithTheMusicSwitchOff) {
    sm->PlayMusic();
    sp->SetMusicEnabled(false);
    // Dropped so that the list below holds only the three direct calls, whatever switching the
    // music off may have sent.
    heard->Clear();
    sm->PauseMusic();
    sm->ResumeMusic();
    sm->StopMusic();
    std::vector<std::string> kinds;
    for (const auto& m : heard->mixer) kinds.push_back(m.kind);
    // The order matters too: each call goes to the mixer at once, none is merged or held back.
    EXPECT_EQ(kinds, (std::vector<std::string>{"pause", "resume", "stop"}));
}

TEST_F(SoundManagerTest, SurvivesSceneLoadsAndIsFoundInTheToolbox) {
    EXPECT_EQ(Toolbox::Instance()->soundManager.Get(), sm);
    // The manager has to outlive the scene it was created in, and the toolbox must still point to
    // it afterwards.
    e.UnloadScene();
    Frames(1);
    ASSERT_TRUE(Toolbox::Instance()->soundManager);
    Toolbox::Instance()->soundManager->PlayButtonSound();
    EXPECT_EQ(heard->ops, std::vector<std::string>{"PlayButtonSound"});
}

class SoundManagerMusicOnStartTest : public SoundManagerTest {
protected:
    // The flag must be set before the manager starts, so this fixture builds with it instead of
    // changing it in a test.
    void SetUp() override { Build(true); }
};

TEST_F(SoundManagerMusicOnStartTest, MusicStartsOneSecondAfterTheManagerStarts) {
    Frames(50); // about 0.85 s after start
    EXPECT_TRUE(heard->Of("music").empty());
    // 71 frames with the one from Build, about 1.18 s, so the one-second mark has been passed.
    Frames(20);
    ASSERT_EQ(heard->Of("music").size(), 1u);
    EXPECT_EQ(heard->Of("music")[0].clip, "music");
    Frames(300);
    EXPECT_EQ(heard->Of("music").size(), 1u); // once only
}

// ---- the roar ----------------------------------------------------------------------------------

TEST_F(SoundManagerTest, RoarCountsDownOnlyWhileTheGameRuns) {
    // Equal bounds leave the random pause no room: each one lasts exactly 2 s.
    sm->minTimeEvilSound = sm->maxTimeEvilSound = 2;
    // 0.25 is exact in binary, so the countdown reaches 0 without rounding error and the frame
    // counts below can be exact.
    const float dt = 0.25f;
    Frames(40, dt); // the start screen never roars
    EXPECT_TRUE(heard->ops.empty());

    sp->gameState = GameState::GameRunning;
    EXPECT_EQ(FramesUntilRoar(1, dt), 1); // the countdown starts at 0: the first running frame roars
    Frames(4, dt);                        // 1 s of the next 2 s gone

    for (GameState s : {GameState::GamePaused, GameState::GameDead, GameState::GameStartScreen}) {
        sp->gameState = s;
        // 40 frames are 10 s, five times the full pause. A countdown that kept running in one of
        // these states would have roared.
        EXPECT_EQ(FramesUntilRoar(40, dt), -1) << GameStateName(s);
    }

    // The countdown resumes with its last second: 4 frames reach 0, the fifth goes below.
    sp->gameState = GameState::GameRunning;
    EXPECT_EQ(FramesUntilRoar(20, dt), 5);
}

TEST_F(SoundManagerTest, RoarDuringAVideoIsDroppedButTheCountdownStillRearms) {
    sm->minTimeEvilSound = sm->maxTimeEvilSound = 2;
    const float dt = 0.25f;
    sp->gameState = GameState::GameRunning;
    // This roar sets the countdown to 2 s, the starting point for the counts below.
    ASSERT_EQ(FramesUntilRoar(1, dt), 1);

    sm->advActive = true;
    heard->Clear();
    // Eight frames bring 2 s down to 0 and the ninth goes below, which sets it to 2 s again. The
    // other three leave 1.25 s.
    Frames(12, dt); // the countdown runs out after 9 of these, unheard
    EXPECT_TRUE(heard->mixer.empty());
    EXPECT_TRUE(heard->ops.empty());
    sm->advActive = false;

    // Rearmed at the dropped roar: 9 frames after it, 6 after the video.
    EXPECT_EQ(FramesUntilRoar(20, dt), 6);
}

TEST_F(SoundManagerTest, RoarRearmsWithADrawFromTheEngineRandomBetweenItsBounds) {
    sm->minTimeEvilSound = 1;
    sm->maxTimeEvilSound = 3;
    const float dt = 0.05f;
    const uint64_t seed = 42;
    e.random.Seed(seed);
    // Stays in step only while nothing else draws from e.random. A further draw anywhere in the
    // frame would shift the clips and pauses that follow.
    engine::Random mirror(seed); // the same draws, in the same order: clip first, then the pause

    sp->gameState = GameState::GameRunning;
    ASSERT_EQ(FramesUntilRoar(1, dt), 1);
    std::vector<float> pauses;
    for (int roar = 0; roar < 30; ++roar) {
        SCOPED_TRACE("roar " + std::to_string(roar));
        ASSERT_EQ(heard->Of("effect").size(), 1u);
        // The integer range leaves out its upper end: Range(0, 2) gives 0 or 1, the two valid
        // indices. This draw has to come before the one for the pause.
        EXPECT_EQ(heard->Of("effect")[0].clip, sm->roarSounds[mirror.Range(0, 2)]);
        // Float arguments pick the floating-point overload; whole numbers would draw an integer
        // pause.
        const float pause = mirror.Range(1.0f, 3.0f);
        pauses.push_back(pause);

        // Also empties the mixer record, so the next round finds exactly one effect.
        heard->Clear();
        // 200 frames are 10 s, far beyond the longest pause, so a result of -1 means that the roar
        // is really missing.
        const int frames = FramesUntilRoar(200, dt);
        ASSERT_GT(frames, 0);
        const float waited = frames * dt;
        EXPECT_GE(waited, pause - 1e-3f);
        // A roar can come only at a frame's end, so the wait overshoots the pause by up to one
        // frame. A pause of 1.23 s is noticed after 25 frames, at 1.25 s. The 1e-3 allows for
        // rounding in the repeated subtraction of 0.05.
        EXPECT_LE(waited, pause + dt + 1e-3f);
        EXPECT_GE(waited, 1.0f - 1e-3f);
        EXPECT_LE(waited, 3.0f + dt + 1e-3f);
    }
    // The pauses spread over the range rather than sitting on one value.
    EXPECT_LT(*std::min_element(pauses.begin(), pauses.end()), 1.5f);
    EXPECT_GT(*std::max_element(pauses.begin(), pauses.end()), 2.5f);
}

// ---- in the real scene: the game manager stops the music for a video and restarts it after ----

class SoundManagerInGameSceneTest : public tltest::EngineFixture {
protected:
    void SetUp() override {
        // Installed before the scene is built, so that the scene's own sounds are recorded from
        // the beginning.
        e.SetMixer(std::make_unique<RecordingMixer>(heard));
        e.random.Seed(5);
        scene = content::BuildGameScene(e, nullptr);
        scene.sp->SetTutorialFinished(true);
    }
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    content::GameScene scene;
};

TEST_F(SoundManagerInGameSceneTest, VideoStopsTheMusicAndItsEndRestartsItFromTheTop) {
    // 90 frames are about 1.5 s.
    Frames(90); // the scene asks for music one second after start
    ASSERT_EQ(heard->Of("music").size(), 1u);
    EXPECT_EQ(heard->Of("music")[0].clip, "music");
    EXPECT_TRUE(heard->Of("music")[0].loop);

    heard->Clear();
    AdsManager::OnAdVideoStarted().Raise();
    EXPECT_TRUE(scene.sound->advActive);
    EXPECT_EQ(heard->Of("stop").size(), 1u);
    scene.sound->PlayButtonSound();
    // The video silences effects through the manager's flag, while the music needs an explicit
    // stop.
    EXPECT_TRUE(heard->Of("effect").empty());

    heard->Clear();
    AdsManager::OnAdVideoFinished().Raise();
    EXPECT_FALSE(scene.sound->advActive);
    // A new "music" call, not a "resume": the clip is handed to the mixer again.
    ASSERT_EQ(heard->Of("music").size(), 1u);
    EXPECT_EQ(heard->Of("music")[0].clip, "music");
    scene.sound->PlayButtonSound();
    EXPECT_EQ(heard->Of("effect").size(), 1u);
}

TEST_F(SoundManagerInGameSceneTest, MusicSwitchedOffStaysSilentThroughAVideo) {
    // Switched off before the first second is over, so the scene's own request for music is
    // silenced too. The restart after the video has to obey the same switch.
    scene.sp->SetMusicEnabled(false);
    Frames(90);
    AdsManager::OnAdVideoStarted().Raise();
    AdsManager::OnAdVideoFinished().Raise();
    EXPECT_TRUE(heard->Of("music").empty());
}

} // namespace
