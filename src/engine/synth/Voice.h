// A voice is one synthesised note described as data: a waveform, a pitch that may slide,
// arpeggiate and wobble, an envelope, and a filter. Sound recipes are mostly a few voices mixed
// together; the sequencer uses one as the instrument of a track and sets the pitch per note.
//
// Pitch moves are exponential (even in musical steps): a slide of 12 semitones over 0.2 s passes
// the fifth halfway. The arpeggio steps the pitch through semitone offsets, the classic way a
// single chip voice plays a chord.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/synth/Envelope.h"
#include "engine/synth/Filter.h"
#include "engine/synth/Oscillator.h"
#include "engine/synth/Pcm.h"

namespace engine::synth {

struct Voice {
    Waveform wave = Waveform::Square;
    float duty = 0.5f;               // share of the period a square spends high
    float dutyEnd = -1;              // duty reached at the end of the sound (negative: no pulse-width sweep)
    float hz = 440;                  // starting pitch; for noise, new random levels per second
    float slideSemitones = 0;        // pitch change of the slide (negative falls)
    float slideDelay = 0;            // seconds before the slide starts
    float slideTime = 0;             // seconds the slide takes (0: all the rest of the sound)
    std::vector<int> arpeggio;       // semitone offsets stepped through in turn (empty: none)
    float arpStep = 0.05f;           // seconds per arpeggio step
    bool arpLoop = false;            // cycle the arpeggio rather than holding its last step
    float vibratoHz = 0;             // rate of the pitch wobble
    float vibratoCents = 0;          // depth of the pitch wobble either way
    float vibratoDelay = 0;          // seconds before the vibrato fades in (over the same time again)
    float detuneCents = 0;           // a second oscillator this far above, for a fuller sound (0: none)
    float tremoloHz = 0;             // rate of the loudness wobble
    float tremoloDepth = 0;          // 0..1, share of the level the wobble takes away at its lowest
    Adsr env;                        // loudness over time
    float gate = 0.1f;               // seconds the note is held; the envelope's release follows
    float gain = 0.5f;               // peak level of the voice
    float lowPassHz = 0;             // low-pass cutoff at the start (0: no low-pass)
    float lowPassEndHz = 0;          // low-pass cutoff at the end (0: same as at the start)
    float highPassHz = 0;            // high-pass cutoff (0: none)
    float resonance = kButterworthQ; // q of both filters
    uint64_t seed = 1;               // noise seed, so every render is the same
};

// Renders the voice from its first sample to the end of its release.
Pcm Render(const Voice& voice, int sampleRate = kDefaultSampleRate);

} // namespace engine::synth
