// The sequencer: step rows become notes, and a loop joins its end to its start as if it were
// played on and on.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/synth/Sequencer.h"

using engine::synth::kRest;
using engine::synth::kTie;
using engine::synth::Note;
using engine::synth::Pcm;
using engine::synth::Song;
using engine::synth::Waveform;

TEST(Sequencer, StepsTurnRestsAndTiesIntoNotes) {
    const auto notes = engine::synth::Steps({60, kTie, kRest, 62, 64, kTie, kTie, kTie, kRest}, 0.5f, 8.0f, 1.0f, 0.7f);
    ASSERT_EQ(notes.size(), 3u);
    const Note expected[] = {{8.0f, 1.0f, 60, 0.7f}, {9.5f, 0.5f, 62, 0.7f}, {10.0f, 2.0f, 64, 0.7f}};
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_FLOAT_EQ(notes[i].beat, expected[i].beat) << i;
        EXPECT_FLOAT_EQ(notes[i].beats, expected[i].beats) << i;
        EXPECT_EQ(notes[i].midi, expected[i].midi) << i;
        EXPECT_FLOAT_EQ(notes[i].velocity, expected[i].velocity) << i;
    }
    // A tie with nothing to hold is a rest.
    EXPECT_TRUE(engine::synth::Steps({kTie, kRest}, 1).empty());
}

namespace {

// A song whose notes ring across the end of the loop, with an echo that does too.
Song Crossing(int copies) {
    Song song{.bpm = 120,
              .lengthBeats = 4.0f * static_cast<float>(copies),
              .echoBeats = 0.25f,
              .echoFeedback = 0.4f,
              .echoWet = 0.3f};
    engine::synth::Track track{.instrument = {.wave = Waveform::Triangle, .env = {0.01f, 0.1f, 0.6f, 0.4f}}};
    for (int c = 0; c < copies; ++c) {
        const float at = 4.0f * static_cast<float>(c);
        track.notes.push_back({at + 0.0f, 1.0f, 57});
        track.notes.push_back({at + 3.5f, 0.6f, 64}); // still sounding when the loop comes round
    }
    song.tracks.push_back(track);
    return song;
}

} // namespace

TEST(Sequencer, LoopPlaysOnWithoutASeam) {
    const Pcm once = engine::synth::RenderLoop(Crossing(1), 44100);
    ASSERT_EQ(once.samples.size(), 88200u); // four beats at 120 per minute
    // Rendering the same music twice over plays straight through the join of the shorter loop,
    // so it must match the short loop repeated.
    const Pcm twice = engine::synth::RenderLoop(Crossing(2), 44100);
    ASSERT_EQ(twice.samples.size(), 2 * once.samples.size());
    float worst = 0;
    for (size_t i = 0; i < twice.samples.size(); ++i) {
        worst = std::max(worst, std::abs(twice.samples[i] - once.samples[i % once.samples.size()]));
    }
    EXPECT_LT(worst, 1e-4f);
    // And the tail of the last note is really there at the start.
    EXPECT_GT(std::abs(once.samples[100]), 1e-3f);
}

TEST(Sequencer, PhrasePlaysOnceUntilEverythingHasRungOut) {
    Song song = Crossing(1);
    const Pcm phrase = engine::synth::RenderPhrase(song, 44100);
    // The last note starts at 1.75 s, is held 0.3 s and releases over 0.4 s; the echo adds more.
    EXPECT_GT(phrase.samples.size(), static_cast<size_t>(2.45 * 44100));
    EXPECT_EQ(phrase.samples.back(), 0.0f);
    EXPECT_LT(std::abs(phrase.samples[10]), 0.05f); // nothing folded onto the start
}

TEST(Sequencer, ASongRenderedInPiecesIsTheSameSampleForSample) {
    Song silentEcho = Crossing(2);
    silentEcho.echoBeats = 0;
    const struct {
        const char* what;
        Song song;
        engine::synth::SongRender::As as;
    } cases[] = {
        {"a loop with an echo across its end", Crossing(3), engine::synth::SongRender::As::Loop},
        {"a loop without an echo", silentEcho, engine::synth::SongRender::As::Loop},
        {"a phrase", Crossing(2), engine::synth::SongRender::As::Phrase},
        {"a loop of no length", Song{.lengthBeats = 0}, engine::synth::SongRender::As::Loop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool loop = c.as == engine::synth::SongRender::As::Loop;
        const Pcm whole = loop ? engine::synth::RenderLoop(c.song, 44100) : engine::synth::RenderPhrase(c.song, 44100);
        engine::synth::SongRender render(c.song, c.as, 44100);
        int steps = 0;
        while (!render.Step(0)) ++steps; // no time to spare: one piece a step
        const Pcm pieces = render.Take();
        EXPECT_EQ(pieces.sampleRate, whole.sampleRate);
        ASSERT_EQ(pieces.samples.size(), whole.samples.size());
        EXPECT_TRUE(pieces.samples == whole.samples) << "the pieces add up to the same samples, bit for bit";
        if (!whole.samples.empty()) {
            EXPECT_GT(steps, static_cast<int>(c.song.tracks[0].notes.size())) << "a note or a run at a time";
        }
    }
}
