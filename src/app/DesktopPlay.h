// What the desktop build does around a run until the start screen exists: a "Tap to play"
// prompt on the field, a tap that starts an endless run, and another after a death.
#pragma once

namespace engine {
class Engine;
}

namespace app {

class Session;

void StartDesktopPlay(Session& session);
// The window or the image changed shape: fit the camera and the field again.
void AfterViewChanged(engine::Engine& engine);

} // namespace app
