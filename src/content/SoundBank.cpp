/*
 * Turns clip names into sounds by synthesis alone, with nothing read from disk. A table ties each
 * name to a recipe function and a peak level; the recipe renders its voices at the asked sample
 * rate and adds them up, and the clip is then scaled to its peak and finished. One call can do all
 * of this, or a stepper can do it in short turns against a time budget, ending in WAV bytes. Only
 * the music is truly split up there: its stages must run in order, since each works on the samples
 * the one before has completed. The music also skips the trimming and fading that effects get,
 * because its end has to join its start.
 */
#include "content/SoundBank.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <initializer_list>

#include "engine/synth/Synth.h"

// How the recipes are built: each effect is a few Voices laid over each other (a bright square on
// a triangle an octave down, a noise layer for grit), then brought to the clip's own peak, guarded
// by the soft limiter, cut where its tail falls below hearing and faded out over its last few
// milliseconds so no clip ends on a click.
// Levels are set by peak: short ticks sit low, the bang and the fanfares high, the music lowest so
// that effects always read over it.

namespace content {

namespace {

using engine::synth::Adsr;
using engine::synth::FilterKind;
using engine::synth::kRest;
using engine::synth::kTie;
using engine::synth::MidiToHz;
using engine::synth::Pcm;
using engine::synth::Song;
using engine::synth::Steps;
using engine::synth::Track;
using engine::synth::Voice;
using engine::synth::Waveform;

constexpr float kWhite = 44100.0f; // noise pitch that draws a new level every sample

// A part without `at` starts with the clip, which is why many entries below are a voice alone in
// double braces. An entry such as {{...}, 0.3f} starts its voice 0.3 s in.
struct Part {
    Voice voice;
    float at = 0; // seconds into the clip
};

// Renders every part on its own and adds it in at its start time. The gains in a recipe may sum to
// more than 1: the finished clip is scaled to its table peak afterwards, so they matter only
// relative to each other.
Pcm Layers(int rate, std::initializer_list<Part> parts) {
    Pcm out;
    out.sampleRate = rate;
    for (const Part& p : parts) engine::synth::MixInto(out, engine::synth::Render(p.voice, rate), 1.0f, p.at);
    return out;
}

// The same voice played at each MIDI pitch in turn, `step` seconds apart from `at`.
Pcm Run(int rate, Voice voice, std::initializer_list<int> midi, float step, float at = 0) {
    Pcm out;
    out.sampleRate = rate;
    float t = at;
    for (int m : midi) {
        // `voice` is this function's own copy, so overwriting its pitch leaves the caller's voice
        // alone; a pitch set by the caller is lost here. Defeat's three notes at a step of 0.27 s
        // start at 0, 0.27 and 0.54 s.
        voice.hz = MidiToHz(static_cast<float>(m));
        engine::synth::MixInto(out, engine::synth::Render(voice, rate), 1.0f, t);
        t += step;
    }
    return out;
}

// Adds up clips that are already rendered, each from the very start, so any offset must be baked
// into the layer itself. It serves recipes in which one layer needs its own treatment, such as a
// filter, before the sum. All layers have to be rendered at the same `rate`.
Pcm Mixed(int rate, std::initializer_list<const Pcm*> layers) {
    Pcm out;
    out.sampleRate = rate;
    for (const Pcm* p : layers) engine::synth::MixInto(out, *p);
    return out;
}

// Envelopes used across the bank.
constexpr Adsr kBlip{0.002f, 0.05f, 0.0f, 0.03f}; // plucked: straight down from the attack
constexpr Adsr kChime{0.002f, 0.4f, 0.0f, 0.3f};  // bell-like ring
constexpr Adsr kHeld{0.01f, 0.12f, 0.6f, 0.15f};  // a note that holds for its gate

// ---- interface ----

Pcm ChangeDir(int r) {
    // Both layers slide by the same 7 semitones in the same time, so they stay an octave apart on
    // the way up: 587 to about 880 Hz over 293 to about 439 Hz.
    return Layers(r, {
                         {{.wave = Waveform::Square,
                           .duty = 0.25f,
                           .hz = 587,
                           .slideSemitones = 7,
                           .slideTime = 0.05f,
                           .env = kBlip,
                           .gate = 0.04f,
                           .gain = 0.5f,
                           .lowPassHz = 6000}},
                         {{.wave = Waveform::Triangle,
                           .hz = 293,
                           .slideSemitones = 7,
                           .slideTime = 0.05f,
                           .env = kBlip,
                           .gate = 0.04f,
                           .gain = 0.6f}},
                     });
}

// The noise is high-passed at 3000 Hz and gone within about 10 ms, so it adds only a click to the
// front of the two tones, which lie an octave apart at 1046 and 523 Hz.
Pcm Button(int r) {
    return Layers(
        r,
        {
            {{.wave = Waveform::Square,
              .hz = 1046,
              .env = {0.001f, 0.035f, 0.0f, 0.02f},
              .gate = 0.02f,
              .gain = 0.45f,
              .lowPassHz = 4500}},
            {{.wave = Waveform::Triangle, .hz = 523, .env = {0.001f, 0.05f, 0.0f, 0.04f}, .gate = 0.02f, .gain = 0.6f}},
            {{.wave = Waveform::Noise,
              .hz = kWhite,
              .env = {0.0005f, 0.008f, 0.0f, 0.005f},
              .gate = 0.004f,
              .gain = 0.2f,
              .highPassHz = 3000,
              .seed = 3}},
        });
}

// The upper layer makes the same 14 semitone jump in 0.04 s instead of 0.06 s, so it arrives first
// and dies first, leaving the sine to finish: 330 Hz up to about 741 Hz.
Pcm Popup(int r) {
    return Layers(r, {
                         {{.wave = Waveform::Sine,
                           .hz = 330,
                           .slideSemitones = 14,
                           .slideTime = 0.06f,
                           .env = {0.002f, 0.09f, 0.0f, 0.05f},
                           .gate = 0.05f,
                           .gain = 0.8f}},
                         {{.wave = Waveform::Triangle,
                           .hz = 660,
                           .slideSemitones = 14,
                           .slideTime = 0.04f,
                           .env = {0.002f, 0.05f, 0.0f, 0.03f},
                           .gate = 0.03f,
                           .gain = 0.3f}},
                     });
}

Pcm Slider(int r) {
    Pcm swish = engine::synth::Render(
        {.wave = Waveform::Noise, .hz = kWhite, .env = {0.04f, 0.08f, 0.3f, 0.08f}, .gate = 0.1f, .gain = 1, .seed = 5},
        r);
    // The movement comes from this filter and not from the voice: the noise itself is steady, and
    // the band climbs from 900 to 4500 Hz across the rendered samples.
    engine::synth::ApplyFilter(swish, FilterKind::BandPass, 900, 4500, 1.2f);
    return swish;
}

// Built like Button but higher, 1568 Hz against 1046 Hz, and with shorter gates, which makes it a
// tick rather than a press.
Pcm Counter(int r) {
    return Layers(r, {
                         {{.wave = Waveform::Square,
                           .hz = 1568,
                           .env = {0.001f, 0.03f, 0.0f, 0.03f},
                           .gate = 0.012f,
                           .gain = 0.4f,
                           .lowPassHz = 6000}},
                         {{.wave = Waveform::Triangle,
                           .hz = 784,
                           .env = {0.001f, 0.04f, 0.0f, 0.04f},
                           .gate = 0.012f,
                           .gain = 0.6f}},
                         {{.wave = Waveform::Noise,
                           .hz = kWhite,
                           .env = {0.0005f, 0.006f, 0.0f, 0.004f},
                           .gate = 0.003f,
                           .gain = 0.15f,
                           .highPassHz = 4000,
                           .seed = 4}},
                     });
}

Pcm Logo(int r) {
    // "Tum-bo-Lu-nex": four rising notes, the last held with a shimmer, over a soft bass.
    Song s{.bpm = 180, .echoBeats = 0.5f, .echoFeedback = 0.25f, .echoWet = 0.25f};
    // At 180 beats per minute a half-beat step lasts 1/6 s. The first three notes take one step
    // each; the four ties stretch the fourth to five steps, about 0.83 s. A tie lengthens the note
    // before it, while a rest leaves silence.
    s.tracks.push_back({.instrument = {.wave = Waveform::Square,
                                       .duty = 0.25f,
                                       .vibratoHz = 6,
                                       .vibratoCents = 20,
                                       .vibratoDelay = 0.15f,
                                       .detuneCents = 7,
                                       .env = kHeld,
                                       .gain = 0.45f,
                                       .lowPassHz = 5000},
                        .notes = Steps({67, 72, 76, 79, kTie, kTie, kTie, kTie}, 0.5f)});
    s.tracks.push_back({.instrument = {.wave = Waveform::Triangle, .env = kHeld, .gain = 0.6f},
                        .notes = Steps({48, kTie, 55, kTie, 60, kTie, kTie, kTie}, 0.5f)});
    // Three rests bring the first chime in on the same step as the lead's held note, an octave
    // above it (91 over 79), so the shimmer seems to grow out of that note.
    s.tracks.push_back({.instrument = {.wave = Waveform::Sine, .env = kChime, .gain = 0.18f},
                        .notes = Steps({kRest, kRest, kRest, 91, 96, 100, 103, kRest}, 0.5f, 0, 0.3f)});
    return engine::synth::RenderPhrase(s, r);
}

// ---- play ----

Pcm Bounce(int r, float hz, float rise, float wobbleHz, float duty) {
    // The square sits at twice `hz` and shares the slide and the wobble with the triangle, so the
    // two move as one sound. `rise` is in semitones: bounce_1 goes from 196 Hz up 12 to 392 Hz,
    // and bounce_2 from 247 Hz up 9 to about 415 Hz.
    return Layers(r, {
                         {{.wave = Waveform::Triangle,
                           .hz = hz,
                           .slideSemitones = rise,
                           .slideTime = 0.1f,
                           .vibratoHz = wobbleHz,
                           .vibratoCents = 35,
                           .env = {0.003f, 0.15f, 0.0f, 0.05f},
                           .gate = 0.13f,
                           .gain = 0.7f}},
                         {{.wave = Waveform::Square,
                           .duty = duty,
                           .hz = 2 * hz,
                           .slideSemitones = rise,
                           .slideTime = 0.1f,
                           .vibratoHz = wobbleHz,
                           .vibratoCents = 35,
                           .env = {0.003f, 0.1f, 0.0f, 0.04f},
                           .gate = 0.08f,
                           .gain = 0.25f,
                           .lowPassHz = 2800}},
                     });
}

Pcm Bang(int r) {
    // The two falling tones are tuned to meet: the sine drops 19 semitones from 120 Hz and the
    // triangle 12 from 80 Hz, both ending near 40 Hz. The second noise has a pitch of 2500, so it
    // holds each level for many samples and sounds coarser than the white layer, whose low-pass
    // closes from 7000 to 300 Hz as the bang dies away.
    return Layers(r, {
                         {{.wave = Waveform::Noise,
                           .hz = kWhite,
                           .env = {0.001f, 0.3f, 0.0f, 0.15f},
                           .gate = 0.2f,
                           .gain = 0.8f,
                           .lowPassHz = 7000,
                           .lowPassEndHz = 300,
                           .seed = 11}},
                         {{.wave = Waveform::Noise,
                           .hz = 2500,
                           .env = {0.001f, 0.08f, 0.0f, 0.05f},
                           .gate = 0.05f,
                           .gain = 0.5f,
                           .lowPassHz = 3000,
                           .seed = 12}},
                         {{.wave = Waveform::Sine,
                           .hz = 120,
                           .slideSemitones = -19,
                           .slideTime = 0.2f,
                           .env = {0.002f, 0.3f, 0.0f, 0.1f},
                           .gate = 0.15f,
                           .gain = 1.0f}},
                         {{.wave = Waveform::Triangle,
                           .hz = 80,
                           .slideSemitones = -12,
                           .slideTime = 0.25f,
                           .env = {0.002f, 0.25f, 0.0f, 0.1f},
                           .gate = 0.12f,
                           .gain = 0.4f}},
                     });
}

Pcm Coin(int r) {
    // Two quick notes a fourth apart, the second ringing: the classic pickup, kept bright.
    Pcm coin = Layers(r, {
                             {{.wave = Waveform::Square,
                               .duty = 0.25f,
                               .hz = 988,
                               .arpeggio = {0, 5},
                               .arpStep = 0.06f,
                               .env = {0.001f, 0.25f, 0.0f, 0.08f},
                               .gate = 0.2f,
                               .gain = 0.5f,
                               .lowPassHz = 9000}},
                             {{.wave = Waveform::Triangle,
                               .hz = 1976,
                               .arpeggio = {0, 5},
                               .arpStep = 0.06f,
                               .env = {0.001f, 0.15f, 0.0f, 0.05f},
                               .gate = 0.1f,
                               .gain = 0.2f}},
                         });
    // The arpeggio does not loop, so after 0.06 s the coin stays on its second step: 988 Hz up
    // five semitones is about 1319 Hz. The echo goes over the finished mix so that both layers
    // repeat together.
    engine::synth::Echo(coin, 0.07f, 0.25f, 0.2f);
    return coin;
}

Pcm Chest(int r) {
    // A rising swish as the lid opens, then a chord and a cascade of sparkles.
    Pcm swish = engine::synth::Render({.wave = Waveform::Noise,
                                       .hz = kWhite,
                                       .env = {0.25f, 0.05f, 0.6f, 0.2f},
                                       .gate = 0.3f,
                                       .gain = 0.6f,
                                       .seed = 21},
                                      r);
    // Filtered while still alone, because the band-pass would otherwise thin out the chord and the
    // sparkles as well.
    engine::synth::ApplyFilter(swish, FilterKind::BandPass, 600, 6000, 1.5f);
    Pcm chord = Layers(r, {
                              {{.wave = Waveform::Triangle,
                                .hz = MidiToHz(60),
                                .vibratoHz = 5,
                                .vibratoCents = 15,
                                .env = {0.01f, 0.6f, 0.2f, 0.4f},
                                .gate = 0.5f,
                                .gain = 0.4f},
                               0.3f},
                              {{.wave = Waveform::Triangle,
                                .hz = MidiToHz(67),
                                .vibratoHz = 5,
                                .vibratoCents = 15,
                                .env = {0.01f, 0.6f, 0.2f, 0.4f},
                                .gate = 0.5f,
                                .gain = 0.3f},
                               0.3f},
                          });
    // Starts at 0.3 s together with the chord, once the swish has passed its 0.25 s attack. The
    // eight notes are 0.07 s apart, so the last one is struck at 0.79 s, over the chord's fading
    // end.
    Pcm sparkles = Run(
        r,
        {.wave = Waveform::Triangle, .detuneCents = 8, .env = {0.001f, 0.15f, 0.0f, 0.1f}, .gate = 0.05f, .gain = 0.3f},
        {84, 88, 91, 93, 96, 100, 103, 108}, 0.07f, 0.3f);
    Pcm chest = Mixed(r, {&swish, &chord, &sparkles});
    // Echo comes after the mix so that swish, chord and sparkles share one set of repeats.
    engine::synth::Echo(chest, 0.09f, 0.35f, 0.3f);
    return chest;
}

Pcm Revive(int r) {
    // The layers start an octave apart and close up: the triangle climbs 24 semitones from 262 Hz
    // and the square 12 from 523 Hz, so both head for about 1046 Hz. The slide takes 0.6 s and the
    // gate 0.55 s, so the pitch is still rising when the release begins.
    Pcm revive = Layers(r, {
                               {{.wave = Waveform::Triangle,
                                 .hz = 262,
                                 .slideSemitones = 24,
                                 .slideTime = 0.6f,
                                 .vibratoHz = 7,
                                 .vibratoCents = 30,
                                 .env = {0.05f, 0.2f, 0.7f, 0.2f},
                                 .gate = 0.55f,
                                 .gain = 0.6f}},
                               {{.wave = Waveform::Square,
                                 .duty = 0.125f,
                                 .hz = 523,
                                 .slideSemitones = 12,
                                 .slideTime = 0.6f,
                                 .arpeggio = {0, 4, 7, 12},
                                 .arpStep = 0.04f,
                                 .arpLoop = true,
                                 .env = {0.05f, 0.2f, 0.6f, 0.2f},
                                 .gate = 0.55f,
                                 .gain = 0.25f,
                                 .lowPassHz = 4000}},
                           });
    engine::synth::Echo(revive, 0.08f, 0.3f, 0.25f);
    return revive;
}

Pcm Laser(int r, bool on) {
    // A buzz: detuned saws chopped at 40 Hz, a thin pulse on top and a crackle of noise.
    const float hz = on ? 110.0f : 440.0f;
    // On and off mirror each other: 110 Hz up two octaves to 440 Hz, or 440 Hz down to 110 Hz. The
    // slide time equals the gate, so the sweep ends just as the release begins. The saw's low-pass
    // follows the same direction, opening for on and closing for off.
    const float slide = on ? 24.0f : -24.0f;
    const float gate = on ? 0.4f : 0.3f;
    const Adsr env = on ? Adsr{0.02f, 0.1f, 0.8f, 0.12f} : Adsr{0.005f, 0.1f, 0.7f, 0.12f};
    return Layers(r, {
                         {{.wave = Waveform::Saw,
                           .hz = hz,
                           .slideSemitones = slide,
                           .slideTime = gate,
                           .detuneCents = 18,
                           .tremoloHz = 40,
                           .tremoloDepth = 0.5f,
                           .env = env,
                           .gate = gate,
                           .gain = 0.6f,
                           .lowPassHz = on ? 700.0f : 5000.0f,
                           .lowPassEndHz = on ? 5000.0f : 500.0f,
                           .resonance = 1.5f}},
                         {{.wave = Waveform::Square,
                           .duty = 0.125f,
                           .hz = 2 * hz,
                           .slideSemitones = slide,
                           .slideTime = gate,
                           .tremoloHz = 40,
                           .tremoloDepth = 0.5f,
                           .env = env,
                           .gate = gate,
                           .gain = 0.2f,
                           .lowPassHz = 3000}},
                         {{.wave = Waveform::Noise,
                           .hz = 6000,
                           .tremoloHz = 40,
                           .tremoloDepth = 0.8f,
                           .env = env,
                           .gate = gate,
                           .gain = 0.15f,
                           .highPassHz = 3000,
                           .seed = on ? 31u : 32u}},
                     });
}

// Both layers are chopped at the same `growlHz`, which makes noise and body pulse as one throat.
// `bodySlide` is in semitones and begins 0.1 s in. `noiseHz` also serves as the noise seed, which
// gives the two roars different noise; it must not be negative, since it is converted to an
// unsigned integer.
Pcm Roar(int r, float noiseHz, float fromHz, float toHz, float growlHz, float bodyHz, float bodySlide, float gate) {
    // Filtered noise chopped at a low rate gives the growl; a detuned saw underneath gives it a throat.
    const Adsr env{0.08f, 0.2f, 0.7f, 0.35f};
    return Layers(r, {
                         {{.wave = Waveform::Noise,
                           .hz = noiseHz,
                           .tremoloHz = growlHz,
                           .tremoloDepth = 0.75f,
                           .env = env,
                           .gate = gate,
                           .gain = 1.0f,
                           .lowPassHz = fromHz,
                           .lowPassEndHz = toHz,
                           .resonance = 1.8f,
                           .seed = static_cast<uint64_t>(noiseHz)}},
                         {{.wave = Waveform::Saw,
                           .hz = bodyHz,
                           .slideSemitones = bodySlide,
                           .slideDelay = 0.1f,
                           .vibratoHz = 5,
                           .vibratoCents = 40,
                           .detuneCents = 25,
                           .tremoloHz = growlHz,
                           .tremoloDepth = 0.6f,
                           .env = env,
                           .gate = gate,
                           .gain = 0.6f,
                           .lowPassHz = 600}},
                     });
}

Pcm LunexChime(int r, int first, int second) {
    // A bell: a sine with a faint inharmonic partial, struck twice.
    auto bell = [](int midi) {
        // The lambdas build a fresh voice for each strike, so both strikes have the same timbre
        // and differ only in pitch and start time.
        return Voice{.wave = Waveform::Sine,
                     .hz = MidiToHz(static_cast<float>(midi)),
                     .env = kChime,
                     .gate = 0.05f,
                     .gain = 0.5f};
    };
    // 2.76 is not a whole multiple, so the partial does not blend into the sine as a harmonic
    // would: note 76, about 659 Hz, gets one near 1820 Hz. Its decay is 0.15 s against the bell's
    // 0.4 s, so the metallic edge goes first and the pure tone rings on.
    auto partial = [](int midi) {
        return Voice{.wave = Waveform::Sine,
                     .hz = 2.76f * MidiToHz(static_cast<float>(midi)),
                     .env = {0.002f, 0.15f, 0.0f, 0.1f},
                     .gate = 0.02f,
                     .gain = 0.15f};
    };
    // The second strike and its partial must share the offset of 0.12 s, or the bell would come
    // apart. The triangle an octave below `first` sounds only once, under both strikes.
    Pcm chime = Layers(r, {{bell(first)},
                           {partial(first)},
                           {bell(second), 0.12f},
                           {partial(second), 0.12f},
                           {{.wave = Waveform::Triangle,
                             .hz = MidiToHz(static_cast<float>(first - 12)),
                             .env = {0.01f, 0.5f, 0.0f, 0.3f},
                             .gate = 0.1f,
                             .gain = 0.25f}}});
    engine::synth::Echo(chime, 0.11f, 0.3f, 0.3f);
    return chime;
}

// ---- results ----

Pcm Scores(int r) {
    // A tally: ticks climbing the pentatonic scale, then a bright chord.
    Pcm ticks = Run(r,
                    {.wave = Waveform::Square,
                     .env = {0.001f, 0.03f, 0.0f, 0.02f},
                     .gate = 0.015f,
                     .gain = 0.35f,
                     .lowPassHz = 5000},
                    {72, 74, 76, 79, 81, 84, 86, 88, 91, 93}, 0.055f);
    // Ten ticks 0.055 s apart put the last one at 0.495 s, and it is over by about 0.53 s, so the
    // chord at 0.6 s enters after a short breath. Its arpeggio takes 0.15 s to climb notes 84, 88,
    // 91 and 96 and then stays on the top one. Adding ticks means moving both 0.6 offsets.
    Pcm chord = Layers(
        r, {
               {{.wave = Waveform::Square,
                 .duty = 0.25f,
                 .hz = MidiToHz(84),
                 .arpeggio = {0, 4, 7, 12},
                 .arpStep = 0.05f,
                 .env = kHeld,
                 .gate = 0.3f,
                 .gain = 0.4f,
                 .lowPassHz = 6000},
                0.6f},
               {{.wave = Waveform::Triangle, .hz = MidiToHz(60), .env = kHeld, .gate = 0.3f, .gain = 0.5f}, 0.6f},
           });
    return Mixed(r, {&ticks, &chord});
}

// The lead shared by NewRecord and Victory. Pitch and gate are left unset because the notes of the
// song supply them.
Voice FanfareLead() {
    return {.wave = Waveform::Square,
            .vibratoHz = 6,
            .vibratoCents = 25,
            .vibratoDelay = 0.12f,
            .detuneCents = 6,
            .env = {0.004f, 0.08f, 0.6f, 0.12f},
            .gain = 0.4f,
            .lowPassHz = 4000};
}

Pcm NewRecord(int r) {
    // Each track below has 14 quarter-beat steps, 3.5 beats or 1.4 s at this tempo. All three rest
    // on the ninth step, so the final chord, notes 60, 88 and 91, strikes together out of a gap at
    // beat 2.25. Changing the length of one list moves that track off the chord.
    Song s{.bpm = 150, .echoBeats = 0.5f, .echoFeedback = 0.25f, .echoWet = 0.2f};
    s.tracks.push_back({.instrument = FanfareLead(),
                        .notes = Steps({72, 76, 79, 84, 79, 84, 88, kTie, kRest, 91, kTie, kTie, kTie, kTie}, 0.25f)});
    // A quieter second voice that waits four steps and then follows just below the lead: 76 under
    // 79, 79 under 84, 84 under 88.
    s.tracks.push_back(
        {.instrument = {.wave = Waveform::Square,
                        .duty = 0.25f,
                        .env = {0.004f, 0.08f, 0.5f, 0.12f},
                        .gain = 0.2f,
                        .lowPassHz = 3000},
         .notes = Steps({kRest, kRest, kRest, kRest, 76, 79, 84, kTie, kRest, 88, kTie, kTie, kTie, kTie}, 0.25f)});
    s.tracks.push_back(
        {.instrument = {.wave = Waveform::Triangle, .env = kHeld, .gain = 0.6f},
         .notes = Steps({48, kTie, kTie, kTie, 55, kTie, kTie, kTie, kRest, 60, kTie, kTie, kTie, kTie}, 0.25f)});
    return engine::synth::RenderPhrase(s, r);
}

Pcm Victory(int r) {
    // The three tracks meet on the ninth step, beat 2 or 0.75 s: the lead's long 84, the bass
    // returning to 48 and the first sparkle at 96. The eight rests in the sparkle track are there
    // to reach that step.
    Song s{.bpm = 160, .echoBeats = 0.5f, .echoFeedback = 0.25f, .echoWet = 0.2f};
    s.tracks.push_back(
        {.instrument = FanfareLead(),
         .notes = Steps({67, 72, 76, 79, kRest, 76, 79, kTie, 84, kTie, kTie, kTie, kTie, kTie}, 0.25f)});
    s.tracks.push_back(
        {.instrument = {.wave = Waveform::Triangle, .env = kHeld, .gain = 0.6f},
         .notes = Steps({48, kTie, kTie, kTie, 43, kTie, kTie, kTie, 48, kTie, kTie, kTie, kTie, kTie}, 0.25f)});
    s.tracks.push_back(
        {.instrument = {.wave = Waveform::Sine, .env = kChime, .gain = 0.2f},
         .notes = Steps({kRest, kRest, kRest, kRest, kRest, kRest, kRest, kRest, 96, 100, 103, 108}, 0.25f, 0, 0.3f)});
    return engine::synth::RenderPhrase(s, r);
}

Pcm Defeat(int r) {
    // Three falling steps, then a last note that sags and wobbles: warm, not harsh.
    const Voice sad{
        .wave = Waveform::Square, .env = {0.01f, 0.1f, 0.6f, 0.08f}, .gate = 0.2f, .gain = 0.4f, .lowPassHz = 1800};
    // The last note starts as a copy of the steps' voice, so it keeps their colour. Its pitch
    // holds for 0.2 s before it sags three semitones, and its low-pass falls from 1800 to 700 Hz
    // as it fades.
    Voice last = sad;
    last.slideSemitones = -3;
    last.slideDelay = 0.2f;
    last.vibratoHz = 5;
    last.vibratoCents = 35;
    last.vibratoDelay = 0.15f;
    last.gate = 0.6f;
    last.env.release = 0.25f;
    last.lowPassEndHz = 700;
    // Copied only after `last` has its slide, vibrato and long gate, so the lower voice sags and
    // wobbles in step with it. Copying earlier would leave it flat underneath.
    Voice under = last;
    under.wave = Waveform::Triangle;
    under.gain = 0.4f;
    under.lowPassHz = 0;
    // Three notes 0.27 s apart leave the next beat at 3 * 0.27 = 0.81 s, which is where the tail
    // starts, so the pulse carries on unbroken. The falling line goes on too: 67, 66, 65, then 64
    // in the tail, with an octave below it 55, 54, 53, then 52.
    Pcm steps = Run(r, sad, {67, 66, 65}, 0.27f);
    Pcm lows =
        Run(r, Voice{.wave = Waveform::Triangle, .env = sad.env, .gate = 0.2f, .gain = 0.4f}, {55, 54, 53}, 0.27f);
    last.hz = MidiToHz(64);
    under.hz = MidiToHz(52);
    Pcm tail = Layers(r, {{last, 0.81f}, {under, 0.81f}});
    return Mixed(r, {&steps, &lows, &tail});
}

Pcm Finish(int r) {
    // A quick run up the major scale into a held, shimmering chord.
    Pcm run = Run(r,
                  {.wave = Waveform::Square,
                   .duty = 0.25f,
                   .env = {0.002f, 0.04f, 0.3f, 0.03f},
                   .gate = 0.035f,
                   .gain = 0.35f,
                   .lowPassHz = 6000},
                  {60, 62, 64, 65, 67, 69, 71, 72}, 0.045f);
    // Eight run notes at 0.045 s end at 0.36 s, so the chord lands exactly where a ninth would; if
    // the run changes, the three offsets have to follow. The looping arpeggio climbs and falls
    // without repeating its top or bottom step, so it turns round evenly every 6 * 0.035 = 0.21 s.
    Pcm chord = Layers(
        r, {
               {{.wave = Waveform::Square,
                 .duty = 0.25f,
                 .hz = MidiToHz(72),
                 .arpeggio = {0, 4, 7, 12, 7, 4},
                 .arpStep = 0.035f,
                 .arpLoop = true,
                 .env = kHeld,
                 .gate = 0.35f,
                 .gain = 0.35f,
                 .lowPassHz = 5000},
                0.36f},
               {{.wave = Waveform::Triangle, .hz = MidiToHz(48), .env = kHeld, .gate = 0.35f, .gain = 0.6f}, 0.36f},
               {{.wave = Waveform::Triangle,
                 .hz = MidiToHz(76),
                 .vibratoHz = 6,
                 .vibratoCents = 20,
                 .env = kHeld,
                 .gate = 0.35f,
                 .gain = 0.25f},
                0.36f},
           });
    Pcm finish = Mixed(r, {&run, &chord});
    engine::synth::Echo(finish, 0.1f, 0.25f, 0.2f);
    return finish;
}

// ---- character voices: short chirps, each character its own pitch and contour ----

Voice Chirp(Waveform wave, float hz, float slide, float gate, float duty = 0.25f) {
    // The slide lasts as long as the gate, so a syllable makes its whole bend before it lets go.
    // It sounds for the gate plus 0.04 s of release, and the start times of second syllables below
    // are set against that: in VoiceLunex the first ends at 0.06 + 0.04 = 0.10 s and the next
    // begins at 0.09 s, a slight overlap. The voice comes back by value for callers to adjust.
    return {.wave = wave,
            .duty = duty,
            .hz = hz,
            .slideSemitones = slide,
            .slideTime = gate,
            .env = {0.003f, 0.04f, 0.5f, 0.04f},
            .gate = gate,
            .gain = 0.5f,
            .lowPassHz = 5500};
}

Pcm VoiceLunex(int r) { // "pi-yu": up, then a higher syllable falling away
    // Doubles only the first syllable, an octave below it and with the same 5 semitone rise, so
    // the second one sounds lighter as it falls from 1046 to about 698 Hz.
    Voice under = Chirp(Waveform::Triangle, 440, 5, 0.06f);
    under.gain = 0.3f;
    return Layers(
        r, {{Chirp(Waveform::Square, 880, 5, 0.06f)}, {under}, {Chirp(Waveform::Square, 1046, -7, 0.09f), 0.09f}});
}

Pcm VoiceBolt(int r) { // "bip-bip!": two quick, bright, thin blips
    // The duty of 0.125 gives the thin tone. Both blips rise two semitones, and the second begins
    // higher, at 1568 Hz after 1175 Hz.
    return Layers(r, {{Chirp(Waveform::Square, 1175, 2, 0.035f, 0.125f)},
                      {Chirp(Waveform::Square, 1568, 2, 0.035f, 0.125f), 0.07f}});
}

Pcm VoicePip(int r) { // "tweet-tweet": tiny high upward flicks
    // Each flick rises a full octave in 0.05 s, the first from 1760 to 3520 Hz; the second starts
    // a whole tone higher.
    return Layers(r,
                  {{Chirp(Waveform::Triangle, 1760, 12, 0.05f)}, {Chirp(Waveform::Triangle, 1976, 12, 0.05f), 0.08f}});
}

Pcm VoiceMochi(int r) { // "mo-chi": soft and round, a wobbly low syllable then a higher one
    // The vibrato is set on the first syllable only, so the second sounds steady beside it.
    Voice mo = Chirp(Waveform::Sine, 523, 3, 0.12f);
    mo.vibratoHz = 9;
    mo.vibratoCents = 40;
    mo.gain = 0.7f;
    Voice chi = Chirp(Waveform::Triangle, 659, -2, 0.08f);
    chi.gain = 0.6f;
    return Layers(r, {{mo}, {chi, 0.15f}});
}

Pcm VoiceRex(int r) { // a small "rawr": low, falling, with a grain of growl
    // Tone and noise both pulse at 30 Hz, which fuses them into one growl; different rates would
    // be heard as two sounds. The body falls five semitones, from 220 to about 165 Hz.
    Voice body = Chirp(Waveform::Square, 220, -5, 0.15f, 0.5f);
    body.tremoloHz = 30;
    body.tremoloDepth = 0.4f;
    body.lowPassHz = 1500;
    return Layers(r, {{body},
                      {{.wave = Waveform::Noise,
                        .hz = 3000,
                        .tremoloHz = 30,
                        .tremoloDepth = 0.6f,
                        .env = {0.01f, 0.08f, 0.4f, 0.05f},
                        .gate = 0.13f,
                        .gain = 0.25f,
                        .lowPassHz = 800,
                        .seed = 41}}});
}

Pcm VoiceNova(int r) { // a twinkle: a fast upward arpeggio with a ring of echo
    // Four arpeggio steps of 0.035 s fill the gate of 0.14 s exactly once, so the top note is
    // reached just before the release. A longer gate would hold the top note, as the arpeggio does
    // not loop.
    Pcm nova = Layers(r, {
                             {{.wave = Waveform::Sine,
                               .hz = 1318,
                               .arpeggio = {0, 7, 12, 19},
                               .arpStep = 0.035f,
                               .env = {0.002f, 0.05f, 0.6f, 0.06f},
                               .gate = 0.14f,
                               .gain = 0.5f}},
                             {{.wave = Waveform::Triangle,
                               .hz = 659,
                               .arpeggio = {0, 7, 12, 19},
                               .arpStep = 0.035f,
                               .detuneCents = 10,
                               .env = {0.002f, 0.05f, 0.5f, 0.06f},
                               .gate = 0.14f,
                               .gain = 0.3f}},
                         });
    engine::synth::Echo(nova, 0.06f, 0.3f, 0.35f);
    return nova;
}

Pcm VoiceZig(int r) { // a zigzag: jumping up and down while climbing
    // The 5 semitone slide gives the climb and the arpeggio the jumps. One pass takes 4 * 0.03 =
    // 0.12 s of the 0.16 s gate, so it has to loop to keep jumping to the end.
    Voice zig = Chirp(Waveform::Square, 784, 5, 0.16f);
    zig.arpeggio = {0, 5, -2, 7};
    zig.arpStep = 0.03f;
    zig.arpLoop = true;
    return Layers(r, {{zig}});
}

Pcm VoiceRoyal(int r) { // a two-note mini fanfare, the second held with a stately vibrato
    Voice first = Chirp(Waveform::Square, 784, 0, 0.07f, 0.5f);
    first.detuneCents = 8;
    Voice second = Chirp(Waveform::Square, 1046, 0, 0.16f, 0.5f);
    second.detuneCents = 8;
    second.vibratoHz = 6;
    second.vibratoCents = 25;
    second.vibratoDelay = 0.05f;
    second.lowPassHz = 4000;
    // Copied once `second` is complete, so it shares the detune and the late vibrato; it then
    // drops an octave to 523 Hz and starts at the same 0.09 s.
    Voice under = second;
    under.wave = Waveform::Triangle;
    under.hz = 523;
    under.gain = 0.35f;
    return Layers(r, {{first}, {second, 0.09f}, {under, 0.09f}});
}

Pcm VoiceRandom(int r) { // a questioning rise with a wobble, then a tiny "ding"
    // Rises ten semitones, from 523 to about 932 Hz. With a gate of 0.18 s and a release of 0.04 s
    // it ends at 0.22 s, the moment the ding is struck.
    Voice rise = Chirp(Waveform::Square, 523, 10, 0.18f, 0.375f);
    rise.vibratoHz = 14;
    rise.vibratoCents = 60;
    return Layers(r, {{rise}, {Chirp(Waveform::Triangle, 1318, 0, 0.03f), 0.22f}});
}

Pcm VoiceBlub(int r) { // "bloop": a round sine that drops and bubbles
    // The fast, wide vibrato, 18 Hz and 70 cents, makes the bubbles, while the pitch drops nine
    // semitones from 660 to about 392 Hz.
    Voice bloop = Chirp(Waveform::Sine, 660, -9, 0.14f);
    bloop.vibratoHz = 18;
    bloop.vibratoCents = 70;
    bloop.gain = 0.7f;
    return Layers(r, {{bloop}, {Chirp(Waveform::Sine, 990, -5, 0.05f), 0.15f}});
}

Pcm VoiceCubo(int r) { // "beep-boop": two flat robot tones, a fourth apart
    Voice beep = Chirp(Waveform::Square, 698, 0, 0.07f, 0.5f);
    beep.lowPassHz = 3000;
    // Taken after the low-pass is set so that both tones have the same dull colour and only the
    // pitch changes. A slide of 0 keeps them flat.
    Voice boop = beep;
    boop.hz = 523;
    return Layers(r, {{beep}, {boop, 0.1f}});
}

Pcm VoiceFlare(int r) { // "fwoosh": a rising hiss under a bright upward sweep
    // Hiss and sweep have the same gate of 0.16 s: the noise's low-pass opens from 1500 to 6000 Hz
    // while the square rises 14 semitones, from 392 to about 880 Hz.
    return Layers(r, {{Chirp(Waveform::Square, 392, 14, 0.16f, 0.25f)},
                      {{.wave = Waveform::Noise,
                        .hz = 6000,
                        .env = {0.02f, 0.1f, 0.4f, 0.06f},
                        .gate = 0.16f,
                        .gain = 0.3f,
                        .lowPassHz = 1500,
                        .lowPassEndHz = 6000,
                        .seed = 57}}});
}

Pcm VoicePuff(int r) { // "fuu": a soft breathy sigh drifting down
    Voice sigh = Chirp(Waveform::Triangle, 587, -4, 0.22f);
    // Replaces Chirp's 3 ms attack with a 40 ms one, because a sharp start would turn the sigh
    // into a pluck.
    sigh.env = {0.04f, 0.08f, 0.6f, 0.1f};
    sigh.gain = 0.6f;
    return Layers(r, {{sigh},
                      {{.wave = Waveform::Noise,
                        .hz = 4000,
                        .env = {0.05f, 0.1f, 0.3f, 0.1f},
                        .gate = 0.2f,
                        .gain = 0.15f,
                        .lowPassHz = 2500,
                        .seed = 23}}});
}

Pcm VoiceTako(int r) { // "wib-wob": a wobbly low-high pair
    // The two syllables mirror each other: 330 Hz up seven semitones reaches about 494 Hz, where
    // the second starts before falling back to about 330 Hz.
    Voice wib = Chirp(Waveform::Triangle, 330, 7, 0.08f);
    wib.vibratoHz = 12;
    wib.vibratoCents = 90;
    Voice wob = Chirp(Waveform::Triangle, 494, -7, 0.1f);
    wob.vibratoHz = 12;
    wob.vibratoCents = 90;
    return Layers(r, {{wib}, {wob, 0.1f}});
}

Pcm VoiceShroom(int r) { // "pop": a short plucked pop and a tiny echo
    // Falls an octave, from 880 to 440 Hz, in 0.04 s. Gate and release together last 0.08 s, the
    // same as the echo's delay, so the first repeat begins as the pop ends.
    Pcm pop = Layers(r, {{Chirp(Waveform::Square, 880, -12, 0.04f, 0.125f)}});
    engine::synth::Echo(pop, 0.08f, 0.4f, 0.4f);
    return pop;
}

Pcm VoicePingo(int r) { // "kweh": a nasal honk that bends up
    // The narrow duty of 0.2 makes the nasal tone, and the low-pass at 2200 Hz keeps it from
    // turning shrill. The bend goes up three semitones, from 466 to about 554 Hz.
    Voice honk = Chirp(Waveform::Square, 466, 3, 0.12f, 0.2f);
    honk.lowPassHz = 2200;
    honk.detuneCents = 15;
    return Layers(r, {{honk}});
}

// ---- music ----

// Twelve bars of A minor, F, C, G at a relaxed 96 beats per minute: exactly 30 seconds. The first
// four bars are bass, chords and light drums; the lead comes in for bars 5 to 12, and its end
// leads back into the opening when the loop comes round.
Song MusicSong() {
    // The loop length is fixed at 12 bars of 4 beats: 48 * 60 / 96 = 30 s. Every track places its
    // notes by beat within those 48, so adding bars means changing this length and both bar loops
    // together.
    Song s{.bpm = 96, .lengthBeats = 48, .echoBeats = 0.75f, .echoFeedback = 0.3f, .echoWet = 0.18f};

    struct Chord {
        int root;    // bass note, MIDI
        int a, b, c; // chord tones for the arpeggio, MIDI
    };
    // The chord tones are picked to move little from bar to bar: 57 and 60 stay in place from the
    // first chord to the second while only 64 goes up to 65. The bass root is kept apart because
    // it lies lower and leaps freely.
    const Chord progression[4] = {{45, 57, 60, 64}, {41, 57, 60, 65}, {48, 60, 64, 67}, {43, 59, 62, 67}};

    Track bass{.instrument = {
                   .wave = Waveform::Triangle, .env = {0.005f, 0.15f, 0.7f, 0.08f}, .gain = 0.55f, .lowPassHz = 1200}};
    Track chords{.instrument = {.wave = Waveform::Square,
                                .duty = 0.25f,
                                .detuneCents = 6,
                                .env = {0.004f, 0.18f, 0.15f, 0.12f},
                                .gain = 0.16f,
                                .lowPassHz = 2200}};
    // The four chords come round three times. `at` is the bar's first beat, and both patterns have
    // eight half-beat steps, exactly the 4 beats of a bar, so neighbouring bars neither overlap
    // nor leave a hole.
    for (int bar = 0; bar < 12; ++bar) {
        const Chord& ch = progression[bar % 4];
        const float at = 4.0f * static_cast<float>(bar);
        // In the first bar the root 45 holds for 1.5 beats and is struck again, then come its
        // fifth 52 on the third beat, its octave 57 on the fourth and 52 half a beat later.
        for (const auto& n :
             Steps({ch.root, kTie, kTie, ch.root, ch.root + 7, kTie, ch.root + 12, ch.root + 7}, 0.5f, at, 0.85f)) {
            bass.notes.push_back(n);
        }
        // Climbs the chord to the octave of its lowest tone and rocks back: 57, 60, 64, 69, 64,
        // 60, 64, 60 in the first bar.
        for (const auto& n : Steps({ch.a, ch.b, ch.c, ch.a + 12, ch.c, ch.b, ch.c, ch.b}, 0.5f, at, 0.8f, 0.8f)) {
            chords.notes.push_back(n);
        }
    }

    // Each phrase must hold exactly 32 steps, ties and rests included: at half a beat each they
    // fill 16 beats, or four bars. One step too many or too few would push the rest of the melody
    // off the chords.
    const std::vector<int> phraseA = {76, kTie, 69,   72,    76,    kTie, 74,   72,   69,    kTie, kTie,
                                      72, kTie, kTie, kRest, kRest, 67,   kTie, 72,   76,    79,   kTie,
                                      76, 74,   74,   kTie,  kTie,  kTie, 71,   kTie, kRest, kRest};
    const std::vector<int> phraseB = {81, kTie, 79,   76,   kTie,  74,   76,   kTie, 72,    kTie, 69,
                                      72, 74,   kTie, kTie, kRest, 76,   kTie, 79,   kTie,  76,   74,
                                      72, kTie, 74,   kTie, kTie,  kTie, kTie, kTie, kRest, kRest};
    Track lead{.instrument = {.wave = Waveform::Square,
                              .duty = 0.5f,
                              .vibratoHz = 5.5f,
                              .vibratoCents = 18,
                              .vibratoDelay = 0.2f,
                              .detuneCents = 5,
                              .env = {0.01f, 0.2f, 0.55f, 0.15f},
                              .gain = 0.3f,
                              .lowPassHz = 2600}};
    // The first phrase runs from beat 16 to 32 and the second from 32 to 48. Both close on two
    // rests, so the lead is silent for the last beat before the loop comes round.
    lead.notes = Steps(phraseA, 0.5f, 16.0f, 0.9f);
    for (const auto& n : Steps(phraseB, 0.5f, 32.0f, 0.9f)) lead.notes.push_back(n);

    // The drum is made by the drop in pitch: note 50, about 147 Hz, falls 14 semitones to about 65
    // Hz in 0.08 s.
    Track kick{.instrument = {.wave = Waveform::Sine,
                              .slideSemitones = -14,
                              .slideTime = 0.08f,
                              .env = {0.002f, 0.18f, 0.0f, 0.05f},
                              .gate = 0.1f,
                              .gain = 0.7f}};
    // Snare and hat are both noise, kept apart by their filters: the snare lies between 900 and
    // 6000 Hz and the hat above 6500 Hz. Their notes, 124 and 127, are no melody; they give the
    // noise a very high pitch so that its level changes quickly.
    Track snare{.instrument = {.wave = Waveform::Noise,
                               .env = {0.001f, 0.12f, 0.0f, 0.06f},
                               .gain = 0.3f,
                               .lowPassHz = 6000,
                               .highPassHz = 900,
                               .seed = 51}};
    Track hat{.instrument = {.wave = Waveform::Noise,
                             .env = {0.001f, 0.035f, 0.0f, 0.02f},
                             .gain = 0.12f,
                             .highPassHz = 6500,
                             .seed = 52}};
    for (int bar = 0; bar < 12; ++bar) {
        const float at = 4.0f * static_cast<float>(bar);
        kick.notes.push_back({at, 0.1f, 50});
        kick.notes.push_back({at + 2.0f, 0.1f, 50});
        // A softer extra kick half a beat before every fourth bar ends. The one in the last bar
        // falls on beat 47.5 and leads into the start of the loop.
        if (bar % 4 == 3) kick.notes.push_back({at + 3.5f, 0.1f, 50, 0.7f});
        // The snare waits until beat 16, the same moment the lead enters, and then plays on the
        // second and fourth beats.
        if (bar >= 4) {
            snare.notes.push_back({at + 1.0f, 0.1f, 124});
            snare.notes.push_back({at + 3.0f, 0.1f, 124});
        }
        // Eight hats a bar, one each half beat, with the off-beats at 0.6 for a light swing of
        // accents.
        for (int e = 0; e < 8; ++e)
            hat.notes.push_back({at + 0.5f * static_cast<float>(e), 0.05f, 127, e % 2 ? 0.6f : 1.0f});
    }
    s.tracks = {bass, chords, lead, kick, snare, hat};
    return s;
}

// Renders the whole song in one go. ClipInPieces steps through the same MusicSong, so a change to
// the song reaches both ways of making it.
Pcm Music(int r) { return engine::synth::RenderLoop(MusicSong(), r); }

// ---- the table ----

struct Recipe {
    // The key for lookup, matched exactly, capitals included.
    const char* name;
    // A plain function pointer, so recipes that take more than the sample rate are wrapped in
    // lambdas that capture nothing.
    Pcm (*make)(int sampleRate);
    float peak; // level of the finished clip
};

// The order here is the order SoundClipNames gives. Names have to be unique, as a lookup stops at
// the first match and a second entry would never be reached. The music's entry must keep the name
// that IsMusicClip tests for, or it would be trimmed and faded like an effect.
const Recipe kRecipes[] = {
    {"change_dir", ChangeDir, 0.6f},
    {"bounce_1", [](int r) { return Bounce(r, 196, 12, 18, 0.5f); }, 0.7f},
    {"bounce_2", [](int r) { return Bounce(r, 247, 9, 24, 0.125f); }, 0.7f},
    {"button", Button, 0.55f},
    {"bang", Bang, 0.9f},
    {"popup", Popup, 0.6f},
    {"slider", Slider, 0.45f},
    {"logo", Logo, 0.75f},
    {"coin", Coin, 0.7f},
    {"chest", Chest, 0.8f},
    {"scores", Scores, 0.7f},
    {"new_record", NewRecord, 0.8f},
    {"victory", Victory, 0.8f},
    {"defeat", Defeat, 0.75f},
    {"finish", Finish, 0.8f},
    {"revive", Revive, 0.75f},
    {"counter", Counter, 0.5f},
    {"laser_on", [](int r) { return Laser(r, true); }, 0.6f},
    {"laser_off", [](int r) { return Laser(r, false); }, 0.6f},
    {"roar_1", [](int r) { return Roar(r, 5000, 1200, 500, 26, 82, -4, 0.55f); }, 0.85f},
    {"roar_2", [](int r) { return Roar(r, 7000, 1600, 600, 32, 98, -6, 0.45f); }, 0.85f},
    {"lunex_1", [](int r) { return LunexChime(r, 76, 83); }, 0.7f},
    {"lunex_2", [](int r) { return LunexChime(r, 79, 86); }, 0.7f},
    {"voice_Lunex", VoiceLunex, 0.65f},
    {"voice_Bolt", VoiceBolt, 0.6f},
    {"voice_Pip", VoicePip, 0.6f},
    {"voice_Mochi", VoiceMochi, 0.65f},
    {"voice_Rex", VoiceRex, 0.65f},
    {"voice_Nova", VoiceNova, 0.6f},
    {"voice_Zig", VoiceZig, 0.6f},
    {"voice_Royal", VoiceRoyal, 0.65f},
    {"voice_Blub", VoiceBlub, 0.6f},
    {"voice_Cubo", VoiceCubo, 0.55f},
    {"voice_Flare", VoiceFlare, 0.6f},
    {"voice_Puff", VoicePuff, 0.6f},
    {"voice_Tako", VoiceTako, 0.6f},
    {"voice_Shroom", VoiceShroom, 0.6f},
    {"voice_Pingo", VoicePingo, 0.6f},
    {"voice_Random", VoiceRandom, 0.6f},
    {"music", Music, 0.4f},
};

constexpr float kEndFade = 0.006f; // seconds faded out at the end of every effect

// Returns a pointer into the static table, which stays valid for the whole run, or null for an
// unknown name. Callers must test it before use.
const Recipe* RecipeFor(const std::string& name) {
    const auto recipe =
        std::find_if(std::begin(kRecipes), std::end(kRecipes), [&](const Recipe& r) { return name == r.name; });
    return recipe == std::end(kRecipes) ? nullptr : recipe;
}

constexpr float kMusicLimit = 0.8f; // of the music's peak: where the soft limit starts to bend

} // namespace

// The list is built on the first call and kept, so the returned reference stays valid and later
// calls cost nothing.
const std::vector<std::string>& SoundClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const Recipe& recipe : kRecipes) all.emplace_back(recipe.name);
        return all;
    }();
    return names;
}

// Decides between the two ways of finishing a clip: this one must loop, so its ends are left
// alone. Any other name, even an unknown one, counts as an effect.
bool IsMusicClip(const std::string& name) { return name == "music"; }

Pcm SynthesizeClip(const std::string& name, int sampleRate) {
    const Recipe* recipe = RecipeFor(name);
    // An unknown name or a sample rate of zero or less gives a clip without samples instead of an
    // error, so callers tell failure by the empty sample list.
    if (!recipe || sampleRate <= 0) return Pcm{sampleRate, {}};
    Pcm pcm = recipe->make(sampleRate);
    // Must come first: the limit and the trim threshold below are measured against the recipe's
    // peak, so they mean nothing until the clip is at that level.
    engine::synth::Normalize(pcm, recipe->peak);
    if (IsMusicClip(name)) {
        // Pointwise, so the loop's seam stays seamless; it only rounds off the loudest drum hits.
        engine::synth::SoftLimit(pcm, kMusicLimit * recipe->peak);
    } else {
        // A guard at the top of the range: no peak in the table is above 0.9, so a clip that has
        // just been scaled lies at or under this level.
        engine::synth::SoftLimit(pcm, 0.9f);
        // Echo and release tails run on far below hearing; stop at -60 dB under the peak.
        engine::synth::TrimTail(pcm, 0.001f * recipe->peak);
        // Has to follow the trim. Faded first, the clip would lose the fade along with its silent
        // tail and could end on a step again. A coin at peak 0.7 is cut where it stays below
        // 0.0007, and the fade then covers the last 6 ms of what remains.
        engine::synth::FadeOut(pcm, kEndFade);
    }
    return pcm;
}

// The music goes through the same steps as in SynthesizeClip, each in runs: the song, its peak,
// the gain to the recipe's level, the soft limit, the WAV file's samples.
ClipInPieces::ClipInPieces(std::string name, int sampleRate)
    : _name(std::move(name)),
      _rate(sampleRate) {
    // Looks up `_name`, not `name`, whose text has already been moved into the member.
    const Recipe* recipe = RecipeFor(_name);
    // Only the music gets the staged path. The tests on the recipe and the rate match those in
    // SynthesizeClip, so `_peak` and `_song` are set just when there is something to render.
    if (IsMusicClip(_name) && recipe && sampleRate > 0) {
        _peak = recipe->peak;
        _song.emplace(MusicSong(), engine::synth::SongRender::As::Loop, sampleRate);
        _stage = Stage::Song;
    }
}

// Does one piece of work for the current stage and moves on when that stage is complete. The
// budget is handed only to the song's renderer; the sample stages are bounded by `kRun` instead,
// and a whole clip is made in a single turn however long it takes.
void ClipInPieces::Advance(double budgetSeconds) {
    constexpr size_t kRun = 16384; // samples between looks at the clock
    // A reference to the member's samples, so the stages below change the clip in place and hand
    // it on without copying.
    std::vector<float>& s = _pcm.samples;
    // Clamped so that the last run may be short. Thirty seconds at 44100 Hz are 1323000 samples,
    // which takes 81 runs in each stage. `_at` keeps the place between calls and goes back to 0
    // before each new pass.
    const size_t end = std::min(s.size(), _at + kRun);
    switch (_stage) {
    case Stage::Whole: {
        const Pcm pcm = SynthesizeClip(_name, _rate);
        // A clip without samples is not encoded, but the stage still becomes Done, so a caller
        // stepping until the end does not wait forever on a bad name.
        if (!pcm.samples.empty()) _wav = engine::synth::EncodeWav16(pcm);
        _stage = Stage::Done;
        break;
    }
    case Stage::Song:
        // Step reports true once the song is complete. Only then are the samples taken, and the
        // renderer is dropped right after because nothing later needs it.
        if (_song->Step(budgetSeconds)) {
            _pcm = _song->Take();
            _song.reset();
            _stage = Stage::Peak;
            _at = 0;
            _found = 0;
        }
        break;
    case Stage::Peak: // as Peak: a NaN shows up as the peak rather than hiding
        for (; _at < end; ++_at) {
            const float a = std::fabs(s[_at]);
            // Every comparison with a NaN is false, so without the second test a NaN sample would
            // be skipped. Once `_found` is NaN no ordinary sample can replace it.
            if (a > _found || std::isnan(a)) _found = a;
        }
        if (_at >= s.size()) {
            // The gain depends on the loudest sample of the whole song, so this pass has to finish
            // before any scaling starts. A peak of 1.6 with a target of 0.4 gives a gain of 0.25.
            // Silence and NaN both fail the test and skip the scaling, which also avoids dividing
            // by zero.
            _stage = _found > 0 ? Stage::Gain : Stage::Limit;
            _gain = _found > 0 ? _peak / _found : 1;
            _at = 0;
        }
        break;
    case Stage::Gain: // as Normalize
        // `_at` moves on with every sample scaled, so no sample is multiplied twice even though
        // the work is spread over many calls.
        for (; _at < end; ++_at) s[_at] *= _gain;
        if (_at >= s.size()) {
            _stage = Stage::Limit;
            _at = 0;
        }
        break;
    case Stage::Limit:
        // Each sample is limited without regard to its neighbours, so doing it in runs gives the
        // same result as one pass. With the music's peak of 0.4 the bend starts at 0.8 * 0.4 =
        // 0.32.
        engine::synth::SoftLimit(std::span<float>(s.data() + _at, end - _at), kMusicLimit * _peak);
        _at = end;
        if (_at >= s.size()) {
            _stage = Stage::Encode;
            _at = 0;
            // The header states the number of samples, so it is written before them from the full
            // count. That count is final here, as no later stage changes the length.
            _wav = engine::synth::Wav16Header(_pcm.sampleRate, s.size());
        }
        break;
    case Stage::Encode:
        // Appends in order behind the header, so `_wav` is a complete file only once the last run
        // is in.
        engine::synth::AppendWav16Samples(_wav, s.data() + _at, end - _at);
        _at = end;
        if (_at >= s.size()) {
            // The samples are dropped as soon as they are encoded, so the clip is not held twice.
            // This comes after the size test, since `s` refers to the very list being emptied.
            _pcm = {};
            _stage = Stage::Done;
        }
        break;
    // Nothing is left to do, so a further Step changes nothing and reports true again.
    case Stage::Done: break;
    }
}

// Works until the clip is done or the budget is used up, and returns true when it is done. The
// loop tests at its end, so even a budget of zero moves the clip forward by one piece. It can
// overrun the budget by the length of the last piece.
bool ClipInPieces::Step(double budgetSeconds) {
    using Clock = std::chrono::steady_clock;
    // A steady clock is used because a change to the system time would otherwise stretch or cut
    // short the budget.
    const Clock::time_point start = Clock::now();
    double left = budgetSeconds;
    do {
        Advance(left);
        // Measured from the start of the call each time, so a stage that follows within the same
        // call gets only what is left: after 1.5 ms of a 2 ms budget, 0.5 ms.
        left = budgetSeconds - std::chrono::duration<double>(Clock::now() - start).count();
    } while (_stage != Stage::Done && left > 0);
    return _stage == Stage::Done;
}

} // namespace content
