/*
 * Follows a sprite from its SVG file to the list of things to draw. The catalogue tests check how
 * a size is read from the SVG root and turned into world units. The others build a small scene
 * with a main camera and call CollectDrawList, which gives the visible sprites in drawing order
 * and, in a separate list, hidden ones marked to be drawn ahead. No step of the engine is run in
 * between, so the lists reflect the scene exactly as it was set up.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Renderers.h"
#include "engine/Sprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawAhead.h"

namespace {

TEST(SpriteCatalog, ReadsTheSizeFromTheSvgRoot) {
    struct Case {
        const char* svg;
        bool ok;
        float w, h;
    };
    // Quotes of either kind, and commas or spaces between the numbers, are accepted. Plain and px
    // sizes count as they stand, while other units and a zero width are refused.
    const Case cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80" viewBox="0 0 80 80">)", true, 80, 80},
        {R"(<?xml version="1.0"?><svg viewBox='0,0,130,90'>)", true, 130, 90},
        {R"(<svg width="70px" height="100px">)", true, 70, 100},
        {R"(<svg data-viewBox="1 2 3 4" width="10" height="20">)", true, 10, 20}, // not the attribute
        {R"(<svg width="10cm" height="20cm">)", false, 0, 0},
        {R"(<svg viewBox="0 0 0 10">)", false, 0, 0},
        {R"(<html>)", false, 0, 0},
    };
    for (const auto& c : cases) {
        engine::Vec2 size;
        EXPECT_EQ(engine::SpriteCatalog::ReadSvgSize(c.svg, size), c.ok) << c.svg;
        if (c.ok) {
            EXPECT_EQ(size, (engine::Vec2{c.w, c.h})) << c.svg;
        }
    }
}

TEST(SpriteCatalog, TheShippedArtIsAllReadable) {
    engine::SpriteCatalog cat;
    std::string problems;
    const int n = cat.LoadFolder(std::string(TL_SOURCE_DIR) + "/assets/art", &problems);
    EXPECT_TRUE(problems.empty()) << problems;
    // An empty folder would report no problems either, so at least one sprite must have been
    // loaded.
    EXPECT_GT(n, 0);
    const engine::SpriteInfo* coin = cat.Find("coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_NEAR(coin->size.x, 0.8f, 1e-5f) << "100 view-box units to the world unit";
}

TEST(DrawList, SortsByLayerThenOrderThenCreationAndLeavesOutWhatIsNotSeen) {
    engine::Engine e;
    auto* cam = e.CreateObject("Cam")->AddComponent<engine::Camera>();
    e.SetMainCamera(cam);
    auto sprite = [&](const char* name, int layer, int order, engine::Vec3 at) {
        engine::GameObject* g = e.CreateObject(name);
        g->SetPosition(at);
        auto* s = g->AddComponent<engine::SpriteRenderer>();
        s->sprite = name;
        s->sortingLayer = layer;
        s->sortingOrder = order;
        return s;
    };
    // Each sprite separates one sorting rule from the next: "back" comes first despite its order
    // of 99, because the layer is compared before the order, and "b" precedes "a" because equal
    // layer and order fall back to creation, not to the name.
    sprite("front", 10, 0, {});
    sprite("b", 0, 5, {});
    sprite("a", 0, 5, {});
    sprite("back", -10, 99, {});
    // These three are left out for different reasons: outside the camera's view, fully
    // transparent, and disabled.
    sprite("far", 0, 0, {50, 0, 0});
    sprite("hidden", 0, 0, {})->color.a = 0;
    sprite("off", 0, 0, {})->SetEnabled(false);
    const engine::DrawList list = engine::CollectDrawList(e);
    std::vector<std::string> names;
    for (const auto& d : list.items) names.push_back(d.sprite);
    EXPECT_EQ(names, (std::vector<std::string>{"back", "b", "a", "front"}));
    EXPECT_FLOAT_EQ(list.viewHeight, 19.2f);
}

TEST(DrawList, AFieldMarkedToBeDrawnAheadListsItsHiddenSpritesAtTheirOwnSize) {
    // The endless field is switched off until a run starts; its art is listed ahead meanwhile.
    // Sprites of unmarked objects and interface under a canvas are not the field's ahead.
    engine::Engine e;
    auto* cam = e.CreateObject("Cam")->AddComponent<engine::Camera>();
    e.SetMainCamera(cam);
    // Returns the object rather than the renderer so that one call can serve as the parent of
    // another.
    auto sprite = [&](const char* name, engine::GameObject* parent) {
        engine::GameObject* g = e.CreateObject(name, parent);
        auto* s = g->AddComponent<engine::SpriteRenderer>();
        s->sprite = name;
        s->size = {2, 1};
        return g;
    };
    engine::GameObject* field = e.CreateObject("Field");
    field->AddComponent<engine::ui::DrawAhead>();
    sprite("gate", field);
    // The inner call runs first, so "holder" is created before "coin", which sits two levels below
    // the marked field.
    engine::GameObject* coin = sprite("coin", sprite("holder", field));
    coin->SetLocalScale({0, 0, 1}); // an appear animation's start
    field->SetActive(false);
    sprite("unmarked", nullptr)->SetActive(false);
    // Carries the mark as well as a canvas, so it is the canvas that keeps its sprite out of the
    // ahead list.
    engine::GameObject* menu = e.CreateObject("Menu");
    menu->AddComponent<engine::ui::Canvas>();
    menu->AddComponent<engine::ui::DrawAhead>();
    sprite("interface", menu)->SetActive(false);

    const engine::DrawList list = engine::CollectDrawList(e);
    EXPECT_TRUE(list.items.empty()) << "hidden: nothing drawn";
    std::vector<std::string> names;
    for (const auto& d : list.itemsAhead) names.push_back(d.sprite);
    EXPECT_EQ(names, (std::vector<std::string>{"gate", "holder", "coin"}));
    // The coin's scale is zero in x and y, yet its base size must still be the 2 by 1 set on its
    // renderer.
    for (const auto& d : list.itemsAhead) EXPECT_EQ(d.baseSize, (engine::Vec2{2, 1})) << d.sprite;
}

TEST(DrawList, MirrorsAndFlipsBecomeNegativeSizes) {
    engine::Engine e;
    auto* cam = e.CreateObject("Cam")->AddComponent<engine::Camera>();
    e.SetMainCamera(cam);
    engine::GameObject* g = e.CreateObject("Enemy");
    auto* s = g->AddComponent<engine::SpriteRenderer>();
    s->sprite = "enemy";
    s->size = {2, 1};
    // Half a turn about y mirrors x, so the width of 2 becomes -2, while flipY turns the height of
    // 1 into -1. The sign carries the mirroring and the magnitude stays the sprite's size.
    g->SetLocalEulerAngles({0, -180, 0}); // faces right
    s->flipY = true;
    const auto list = engine::CollectDrawList(e);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_LT(list.items[0].size.x, 0);
    EXPECT_LT(list.items[0].size.y, 0);
    // Compared with a tolerance because the width has gone through a rotation.
    EXPECT_NEAR(std::fabs(list.items[0].size.x), 2, 1e-5f);
}

} // namespace
