/*
 * Flips the stored sound and music switches on a press and then redraws both icons from the store,
 * so the pictures show what was stored and not what was pressed.
 */
#include "frontend/ShopUIManager.h"

#include "core/StatePersister.h"
#include "core/Toolbox.h"

namespace {
// Null when there is no Toolbox instance, so callers check the result; a press then changes
// nothing.
StatePersister* State() {
    auto* tb = Toolbox::Instance();
    return tb ? tb->statePersister.Get() : nullptr;
}
} // namespace

void ShopUIManager::SettingsButtonPressed() {
    if (auto* c = settingsCanvas.Get()) c->SetActive(!c->activeSelf());
}

void ShopUIManager::SoundButtonPressed() {
    if (StatePersister* sp = State()) sp->SetSoundEnabled(!sp->SoundEnabled());
    UpdateSettingsButtonsSprites();
}

void ShopUIManager::MusicButtonPressed() {
    if (StatePersister* sp = State()) sp->SetMusicEnabled(!sp->MusicEnabled());
    UpdateSettingsButtonsSprites();
}

void ShopUIManager::UpdateSettingsButtonsSprites() {
    StatePersister* sp = State();
    if (!sp) return;
    if (auto* i = soundSettingsIcon.Get()) i->sprite = sp->SoundEnabled() ? soundEnabledIcon : soundDisabledIcon;
    if (auto* i = musicSettingsIcon.Get()) i->sprite = sp->MusicEnabled() ? musicEnabledIcon : musicDisabledIcon;
}
