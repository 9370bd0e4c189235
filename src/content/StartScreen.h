// The start screen's interface on its own canvas above the field: the menu (logo, Play with the
// level label, the endless-mode, gift and skin buttons, the coin counter, the leaderboard and
// settings buttons, the end-of-game node with its share button), the privacy notice of the first
// start, the settings panel and the back counter of a revive. Object names follow the fields
// that refer to them; buttons no field names are "ShareButton", "SoundButton", "MusicButton",
// "NotifButton" and "SettingsCloseButton".
#pragma once

#include "engine/Animator.h"
#include "engine/Engine.h"

class StartUIController;

namespace content {

// Builds the screen and its controller (on an object named "UIController"). The caller sets
// the controller's game manager and platform services before the first frame.
StartUIController* BuildStartScreen(engine::Engine& e);

// The menu's show and hide: "ShowUI" slides the menu in from below, "HideUI" slides it away and
// switches it off.
class StartScreenAnimController : public engine::AnimatorController {
public:
    static constexpr float kShowTime = 0.45f; // seconds
    static constexpr float kHideTime = 0.3f;  // seconds
    static constexpr float kAwayY = -2200;    // canvas units below the screen

    void OnParameter(engine::Animator& anim, int id) override;
    void Tick(engine::Animator&, float) override {}
};

} // namespace content
