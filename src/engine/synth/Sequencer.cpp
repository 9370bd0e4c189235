#include "engine/synth/Sequencer.h"

#include <algorithm>
#include <chrono>
#include <cmath>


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
constexpr size_t kRunSamples = 16384; // samples of the echo or the fold done between looks at the clock
}

SongRender::SongRender(Song song, As as, int sampleRate)
    : _song(std::move(song)) {
    _mix.sampleRate = sampleRate;
    _spb = SecondsPerBeat(_song);
    if (as == As::Loop) {
        _loop = _song.lengthBeats > 0
                    ? static_cast<size_t>(SamplesFor(_song.lengthBeats * _spb, sampleRate))
                    : 0;
        if (_loop == 0) _stage = Stage::Done;
    } else if (_spb <= 0) {
        _stage = Stage::Done;
    }
    _mix.samples.assign(_loop, 0.0f);
    if (!_song.tracks.empty()) {
        _voice = _song.tracks[0].instrument;
        _baseSeed = _voice.seed;
    }
}

// Every note of every track is mixed once, echo included. In a loop note starts wrap into the
// first `_loop` samples; the mix may run longer than that with whatever rings on, which the
// fold then lays back over the start, as the next time round would.
void SongRender::NextNote() {
    while (_track < _song.tracks.size() && _note >= _song.tracks[_track].notes.size()) {
        if (++_track < _song.tracks.size()) {
            _voice = _song.tracks[_track].instrument;
            _baseSeed = _voice.seed;
        }
        _note = 0;
    }
    if (_track >= _song.tracks.size()) {
        _stage = Stage::Echo;
        if (_song.echoBeats > 0) _echo.emplace(_mix, _song.echoBeats * _spb, _song.echoFeedback, _song.echoWet);
        return;
    }
    const Track& track = _song.tracks[_track];
    const size_t i = _note++;
    const Note& note = track.notes[i];
    if (note.beats <= 0 || note.velocity <= 0) return;
    const int sampleRate = _mix.sampleRate;
    _voice.hz = MidiToHz(static_cast<float>(note.midi));
    _voice.gate = note.beats * _spb;
    _voice.seed = _baseSeed * 1000003ull + i;
    const Pcm rendered = Render(_voice, sampleRate);
    float beat = std::max(note.beat, 0.0f);
    if (_loop > 0) beat = std::fmod(std::fmod(note.beat, _song.lengthBeats) + _song.lengthBeats, _song.lengthBeats);
    // Start on a whole sample so that wrapped notes line up exactly.
    size_t at = static_cast<size_t>(SamplesFor(beat * _spb, sampleRate));
    if (_loop > 0) at %= _loop;
    if (_mix.samples.size() < at + rendered.samples.size()) _mix.samples.resize(at + rendered.samples.size(), 0.0f);
    const float gain = track.gain * note.velocity;
    for (size_t s = 0; s < rendered.samples.size(); ++s) _mix.samples[at + s] += gain * rendered.samples[s];
}

void SongRender::Advance() {
    switch (_stage) {
    case Stage::Notes: NextNote(); break;
    case Stage::Echo:
        if (!_echo || _echo->Run(_mix, kRunSamples)) {
            _echo.reset();
            _stage = _loop > 0 ? Stage::Fold : Stage::Done;
            _folded = _loop;
        }
        break;
    case Stage::Fold: {
        // Fold everything that rings past the end back onto the start.
        const size_t end = std::min(_mix.samples.size(), _folded + kRunSamples);
        for (; _folded < end; ++_folded) _mix.samples[_folded % _loop] += _mix.samples[_folded];
        if (_folded >= _mix.samples.size()) {
            _mix.samples.resize(_loop);
            _stage = Stage::Done;
        }
        break;
    }
    case Stage::Done: break;
    }
}

bool SongRender::Step(double budgetSeconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    do {
        Advance();
    } while (_stage != Stage::Done && std::chrono::duration<double>(Clock::now() - start).count() < budgetSeconds);
    return _stage == Stage::Done;
}

Pcm RenderLoop(const Song& song, int sampleRate) {
    SongRender render(song, SongRender::As::Loop, sampleRate);
    while (!render.done()) render.Step(1e9);
    return render.Take();
}

Pcm RenderPhrase(const Song& song, int sampleRate) {
    SongRender render(song, SongRender::As::Phrase, sampleRate);
    while (!render.done()) render.Step(1e9);
    return render.Take();
}

} // namespace engine::synth
