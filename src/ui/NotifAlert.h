// Blinks an image from white to red and back, 1 s each way, for as long as it runs. Every
// showing of the object starts the blink again from white.
#pragma once

#include "engine/Object.h"
#include "engine/ui/Image.h"

class NotifAlert : public engine::Component {
public:
    engine::Ref<engine::ui::Image> img; // the blinking image

    void OnEnable() override;
    bool WantsUpdate() const override { return false; }

private:
    void Colorize();
};
