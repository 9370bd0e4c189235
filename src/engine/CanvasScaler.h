// Scaling of the interface canvas. The interface is laid out for one reference resolution; on a
// screen of another size every canvas unit is scaled by one factor that blends between fitting
// the reference width and fitting the reference height. The blend is taken on a logarithmic
// scale, so that a screen twice as wide and half as tall as the reference scales by 1 at the
// half-way match instead of by 1.25.
#pragma once

#include <cmath>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class CanvasScaler : public Component {
public:
    Vec2 referenceResolution{1080, 1920}; // pixels the interface is laid out for
    float matchWidthOrHeight = 0.5f;      // 0 matches the reference width, 1 the height

    bool WantsUpdate() const override { return false; }

    // Canvas pixels to screen pixels for `screen` pixels. A screen or reference without an area
    // has nothing to match against and keeps the canvas at 1.
    static float ScaleFactor(Vec2 screen, Vec2 reference, float match) {
        if (!(screen.x > 0 && screen.y > 0 && reference.x > 0 && reference.y > 0)) return 1;
        const float byWidth = std::log2(screen.x / reference.x);
        const float byHeight = std::log2(screen.y / reference.y);
        return std::exp2(Lerp(byWidth, byHeight, match));
    }
};

} // namespace engine
