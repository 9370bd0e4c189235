// The desktop mixer while its clips are still being made: a frame that asks for a sound goes on
// at once, an effect asked for too early is skipped, the music starts once it is made.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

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
