// A lighter press feedback for buttons inside scroll lists: while the pointer is down on the
// button its objects go to an absolute press scale, and on release they spring back to scale 1
// with an elastic overshoot, whatever scale they had before. No pulse.
//
// It hears the pointer on its own object, so it works only while enabled. The press is gated
// by the button on the same object; the release is not.
#pragma once

#include <vector>

#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEvents.h"

class ScrollBtnScript : public engine::Component, public engine::ui::IPointerHandler {
public:
    std::vector<engine::Ref<engine::GameObject>> objectsToScale; // scaled while pressed
    float scaleOffset = 0;                                       // absolute press scale (not a factor)
    engine::Ref<engine::ui::Button> btn;                         // the button on this object, taken at Start

    void Start() override;
    bool WantsUpdate() const override { return false; }

    void OnPointerDown(const engine::ui::PointerEventData&) override;
    void OnPointerUp(const engine::ui::PointerEventData&) override { ReleaseObjects(); }

    void ReleaseObjects();
    void Click(); // a debug line for scenes that want to see the click arrive
};
