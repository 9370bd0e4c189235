// Clips what lies below an element to the element's rect: the viewport of a scroll view, a
// window whose contents slide. Clipped parts are neither drawn nor hit by the pointer. Masks
// below masks clip to the overlap of both.
#pragma once

#include "engine/Object.h"

namespace engine::ui {

class RectMask : public Component {
public:
    bool WantsUpdate() const override { return false; }
};

} // namespace engine::ui
