/*
 * Turns SDL events into the engine's input state in two stages. Take writes keys, typed text and
 * the moves of a held pointer straight into the engine's input, but only notes presses and
 * releases in its own flags. Apply then passes those flags on through the session once the frame's
 * events are read. Nothing here clears the flags, so each frame needs a fresh FrameInput.
 */
#include "app/SdlInput.h"

#include <SDL.h>

#include "app/DesktopPlay.h"
#include "app/Session.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/backend/sdl/SdlVideo.h"

namespace app {

namespace {

// A finger's place is given as a share of the window; the view wants window points.
bool FingerToView(const SDL_TouchFingerEvent& f, const engine::sdl::SdlVideo& video, engine::Vec2& out) {
    int w = 0, h = 0;
    // A share of 0.25 in a window 800 points wide gives x = 200; fractions of a point are cut off.
    SDL_GetWindowSize(video.window(), &w, &h);
    return video.WindowToView(static_cast<int>(f.x * static_cast<float>(w)),
                              static_cast<int>(f.y * static_cast<float>(h)), out);
}

} // namespace

void FitView(engine::Engine& e, const engine::sdl::Viewport& v) {
    // An empty viewport leaves the last aspect and screen size standing, so no zero size reaches
    // the camera or the layout.
    if (auto* cam = e.mainCamera(); cam && v.h > 0) cam->aspect = v.aspect();
    if (v.w > 0 && v.h > 0) e.input.screenSize = {static_cast<float>(v.w), static_cast<float>(v.h)};
    AfterViewChanged(e);
}

void SyncTextInput(const engine::Engine& e) {
    // SDL's own state is compared, so start and stop are called on a change only, not every frame.
    const bool on = SDL_IsTextInputActive() == SDL_TRUE;
    if (e.input.wantsText && !on) SDL_StartTextInput();
    else if (!e.input.wantsText && on) SDL_StopTextInput();
}

bool Stirs(const SDL_Event& ev) {
    switch (ev.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_KEYDOWN:
    case SDL_CONTROLLERBUTTONDOWN: return true;
    case SDL_WINDOWEVENT:
        return ev.window.event == SDL_WINDOWEVENT_SHOWN || ev.window.event == SDL_WINDOWEVENT_RESTORED ||
               ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || ev.window.event == SDL_WINDOWEVENT_ENTER;
    default: return false;
    }
}

bool FrameInput::Take(const SDL_Event& ev, engine::Engine& e, const engine::sdl::SdlVideo& video) {
    // Marked ahead of the switch, so events that Take returns false for, such as a regained focus,
    // count too.
    if (Stirs(ev)) e.input.stirred = true; // wakes the menus' idle animations, whatever else it does
    switch (ev.type) {
    // Mouse events made up from touches are skipped: the finger events carry the same press.
    case SDL_MOUSEBUTTONDOWN:
        if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
            engine::Vec2 p;
            // A press that maps to no view position is dropped, while a release below counts
            // wherever it lands, so a held pointer can still be let go.
            if (video.WindowToView(ev.button.x, ev.button.y, p)) {
                tapped = pointerPress = true;
                tapAt = p;
            }
        }
        return true;
    case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
            released = true;
            video.WindowToView(ev.button.x, ev.button.y, releaseAt);
        }
        return true;
    case SDL_MOUSEMOTION:
        // pointerHeld is set in Apply, so a move read in the same frame as its press is not
        // followed yet.
        if (e.input.pointerHeld && ev.motion.which != SDL_TOUCH_MOUSEID)
            video.WindowToView(ev.motion.x, ev.motion.y, e.input.pointerPos);
        return true;
    case SDL_FINGERDOWN: {
        engine::Vec2 p;
        if (FingerToView(ev.tfinger, video, p)) {
            tapped = pointerPress = true;
            tapAt = p;
        }
        return true;
    }
    case SDL_FINGERUP:
        released = true;
        FingerToView(ev.tfinger, video, releaseAt);
        return true;
    case SDL_FINGERMOTION:
        if (e.input.pointerHeld) FingerToView(ev.tfinger, video, e.input.pointerPos);
        return true;
    case SDL_TEXTINPUT:
        if (e.input.wantsText) e.input.text += ev.text.text;
        return true;
    case SDL_KEYDOWN:
        // Keys not handled here, Escape among them, go on to the game keys below.
        if (e.input.wantsText) {
            switch (ev.key.keysym.sym) {
            case SDLK_BACKSPACE: e.input.keysDown.push_back("backspace"); return true; // repeats too
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                if (!ev.key.repeat) e.input.keysDown.push_back("return");
                return true;
            case SDLK_SPACE: return true; // typed: it comes as text
            default: break;
            }
        }
        if (ev.key.repeat) return true;
        if (ev.key.keysym.sym == SDLK_SPACE) {
            // Without pointerPress nothing is held, so Space needs no release. tapAt stays at the
            // centre unless a pointer also pressed this frame.
            tapped = true;
            e.input.keysDown.push_back("space");
            return true;
        }
        if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK) {
            e.input.keysDown.push_back("escape");
            return true;
        }
        return false;
    default: return false;
    }
}

void FrameInput::Apply(Session& session) const {
    engine::Engine& e = session.engine();
    if (tapped) session.Tap(tapAt.x, tapAt.y);
    if (pointerPress) e.input.pointerHeld = true;
    // The press is applied first, so a quick click within one frame is both held and released
    // here. A release with nothing held is ignored.
    if (released && e.input.pointerHeld) {
        e.input.pointerHeld = false;
        e.input.pointerUp = true;
        // Pressed at x 0.2 and lifted at 0.8 in one frame, the pointer stays at 0.2, where Tap put
        // it.
        if (!tapped) e.input.pointerPos = releaseAt;
    }
}

} // namespace app
