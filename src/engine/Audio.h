// Audio sources and the mixer they play through. The headless build uses the silent mixer,
// which keeps the sources' state (playing, paused, clip) without making a sound.
#pragma once

#include <string>

#include "engine/Object.h"

namespace engine {

// A clip is known by its name; the mixer owns the samples.
using AudioClip = std::string;

class AudioMixer {
public:
    virtual ~AudioMixer() = default;
    virtual void PlayOneShot(const AudioClip& clip, float volume) = 0;
    virtual void PlayMusic(const AudioClip& clip, bool loop) = 0;
    virtual void StopMusic() = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
};

class SilentMixer : public AudioMixer {
public:
    void PlayOneShot(const AudioClip&, float) override {}
    void PlayMusic(const AudioClip&, bool) override {}
    void StopMusic() override {}
    void PauseMusic() override {}
    void ResumeMusic() override {}
};

class AudioSource : public Component {
public:
    AudioClip clip;
    bool loop = false;
    float volume = 1;
    bool isMusic = false; // routed to the mixer's music channel

    bool WantsUpdate() const override { return false; }
    bool isPlaying() const { return _playing && !_paused; }
    bool isPaused() const { return _paused; }

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(const AudioClip& c, float volumeScale = 1);

private:
    bool _playing = false;
    bool _paused = false;
};

} // namespace engine
