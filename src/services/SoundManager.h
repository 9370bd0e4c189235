// The one owner of the game's audio: music on the first source, every effect on the second.
// Effects are dropped while a rewarded video plays or the player has switched sound off; music
// only listens to the music switch. While a run is going it also roars every 7 to 15 seconds.
// Every effect that passes the gate is announced on `onPlayed` with the operation's name.
#pragma once

#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Event.h"
#include "engine/Object.h"

class StatePersister;

class SoundManager : public engine::Component {
public:
    bool playMusicOnStart = false;  // start the music one second after start
    float minTimeEvilSound = 7;     // seconds, shortest pause between two roars
    float maxTimeEvilSound = 15;    // seconds, longest pause between two roars
    bool advActive = false;         // a rewarded video is playing

    std::vector<engine::AudioClip> roarSounds;
    engine::AudioClip changeDirSoundNode;
    std::vector<engine::AudioClip> bounceSounds;
    engine::AudioClip buttonSoundNode;
    engine::AudioClip splishSoundNode;
    engine::AudioClip popupSoundNode;
    engine::AudioClip sliderSoundNode;
    engine::AudioClip logoSoundNode;
    engine::AudioClip coinSoundNode;
    engine::AudioClip chestSoundNode;
    engine::AudioClip scoresSoundNode;
    engine::AudioClip newRecordNode;
    engine::AudioClip victoryNode;
    engine::AudioClip defeatNode;
    engine::AudioClip finishNode;
    engine::AudioClip reviveNode;
    engine::AudioClip counterNode;
    engine::AudioClip electricOnSound;
    engine::AudioClip electricOffSound;
    std::vector<engine::AudioClip> lunexSounds;
    engine::AudioClip musicClip;

    // Raised with the operation's name ("PlayCoinSound", "PlayMusic", ...) when it plays.
    engine::Event<const std::string&> onPlayed;

    void PlayNewRecordSound() { Effect("PlayNewRecordSound", newRecordNode); }
    void PlayChestSound() { Effect("PlayChestSound", chestSoundNode); }
    void PlayLogoSound() { Effect("PlayLogoSound", logoSoundNode); }
    void PlayChangeDirSound() { Effect("PlayChangeDirSound", changeDirSoundNode); }
    void PlayBounceSound() { Effect("PlayBounceSound", Pick(bounceSounds)); }
    void PlayCharSound(int charIndex);
    void PlayLunexSound() { Effect("PlayLunexSound", Pick(lunexSounds)); }
    void PlayButtonSound() { Effect("PlayButtonSound", buttonSoundNode); }
    void PlaySplishSound() { Effect("PlaySplishSound", splishSoundNode); }
    void PlayPopupSound() { Effect("PlayPopupSound", popupSoundNode); }
    void PlaySliderSound() { Effect("PlaySliderSound", sliderSoundNode); }
    void PlayRoarSound() { Effect("PlayRoarSound", Pick(roarSounds)); }
    void PlayScoresSound() { Effect("PlayScoresSound", scoresSoundNode); }
    void PlayVictorySound() { Effect("PlayVictorySound", victoryNode); }
    void PlayDefeatSound() { Effect("PlayDefeatSound", defeatNode); }
    void PlayFinishSound() { Effect("PlayFinishSound", finishNode); }
    void PlayReviveSound() { Effect("PlayReviveSound", reviveNode); }
    // The pitch is accepted for the callers' sake and not applied.
    void PlayCoinSound(float /*pitch*/) { Effect("PlayCoinSound", coinSoundNode); }
    void PlayCounterSound() { Effect("PlayCounterSound", counterNode); }
    void PlaySound(const engine::AudioClip& clip) { Effect("PlaySound", clip); }
    void PlayElectricOnSound() { Effect("PlayElectricOnSound", electricOnSound); }
    void PlayElectricOffSound() { Effect("PlayElectricOffSound", electricOffSound); }

    void PlayMusic();
    void StopMusic();
    void PauseMusic();
    void ResumeMusic();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Effect(const char* op, const engine::AudioClip& clip);
    engine::AudioClip Pick(const std::vector<engine::AudioClip>& clips);
    void AdvStarted() { advActive = true; }
    void AdvEnded() { advActive = false; }

    engine::Ref<StatePersister> _sp;
    float _timeToEvilSound = 0;       // seconds left until the next roar
    engine::Ref<engine::AudioSource> _musicSource;
    engine::Ref<engine::AudioSource> _soundSource;
    int _advStartedToken = 0;
    int _advEndedToken = 0;
};
