#include "gameplay/LaserShockController.h"

#include <algorithm>

#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "services/SoundManager.h"

void LaserShockController::Awake() {
    auto* tb = Toolbox::Instance();
    _sp = tb ? tb->statePersister.Get() : nullptr;
}

void LaserShockController::PlayOnSound() { PlaySwitchSound(_onSound, &StatePersister::electricOnSoundsPlaing); }

void LaserShockController::PlayOffSound() { PlaySwitchSound(_offSound, &StatePersister::electricOffSoundsPlaing); }

void LaserShockController::PlaySwitchSound(const engine::AudioClip& clip, int StatePersister::*counter) {
    StatePersister* sp = _sp.Get();
    if (!sp || !_renderer || !_renderer->isVisible()) return;
    if (sp->*counter >= _maxSoundPlaying) return;
    auto* tb = Toolbox::Instance();
    if (tb && tb->soundManager && tb->soundManager->advActive) return;
    if (!sp->SoundEnabled()) return;

    if (_aud) {
        _aud->clip = clip;
        _aud->Play();
    }
    sp->*counter += 1;
    // The unit is handed back by the state store, not by the barrier: a barrier removed within
    // the check time (a cleared level) must not keep its unit for the rest of the game.
    engine::Ref<StatePersister> keep = sp;
    sp->Invoke(
        [keep, counter] {
            if (StatePersister* s = keep.Get()) s->*counter = std::max(0, s->*counter - 1);
        },
        _checkTime);
}
