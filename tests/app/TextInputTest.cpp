// The window's keyboard while the game wants text (the boards' name editor) and while it does
// not: typed text, Backspace and Enter reach the game only while it wants text, and Space then
// types instead of tapping.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/SdlInput.h"
#include "engine/Engine.h"
#include "engine/backend/sdl/SdlVideo.h"

namespace app {
namespace {

// The event is zeroed first, so a field the tests do not set, such as the modifiers, reads as
// none. `repeat` marks the key-downs that a held key goes on sending.
SDL_Event Key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = sym;
    ev.key.repeat = repeat ? 1 : 0;
    return ev;
}

// strncpy leaves the last byte of the fixed buffer alone, and the zeroed event already holds the
// terminator there. Longer text would be cut to fit.
SDL_Event Typed(const char* text) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    std::strncpy(ev.text.text, text, sizeof ev.text.text - 1);
    return ev;
}

TEST(TextInput, KeysReachTheGameAsTextOnlyWhileItWantsText) {
    engine::sdl::SdlVideo video;
    std::string error;
    ASSERT_TRUE(video.OpenImage(108, 192, error)) << error;
    struct Case {
        const char* name;
        bool wantsText;
        std::vector<SDL_Event> events;
        std::string text;
        std::vector<std::string> keys;
        bool tapped;
    };
    // One press of Space reaches the window as a key-down and then a text event. The case that
    // wants text feeds both and expects a single space and no key, since acting on both would type
    // and tap at once.
    const Case cases[] = {
        {"text typed", true, {Typed("Ann"), Typed("\xc3\xa9")}, "Ann\xc3\xa9", {}, false},
        {"text while none is wanted", false, {Typed("Ann")}, "", {}, false},
        {"space types", true, {Key(SDLK_SPACE), Typed(" ")}, " ", {}, false},
        {"space taps", false, {Key(SDLK_SPACE)}, "", {"space"}, true},
        {"backspace held repeats", true, {Key(SDLK_BACKSPACE), Key(SDLK_BACKSPACE, true)}, "", {"backspace", "backspace"}, false},
        {"backspace while none is wanted", false, {Key(SDLK_BACKSPACE)}, "", {}, false},
        {"enter, and its repeat once", true, {Key(SDLK_RETURN), Key(SDLK_RETURN, true), Key(SDLK_KP_ENTER)}, "", {"return", "return"}, false},
        {"escape goes back either way", true, {Key(SDLK_ESCAPE)}, "", {"escape"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        // Set before the events are taken, because it decides whether they become text or keys. A
        // new engine and FrameInput per case keep text and taps from carrying over.
        e.input.wantsText = c.wantsText;
        FrameInput input;
        for (const SDL_Event& ev : c.events) input.Take(ev, e, video);
        EXPECT_EQ(e.input.text, c.text);
        EXPECT_EQ(e.input.keysDown, c.keys);
        EXPECT_EQ(input.tapped, c.tapped);
    }
}

} // namespace
} // namespace app
