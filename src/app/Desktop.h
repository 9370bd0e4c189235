// The desktop game: a window, real time, mouse, touch, keyboard and gamepad, sound and music.
#pragma once

#include <string>

#include "app/Options.h"

namespace engine {
class Engine;
}

namespace app {

// Plays in a window until it is closed. Returns the exit code.
int RunDesktop(const Options& options);

// Draws the current frame of `engine` into a PNG of `width` × `height` pixels.
bool WriteScreenshot(engine::Engine& engine, const std::string& path, int width, int height, std::string& error);

} // namespace app
