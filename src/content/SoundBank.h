// The game's sounds as recipes for the synthesiser: every clip is rendered from code when the
// game starts, so there are no audio files to ship. Effects are short chip-style voices with
// quick envelopes and pitch sweeps; "music" is a loop that repeats without a seam.
//
// Every clip comes out at a level of its own (the music well under the effects), within
// [-1, 1], and ends on silence; the same name always renders the same samples.
#pragma once

#include <string>
#include <vector>

#include "engine/synth/Pcm.h"

namespace content {

// Raise it whenever a recipe or the synthesiser changes what a clip sounds like: clips kept in
// the cache from an earlier version are then made afresh instead of played.
inline constexpr int kSoundBankVersion = 1;

// Every clip the game plays, effects first and "music" last.
const std::vector<std::string>& SoundClipNames();

// Renders the clip `name`; an unknown name gives an empty clip.
engine::synth::Pcm SynthesizeClip(const std::string& name, int sampleRate = engine::synth::kDefaultSampleRate);

// True for the clips that play on the music channel and loop.
bool IsMusicClip(const std::string& name);

} // namespace content
