#include "engine/backend/sdl/SdlMixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace engine::sdl {

SdlMixer::~SdlMixer() {
    if (_open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [name, c] : _chunks) Mix_FreeChunk(c);
        for (auto& [name, m] : _music) Mix_FreeMusic(m);
        Mix_CloseAudio();
    }
    if (_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlMixer::Open(ClipProvider provider, std::string& error) {
    _provider = std::move(provider);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("audio: ") + SDL_GetError();
        return false;
    }
    _subsystem = true;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        // The audio subsystem stays up until the mixer goes: closing it joins the sound
        // backend's device-watching thread, which sleeps in tenths of a second, and a machine
        // without a sound device would wait for it before its first frame.
        error = std::string("audio device: ") + Mix_GetError();
        return false;
    }
    Mix_AllocateChannels(24);
    _open = true;
    return true;
}

void SdlMixer::MakeInBackground(std::vector<std::string> clips, ClipMaker::Worker worker) {
    if (_open && _provider) _maker.Start(_provider, std::move(clips), worker);
}

void SdlMixer::Poll() {
    if (!_open) return;
    _maker.MakeSome(makeBudget);
    for (auto& note : _maker.TakeNotes())
        if (onNote) onNote(note);
    if (!_suspended && !_pendingMusic.clip.empty() && IsMade(_pendingMusic.clip)) {
        const PendingMusic p = std::exchange(_pendingMusic, {});
        PlayMusic(p.clip, p.loop);
    }
}

bool SdlMixer::IsMade(const std::string& clip) {
    if (!_open) return false;
    if (_chunks.count(clip) || _music.count(clip) || _bytes.count(clip)) return true;
    std::vector<uint8_t> bytes;
    if (!Bytes(clip, bytes)) return false;
    _bytes[clip] = std::move(bytes);
    return true;
}

bool SdlMixer::Bytes(const std::string& clip, std::vector<uint8_t>& out) {
    if (auto it = _bytes.find(clip); it != _bytes.end()) {
        out = std::move(it->second);
        _bytes.erase(it);
        return true;
    }
    switch (_maker.Take(clip, out)) {
    case ClipMaker::State::Ready: return true;
    case ClipMaker::State::Pending: return false;
    case ClipMaker::State::Taken: out.clear(); return true; // loaded before under the other kind
    case ClipMaker::State::Unknown: break;
    }
    std::string note;
    out = _provider(clip, note);
    if (!note.empty() && onNote) onNote(note);
    return true;
}

namespace {
// The largest sample of a chunk in the device's format (16-bit), 0..1 of full scale.
float PeakOf(const Mix_Chunk& c) {
    const auto* s = reinterpret_cast<const int16_t*>(c.abuf);
    const size_t n = c.alen / sizeof(int16_t);
    int peak = 0;
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return static_cast<float>(peak) / 32768.0f;
}
} // namespace

Mix_Chunk* SdlMixer::Chunk(const std::string& clip) {
    if (!_open || !_provider) return nullptr;
    if (auto it = _chunks.find(clip); it != _chunks.end()) return it->second;
    std::vector<uint8_t> bytes;
    if (!Bytes(clip, bytes)) return nullptr; // still being made: this one is skipped
    Mix_Chunk* c = nullptr;
    // The mixer copies the samples into its own format, so the bytes need not stay.
    if (!bytes.empty()) c = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    _chunks[clip] = c; // a clip that cannot be made stays silent and is not retried
    if (c) _chunkPeaks[c] = PeakOf(*c);
    return c;
}

Mix_Music* SdlMixer::Music(const std::string& clip) {
    if (!_open || !_provider) return nullptr;
    if (auto it = _music.find(clip); it != _music.end()) return it->second;
    std::vector<uint8_t> fresh;
    if (!Bytes(clip, fresh)) return nullptr;
    // Music streams from memory while it plays: its bytes stay.
    std::vector<uint8_t>& bytes = _musicBytes[clip];
    bytes = std::move(fresh);
    Mix_Music* m = nullptr;
    if (!bytes.empty()) m = Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    _music[clip] = m;
    // Its peak, for the effects' headroom: read once from a decoded copy.
    float peak = 1;
    if (m)
        if (Mix_Chunk* copy = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1)) {
            peak = PeakOf(*copy);
            Mix_FreeChunk(copy);
        }
    _musicPeaks[clip] = peak;
    return m;
}

float SdlMixer::HeadroomGain(float wanted, float peak, float busy) {
    wanted = std::clamp(wanted, 0.0f, 1.0f);
    if (peak <= 0) return wanted;
    return std::clamp((kCeiling - busy) / peak, 0.0f, wanted);
}

void SdlMixer::PlayOneShot(const AudioClip& clip, float volume) {
    Mix_Chunk* c = Chunk(clip);
    if (!c) return;
    const int channels = Mix_AllocateChannels(-1);
    _channelLevels.resize(static_cast<size_t>(std::max(channels, 0)), 0.0f);
    float busy = Mix_PlayingMusic() && !Mix_PausedMusic() ? _musicLevel : 0.0f;
    for (int i = 0; i < channels; ++i)
        if (Mix_Playing(i)) busy += _channelLevels[static_cast<size_t>(i)];
    const float peak = _chunkPeaks.count(c) ? _chunkPeaks[c] : 1.0f;
    // The mixer's volume steps are 1/128: rounded down, so the sum stays under the ceiling.
    const float gain = HeadroomGain(volume * effectsVolume, peak, busy);
    const int steps = static_cast<int>(std::floor(gain * MIX_MAX_VOLUME));
    if (steps <= 0) return; // no room left this moment: better dropped than clipping the rest
    const int channel = Mix_PlayChannel(-1, c, 0);
    if (channel < 0) return;
    Mix_Volume(channel, steps);
    if (channel < channels)
        _channelLevels[static_cast<size_t>(channel)] = peak * static_cast<float>(steps) / MIX_MAX_VOLUME;
}

void SdlMixer::PlayMusic(const AudioClip& clip, bool loop) {
    if (!_open) return;
    _pendingMusic = {};
    if (!IsMade(clip)) {
        _pendingMusic = {clip, loop}; // starts from Poll once it is made
        return;
    }
    Mix_Music* m = Music(clip);
    if (!m) return;
    const int steps = static_cast<int>(std::lround(musicVolume * MIX_MAX_VOLUME));
    Mix_VolumeMusic(steps);
    Mix_PlayMusic(m, loop ? -1 : 1);
    _musicLevel = _musicPeaks.count(clip) ? _musicPeaks[clip] * static_cast<float>(steps) / MIX_MAX_VOLUME : 0.0f;
}

void SdlMixer::StopMusic() {
    _pendingMusic = {};
    if (_open) Mix_HaltMusic();
}
void SdlMixer::PauseMusic() {
    if (_open) Mix_PauseMusic();
}
void SdlMixer::ResumeMusic() {
    if (_open) Mix_ResumeMusic();
}

void SdlMixer::SetSuspended(bool suspended) {
    if (!_open || suspended == _suspended) return;
    _suspended = suspended;
    if (suspended) {
        _musicPausedBySuspend = Mix_PlayingMusic() && !Mix_PausedMusic();
        if (_musicPausedBySuspend) Mix_PauseMusic();
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
        if (_musicPausedBySuspend) Mix_ResumeMusic();
        _musicPausedBySuspend = false;
    }
}

} // namespace engine::sdl
