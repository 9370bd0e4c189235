// The desktop window's part of the play: fitting the field to the window's shape.
#pragma once

namespace engine {
class Engine;
}

namespace app {

// The window or the image changed shape: fit the camera and the field again.
void AfterViewChanged(engine::Engine& engine);

} // namespace app
