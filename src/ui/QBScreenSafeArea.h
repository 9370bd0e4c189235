// The part of the screen that is safe to draw the interface in, in normalised screen
// coordinates (0..1 from the bottom left). Every screen this build runs on is safe edge to edge.
#pragma once

#include "engine/Object.h"

struct Rect {
    float x = 0;      // left edge
    float y = 0;      // bottom edge
    float width = 0;  // share of the screen width
    float height = 0; // share of the screen height
};

class QBScreenSafeArea : public engine::Component {
public:
    static Rect GetScreenSafeRect() { return {0, 0, 1, 1}; }
    bool WantsUpdate() const override { return false; }
};
