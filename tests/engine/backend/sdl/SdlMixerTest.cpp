// The desktop mixer while its clips are still being made: a frame that asks for a sound goes on
// at once, an effect asked for too early is skipped, the music starts once it is made.
#include <algorithm>

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/sdl/SdlMixer.h"
#include "engine/synth/Wav.h"

TEST(SdlMixer, SoundsAskedForBeforeTheyAreMadeDoNotBlockTheFrame) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::vector<std::string> notes;
    {
        engine::sdl::SdlMixer mixer;
        std::string error;
        const auto provider = [opened](const std::string& clip, std::string& note) {
            opened.wait(); // the worker is stuck until the test lets it go
            if (clip == "coin") note = "Sounds: coin made";
            return engine::synth::EncodeWav16({44100, std::vector<float>(4410, 0.1f)});
        };
        if (!mixer.Open(provider, error)) GTEST_SKIP() << "no audio device: " << error;
        mixer.onNote = [&notes](const std::string& n) { notes.push_back(n); };
        mixer.MakeInBackground({"coin", "music"});

        // Were any of these to wait for the worker, the test would hang here.
        mixer.PlayOneShot("coin", 1);
        mixer.PlayMusic("music", true);
        mixer.Poll();
        EXPECT_FALSE(mixer.IsMade("coin"));
        EXPECT_EQ(Mix_PlayingMusic(), 0);
        EXPECT_EQ(Mix_Playing(-1), 0); // the early effect was skipped

        open.set_value();
        while (!mixer.IsMade("music")) std::this_thread::yield();
        mixer.Poll();
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        while (!mixer.IsMade("coin")) std::this_thread::yield();
        mixer.PlayOneShot("coin", 1);
        EXPECT_EQ(Mix_Playing(-1), 1);
        mixer.Poll();
    }
    EXPECT_EQ(notes, std::vector<std::string>{"Sounds: coin made"});
}

TEST(SdlMixer, WithoutAWorkerEachPollMakesClipsAndTheWaitingMusicStartsOnceItIsMade) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<std::string> made;
    engine::sdl::SdlMixer mixer;
    std::string error;
    const auto provider = [&made](const std::string& clip, std::string&) {
        made.push_back(clip);
        return engine::synth::EncodeWav16({44100, std::vector<float>(4410, 0.1f)});
    };
    if (!mixer.Open(provider, error)) GTEST_SKIP() << "no audio device: " << error;
    mixer.makeBudget = 0; // one clip a frame
    mixer.MakeInBackground({"coin", "bang", "music"}, engine::ClipMaker::Worker::Caller);

    mixer.PlayOneShot("bang", 1); // too early: skipped, and made next
    mixer.PlayMusic("music", true);
    EXPECT_TRUE(made.empty()) << "a clip was made inside the frame that asked for it";
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    mixer.Poll(); // the music was asked for last, so it is made first, and starts
    EXPECT_EQ(made, std::vector<std::string>{"music"});
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    mixer.Poll();
    mixer.Poll();
    EXPECT_EQ(made, (std::vector<std::string>{"music", "bang", "coin"}));
    mixer.PlayOneShot("coin", 1);
    EXPECT_EQ(Mix_Playing(-1), 1);
    mixer.Poll();
    EXPECT_EQ(made.size(), 3u); // each clip made once
}

// The mixer saturates its sum: a new effect gets only the room that the peaks of what plays
// leave under the ceiling, whatever its own volume asks for.
TEST(SdlMixer, ANewEffectKeepsTheSumUnderFullScale) {
    using engine::sdl::SdlMixer;
    const float c = SdlMixer::kCeiling;
    struct Case {
        const char* what;
        float wanted, peak, busy, gain;
    };
    const Case cases[] = {
        {"alone, room to spare", 0.75f, 0.5f, 0, 0.75f},
        {"over the music", 0.75f, 0.9f, 0.03f, 0.75f},
        {"a third loud effect at once", 0.75f, 0.9f, 0.6f, (c - 0.6f) / 0.9f},
        {"no room left", 0.75f, 0.9f, c, 0},
        {"more than full already", 0.75f, 0.5f, 1.5f, 0},
        {"a silent clip", 0.75f, 0, 0.9f, 0.75f},
        {"asked above unity", 3, 0.1f, 0, 1},
    };
    for (const Case& k : cases) {
        const float g = SdlMixer::HeadroomGain(k.wanted, k.peak, k.busy);
        EXPECT_NEAR(g, k.gain, 1e-5f) << k.what;
        if (k.peak > 0) {
            EXPECT_LE(k.busy + g * k.peak, std::max(c, k.busy) + 1e-5f) << k.what;
        }
    }
}

// Every clip ready and every one played at once, loud, over the music: the mixed output (read
// after the mixer's own saturating sum) never reaches full scale.
TEST(SdlMixer, EveryClipAtOnceOverTheMusicDoesNotClip) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::sdl::SdlMixer mixer;
    std::string error;
    const auto provider = [](const std::string& clip, std::string&) {
        std::vector<float> s(22050);
        const float level = clip == "music" ? 0.9f : 0.8f;
        for (size_t i = 0; i < s.size(); ++i) s[i] = (i / 50) % 2 ? level : -level; // a loud square
        return engine::synth::EncodeWav16({44100, s});
    };
    if (!mixer.Open(provider, error)) GTEST_SKIP() << "no audio device: " << error;
    const std::vector<std::string> clips = {"button", "revive", "roar", "coin", "bounce", "dir", "music"};
    mixer.MakeInBackground(clips);
    for (const auto& c : clips)
        while (!mixer.IsMade(c)) std::this_thread::yield();
    static std::atomic<int> fullScale{0}, loud{0};
    fullScale = 0;
    loud = 0;
    Mix_SetPostMix(
        [](void*, Uint8* stream, int len) {
            const auto* s = reinterpret_cast<const int16_t*>(stream);
            for (int i = 0; i < len / 2; ++i) {
                if (std::abs(static_cast<int>(s[i])) >= 32767) ++fullScale;
                if (std::abs(static_cast<int>(s[i])) >= 8000) ++loud;
            }
        },
        nullptr);
    mixer.PlayMusic("music", true);
    mixer.Poll();
    for (const auto& c : clips)
        if (c != "music") mixer.PlayOneShot(c, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Mix_SetPostMix(nullptr, nullptr);
    ASSERT_GT(loud.load(), 0) << "the mix was heard";
    EXPECT_EQ(fullScale.load(), 0);
}
