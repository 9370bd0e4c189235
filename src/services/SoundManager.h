// The one owner of the game's audio: music on the object's first audio source, every effect on
// its second. It lives on an object that survives scene loads and is reached through
// `Toolbox::soundManager`; gameplay and menus never touch sources themselves.
//
// Effects are dropped (never queued) while a rewarded video plays or the player has switched
// sound off; music only listens to the music switch. While a run is going it also roars at a
// random pause between `minTimeEvilSound` and `maxTimeEvilSound`; the countdown stands still
// between runs and resumes in the next one.
//
// Every operation that plays is announced on `onPlayed` with its name, which is what the trace
// records. An effect whose clip is missing (an empty clip array, a character row that does not
// exist) plays nothing and is not announced.
#pragma once

#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Event.h"
#include "engine/Object.h"

class StatePersister;

class SoundManager : public engine::Component {
public:
    bool playMusicOnStart = false; // start the music one second after start
    float minTimeEvilSound = 7;    // seconds, shortest pause between two roars
    float maxTimeEvilSound = 15;   // seconds, longest pause between two roars
    bool advActive = false;        // a rewarded video is playing; the laser barrier reads it too

    std::vector<engine::AudioClip> roarSounds;   // one picked at random per roar
    engine::AudioClip changeDirSoundNode;        // ordinary change of running direction
    std::vector<engine::AudioClip> bounceSounds; // one picked at random per bounce
    engine::AudioClip buttonSoundNode;           // button press
    engine::AudioClip splishSoundNode;           // the bang where the character died
    engine::AudioClip popupSoundNode;            // a popup or panel opens
    engine::AudioClip sliderSoundNode;           // a scroller moves by one cell
    engine::AudioClip logoSoundNode;
    engine::AudioClip coinSoundNode;            // coin caught or counted
    engine::AudioClip chestSoundNode;           // a gift or chest opens
    engine::AudioClip scoresSoundNode;          // score display
    engine::AudioClip newRecordNode;            // new best score
    engine::AudioClip victoryNode;              // level won
    engine::AudioClip defeatNode;               // run lost
    engine::AudioClip finishNode;               // finish line reached
    engine::AudioClip reviveNode;               // character shown at start or revived
    engine::AudioClip counterNode;              // counter tick
    engine::AudioClip electricOnSound;          // electric barrier on
    engine::AudioClip electricOffSound;         // electric barrier off
    std::vector<engine::AudioClip> lunexSounds; // the character's alternative calls, one at random
    engine::AudioClip musicClip;

    // Raised with the operation's name ("PlayCoinSound", "PlayMusic", ...) when it plays.
    engine::Event<const std::string&> onPlayed;

    // ---- effects: each passes the gate, then plays once over whatever the source plays -------
    void PlayNewRecordSound() { PlayEffect("PlayNewRecordSound", newRecordNode); }
    void PlayChestSound() { PlayEffect("PlayChestSound", chestSoundNode); }
    void PlayLogoSound() { PlayEffect("PlayLogoSound", logoSoundNode); }
    void PlayChangeDirSound() { PlayEffect("PlayChangeDirSound", changeDirSoundNode); }
    void PlayBounceSound() { PlayRandomEffect("PlayBounceSound", bounceSounds); }
    // The voice of row `charIndex` of the character table.
    void PlayCharSound(int charIndex);
    void PlayLunexSound() { PlayRandomEffect("PlayLunexSound", lunexSounds); }
    void PlayButtonSound() { PlayEffect("PlayButtonSound", buttonSoundNode); }
    void PlaySplishSound() { PlayEffect("PlaySplishSound", splishSoundNode); }
    void PlayPopupSound() { PlayEffect("PlayPopupSound", popupSoundNode); }
    void PlaySliderSound() { PlayEffect("PlaySliderSound", sliderSoundNode); }
    void PlayRoarSound() { PlayRandomEffect("PlayRoarSound", roarSounds); }
    void PlayScoresSound() { PlayEffect("PlayScoresSound", scoresSoundNode); }
    void PlayVictorySound() { PlayEffect("PlayVictorySound", victoryNode); }
    void PlayDefeatSound() { PlayEffect("PlayDefeatSound", defeatNode); }
    void PlayFinishSound() { PlayEffect("PlayFinishSound", finishNode); }
    void PlayReviveSound() { PlayEffect("PlayReviveSound", reviveNode); }
    // The pitch is accepted for the callers' sake and not applied: the mixer has no pitch, and
    // the coin sounds the same for every caller.
    void PlayCoinSound(float /*pitch*/) { PlayEffect("PlayCoinSound", coinSoundNode); }
    void PlayCounterSound() { PlayEffect("PlayCounterSound", counterNode); }
    void PlaySound(const engine::AudioClip& clip) { PlayEffect("PlaySound", clip); }
    void PlayElectricOnSound() { PlayEffect("PlayElectricOnSound", electricOnSound); }
    void PlayElectricOffSound() { PlayEffect("PlayElectricOffSound", electricOffSound); }

    // ---- music: only the music switch counts, never the sound switch or a video --------------
    // Starts `musicClip` looping from the beginning, if music is switched on.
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
    // The store holding the switches and the game state. Taken when the manager starts; a call
    // that arrives earlier looks it up in the locator rather than skipping the switches.
    StatePersister* Store();
    bool EffectsAllowed();
    void PlayEffect(const char* op, const engine::AudioClip& clip);
    // The clip is drawn only once the gate lets the effect through, so a dropped effect takes
    // nothing from the shared random source.
    void PlayRandomEffect(const char* op, const std::vector<engine::AudioClip>& clips);
    void PlayOnEffectSource(const char* op, const engine::AudioClip& clip);
    void AdvStarted() { advActive = true; }
    void AdvEnded() { advActive = false; }

    engine::Ref<StatePersister> _sp;
    float _timeToEvilSound = 0; // seconds left until the next roar; 0 roars on the first running frame
    engine::Ref<engine::AudioSource> _musicSource;
    engine::Ref<engine::AudioSource> _soundSource;
    int _advStartedToken = 0;
    int _advEndedToken = 0;
};

// Three forwarders that let scene events (animation events, button events) play a sound
// without code. They hold nothing but the clip, so they sit beside the manager they call.

class PlaySound : public engine::Component {
public:
    bool WantsUpdate() const override { return false; }
    void PlayNow();

    engine::AudioClip _soundNode; // scene data: the clip this event plays
};

class PlayLogoSound : public engine::Component {
public:
    bool WantsUpdate() const override { return false; }
    void PlaySoundNow();
};

class PlayScoresSound : public engine::Component {
public:
    bool WantsUpdate() const override { return false; }
    void PlaySoundNow();
};
