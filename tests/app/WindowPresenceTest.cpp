// The desktop pauses while the player is away from the window and carries on when they are back.
#include "app/WindowPresence.h"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace {

using C = WindowChange;

// Focus and visibility have to be tracked apart. A single flag set by the latest change would fail
// two rows: focus gained while minimised, and restored while another window holds the focus, both
// of which must still count as away.
TEST(WindowPresenceTest, AwayWhileMinimisedHiddenOrUnfocused) {
    struct Case {
        const char* what;
        std::vector<C> changes;
        bool away;
    };
    const Case cases[] = {
        {"a new window plays, even where no focus event ever comes", {}, false},
        {"another window takes the focus", {C::FocusLost}, true},
        {"the focus comes back", {C::FocusLost, C::FocusGained}, false},
        {"minimised", {C::Minimised}, true},
        {"minimised then restored", {C::Minimised, C::FocusLost, C::Restored, C::FocusGained}, false},
        {"restored but another window still has the focus", {C::FocusLost, C::Minimised, C::Restored}, true},
        {"focus back while still minimised", {C::Minimised, C::FocusGained}, true},
        {"hidden and shown", {C::Hidden, C::Shown}, false},
        {"hidden", {C::Hidden}, true},
    };
    for (const Case& c : cases) {
        // Each row starts from a new object, so the empty list of changes tests the initial state
        // and no row inherits another's.
        WindowPresence p;
        for (C change : c.changes) p.Apply(change);
        EXPECT_EQ(p.Away(), c.away) << c.what;
    }
}

} // namespace
} // namespace app
