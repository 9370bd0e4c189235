// A window of the menu that comes up in one frame (the chest) has its art made before it shows,
// while the menu stands: the frames that first show it rasterise none of it. Drawn at the full
// 1080x1920, where what is made ahead is largest: kept too tightly, it would be dropped again
// before it shows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SdlInput.h"
#include "app/Session.h"
#include "content/GameScene.h"
#include "gameplay/MainGameManager.h"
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

// The sizes, in world units, at which a sprite is asked for ahead, or drawn, in a list.
std::vector<engine::Vec2> SizesOf(const std::vector<engine::DrawItem>& items, const std::string& sprite) {
    std::vector<engine::Vec2> sizes;
    for (const engine::DrawItem& d : items)
        if (d.sprite == sprite) sizes.push_back(d.baseSize);
    return sizes;
}

TEST(ArtAhead, ALevelsCorridorIsAskedForAtTheSizeItShowsBeforeTheLevelIsBuilt) {
    // The floor and the walls are fitted to the corridor as the level is built, in the frame the
    // splash opens on it; asked for at another size, their art would be made in that frame.
    std::string dir = ::testing::TempDir() + "tl-ahead-XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    Game game(dir);
    ASSERT_TRUE(game.started);
    engine::Engine& e = game.session.engine();
    game.session.scene().gm->StartStoryMode();
    // The frames before the build: what they ask for ahead.
    std::vector<engine::DrawItem> asked;
    int frames = 0;
    for (; frames < 120 && SizesOf(engine::CollectDrawList(e).items, "story_block_floor").empty(); ++frames) {
        const engine::DrawList list = engine::CollectDrawList(e);
        asked.insert(asked.end(), list.itemsAhead.begin(), list.itemsAhead.end());
        game.Frame();
    }
    ASSERT_LT(frames, 120) << "the level's field showed";
    const engine::DrawList shown = engine::CollectDrawList(e);
    for (const char* sprite : {"story_block_floor", "story_block_wall"}) {
        SCOPED_TRACE(sprite);
        const std::vector<engine::Vec2> drawn = SizesOf(shown.items, sprite), ahead = SizesOf(asked, sprite);
        ASSERT_FALSE(drawn.empty());
        for (const engine::Vec2& d : drawn)
            EXPECT_TRUE(std::any_of(ahead.begin(), ahead.end(),
                                    [&](engine::Vec2 a) { return std::fabs(a.x - d.x) < 1e-4f && std::fabs(a.y - d.y) < 1e-4f; }))
                << "drawn at " << d.x << " x " << d.y << ", not asked for at that size ahead";
    }
    game.session.Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
} // namespace app
