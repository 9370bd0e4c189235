// Whether the player is with the game: the desktop pauses the run and the sound while the
// window is minimised, hidden or in the background, and carries on when it comes back.
#pragma once

namespace app {

enum class WindowChange { FocusLost, FocusGained, Minimised, Restored, Hidden, Shown };

struct WindowPresence {
    // A window starts shown and, as far as we know, focused: some desktops (and a bare X
    // server) never send a focus event, and a game that waited for one would never start.
    bool focused = true;
    bool minimised = false;
    bool hidden = false;

    void Apply(WindowChange c) {
        switch (c) {
        case WindowChange::FocusLost: focused = false; break;
        case WindowChange::FocusGained: focused = true; break;
        case WindowChange::Minimised: minimised = true; break;
        case WindowChange::Restored: minimised = false; break;
        case WindowChange::Hidden: hidden = true; break;
        case WindowChange::Shown: hidden = false; break;
        }
    }
    bool Away() const { return minimised || hidden || !focused; }
};

} // namespace app
