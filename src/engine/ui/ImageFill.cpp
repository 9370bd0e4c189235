#include "engine/ui/ImageFill.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

std::vector<Vec2> Box(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Where a ray from the centre at `degrees` leaves the unit square.
Vec2 OnBorder(float degrees) {
    const float a = degrees * kPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float t = 0.5f / std::max(std::fabs(c), std::fabs(s));
    return {0.5f + c * t, 0.5f + s * t};
}

float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

} // namespace

std::vector<Vec2> FillPolygon(FillMethod method, float amount, int origin, bool clockwise) {
    amount = Clamp01(amount);
    if (method == FillMethod::None) return Box(0, 0, 1, 1);
    if (amount <= 0) return {};
    switch (method) {
    case FillMethod::None: break;
    case FillMethod::Horizontal: return origin == 1 ? Box(1 - amount, 0, 1, 1) : Box(0, 0, amount, 1);
    case FillMethod::Vertical: return origin == 1 ? Box(0, 1 - amount, 1, 1) : Box(0, 0, 1, amount);
    case FillMethod::Radial360: {
        static constexpr float kStart[] = {-90, 0, 90, 180}; // bottom, right, top, left
        const float start = kStart[std::clamp(origin, 0, 3)];
        const float sweep = amount * 360.0f;
        const float dir = clockwise ? -1.0f : 1.0f; // y is up: clockwise turns the angle down
        std::vector<Vec2> poly{{0.5f, 0.5f}, OnBorder(start)};
        // The square's corners inside the slice, in the order the sweep meets them.
        std::vector<float> corners;
        for (float c : {45.0f, 135.0f, 225.0f, 315.0f}) {
            const float d = Wrap360(dir * (c - start));
            if (d > 0 && d < sweep) corners.push_back(d);
        }
        std::sort(corners.begin(), corners.end());
        for (float d : corners) poly.push_back(OnBorder(start + dir * d));
        poly.push_back(OnBorder(start + dir * sweep));
        return poly;
    }
    }
    return Box(0, 0, 1, 1);
}

} // namespace engine::ui
