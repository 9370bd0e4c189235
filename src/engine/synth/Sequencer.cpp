#include "engine/synth/Sequencer.h"

#include <algorithm>
#include <cmath>

#include "engine/synth/Effects.h"

namespace engine::synth {

std::vector<Note> Steps(const std::vector<int>& midi, float stepBeats, float startBeat, float gateShare,
                        float velocity) {
    std::vector<Note> notes;
    int held = 0; // steps covered by the last note
    for (size_t i = 0; i < midi.size(); ++i) {
        const int step = midi[i];
        if (step == kTie && !notes.empty() && held > 0) {
            ++held;
        } else {
            if (!notes.empty() && held > 0) notes.back().beats = static_cast<float>(held) * stepBeats * gateShare;
            held = 0;
            if (step < 0) continue;
            notes.push_back({startBeat + static_cast<float>(i) * stepBeats, stepBeats, step, velocity});
            held = 1;
        }
    }
    if (!notes.empty() && held > 0) notes.back().beats = static_cast<float>(held) * stepBeats * gateShare;
    return notes;
}

float SecondsPerBeat(const Song& song) { return song.bpm > 0 ? 60.0f / song.bpm : 0.0f; }

namespace {

// Every note of every track mixed once, echo included. With `loop` > 0 note starts wrap into
// the first `loop` samples; the result may run longer than that with whatever rings on.
Pcm RenderTracks(const Song& song, int sampleRate, size_t loop) {
    Pcm mix;
    mix.sampleRate = sampleRate;
    const float spb = SecondsPerBeat(song);
    mix.samples.assign(loop, 0.0f);
    for (const Track& track : song.tracks) {
        Voice voice = track.instrument;
        const uint64_t baseSeed = voice.seed;
        for (size_t i = 0; i < track.notes.size(); ++i) {
            const Note& note = track.notes[i];
            if (note.beats <= 0 || note.velocity <= 0) continue;
            voice.hz = MidiToHz(static_cast<float>(note.midi));
            voice.gate = note.beats * spb;
            voice.seed = baseSeed * 1000003ull + i;
            const Pcm rendered = Render(voice, sampleRate);
            float beat = std::max(note.beat, 0.0f);
            if (loop > 0) beat = std::fmod(std::fmod(note.beat, song.lengthBeats) + song.lengthBeats, song.lengthBeats);
            // Start on a whole sample so that wrapped notes line up exactly.
            size_t at = static_cast<size_t>(SamplesFor(beat * spb, sampleRate));
            if (loop > 0) at %= loop;
            if (mix.samples.size() < at + rendered.samples.size())
                mix.samples.resize(at + rendered.samples.size(), 0.0f);
            const float gain = track.gain * note.velocity;
            for (size_t s = 0; s < rendered.samples.size(); ++s) mix.samples[at + s] += gain * rendered.samples[s];
        }
    }
    if (song.echoBeats > 0) Echo(mix, song.echoBeats * spb, song.echoFeedback, song.echoWet);
    return mix;
}

} // namespace

Pcm RenderLoop(const Song& song, int sampleRate) {
    const size_t loop =
        song.lengthBeats > 0 ? static_cast<size_t>(SamplesFor(song.lengthBeats * SecondsPerBeat(song), sampleRate)) : 0;
    if (loop == 0) return Pcm{sampleRate, {}};
    Pcm mix = RenderTracks(song, sampleRate, loop);
    // Fold everything that rings past the end back onto the start, as the next time round would.
    for (size_t i = loop; i < mix.samples.size(); ++i) mix.samples[i % loop] += mix.samples[i];
    mix.samples.resize(loop);
    return mix;
}

Pcm RenderPhrase(const Song& song, int sampleRate) {
    if (SecondsPerBeat(song) <= 0) return Pcm{sampleRate, {}};
    return RenderTracks(song, sampleRate, 0);
}

} // namespace engine::synth
