/*
 * Builds small interfaces, collects them into draw lists and checks the order of the items, their
 * geometry in pixels and the list of hidden things prepared ahead. The fixture supplies the engine
 * and a canvas of order 0; the tests add elements and then read the collected result. Visible
 * items arrive in ui, and those under a DrawAhead mark in uiAhead, even while they are switched
 * off. Two tests collect for a 540 x 960 screen, where one canvas unit is half a pixel, so a value
 * left in canvas units shows up as twice too large.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/DrawList.h"
#include "engine/Sprites.h"
#include "engine/ui/DrawAhead.h"
#include "engine/ui/UiFixture.h"

namespace {

using engine::UiDrawItem;
using engine::Vec2;
using namespace engine::ui;

class UiDrawListTest : public tltest::UiFixture {};

TEST_F(UiDrawListTest, CanvasesDrawBottomFirstAndTheirElementsInHierarchyOrder) {
    // Created before the other elements but with the higher order, so going by creation order
    // would list it too early.
    Canvas* top = MakeCanvas("Top", 3);
    ImageAt("TopPanel", &top->gameObject(), {0, 0})->sprite = "top";
    engine::ui::Image* back = ImageAt("Back", nullptr, {0, 0});
    back->sprite = "back";
    ImageAt("Child", &back->gameObject(), {0, 0})->sprite = "child";
    ImageAt("Front", nullptr, {0, 0})->sprite = "front";
    // An alpha of 0 draws nothing, and neither does the bar below with a fill of 0; either would
    // add an entry to the order compared at the end.
    ImageAt("Clear", nullptr, {0, 0})->color.a = 0;
    auto* bar = ImageAt("Empty bar", nullptr, {0, 0});
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillAmount = 0;
    const engine::DrawList list = engine::CollectDrawList(e); // no camera: the interface still draws
    std::vector<std::string> order;
    for (const auto& d : list.ui) order.push_back(d.sprite);
    EXPECT_EQ(order, (std::vector<std::string>{"back", "child", "front", "top"}));
    EXPECT_TRUE(list.items.empty());
}

TEST_F(UiDrawListTest, ItemsAreInScreenPixelsWithTheLookAndFillApplied) {
    // Four times as wide as high: with the aspect preserved it fits the 400 x 400 rect as 400 x
    // 100, which is 200 x 50 pixels on the half-size screen.
    e.sprites().Add("wide", {4, 1});
    engine::ui::Image* img = ImageAt("Ring", nullptr, {100, 0}, {400, 400});
    img->sprite = "wide";
    img->overrideSprite = "wide";
    img->preserveAspect = true;
    img->material = Look::Closed;
    img->fillMethod = FillMethod::Radial360;
    // Past the full range on purpose: the item is expected to carry 1.
    img->fillAmount = 1.5f;
    img->tint = {1, 1, 1, 0.5f};
    img->gameObject().SetLocalScale({0.5f, 0.5f, 1});
    auto* t = Element("Title", nullptr, {0, 500}, {1000, 200})->gameObject().AddComponent<Text>();
    t->text = "Hello <link=\"x\">there</link>";
    t->fontSize = 100;
    t->font = "body";

    const engine::DrawList list = engine::CollectDrawList(e, nullptr, {540, 960}); // half the reference
    ASSERT_EQ(list.ui.size(), 2u);
    const UiDrawItem& d = list.ui[0];
    EXPECT_EQ(d.kind, UiDrawItem::Kind::Image);
    EXPECT_EQ(list.uiScreen, (Vec2{540, 960}));
    // The canvas centre 540 plus the offset 100, halved.
    EXPECT_NEAR(d.centre.x, 320, 1e-3f);
    EXPECT_NEAR(d.centre.y, 480, 1e-3f);
    EXPECT_NEAR(d.baseSize.x, 200, 1e-3f) << "the sprite's proportions inside the rect";
    EXPECT_NEAR(d.baseSize.y, 50, 1e-3f);
    // The object's own scale of 0.5 goes into size, while baseSize leaves it out.
    EXPECT_NEAR(d.size.x, 100, 1e-3f) << "and the scale";
    EXPECT_NEAR(d.color.r, 0.45f, 1e-4f) << "closed: darkened";
    EXPECT_NEAR(d.color.a, 0.5f, 1e-4f) << "the button's tint";
    EXPECT_FLOAT_EQ(d.fillAmount, 1);

    const UiDrawItem& tx = list.ui[1];
    EXPECT_EQ(tx.kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(tx.font, "body");
    EXPECT_NEAR(tx.fontSize, 50, 1e-3f);
    ASSERT_EQ(tx.lines.size(), 1u);
    EXPECT_EQ(tx.lines[0].text, "Hello there");
    ASSERT_EQ(tx.lines[0].links.size(), 1u);
    // Link positions count characters of the text with its tags removed; "Hello " takes 0 to 5.
    EXPECT_EQ(tx.lines[0].links[0].begin, 6u);
    EXPECT_NEAR(tx.lines[0].top, (200 - 120) / 2 * 0.5f, 1e-3f);
}

TEST_F(UiDrawListTest, HiddenInterfaceMarkedAheadIsListedAsItWillFirstShow) {
    // A menu whose panel is switched off and pops from nothing, with a label, a child canvas of
    // its own and an image with no art; and an unmarked window switched off.
    engine::ui::Image* menu = ImageAt("Menu", nullptr, {0, 0}, {600, 400});
    menu->sprite = "menu";
    // The mark covers the menu's descendants too, but the expected list leaves out the text, the
    // image without a sprite and what sits on a nested canvas.
    menu->gameObject().AddComponent<DrawAhead>();
    engine::ui::Image* panel = ImageAt("Panel", &menu->gameObject(), {0, 100}, {300, 200});
    panel->sprite = "panel";
    // Alpha 0, scale 0 and the inactive state would each keep the panel from being seen; it must
    // be listed in spite of all three, with a visible alpha.
    panel->color.a = 0;
    panel->gameObject().SetLocalScale({0, 0, 1});
    panel->gameObject().SetActive(false);
    ImageAt("Plain", &menu->gameObject(), {0, 0})->sprite = "";
    Element("Label", &menu->gameObject(), {0, 0}, {300, 100})->gameObject().AddComponent<Text>()->text = "SCORE";
    Canvas* own = MakeCanvas("Own", 5);
    // Moved under the menu, yet its image stays out of the list because it belongs to another
    // canvas.
    own->gameObject().SetParent(&menu->gameObject());
    ImageAt("OnItsOwnCanvas", &own->gameObject(), {0, 0})->sprite = "own";
    engine::ui::Image* window = ImageAt("Window", nullptr, {0, 0});
    window->sprite = "window";
    window->gameObject().SetActive(false);
    menu->gameObject().SetActive(false);

    const engine::DrawList list = engine::CollectDrawList(e, nullptr, {540, 960});
    EXPECT_TRUE(list.ui.empty()) << "hidden: nothing drawn";
    std::vector<std::string> ahead;
    for (const auto& d : list.uiAhead) ahead.push_back(d.sprite);
    EXPECT_EQ(ahead, (std::vector<std::string>{"menu", "panel"}));
    ASSERT_EQ(list.uiAhead.size(), 2u);
    const UiDrawItem& p = list.uiAhead[1];
    EXPECT_NEAR(p.baseSize.x, 150, 1e-3f) << "laid out at half the reference";
    EXPECT_EQ(p.size, p.baseSize) << "at its own size, not the pop's start";
    EXPECT_GT(p.color.a, 0);

    // Shown, it is drawn as well and still listed (the renderer skips what it has).
    menu->gameObject().SetActive(true);
    // The panel is still switched off here, so the count also shows that an active menu keeps its
    // hidden child listed.
    EXPECT_EQ(engine::CollectDrawList(e, nullptr, {540, 960}).uiAhead.size(), 2u);
}

} // namespace
