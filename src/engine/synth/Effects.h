// Whole-clip edits: mixing layers, gain, echo, fades, limiting and pitch changes. All of them work
// in place on a Pcm or return a new one; none keeps state between calls.
#pragma once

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

// Leaves samples below `threshold` alone and bends louder ones smoothly towards 1, so the result
// never reaches full scale however hot the input; the curve has no corner at the threshold.
void SoftLimit(Pcm& pcm, float threshold = 0.8f);

// Fades over the first / last `seconds` along a quarter sine; the last sample of a fade-out is 0.
void FadeIn(Pcm& pcm, float seconds);
void FadeOut(Pcm& pcm, float seconds);

// Drops the trailing samples quieter than `threshold`, down to the last one that is not.
void TrimTail(Pcm& pcm, float threshold);

// Plays the clip `pitch` times as fast: 2 is an octave up and half as long. Linear interpolation;
// a pitch that is not positive and finite returns the clip unchanged.
Pcm Resample(const Pcm& in, float pitch);

} // namespace engine::synth
