// A small settings canvas of its own with a sound and a music switch (the skin shop's). It only
// flips the stored switches and their pictures; it does not start or stop the music.
#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/ui/Image.h"

class ShopUIManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> settingsCanvas;
    engine::Ref<engine::ui::Image> soundSettingsIcon;
    engine::Ref<engine::ui::Image> musicSettingsIcon;
    std::string soundEnabledIcon, soundDisabledIcon, musicEnabledIcon, musicDisabledIcon;

    void SettingsButtonPressed();
    void SoundButtonPressed();
    void MusicButtonPressed();
    void UpdateSettingsButtonsSprites();
    void BackButtonPressed() {}

    bool WantsUpdate() const override { return false; }
};
