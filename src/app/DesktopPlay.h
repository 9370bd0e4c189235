// What the desktop build does around a run until the start screen exists: a prompt on the field;
// a tap starts the next level, or (once the tutorial is done) a tap low on the screen starts an
// endless run; the same again after each run.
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
