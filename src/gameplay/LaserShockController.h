// A laser barrier of the level mode. Its animation switches the harmful beam on and off and
// calls PlayOnSound / PlayOffSound as it does; the sounds are capped over all barriers through
// two counters of the state store, so a row of barriers switching together is heard once.
#pragma once

#include "engine/Audio.h"
#include "engine/Object.h"
#include "engine/Renderers.h"

class StatePersister;

class LaserShockController : public engine::Component {
public:
    engine::Ref<engine::AudioSource> _aud;         // the barrier's own source
    engine::AudioClip _offSound;                   // played when the barrier switches off
    engine::AudioClip _onSound;                    // played when the barrier switches on
    engine::Ref<engine::SpriteRenderer> _renderer; // tells whether the barrier is on screen
    int _maxSoundPlaying = 1;                      // most sounds of one kind counted at once
    float _checkTime = 0.1f;                       // seconds a started sound is counted

    void PlayOnSound();
    void PlayOffSound();

    void Awake() override;
    bool WantsUpdate() const override { return false; }

private:
    void PlaySwitchSound(const engine::AudioClip& clip, int StatePersister::*counter);

    engine::Ref<StatePersister> _sp;
};
