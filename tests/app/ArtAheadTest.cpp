// A window of the menu that comes up in one frame (the chest) has its art made before it shows,
// while the menu stands: the frames that first show it rasterise none of it. Drawn at the full
// 1080x1920, where what is made ahead is largest: kept too tightly, it would be dropped again
// before it shows.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/SdlInput.h"
#include "app/Session.h"
#include "engine/DrawList.h"
#include "engine/backend/sdl/SdlVideo.h"
#include "frontend/ChestNodeController.h"
#include "frontend/StartUIController.h"

namespace app {
namespace {

// The game on its start screen, every frame drawn into an image as a window would draw it.
class Game {
public:
    explicit Game(const std::string& dir) {
        Options o;
        o.headless = true;
        o.seed = 3;
        o.dataDir = dir;
        o.echoLog = false;
        started = session.Setup(o) == 0;
        std::string error;
        started = started && video.OpenImage(1080, 1920, error);
        if (!started) return;
        for (int i = 0; i < 240; ++i) Frame(); // the splash lifts and the menu settles
    }
    void Frame() {
        session.Frame();
        engine::Engine& e = session.engine();
        FitView(e, video.viewport());
        video.Draw(engine::CollectDrawList(e), e.sprites());
        video.Present();
    }
    bool started = false;
    Session session;
    engine::sdl::SdlVideo video;
};

TEST(ArtAhead, AWindowOfTheMenuShowsWithItsArtMadeAhead) {
    std::string dir = ::testing::TempDir() + "tl-ahead-XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const struct {
        const char* what;
        std::function<engine::GameObject*(StartUIController&)> node;
        std::function<void(StartUIController&)> open;
    } cases[] = {
        {"the chest at a run's end", [](StartUIController& ui) { return &ui._chestNodeController.Get()->gameObject(); },
         [](StartUIController& ui) { ui.ShowChestAfterGame(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Game game(dir + "/" + c.what);
        ASSERT_TRUE(game.started);
        engine::GameObject* node = c.node(*game.session.scene().ui);
        ASSERT_NE(node, nullptr);
        ASSERT_FALSE(node->activeSelf());
        game.video.WaitForAhead(); // the menu's spare time, all of it
        const int before = game.video.lastDraw().ui;
        c.open(*game.session.scene().ui);
        ASSERT_TRUE(node->activeSelf()) << "it opened";
        // The window grows in over its first frames: none of them rasterises its art.
        int most = 0;
        for (int i = 0; i < 30; ++i) {
            game.Frame();
            most = std::max(most, game.video.lastDraw().ui);
            EXPECT_EQ(game.video.lastDraw().artRasterised, 0) << "frame " << i << " after it opened";
        }
        EXPECT_GT(most, before) << "the window's images and texts were drawn";
        game.session.Shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
} // namespace app
