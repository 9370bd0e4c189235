/*
 * Plays music and effects through two audio sources picked up in Awake. An effect passes
 * EffectsAllowed and then PlayOnEffectSource, which plays and announces it; the music methods
 * drive their source directly. Ad video events set the flag that silences effects, and Update
 * counts down to the next roar during a run. The forwarders at the end find the manager through
 * the Toolbox and do nothing when there is none.
 */
#include "services/SoundManager.h"

#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "services/AdsManager.h"

// The order of the audio sources on the object decides their roles. With a single source there is
// music but effects are dropped.
void SoundManager::Awake() {
    gameObject().MarkDontDestroyOnLoad();
    if (auto* tb = Toolbox::Instance()) tb->soundManager = this;
    auto sources = gameObject().GetComponents<engine::AudioSource>();
    if (sources.size() > 0) _musicSource = sources[0];
    if (sources.size() > 1) _soundSource = sources[1];
    if (_musicSource) _musicSource->isMusic = true; // the mixer keeps music on its own channel
}

void SoundManager::Start() {
    if (auto* tb = Toolbox::Instance()) _sp = tb->statePersister;
    // The music switch is read when the delayed call runs, so a change within that second still
    // counts.
    if (playMusicOnStart) Invoke([this] { PlayMusic(); }, 1.0f);
}

// The handlers capture this object, so they must not outlive it; the tokens are kept for OnDisable
// to remove exactly these two.
void SoundManager::OnEnable() {
    _advStartedToken = AdsManager::OnAdVideoStarted().Subscribe([this] { AdvStarted(); });
    _advEndedToken = AdsManager::OnAdVideoFinished().Subscribe([this] { AdvEnded(); });
}

void SoundManager::OnDisable() {
    AdsManager::OnAdVideoStarted().Unsubscribe(_advStartedToken);
    AdsManager::OnAdVideoFinished().Unsubscribe(_advEndedToken);
}

// The roar countdown runs on scaled time, so it also stands still while a video has stopped
// the clock.
void SoundManager::Update() {
    StatePersister* sp = Store();
    if (!sp || sp->gameState != GameState::GameRunning) return;
    _timeToEvilSound -= engine().time.deltaTime;
    if (_timeToEvilSound < 0) {
        PlayRoarSound();
        // A new pause is drawn even if the gate dropped the roar, so the countdown keeps its
        // rhythm with sound switched off.
        _timeToEvilSound = engine().random.Range(minTimeEvilSound, maxTimeEvilSound);
    }
}

// The lookup is repeated on each call while the reference is empty, then the found store is kept.
StatePersister* SoundManager::Store() {
    if (!_sp)
        if (auto* tb = Toolbox::Instance()) _sp = tb->statePersister;
    return _sp.Get();
}

// Without any store the switches count as on, their value on a first launch.
bool SoundManager::EffectsAllowed() {
    if (advActive) return false;
    StatePersister* sp = Store();
    return !sp || sp->SoundEnabled();
}

void SoundManager::PlayEffect(const char* op, const engine::AudioClip& clip) {
    if (EffectsAllowed()) PlayOnEffectSource(op, clip);
}

void SoundManager::PlayRandomEffect(const char* op, const std::vector<engine::AudioClip>& clips) {
    if (!EffectsAllowed() || clips.empty()) return;
    // Three clips give an index from 0 to 2, which relies on the integer Range leaving out its
    // upper end.
    PlayOnEffectSource(op, clips[engine().random.Range(0, static_cast<int>(clips.size()))]);
}

void SoundManager::PlayOnEffectSource(const char* op, const engine::AudioClip& clip) {
    engine::AudioSource* source = _soundSource.Get();
    if (!source || clip.empty()) return;
    source->PlayOneShot(clip, 1.0f);
    onPlayed.Raise(op);
}

// Unlike the other effects this one needs the store, because the voice clip lives in its character
// table.
void SoundManager::PlayCharSound(int charIndex) {
    if (!EffectsAllowed()) return;
    StatePersister* sp = Store();
    // A row that does not exist has no voice; the call is dropped like a gated one.
    if (!sp || charIndex < 0 || charIndex >= static_cast<int>(sp->chars.size())) return;
    PlayOnEffectSource("PlayCharSound", sp->chars[static_cast<size_t>(charIndex)].charSound);
}

// Without a store music counts as switched on. A missing source ends the call before anything is
// announced.
void SoundManager::PlayMusic() {
    StatePersister* sp = Store();
    if (sp && !sp->MusicEnabled()) return;
    engine::AudioSource* source = _musicSource.Get();
    if (!source) return;
    source->clip = musicClip;
    source->loop = true;
    source->Play(); // from the beginning, also when it was already playing
    onPlayed.Raise("PlayMusic");
}

// Stopping, pausing and resuming do not read the music switch, and they are announced even when
// there is no source.
void SoundManager::StopMusic() {
    if (engine::AudioSource* source = _musicSource.Get()) source->Stop();
    onPlayed.Raise("StopMusic");
}

void SoundManager::PauseMusic() {
    if (engine::AudioSource* source = _musicSource.Get()) source->Pause();
    onPlayed.Raise("PauseMusic");
}

void SoundManager::ResumeMusic() {
    if (engine::AudioSource* source = _musicSource.Get()) source->UnPause();
    onPlayed.Raise("ResumeMusic");
}

// ---- scene-event forwarders --------------------------------------------------------------------

namespace {
// Looked up on every call, so a scene object keeps no reference to the manager.
SoundManager* Manager() {
    auto* tb = Toolbox::Instance();
    return tb ? tb->soundManager.Get() : nullptr;
}
} // namespace

void PlaySound::PlayNow() {
    if (SoundManager* sm = Manager()) sm->PlaySound(_soundNode);
}

void PlayLogoSound::PlaySoundNow() {
    if (SoundManager* sm = Manager()) sm->PlayLogoSound();
}

void PlayScoresSound::PlaySoundNow() {
    if (SoundManager* sm = Manager()) sm->PlayScoresSound();
}
