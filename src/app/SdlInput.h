// The presses that a window's events bring in during one frame, turned into the game's input the
// same way on the desktop and in the browser: mouse, touch and the keyboard's game keys.
#pragma once

#include "engine/Math.h"

union SDL_Event;

namespace engine {
class Engine;
namespace sdl {
class SdlVideo;
struct Viewport;
} // namespace sdl
} // namespace engine

namespace app {

class Session;

// The window's drawing area changed: the camera draws what the portrait column `v` shows, the
// interface lays itself out for the pixels the column really has, and the field is fitted again.
void FitView(engine::Engine& e, const engine::sdl::Viewport& v);

// Turns the platform's text input on while the game wants text (engine::InputState::wantsText)
// and off after; called before each frame's events are read.
void SyncTextInput(const engine::Engine& e);
// Whether the event is the player doing something (the pointer moving, a press, a key, the
// window coming back): it marks the frame's input as stirred (InputState::stirred).
bool Stirs(const SDL_Event& ev);

struct FrameInput {
    bool tapped = false;       // a press (button, finger or Space) this frame
    bool pointerPress = false; // the press came from a pointer, which is held until released
    bool released = false;     // a pointer was lifted this frame
    engine::Vec2 tapAt{0.5f, 0.5f}, releaseAt{0.5f, 0.5f}; // normalised view positions

    // Takes the event when it is a press, a release, a pointer move or a game key (Space taps,
    // Escape and the back key go back), and while the game wants text the text typed, Backspace
    // and Enter (Space then types); false for anything else.
    bool Take(const SDL_Event& ev, engine::Engine& e, const engine::sdl::SdlVideo& video);
    // Hands the frame's presses to the game: at most one tap a frame, as the game takes them. A
    // press by mouse or finger is held until it is released, so buttons show it pressed and
    // click on the release.
    void Apply(Session& session) const;
};

} // namespace app
