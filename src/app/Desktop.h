// The desktop game: a window, real time, mouse, touch, keyboard and gamepad, sound and music.
#pragma once

#include <functional>
#include <string>

#include "app/FrameStats.h"
#include "app/Options.h"
#include "engine/FixedStep.h"

namespace engine {
class Engine;
}
namespace engine::sdl {
class SdlVideo;
}

namespace app {

// Plays in a window until it is closed. Returns the exit code.
int RunDesktop(const Options& options);

// The clock the window's loop steps the game with: steps of `dt` seconds, and after a stall at
// most a tenth of a second of them, the rest dropped.
engine::FixedStep WindowStepper(double dt);

// Draws the current frame of `engine` into a PNG of `width` × `height` pixels.
bool WriteScreenshot(engine::Engine& engine, const std::string& path, int width, int height, std::string& error);

// Draws each frame it is given into an image of `width` × `height` pixels through the same
// renderer as screenshots, and says what it drew (headless --frame-stats). The image is made
// at once; with `first`, that engine's screen as it stands is drawn into it too, so that the
// art of the first frame is made before that frame, as when a window first shows.
std::function<FrameDrew(engine::Engine&)> ImageDrawer(int width, int height, engine::Engine* first = nullptr);

// What the video's last frame drew, for the frame costs.
FrameDrew DrewOf(const engine::sdl::SdlVideo& video);

} // namespace app
