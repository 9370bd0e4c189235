// The synthesiser: every sound of the game is rendered from code when it starts. This header
// brings in the whole library; the parts are:
//   Pcm         the rendered clip
//   Oscillator  square, triangle, saw, sine and seeded noise
//   Envelope    ADSR loudness shapes
//   Filter      one-pole and biquad filters, swept over a clip
//   Voice       one note as data: waveform, pitch moves, envelope, filter
//   Effects     mixing, gain, echo, fades, soft limiting, resampling
//   Sequencer   notes, tracks and seamless music loops
//   Wav         in-memory WAV files for the audio backend
#pragma once

#include "engine/synth/Effects.h"
#include "engine/synth/Envelope.h"
#include "engine/synth/Filter.h"
#include "engine/synth/Oscillator.h"
#include "engine/synth/Pcm.h"
#include "engine/synth/Sequencer.h"
#include "engine/synth/Voice.h"
#include "engine/synth/Wav.h"
