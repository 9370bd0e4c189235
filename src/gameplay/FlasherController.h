// A white flash over its image: every time the object is switched on, the image turns opaque
// white, holds for a tenth of a second and fades out over 0.6 s; when the fade ends the object
// switches itself off, ready for the next flash. A flash started while one fades starts over.
#pragma once

#include "engine/Object.h"
#include "engine/ui/Image.h"

class FlasherController : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _image; // the flashing picture

    static constexpr float kHoldTime = 0.1f; // seconds at full white
    static constexpr float kFadeTime = 0.6f; // seconds of the fade to clear

    void OnEnable() override;
    bool WantsUpdate() const override { return false; }
};
