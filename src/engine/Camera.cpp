/*
 * Maps screen points to world space and tests rectangles against the view, both relative to the
 * camera object's position.
 */
#include "engine/Camera.h"

#include <cmath>

namespace engine {

Vec2 Camera::ScreenToWorld(Vec2 n) const {
    const Vec3 p = gameObject().position();
    // With the default half width of 5.4, n.x = 0.75 lands 2.7 right of the centre.
    return {p.x + (n.x * 2 - 1) * HalfWidth(), p.y + (n.y * 2 - 1) * orthographicSize};
}

bool Camera::InView(Vec2 centre, Vec2 halfSize) const {
    const Vec3 p = gameObject().position();
    return std::fabs(centre.x - p.x) < HalfWidth() + halfSize.x &&
           std::fabs(centre.y - p.y) < orthographicSize + halfSize.y;
}

} // namespace engine
