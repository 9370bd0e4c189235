// Named drawing layers. Higher layers draw in front of lower ones; within a layer the sorting
// order decides. An unknown name draws on the default layer.
#pragma once

#include <string>

namespace engine {

enum SortingLayer : int {
    kLayerBackground = -10,
    kLayerDefault = 0,
    kLayerEffects = 5,
    kLayerUI = 10,
    // Full-screen overlays (a playing video, the boards): drawn after the interface, above every
    // canvas, since they stand for screens of their own that cover the game and its popups.
    kLayerOverlay = 100,
};

inline int SortingLayerId(const std::string& name) {
    if (name == "Background") return kLayerBackground;
    if (name == "Effects") return kLayerEffects;
    if (name == "UI") return kLayerUI;
    if (name == "Overlay") return kLayerOverlay;
    return kLayerDefault;
}

} // namespace engine
