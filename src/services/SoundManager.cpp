#include "services/SoundManager.h"

#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "services/AdsManager.h"

void SoundManager::Awake() {
    gameObject().MarkDontDestroyOnLoad();
    if (auto* tb = Toolbox::Instance()) tb->soundManager = this;
    auto sources = gameObject().GetComponents<engine::AudioSource>();
    if (sources.size() > 0) _musicSource = sources[0];
    if (sources.size() > 1) _soundSource = sources[1];
    if (_musicSource) _musicSource->isMusic = true;
}

void SoundManager::Start() {
    if (auto* tb = Toolbox::Instance()) _sp = tb->statePersister;
    if (playMusicOnStart) Invoke([this] { PlayMusic(); }, 1.0f);
}

void SoundManager::OnEnable() {
    _advStartedToken = AdsManager::OnAdVideoStarted().Subscribe([this] { AdvStarted(); });
    _advEndedToken = AdsManager::OnAdVideoFinished().Subscribe([this] { AdvEnded(); });
}

void SoundManager::OnDisable() {
    AdsManager::OnAdVideoStarted().Unsubscribe(_advStartedToken);
    AdsManager::OnAdVideoFinished().Unsubscribe(_advEndedToken);
}

void SoundManager::Update() {
    StatePersister* sp = _sp.Get();
    if (!sp || sp->gameState != GameState::GameRunning) return;
    _timeToEvilSound -= engine().time.deltaTime;
    if (_timeToEvilSound < 0) {
        PlayRoarSound();
        _timeToEvilSound = engine().random.Range(minTimeEvilSound, maxTimeEvilSound);
    }
}

void SoundManager::PlayCharSound(int charIndex) {
    StatePersister* sp = _sp.Get();
    engine::AudioClip clip;
    if (sp && charIndex >= 0 && charIndex < static_cast<int>(sp->chars.size())) clip = sp->chars[charIndex].charSound;
    Effect("PlayCharSound", clip);
}

engine::AudioClip SoundManager::Pick(const std::vector<engine::AudioClip>& clips) {
    if (clips.empty()) return {};
    return clips[engine().random.Range(0, static_cast<int>(clips.size()))];
}

void SoundManager::Effect(const char* op, const engine::AudioClip& clip) {
    if (advActive) return;
    StatePersister* sp = _sp.Get();
    if (sp && !sp->SoundEnabled()) return;
    if (_soundSource && !clip.empty()) _soundSource->PlayOneShot(clip, 1.0f);
    onPlayed.Raise(op);
}

void SoundManager::PlayMusic() {
    StatePersister* sp = _sp.Get();
    if (sp && !sp->MusicEnabled()) return;
    if (_musicSource) {
        _musicSource->clip = musicClip;
        _musicSource->loop = true;
        _musicSource->Play();
    }
    onPlayed.Raise("PlayMusic");
}

void SoundManager::StopMusic() {
    if (_musicSource) _musicSource->Stop();
    onPlayed.Raise("StopMusic");
}

void SoundManager::PauseMusic() {
    if (_musicSource) _musicSource->Pause();
    onPlayed.Raise("PauseMusic");
}

void SoundManager::ResumeMusic() {
    if (_musicSource) _musicSource->UnPause();
    onPlayed.Raise("ResumeMusic");
}
