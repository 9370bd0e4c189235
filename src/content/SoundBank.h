// The game's sounds as recipes for the synthesiser: every clip is rendered from code when the
// game starts, so there are no audio files to ship. Effects are short chip-style voices with
// quick envelopes and pitch sweeps; "music" is a loop that repeats without a seam.
//
// Every clip comes out at a level of its own (the music well under the effects), within
// [-1, 1], and ends on silence; the same name always renders the same samples.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/synth/Pcm.h"
#include "engine/synth/Sequencer.h"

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

// A clip made a little at a time, for a front end without a thread to spare (the browser's
// page), which gives it some of each frame: the music (a long loop) in many short pieces, any
// other clip in one. Done, its bytes are exactly EncodeWav16(SynthesizeClip(name)) (none for an
// unknown clip).
class ClipInPieces {
public:
    explicit ClipInPieces(std::string name, int sampleRate = engine::synth::kDefaultSampleRate);
    // Works for about `budgetSeconds` (at least one piece); true once the clip is made.
    bool Step(double budgetSeconds);
    bool done() const { return _stage == Stage::Done; }
    // The clip as a WAV file, once done (empty for an unknown clip).
    std::vector<uint8_t> TakeWav() { return std::move(_wav); }

private:
    enum class Stage { Whole, Song, Peak, Gain, Limit, Encode, Done };
    void Advance(double budgetSeconds);
    std::string _name;
    int _rate;
    Stage _stage = Stage::Whole;
    std::optional<engine::synth::SongRender> _song;
    engine::synth::Pcm _pcm;
    std::vector<uint8_t> _wav;
    size_t _at = 0;     // the next sample of the stage's run
    float _peak = 0;    // the recipe's level
    float _found = 0;   // the peak found so far
    float _gain = 1;    // to the recipe's level
};

} // namespace content
