#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

// Input of the current frame, filled by the backend (or a headless script) before each step.
struct InputState {
    bool pointerDown = false;   // a primary press (touch or left button) began this frame
    Vec2 pointerPos{0.5f, 0.5f}; // where, 0..1 from the bottom left of the screen
    std::vector<std::string> keysDown; // keys pressed this frame: "escape", "space"

    bool KeyDown(const std::string& key) const {
        for (const auto& k : keysDown)
            if (k == key) return true;
        return false;
    }
    void ClearFrame() {
        pointerDown = false;
        keysDown.clear();
    }
};

} // namespace engine
