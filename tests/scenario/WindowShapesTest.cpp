// Every window shape from the tallest phones (9:21) to wide desktop windows (21:9) shows the
// whole width of the field and the whole interface: the view is fitted again for each shape,
// the field's 10.8 units of width are always in view, and no image or text of the interface
// lies outside the screen, on the menu after a run and in a level.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/Desktop.h"
#include "app/Session.h"
#include "core/StatePersister.h"
#include "engine/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "frontend/StartUIController.h"
#include "support/GameRun.h"

namespace {

struct Shape {
    const char* name;
    int w, h; // window pixels
};
const Shape kShapes[] = {
    {"9:21 phone", 420, 980}, {"9:19.5 phone", 443, 960}, {"1:2 phone", 480, 960},    {"9:16 phone", 540, 960},
    {"3:4 tablet", 720, 960}, {"4:3 window", 1280, 960},  {"21:9 window", 2240, 960},
};

class WindowShapesTest : public tltest::ScratchDirTest {
protected:
    // Fits the game to a window of the shape (as a resize does) and says what does not fit.
    std::string Misfits(const Shape& s) {
        engine::Engine& e = session.engine();
        std::string error;
        if (!app::WriteScreenshot(e, dir + "/shot.png", s.w, s.h, error)) return "no picture: " + error;
        std::ostringstream out;
        const engine::Camera* cam = e.mainCamera();
        const float viewW = 2 * cam->orthographicSize * cam->aspect, viewH = 2 * cam->orthographicSize;
        if (viewW < 10.8f - 1e-3f) out << "the field is cut to " << viewW << " units wide; ";
        if (viewH < 19.2f - 1e-3f) out << "the view is only " << viewH << " units tall; ";
        const engine::Vec2 screen = e.input.screenSize;
        for (auto* rt : e.FindObjectsOfType<engine::ui::RectTransform>()) {
            engine::GameObject& g = rt->gameObject();
            auto* img = g.GetComponent<engine::ui::Image>();
            auto* txt = g.GetComponent<engine::ui::Text>();
            if (!g.activeInHierarchy() || (!img && !txt)) continue;
            if ((img && (!img->enabled() || img->DrawnColor().a <= 0)) ||
                (txt && (!txt->enabled() || txt->color.a <= 0)))
                continue;
            const engine::ui::Canvas* canvas = engine::ui::Canvas::Of(g);
            if (!canvas) continue;
            const engine::ui::Rect c = canvas->RectFor(screen), r = rt->WorldRect(screen);
            constexpr float kSlack = 1; // canvas units
            if (r.x < c.x - kSlack || r.y < c.y - kSlack || r.x + r.w > c.x + c.w + kSlack ||
                r.y + r.h > c.y + c.h + kSlack)
                out << g.name() << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h << " outside " << c.w << "x"
                    << c.h << "; ";
        }
        return out.str();
    }
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i) session.Frame();
    }
    app::Session session;
};

TEST_F(WindowShapesTest, EveryShapeShowsTheWholeFieldWidthAndTheWholeInterface) {
    app::Options o;
    o.headless = true;
    o.seed = 5;
    o.dataDir = dir;
    o.echoLog = false;
    o.start = "pong";
    ASSERT_EQ(session.Setup(o), 0);
    Seconds(6.5f); // the endless run has ended: the menu with the score card
    ASSERT_EQ(session.scene().sp->gameState, GameState::GameDead);
    ASSERT_TRUE(session.scene().ui->uiShown());
    for (const Shape& s : kShapes) EXPECT_EQ(Misfits(s), "") << "menu, " << s.name;

    session.scene().ui->PlayButtonPressed();
    Seconds(2.5f); // the level runs: the progress bar with its two level circles
    ASSERT_EQ(session.scene().sp->gameType, GameType::Story);
    for (const Shape& s : kShapes) EXPECT_EQ(Misfits(s), "") << "level, " << s.name;
}

} // namespace
