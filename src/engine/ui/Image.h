// A picture on the interface: a sprite from the catalogue stretched over the element's rect, or
// a plain rectangle of colour when no sprite is named. Fills show a part of it (progress bars,
// countdown rings); looks darken it or take its colour away (locked items).
#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class Image : public Component {
public:
    using FillMethod = ui::FillMethod;
    using Look = ui::Look;

    std::string sprite;         // art name; empty draws a plain rectangle of `color`
    std::string overrideSprite; // drawn instead of `sprite` when not empty
    Color color{1, 1, 1, 1};    // tint and alpha
    bool raycastTarget = true;  // takes the pointer (and hides what is below from it)
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;      // 0..1 of the image shown (clamped when drawn)
    bool fillClockwise = true; // radial fills: the direction the slice grows in
    int fillOrigin = 0;        // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top;
                               // Radial360: 0 bottom, 1 right, 2 top, 3 left
    Look material = Look::Normal;
    bool preserveAspect = false; // drawn at the sprite's own proportions, as large as fits the rect
    Color tint{1, 1, 1, 1};      // multiplies `color`; a Button sets it for its pressed and disabled looks

    bool WantsUpdate() const override { return false; }
    const std::string& ActiveSprite() const { return overrideSprite.empty() ? sprite : overrideSprite; }
    // What is drawn: colour times tint.
    Color DrawnColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }
};

} // namespace engine::ui
