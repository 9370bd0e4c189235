/*
 * Keeps a source's playing and paused flags and forwards its requests to the engine's mixer, as
 * music when isMusic is set.
 */
#include "engine/Audio.h"

#include "engine/Engine.h"

namespace engine {

void AudioSource::Play() {
    _playing = true;
    _paused = false;
    if (isMusic) engine().mixer().PlayMusic(clip, loop);
    else engine().mixer().PlayOneShot(clip, volume);
}
void AudioSource::Stop() {
    _playing = false;
    _paused = false;
    if (isMusic) engine().mixer().StopMusic();
}
void AudioSource::Pause() {
    if (!_playing) return;
    _paused = true;
    if (isMusic) engine().mixer().PauseMusic();
}
void AudioSource::UnPause() {
    if (!_paused) return;
    _paused = false;
    if (isMusic) engine().mixer().ResumeMusic();
}
void AudioSource::PlayOneShot(const AudioClip& c, float volumeScale) {
    // The two volumes multiply (0.5 and 0.5 play at 0.25), and the flags stay as they were.
    engine().mixer().PlayOneShot(c, volume * volumeScale);
}

} // namespace engine
