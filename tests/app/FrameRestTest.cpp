// A frame whose picture is already on the screen is not drawn again; any change that shows
// is drawn, and what is only asked for ahead changes nothing on the screen.
#include "app/FrameRest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "app/Session.h"
#include "engine/DrawList.h"
#include "engine/IdleSettle.h"
#include "frontend/StartUIController.h"

namespace app {
namespace {

class FrameRestTest : public ::testing::Test {
protected:
    FrameRestTest() {
        _dir = ::testing::TempDir() + "tl-rest-XXXXXX";
        if (!::mkdtemp(_dir.data())) ADD_FAILURE() << "mkdtemp failed";
    }
    ~FrameRestTest() override {
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }
    void Start() {
        Options o;
        o.headless = true;
        o.seed = 3;
        o.dataDir = _dir;
        o.echoLog = false;
        ASSERT_EQ(_session.Setup(o), 0);
        for (int i = 0; i < 240; ++i) _session.Frame(); // the splash lifts and the menu settles
    }
    engine::DrawList List() { return engine::CollectDrawList(_session.engine(), nullptr, {1080, 1920}); }
    // Draws `frames` frames as a resting front end would, stepping the game before each when
    // asked; returns how many were drawn.
    int Show(int frames, bool step) {
        const int before = _rest.drawn();
        for (int i = 0; i < frames; ++i) {
            if (step) _session.Frame();
            engine::DrawList list = List();
            if (_rest.NeedsDrawing(list)) _rest.Drew(std::move(list));
            else _rest.Rested();
        }
        return _rest.drawn() - before;
    }
    std::string _dir;
    Session _session;
    FrameRest _rest;
};

TEST_F(FrameRestTest, AScreenAtRestDrawsNoFrame) {
    Start();
    // The window away, or woken by an event between steps: the game stands still.
    EXPECT_EQ(Show(1, false), 1);
    EXPECT_EQ(Show(120, false), 0) << "nothing moved, so nothing was drawn";
    EXPECT_EQ(_rest.rested(), 120);
    _rest.Lost();
    EXPECT_EQ(Show(30, false), 1) << "a window that lost its picture gets it back once";
    // The menu's idle animations (the character's breath, the play button's pulse) run on.
    EXPECT_EQ(Show(60, true), 60);
}

// The height of the character's picture on the field, in world units (0 when none shows).
float CharacterHeight(const engine::DrawList& l) {
    for (const engine::DrawItem& d : l.items)
        if (d.kind == engine::DrawItem::Kind::Sprite && d.sprite.rfind("char_", 0) == 0) return d.size.y;
    return 0;
}

TEST_F(FrameRestTest, AMenuLeftAloneSettlesStillAndTheFirstInputWakesIt) {
    Start();
    // Stepped on with no input, well past the settling: the breath eases out, never jumping
    // by more than it moves in a frame of breathing.
    const int settleFrames = static_cast<int>((engine::kIdleSettleSeconds + 3) * 60) - 240;
    float last = CharacterHeight(List()), largestStep = 0;
    ASSERT_GT(last, 0);
    for (int i = 0; i < settleFrames; ++i) {
        _session.Frame();
        const float h = CharacterHeight(List());
        largestStep = std::max(largestStep, std::fabs(h - last));
        last = h;
    }
    EXPECT_LT(largestStep, 0.01f) << "the breath settled with a jump";
    Show(1, false);
    EXPECT_EQ(Show(120, true), 0) << "a menu left alone stands still, and is not drawn again";
    // The pointer moves: the breath and the Play button's beat come back.
    _session.engine().input.stirred = true;
    EXPECT_GE(Show(60, true), 30) << "the first input woke the idle animations";
    // And settle again when the player leaves once more.
    for (int i = 0; i < static_cast<int>((engine::kIdleSettleSeconds + 3) * 60); ++i) _session.Frame();
    Show(1, false);
    EXPECT_EQ(Show(60, true), 0);
}

TEST_F(FrameRestTest, EveryChangeThatShowsIsDrawnAndWhatIsAskedAheadIsNot) {
    Start();
    const engine::DrawList base = List();
    ASSERT_FALSE(base.items.empty());
    ASSERT_FALSE(base.ui.empty());
    const struct {
        const char* what;
        std::function<void(engine::DrawList&)> change;
        bool drawn;
    } cases[] = {
        {"nothing", [](engine::DrawList&) {}, false},
        {"art asked for ahead", [](engine::DrawList& l) { l.uiAhead.push_back(l.ui.front()); }, false},
        {"field art asked for ahead", [](engine::DrawList& l) { l.itemsAhead.push_back(l.items.front()); }, false},
        {"a sprite moved", [](engine::DrawList& l) { l.items.back().centre.x += 0.01f; }, true},
        {"a sprite faded", [](engine::DrawList& l) { l.items.back().color.a *= 0.5f; }, true},
        {"an interface image grew", [](engine::DrawList& l) { l.ui.front().size.x += 1; }, true},
        {"a text changed", [](engine::DrawList& l) {
             for (auto& d : l.ui)
                 if (!d.lines.empty()) {
                     d.lines.front().text += "!";
                     return;
                 }
             l.ui.front().sprite += "?"; // no text on the screen: change an image instead
         }, true},
        {"the camera moved", [](engine::DrawList& l) { l.cameraCentre.y += 0.1f; }, true},
        {"the background turned", [](engine::DrawList& l) { l.background.r = 1 - l.background.r; }, true},
        {"an item went", [](engine::DrawList& l) { l.items.pop_back(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameRest rest;
        engine::DrawList first = base;
        rest.Drew(std::move(first));
        engine::DrawList next = base;
        c.change(next);
        EXPECT_EQ(rest.NeedsDrawing(next), c.drawn);
    }
}

} // namespace
} // namespace app
