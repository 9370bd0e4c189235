// The sound bank: every clip the game asks for renders as a usable sound (in range, audible, of a
// sensible length, ending on silence), and the music loops without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/CharacterTable.h"
#include "content/SoundBank.h"
#include "engine/synth/Pcm.h"
#include "engine/synth/Wav.h"

using engine::synth::Pcm;

TEST(SoundBank, ListsEveryClipTheGamePlays) {
    const std::vector<std::string> expected = {
        "change_dir", "bounce_1",     "bounce_2",    "button",       "bang",       "popup",       "slider",
        "logo",       "coin",         "chest",       "scores",       "new_record", "victory",     "defeat",
        "finish",     "revive",       "counter",     "laser_on",     "laser_off",  "roar_1",      "roar_2",
        "lunex_1",    "lunex_2",      "voice_Lunex", "voice_Bolt",   "voice_Pip",  "voice_Mochi", "voice_Rex",
        "voice_Nova", "voice_Zig",    "voice_Royal", "voice_Blub",   "voice_Cubo", "voice_Flare", "voice_Puff",
        "voice_Tako", "voice_Shroom", "voice_Pingo", "voice_Random", "music"};
    // Both lists are sorted, so their order is free, but a missing, extra or doubled name still
    // fails.
    auto names = content::SoundClipNames();
    auto sorted = expected;
    std::sort(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(content::IsMusicClip("music"));
    EXPECT_FALSE(content::IsMusicClip("coin"));
}

TEST(SoundBank, UnknownNameGivesAnEmptyClip) {
    EXPECT_TRUE(content::SynthesizeClip("no_such_sound").samples.empty());
    EXPECT_TRUE(content::SynthesizeClip("").samples.empty());
}

TEST(SoundBank, RendersTheSameAtEveryCallAndFollowsTheRate) {
    const Pcm a = content::SynthesizeClip("bang");
    EXPECT_EQ(a.samples, content::SynthesizeClip("bang").samples);
    const Pcm half = content::SynthesizeClip("bang", 22050);
    EXPECT_EQ(half.sampleRate, 22050);
    // The lengths are compared in seconds, since half the rate gives about half the samples. The
    // slack covers rounding to a whole sample.
    EXPECT_NEAR(engine::synth::DurationSeconds(half), engine::synth::DurationSeconds(a), 0.01f);
}

TEST(SoundBank, EveryCharacterHasAVoiceOfItsOwn) {
    std::vector<std::vector<float>> seen;
    const auto& names = content::SoundClipNames();
    for (const CharInfo& row : content::BuildCharacterTable()) {
        ASSERT_NE(std::find(names.begin(), names.end(), row.charSound), names.end()) << row.name << " has no voice";
        const auto samples = content::SynthesizeClip(row.charSound).samples;
        // Compares the exact samples with those of the characters before it, so two rows that
        // share a clip fail here.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), samples), 0) << row.name << " sounds like another character";
        seen.push_back(samples);
    }
}

class SoundBankClip : public ::testing::TestWithParam<std::string> {};

// Runs once for each clip name. The assert on emptiness has to stop the test, because later checks
// read the first and last samples.
TEST_P(SoundBankClip, IsAUsableSound) {
    const std::string& name = GetParam();
    const Pcm pcm = content::SynthesizeClip(name);
    ASSERT_FALSE(pcm.samples.empty());
    EXPECT_EQ(pcm.sampleRate, engine::synth::kDefaultSampleRate);

    float peak = 0, maxStep = 0;
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        const float s = pcm.samples[i];
        // Checked before the maxima, because std::max(peak, NaN) returns peak: a NaN sample would
        // otherwise pass the peak limits unseen.
        ASSERT_TRUE(std::isfinite(s)) << "sample " << i;
        peak = std::max(peak, std::abs(s));
        if (i > 0) maxStep = std::max(maxStep, std::abs(s - pcm.samples[i - 1]));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.1f);
    // A single spike could meet the peak limit; the mean level shows there is sound around it.
    EXPECT_GT(engine::synth::Rms(pcm), 0.01f);

    const float seconds = engine::synth::DurationSeconds(pcm);
    if (content::IsMusicClip(name)) {
        EXPECT_GE(seconds, 20.0f);
        EXPECT_LE(seconds, 40.0f);
        EXPECT_LT(peak, 0.6f) << "the music must sit under the effects";
        // The join is just one more pair of neighbours: no bigger a step than inside the loop.
        const float seam = std::abs(pcm.samples.front() - pcm.samples.back());
        // maxStep comes from the loop above, which has no pair for the last and first samples. The
        // seam is that missing pair, as heard when the music repeats.
        EXPECT_LE(seam, maxStep);
        EXPECT_LT(seam, 0.05f);
    } else {
        EXPECT_GE(seconds, 0.03f);
        EXPECT_LT(seconds, 3.0f);
        // Silence at both ends, so neither starting nor stopping clicks.
        EXPECT_LT(std::abs(pcm.samples.front()), 0.01f);
        // 44100 / 1000 is 44 in whole numbers, so the last 44 samples are checked. The subtraction
        // below is unsigned and needs a clip at least that long; the shortest length allowed, 0.03
        // s, is 1323 samples.
        const size_t lastMs = static_cast<size_t>(pcm.sampleRate / 1000);
        for (size_t i = pcm.samples.size() - lastMs; i < pcm.samples.size(); ++i) {
            ASSERT_LT(std::abs(pcm.samples[i]), 0.01f) << "sample " << i << " of " << pcm.samples.size();
        }
    }
}

// The clip name becomes part of the test's name, where googletest takes letters, digits and
// underscores. A clip name with a dash or a space would break the suite's registration, as would a
// duplicate.
INSTANTIATE_TEST_SUITE_P(SoundBank, SoundBankClip, ::testing::ValuesIn(content::SoundClipNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(SoundBank, AClipMadeInPiecesIsTheSameFileAsOneMadeWhole) {
    const struct {
        const char* clip;
        bool split; // made over many steps
    } cases[] = {{"music", true}, {"coin", false}, {"no_such_sound", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        const Pcm whole = content::SynthesizeClip(c.clip);
        // An unknown clip has no samples and is expected to give no bytes, not a WAV header
        // without data.
        const std::vector<uint8_t> expected =
            whole.samples.empty() ? std::vector<uint8_t>{} : engine::synth::EncodeWav16(whole);
        content::ClipInPieces pieces(c.clip);
        int steps = 1;
        while (!pieces.Step(0)) ++steps; // no time to spare: one piece a step
        // Compared with == inside EXPECT_TRUE, so a mismatch does not print two whole files.
        EXPECT_TRUE(pieces.TakeWav() == expected) << "the same bytes";
        if (c.split) {
            EXPECT_GT(steps, 100) << "the long clip comes in many short pieces";
        } else {
            EXPECT_EQ(steps, 1);
        }
    }
}
