// A small step sequencer for the music and the jingles. A song is a loop of a fixed number of beats holding
// tracks; a track is one instrument (a Voice whose pitch and length each note sets) and its notes.
//
// The loop is rendered as it sounds when played round and round: whatever rings past the end
// (release tails, echoes) is folded back onto the start, so the last sample leads into the first
// exactly as any two neighbouring samples do and a looping player hears no seam.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/synth/Effects.h"
#include "engine/synth/Pcm.h"
#include "engine/synth/Voice.h"

namespace engine::synth {

inline constexpr int kRest = -1; // in Steps(): a step with no note
inline constexpr int kTie = -2;  // in Steps(): holds the note before for one more step

struct Note {
    float beat = 0;     // start, in beats from the top of the loop (wraps past its end)
    float beats = 1;    // length held, in beats; the instrument's release follows
    int midi = 60;      // pitch as a MIDI note (60 = middle C); for noise it sets the brightness
    float velocity = 1; // loudness, 0..1
};

struct Track {
    Voice instrument; // sound of every note; its hz, gate and seed are set per note
    std::vector<Note> notes;
    float gain = 1; // level of the whole track
};

struct Song {
    float bpm = 100;        // beats per minute
    float lengthBeats = 16; // length of the loop
    std::vector<Track> tracks;
    float echoBeats = 0;       // delay of the echo over the whole mix, in beats (0: no echo)
    float echoFeedback = 0.3f; // each repeat this loud relative to the one before
    float echoWet = 0.2f;      // level of the echo against the dry mix
};

// Notes from a row of steps, `stepBeats` apart from `startBeat`: a MIDI number starts a note,
// kRest leaves the step empty and kTie lengthens the previous note. Each note is held for
// `gateShare` of its steps, so repeated notes stay separate.
std::vector<Note> Steps(const std::vector<int>& midi, float stepBeats, float startBeat = 0, float gateShare = 0.9f,
                        float velocity = 1);

// Seconds per beat of the song.
float SecondsPerBeat(const Song& song);

// The loop, exactly lengthBeats long and seamless when repeated. Not limited: the caller decides
// the final level.
Pcm RenderLoop(const Song& song, int sampleRate = kDefaultSampleRate);

// The song played once, for jingles: it lasts until the last note and echo have died away, and
// lengthBeats is ignored. Not limited either.
Pcm RenderPhrase(const Song& song, int sampleRate = kDefaultSampleRate);

// A song rendered a little at a time, for a caller without a thread to spare (the browser's
// page): each Step does notes, then runs of the echo and of the loop's fold, until its time is
// up. Done, it holds exactly what RenderLoop (or RenderPhrase) makes of the song.
class SongRender {
public:
    enum class As { Loop, Phrase };
    SongRender(Song song, As as, int sampleRate = kDefaultSampleRate);
    // Works for about `budgetSeconds` (at least one note or run); true once the song is whole.
    bool Step(double budgetSeconds);
    bool done() const { return _stage == Stage::Done; }
    // The samples, once done.
    Pcm Take() { return std::move(_mix); }

private:
    enum class Stage { Notes, Echo, Fold, Done };
    void NextNote();  // mixes one note in, or moves on to the echo
    void Advance();   // one piece of work in the current stage
    Song _song;
    size_t _loop = 0; // samples of the loop (0: a phrase)
    float _spb = 0;   // seconds per beat
    Pcm _mix;
    Stage _stage = Stage::Notes;
    size_t _track = 0, _note = 0;
    Voice _voice;          // the current track's instrument
    uint64_t _baseSeed = 0;
    std::optional<EchoPass> _echo;
    size_t _folded = 0; // samples past the loop's end folded back so far
};

} // namespace engine::synth
