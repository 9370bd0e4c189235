#pragma once

#include "engine/Object.h"

namespace engine {

// An orthographic camera looking down the z axis at its object's position.
class Camera : public Component {
public:
    float orthographicSize = 9.6f; // half the visible height, world units
    float aspect = 9.0f / 16.0f;   // width / height of the screen it draws to
    Color background{0.13f, 0.13f, 0.29f, 1};

    bool WantsUpdate() const override { return false; }
    float HalfWidth() const { return orthographicSize * aspect; }
    // Normalised screen point (0..1 from the bottom left) to world space.
    Vec2 ScreenToWorld(Vec2 n) const;
    // Whether a world-space rectangle (centre, half size) is at least partly in view.
    bool InView(Vec2 centre, Vec2 halfSize) const;
};

} // namespace engine
