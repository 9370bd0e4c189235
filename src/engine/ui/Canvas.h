// The root of an interface drawn over the field in screen space.
//
// Everything below a canvas that has a RectTransform is laid out in canvas units: the reference
// resolution scaled to the screen by one factor (see CanvasScaler for the blend of width and
// height). The canvas itself always covers the whole screen: its rect is the screen's size in
// canvas units, origin at the bottom left, y up. Canvases with a higher sorting order draw on
// top and are asked first who is under the pointer; a canvas below another canvas is still a
// root of its own.
#pragma once

#include "engine/Object.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class Canvas : public Component {
public:
    Vec2 referenceResolution{1080, 1920}; // canvas units the interface is laid out for
    float matchWidthOrHeight = 0.5f;      // 0 scales with the screen's width, 1 with its height
    bool fitInside = false;               // instead: the whole reference always fits the screen (the
                                          // tighter of width and height decides; the match is unused)
    int sortingOrder = 0;                 // higher canvases draw on top and get the pointer first

    bool WantsUpdate() const override { return false; }

    // Screen pixels per canvas unit on a screen of `screenPixels`.
    float ScaleFactor(Vec2 screenPixels) const;
    // The whole screen in canvas units.
    Rect RectFor(Vec2 screenPixels) const;
    // The same for the screen the engine's input reports.
    Rect rect() const;

    // The canvas `go` is laid out on: the nearest one on it or above it; null when none.
    static Canvas* Of(const GameObject& go);
};

} // namespace engine::ui
