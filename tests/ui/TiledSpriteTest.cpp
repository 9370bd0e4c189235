// The tiled background: the grid it lays out, the counts it works out from the view, and that
// the tiles live exactly while the component is enabled.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "engine/Renderers.h"
#include "support/GameFixture.h"
#include "ui/TiledSprite.h"
#include "ui/UiTestSupport.h"

namespace {

constexpr const char* kNoRenderer = "There is no renderer available to fill background.";

// A 2 x 1 tile.
engine::GameObject* MakeTile(engine::Engine& e) {
    engine::GameObject* go = e.CreateObject("Tile");
    // The sides differ, so a layout that measured the wrong one would put its tiles in the wrong
    // places.
    go->AddComponent<engine::SpriteRenderer>()->size = {2, 1};
    return go;
}

class TiledSpriteTest : public tltest::EngineFixture {
protected:
    // Half the view is 5 high and 5 * 0.5 = 2.5 wide; the test that works the counts out rests on
    // these numbers.
    void SetUp() override { cam = tltest::MakeMainCamera(e, 0.5f, 5); }

    // A background made inactive, set up, then switched on.
    TiledSprite* MakeBackground(int columns, int rows, engine::Prefab tile = MakeTile) {
        background = e.CreateObject("Background");
        // The object stays off while the fields are filled in, so the component finds its counts
        // and template already set when it is switched on. One frame is played before a test
        // looks.
        background->SetActive(false);
        auto* t = background->AddComponent<TiledSprite>();
        t->columns = columns;
        t->rows = rows;
        t->tileTemplate = std::move(tile);
        background->SetActive(true);
        Frames(1);
        return t;
    }
    int LiveTiles() const { return static_cast<int>(background->children().size()); }

    engine::Camera* cam = nullptr;
    engine::GameObject* background = nullptr;
};

TEST_F(TiledSpriteTest, LaysTheGridOutAroundTheOrigin) {
    TiledSprite* t = MakeBackground(1, 2);

    // A set drops duplicates, so two tiles on one spot would not show here; the count of eight
    // children further down closes that gap.
    std::set<std::pair<float, float>> at;
    for (const auto& tile : t->objects) {
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->parent(), background);
        EXPECT_FLOAT_EQ(tile->rotationZ(), 0);
        at.insert({tile->position().x, tile->position().y});
    }
    // The counts are per side of the origin: 1 column and 2 rows give 2 x 4 tiles. Centres sit
    // half a tile off the axes, at x = 1 and y = 0.5 and 1.5 with both signs.
    const std::set<std::pair<float, float>> expected{{-1, -1.5f}, {-1, -0.5f}, {-1, 0.5f}, {-1, 1.5f},
                                                     {1, -1.5f},  {1, -0.5f},  {1, 0.5f},  {1, 1.5f}};
    EXPECT_EQ(at, expected);
    EXPECT_EQ(LiveTiles(), 8);
    EXPECT_EQ(e.ObjectCount(), 2u + 8u) << "camera, background and the tiles; no spare copy";
}

TEST_F(TiledSpriteTest, WorksTheCountsOutFromTheViewAndKeepsThem) {
    // Half the view is 2.5 x 5: two 2-wide columns and five 1-high rows on each side.
    TiledSprite* t = MakeBackground(0, 0);
    // 2.5 / 2 = 1.25 has to round up to 2, or a strip at the edge would stay bare; 5 / 1 is
    // exactly 5.
    EXPECT_EQ(t->columns, 2);
    EXPECT_EQ(t->rows, 5);
    EXPECT_EQ(LiveTiles(), 4 * 10);

    // A half view of 5 x 10 would now call for 3 columns and 10 rows. Staying at 2 and 5 shows
    // that the first result was kept in the fields and is not worked out again.
    cam->orthographicSize = 10;
    t->Redraw();
    Frames(1);
    EXPECT_EQ(t->columns, 2);
    EXPECT_EQ(t->rows, 5);
    EXPECT_EQ(LiveTiles(), 4 * 10);
}

TEST_F(TiledSpriteTest, TilesLiveWhileEnabled) {
    TiledSprite* t = MakeBackground(1, 1);
    t->SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(t->objects.empty());
    EXPECT_EQ(LiveTiles(), 0);

    t->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(LiveTiles(), 4);
    // No frame runs between off and on, so old and new tiles would both be counted, 8 in place of
    // 4, if the first set were left behind.
    background->SetActive(false);
    background->SetActive(true);
    Frames(1);
    EXPECT_EQ(LiveTiles(), 4) << "switching the object off and on rebuilds, never piles up";
}

struct BadTemplateCase {
    const char* name;
    engine::Prefab tile;
    const char* error; // logged line, or null for none
};

class TiledSpriteTemplateTest : public TiledSpriteTest, public ::testing::WithParamInterface<BadTemplateCase> {};

TEST_P(TiledSpriteTemplateTest, BuildsNothingFromATemplateItCannotTile) {
    const BadTemplateCase& c = GetParam();
    TiledSprite* t = MakeBackground(2, 2, c.tile);
    EXPECT_TRUE(t->objects.empty());
    // The two are the camera and the background; a template copy left behind would make it three.
    EXPECT_EQ(e.ObjectCount(), 2u) << "the copy looked at is gone again";
    // A case without an error line must leave the log empty, not merely lack a certain message.
    if (c.error) EXPECT_TRUE(Logged(c.error));
    else EXPECT_TRUE(log.empty()) << log.front();
}

INSTANTIATE_TEST_SUITE_P(
    Templates, TiledSpriteTemplateTest,
    ::testing::Values(BadTemplateCase{"NoRenderer", [](engine::Engine& e) { return e.CreateObject("Bare"); },
                                      kNoRenderer},
                      BadTemplateCase{"TrailIsNotASprite",
                                      [](engine::Engine& e) {
                                          // This object does have a renderer, so the
                                          // missing-renderer message is not due; it is passed over
                                          // in silence.
                                          engine::GameObject* go = e.CreateObject("Trail");
                                          go->AddComponent<engine::TrailRenderer>();
                                          return go;
                                      },
                                      nullptr},
                      BadTemplateCase{"TileWithoutSize",
                                      [](engine::Engine& e) {
                                          engine::GameObject* go = e.CreateObject("Flat");
                                          // One zero side is enough to refuse the tile, even with
                                          // the height good and both counts given.
                                          go->AddComponent<engine::SpriteRenderer>()->size = {0, 1};
                                          return go;
                                      },
                                      "the tile has no size"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
