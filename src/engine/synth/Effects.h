// Whole-clip edits: mixing layers, gain, echo, fades, limiting and pitch changes. All of them work
// in place on a Pcm or return a new one; none keeps state between calls (EchoPass, the echo in
// runs, keeps its own).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/synth/Filter.h"
#include "engine/synth/Pcm.h"

namespace engine::synth {

// Adds `src` times `gain` into `dst`, starting `atSeconds` into it; `dst` grows to fit. An empty
// `dst` takes the rate of `src`; a source at another rate is resampled to the rate of `dst`.
void MixInto(Pcm& dst, const Pcm& src, float gain = 1, float atSeconds = 0);

// Multiplies every sample by `gain`.
void Gain(Pcm& pcm, float gain);

// Scales the clip so that its peak is `peak` (a silent clip stays silent).
void Normalize(Pcm& pcm, float peak);

// A feedback echo: repeats every `delaySeconds`, each `feedback` (0..0.95) as loud as the one
// before, mixed in at `wet`. `damping` (0..1) darkens every repeat a little more, as in a room.
// The clip grows until the repeats have died away below -60 dB (at most 4 seconds more).
void Echo(Pcm& pcm, float delaySeconds, float feedback, float wet, float damping = 0.3f);

// Echo a run of samples at a time, for a caller that spreads the work over frames: Run until
// it says done, and the clip is what Echo would have made of it.
class EchoPass {
public:
    EchoPass(Pcm& pcm, float delaySeconds, float feedback, float wet, float damping = 0.3f);
    // Goes on for at most `samples` more samples; true once the whole echo is done.
    bool Run(Pcm& pcm, size_t samples);

private:
    bool _done = false;
    float _feedback = 0, _wet = 0;
    size_t _dryLength = 0, _tail = 0, _at = 0, _head = 0;
    std::vector<float> _line;
    OnePole _damp;
};

// Leaves samples below `threshold` alone and bends louder ones smoothly towards 1, so the result
// never reaches full scale however hot the input; the curve has no corner at the threshold.
void SoftLimit(Pcm& pcm, float threshold = 0.8f);
// The same on a run of samples (a clip limited a run at a time comes out the same).
void SoftLimit(std::span<float> samples, float threshold);

// Fades over the first / last `seconds` along a quarter sine; the last sample of a fade-out is 0.
void FadeIn(Pcm& pcm, float seconds);
void FadeOut(Pcm& pcm, float seconds);

// Drops the trailing samples quieter than `threshold`, down to the last one that is not.
void TrimTail(Pcm& pcm, float threshold);

// Plays the clip `pitch` times as fast: 2 is an octave up and half as long. Linear interpolation;
// a pitch that is not positive and finite returns the clip unchanged.
Pcm Resample(const Pcm& in, float pitch);

} // namespace engine::synth
