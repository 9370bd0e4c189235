/*
 * Checks how a rect is placed from anchors, pivot, offset and size, how nested rects resolve
 * through their parents, and how scale and rotation change what is drawn and hit. The table of
 * placements calls Place on plain values, while the fixture tests build objects on a 1080 x 1920
 * canvas. There WorldRect gives the layout, and Drawn and ContainsPoint give the transformed
 * shape, so the two can be told apart. Coordinates start at the bottom left and y grows upwards.
 * The last test covers the canvas itself: its scale factor and its rect for different screens.
 */
#include <gtest/gtest.h>

#include "engine/ui/UiFixture.h"

namespace {

using engine::Vec2;
using engine::ui::Rect;
using engine::ui::RectTransform;

// Absolute slack for float rounding, in canvas units or pixels.
constexpr float kTol = 1e-3f;

// The expectations are non-fatal, so one wrong rect can report up to four fields, each labelled
// with the case.
void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kTol) << what;
    EXPECT_NEAR(got.y, want.y, kTol) << what;
    EXPECT_NEAR(got.w, want.w, kTol) << what;
    EXPECT_NEAR(got.h, want.h, kTol) << what;
}

TEST(RectTransformPlace, AnchorsPivotAndOffsetPlaceTheRect) {
    // The parent lies away from the origin and has unequal sides, so a result that dropped the
    // origin or swapped the axes would not match.
    const Rect parent{100, 200, 1000, 500};
    struct Case {
        const char* what;
        Vec2 aMin, aMax, pivot, pos, size;
        Rect want;
    };
    // Size is the anchor span times the parent's size, plus the size field; the pivot lands on the
    // anchor point plus the offset. For the bar: 1 * 1000 + 0 wide, 0 * 500 + 80 high, pivot at x
    // 600 and y 200 + 10, which puts its left edge at 600 - 0.5 * 1000 = 100.
    const Case cases[] = {
        {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {550, 425, 100, 50}},
        {"offset from the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {100, 50}, {580, 405, 100, 50}},
        {"top-right corner, pivot in its corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {990, 640, 100, 50}},
        {"bottom-left pivot", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 50}, {100, 200, 100, 50}},
        {"stretched both ways", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 200, 1000, 500}},
        {"stretched with a margin of 20", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {120, 220, 960, 460}},
        {"a bar along the bottom, 80 high", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 80}, {100, 210, 1000, 80}},
        {"left half", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 200, 500, 500}},
    };
    for (const auto& c : cases)
        ExpectRect(RectTransform::Place(parent, c.aMin, c.aMax, c.pivot, c.pos, c.size), c.want, c.what);
}

class RectTransformTest : public tltest::UiFixture {};

TEST_F(RectTransformTest, NestedRectsLayOutInTheirParentsAndSkipObjectsWithoutOne) {
    RectTransform* panel = Element("Panel", nullptr, {0, 300}, {600, 400});    // 240..840 x 1060..1460
    engine::GameObject* group = e.CreateObject("Group", &panel->gameObject()); // no rect: skipped
    RectTransform* bar = Element("Bar", group, {0, 0}, {-20, 40});
    // Anchored to the panel's top edge: 600 - 20 = 580 wide, centred on x 540, so it starts at
    // 250, and with the pivot on its top edge it starts 40 below 1460.
    bar->anchorMin = {0, 1};
    bar->anchorMax = {1, 1};
    bar->pivot = {0.5f, 1};
    ExpectRect(panel->WorldRect(), {240, 1060, 600, 400}, "panel");
    ExpectRect(bar->WorldRect(), {250, 1420, 580, 40}, "bar along the panel's top");

    // The canvas's own rect is the screen, whatever its rect transform says.
    auto* canvasRect = canvas->gameObject().AddComponent<RectTransform>();
    canvasRect->sizeDelta = {10, 10};
    ExpectRect(canvasRect->WorldRect(), {0, 0, 1080, 1920}, "canvas");
}

TEST_F(RectTransformTest, ScaleAndTurnApplyToTheDrawnRectAboutThePivotAndPassToChildren) {
    RectTransform* panel = Element("Panel", nullptr, {0, 0}, {400, 200}); // 340..740 x 860..1060
    // The anchors stay at the screen's centre (540, 960), so moving the pivot to the corner needs
    // the offset (-200, -100) to keep the same rect.
    panel->pivot = {0, 0};
    panel->anchoredPosition = {-200, -100};
    RectTransform* child = Element("Child", &panel->gameObject(), {100, 0}, {50, 50});
    panel->gameObject().SetLocalScale({0.5f, 0.5f, 1});

    const Vec2 screen{1080, 1920};
    ExpectRect(panel->WorldRect(), {340, 860, 400, 200}, "layout ignores the scale");
    engine::ui::DrawnRect d = panel->Drawn(screen);
    // Half the distance from the pivot to the centre: 340 + 200 * 0.5 and 860 + 100 * 0.5.
    EXPECT_NEAR(d.centre.x, 440, kTol) << "shrunk towards the bottom-left pivot";
    EXPECT_NEAR(d.centre.y, 910, kTol);
    EXPECT_NEAR(d.size.x, 200, kTol);
    EXPECT_NEAR(d.size.y, 100, kTol);
    d = child->Drawn(screen);
    EXPECT_NEAR(d.centre.x, 340 + 300 * 0.5f, kTol) << "the child shrinks with its parent";
    EXPECT_NEAR(d.size.x, 25, kTol);
    // At half scale the panel is drawn over 340..540 x 860..960.
    EXPECT_TRUE(panel->ContainsPoint({345, 865}, screen));
    EXPECT_FALSE(panel->ContainsPoint({700, 1000}, screen)) << "inside the layout, outside the drawing";

    panel->gameObject().SetLocalScale({1, 1, 1});
    panel->gameObject().SetLocalEulerAngles({0, 0, 90});
    d = panel->Drawn(screen);
    EXPECT_NEAR(d.rotation, 90, kTol);
    // The centre was (200, 100) from the pivot; a counter-clockwise quarter turn makes that (-100,
    // 200), so the panel now covers 140..340 x 860..1260.
    EXPECT_NEAR(d.centre.x, 240, kTol) << "turned a quarter about its bottom-left corner";
    EXPECT_NEAR(d.centre.y, 1060, kTol);
    EXPECT_TRUE(panel->ContainsPoint({300, 1200}, screen));
    EXPECT_FALSE(panel->ContainsPoint({600, 900}, screen));

    panel->gameObject().SetLocalScale({0, 1, 1});
    EXPECT_FALSE(panel->ContainsPoint({340, 900}, screen)) << "scaled to nothing: nothing to hit";
}

TEST(CanvasTest, ScaleFactorAndRectFollowTheScreen) {
    engine::Engine e;
    auto* c = e.CreateObject("Canvas")->AddComponent<engine::ui::Canvas>();
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    };
    // The match value blends the logarithms of the two ratios to 1080 x 1920. For 2160 x 1920
    // these are 2 and 1, and half-way gives the square root of 2; matched by height, 2400 / 1920
    // gives 1.25.
    const Case cases[] = {
        {{1080, 1920}, 0.5f, 1},        {{540, 960}, 0.5f, 0.5f},
        {{2160, 1920}, 0.5f, 1.41421f},                    // twice as wide: half-way on a log scale
        {{1080, 2400}, 0, 1},                              // a taller phone matched by width keeps the width
        {{1080, 2400}, 1, 1.25f},       {{0, 0}, 0.5f, 1}, // no screen yet
    };
    for (const auto& k : cases) {
        c->matchWidthOrHeight = k.match;
        EXPECT_NEAR(c->ScaleFactor(k.screen), k.scale, 1e-4f) << k.screen.x << "x" << k.screen.y;
    }
    // Matched by width the factor is 1, so the canvas keeps all 2400 units of height. Unlike
    // ScaleFactor, rect takes its screen from the engine's input.
    c->matchWidthOrHeight = 0;
    e.input.screenSize = {1080, 2400};
    ExpectRect(c->rect(), {0, 0, 1080, 2400}, "a taller screen shows more canvas");
}

} // namespace
