// Sound through SDL2_mixer. Clips are WAV images in memory, made by a provider the game
// supplies (its synthesiser); they are built at start so no sound waits for its samples.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine::sdl {

class SdlMixer : public AudioMixer {
public:
    using ClipProvider = std::function<std::vector<uint8_t>(const std::string& clip)>;

    SdlMixer() = default;
    ~SdlMixer() override;
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;

    // Opens the audio device (44.1 kHz stereo). False with `error` when there is none; the
    // game then plays silently.
    bool Open(ClipProvider provider, std::string& error);
    // Makes every clip ahead of its first use.
    void Preload(const std::vector<std::string>& clips, const std::vector<std::string>& music);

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

private:
    Mix_Chunk* Chunk(const std::string& clip);
    Mix_Music* Music(const std::string& clip);

    ClipProvider _provider;
    bool _open = false;
    bool _suspended = false;
    bool _musicPausedBySuspend = false;
    std::map<std::string, std::vector<uint8_t>> _bytes; // the memory the mixer reads from
    std::map<std::string, Mix_Chunk*> _chunks;
    std::map<std::string, Mix_Music*> _music;
};

} // namespace engine::sdl
