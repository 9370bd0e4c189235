#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

// Input of the current frame, filled by the backend (or a headless script) before each step.
struct InputState {
    bool pointerDown = false;          // a primary press (touch or left button) began this frame
    bool pointerHeld = false;          // the press is still held at the end of the frame's input (kept
                                       // across frames by the backend); a press that is not held is a
                                       // press and a release in one frame (a tap)
    bool pointerUp = false;            // a held press was released this frame (at pointerPos)
    Vec2 pointerPos{0.5f, 0.5f};       // where, 0..1 from the bottom left of the screen
    bool pointerOverUi = false;        // set by the interface: this frame's press landed on it
    Vec2 screenSize{1080, 1920};       // pixels of the game's view; the interface lays out for it
    std::vector<std::string> keysDown; // keys pressed this frame: "escape", "space", and while
                                       // text is wanted "backspace" and "return"
    std::string text;                  // text typed this frame (UTF-8), while text is wanted
    bool wantsText = false;            // set by the game while a text field is open: the backend
                                       // turns the platform's text input on, and Space types
    bool stirred = false;              // the player did something this frame that is no press or game key
                                       // (the pointer moved, another key, the window came back)

    // Whether the player did anything at all this frame (see Engine::idleSeconds).
    bool Active() const {
        return pointerDown || pointerHeld || pointerUp || !keysDown.empty() || !text.empty() || stirred;
    }

    bool KeyDown(const std::string& key) const {
        for (const auto& k : keysDown)
            if (k == key) return true;
        return false;
    }
    // For a full-screen overlay, called as the frame begins: takes this frame's press (and
    // where it was) and the back key ("escape", and "space", the keyboard's tap) away from the
    // interface and the game underneath. Returns whether there was a press; `back` tells
    // whether Escape was pressed.
    bool TakeForOverlay(Vec2& at, bool& back) {
        const bool pressed = pointerDown;
        if (pressed) at = pointerPos;
        pointerDown = false;
        back = KeyDown("escape");
        std::erase_if(keysDown, [](const std::string& k) { return k == "escape" || k == "space"; });
        return pressed;
    }
    void ClearFrame() {
        pointerDown = false;
        pointerUp = false;
        pointerOverUi = false;
        keysDown.clear();
        text.clear();
        stirred = false;
    }
};

} // namespace engine
