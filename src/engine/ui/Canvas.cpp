/*
 * Works out a canvas's scale and the screen's size in canvas units, and finds the canvas an object
 * belongs to.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/CanvasScaler.h"
#include "engine/Engine.h"

namespace engine::ui {

float Canvas::ScaleFactor(Vec2 screenPixels) const {
    if (fitInside && screenPixels.x > 0 && screenPixels.y > 0 && referenceResolution.x > 0 && referenceResolution.y > 0)
        return std::min(screenPixels.x / referenceResolution.x, screenPixels.y / referenceResolution.y);
    return CanvasScaler::ScaleFactor(screenPixels, referenceResolution, matchWidthOrHeight);
}

Rect Canvas::RectFor(Vec2 screenPixels) const {
    const float s = ScaleFactor(screenPixels);
    // The negated tests also catch NaN, which then falls back to the reference size.
    if (!(screenPixels.x > 0 && screenPixels.y > 0) || !(s > 0))
        return {0, 0, referenceResolution.x, referenceResolution.y};
    // With fitInside, a 1080x1920 reference on a 1536x2048 screen takes min(1.42, 1.07) and gives
    // 1440x1920.
    return {0, 0, screenPixels.x / s, screenPixels.y / s};
}

Rect Canvas::rect() const { return RectFor(engine().input.screenSize); }

Canvas* Canvas::Of(const GameObject& go) {
    for (const GameObject* g = &go; g; g = g->parent())
        if (auto* c = g->GetComponent<Canvas>()) return c;
    return nullptr;
}

} // namespace engine::ui
