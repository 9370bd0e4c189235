// A main camera for the screen-fitting tests of the interface components.
#pragma once

#include "engine/Camera.h"
#include "engine/Engine.h"

namespace tltest {

inline engine::Camera* MakeMainCamera(engine::Engine& e, float aspect, float orthographicSize = 5) {
    auto* cam = e.CreateObject("Main Camera")->AddComponent<engine::Camera>();
    cam->aspect = aspect;
    cam->orthographicSize = orthographicSize;
    e.SetMainCamera(cam);
    return cam;
}

} // namespace tltest
