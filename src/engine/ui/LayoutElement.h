// The size an element would like in a layout: a page of a paged scroll view says how wide a page
// is. Negative values leave the size to the element's own rect.
#pragma once

#include "engine/Object.h"

namespace engine::ui {

class RectTransform;

class LayoutElement : public Component {
public:
    float preferredWidth = -1;  // canvas units; negative: the rect's own width
    float preferredHeight = -1; // canvas units; negative: the rect's own height

    bool WantsUpdate() const override { return false; }

    // The preferred width, or the width of the object's rect when none is set (0 without one).
    float PreferredWidth() const;
    float PreferredHeight() const;
};

} // namespace engine::ui
