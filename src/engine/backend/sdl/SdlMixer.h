// Sound through SDL2_mixer. Clips are WAV images in memory, made by a provider the game
// supplies (its synthesiser, or the files it cached). They are made on a worker once the game
// is on screen (where there are no threads, a few each Poll between frames): an effect asked for
// before it is made is skipped, music asked for before it is made starts as soon as it is;
// nothing on the main thread ever waits for a clip.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/ClipMaker.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine::sdl {

class SdlMixer : public AudioMixer {
public:
    using ClipProvider = ClipMaker::Provider;

    SdlMixer() = default;
    ~SdlMixer() override;
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;

    // Opens the audio device (44.1 kHz stereo). False with `error` when there is none; the
    // game then plays silently.
    bool Open(ClipProvider provider, std::string& error);
    // Starts making these clips, in this order (once): on the worker, or from Poll.
    void MakeInBackground(std::vector<std::string> clips, ClipMaker::Worker worker = ClipMaker::kDefaultWorker);
    // Without a worker, clips come through `pieces`, a piece in each Poll (see ClipMaker).
    void SetPieces(ClipMaker::PieceProvider pieces) { _maker.SetPieces(std::move(pieces)); }
    // Once a frame on the main thread: makes clips for up to `makeBudget` when there is no
    // worker, starts music that was waiting for its clip, and passes the provider's notes to
    // `onNote`.
    void Poll();
    std::function<void(const std::string&)> onNote;
    double makeBudget = 0.004; // seconds of a frame that Poll may spend making clips without a worker
    // Whether the clip's samples are here (made, or found unplayable).
    bool IsMade(const std::string& clip);

    void PlayOneShot(const AudioClip& clip, float volume) override;
    void PlayMusic(const AudioClip& clip, bool loop) override;
    void StopMusic() override;
    void PauseMusic() override;
    void ResumeMusic() override;

    // Silences everything while the window is away (minimised, in the background) and brings
    // back exactly what was playing. Separate from the game's own music pause, which it keeps.
    void SetSuspended(bool suspended);

    float musicVolume = 0.45f;   // under the effects
    float effectsVolume = 0.75f; // headroom for several effects at once

    // The mix never clips: the mixer adds its channels and saturates, so a new effect plays at
    // most at the gain that keeps the peaks of everything playing (music included) under full
    // scale, however they line up. kCeiling is that sum's limit (about -0.2 dBFS).
    static constexpr float kCeiling = 0.98f;
    // The gain for a new effect whose samples peak at `peak` (0..1 of full scale) when `wanted`
    // is asked for and what already plays may reach `busy` together.
    static float HeadroomGain(float wanted, float peak, float busy);

private:
    Mix_Chunk* Chunk(const std::string& clip);
    Mix_Music* Music(const std::string& clip);

    // The clip's bytes: from the worker when it has them (false while it is still making them),
    // else made here (a clip the worker was not given).
    bool Bytes(const std::string& clip, std::vector<uint8_t>& out);

    ClipProvider _provider;
    ClipMaker _maker;
    bool _open = false;
    bool _subsystem = false; // SDL's audio subsystem is ours to close
    bool _suspended = false;
    bool _musicPausedBySuspend = false;
    struct PendingMusic {
        std::string clip; // empty: none waiting
        bool loop = false;
    } _pendingMusic;
    std::map<std::string, std::vector<uint8_t>> _bytes;      // made, not loaded into the mixer yet
    std::map<std::string, std::vector<uint8_t>> _musicBytes; // the memory the music streams from
    std::map<std::string, Mix_Chunk*> _chunks;
    std::map<std::string, Mix_Music*> _music;
    std::map<const Mix_Chunk*, float> _chunkPeaks;  // 0..1 of full scale
    std::map<std::string, float> _musicPeaks;       // 0..1 of full scale
    float _musicLevel = 0;                          // peak x gain of the music playing
    std::vector<float> _channelLevels;              // peak x gain of each channel's effect
};

} // namespace engine::sdl
