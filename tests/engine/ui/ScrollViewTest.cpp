// The scroll view and drags through the pointer path: a press that moves becomes a drag and
// clicks nothing, the content follows the finger within its bounds, the normalised position and
// its change event, the release speed and the coasting after it, the spring back from an edge,
// the mask's clip (drawn and hit), and a layout element's preferred width.
#include <cmath>
#include <vector>

#include "engine/DrawList.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiFixture.h"

namespace {

using engine::Vec2;
namespace ui = engine::ui;

// A view 800 wide centred on the screen, its content 2000 wide starting at the view's left
// edge, with a button on the content at the view's centre.
class ScrollViewTest : public tltest::UiFixture {
protected:
    ScrollViewTest() {
        view = Element("View", nullptr, {0, 0}, {800, 400});
        view->gameObject().AddComponent<ui::Image>()->color = {0, 0, 0, 0};
        view->gameObject().AddComponent<ui::RectMask>();
        content = Element("Content", &view->gameObject(), {0, 0}, {2000, 400});
        content->anchorMin = content->anchorMax = {0, 0.5f};
        content->pivot = {0, 0.5f};
        sr = view->gameObject().AddComponent<ui::ScrollRect>();
        sr->content = content;
        sr->onValueChanged.Subscribe([this](Vec2 p) { changes.push_back(p.x); });
        sr->onEndDrag.Subscribe([this](const ui::PointerEventData&) { releaseSpeed = sr->velocity().x; });
        ui::Image* cellImg = ImageAt("Cell", &content->gameObject(), {0, 0}, {200, 200});
        cell = &cellImg->gameObject();
        cell->GetComponent<ui::RectTransform>()->anchorMin =
            cell->GetComponent<ui::RectTransform>()->anchorMax = {0, 0.5f};
        cell->GetComponent<ui::RectTransform>()->anchoredPosition = {400, 0};
        cell->AddComponent<ui::Button>()->onClick.Subscribe([this] { ++clicks; });
        Step();
    }

    // A finger pressed at `from` (canvas units from the screen's centre), moved evenly to `to`
    // over `frames` frames and lifted there.
    void Drag(Vec2 from, Vec2 to, int frames) {
        e.input.pointerDown = true;
        e.input.pointerHeld = true;
        e.input.pointerPos = View(from);
        Step();
        for (int i = 1; i <= frames; ++i) {
            e.input.pointerHeld = i < frames;
            e.input.pointerUp = i == frames;
            e.input.pointerPos = View(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
            Step();
        }
    }
    float ContentLeft() const { return content->WorldRect().x; }
    float ViewLeft() const { return view->WorldRect().x; }

    ui::RectTransform* view = nullptr;
    ui::RectTransform* content = nullptr;
    ui::ScrollRect* sr = nullptr;
    engine::GameObject* cell = nullptr;
    std::vector<float> changes;
    float releaseSpeed = 0;
    int clicks = 0;
};

TEST_F(ScrollViewTest, APressThatMovesIsADragAndClicksNothingWhileAStillOneClicks) {
    struct Case {
        float move; // canvas units the finger travels (one unit is one pixel here)
        int clicks; // clicks of the button under the press
        bool moved; // the content followed
    };
    const Case cases[] = {{0, 1, false}, {ui::kDragThreshold - 2, 1, false}, {-300, 0, true}};
    for (const Case& c : cases) {
        clicks = 0;
        sr->SetNormalizedPosition({0, 0});
        Step();
        const float before = ContentLeft();
        Drag({0, 0}, {c.move, 0}, 10);
        for (int i = 0; i < 60; ++i) Step(); // let any coasting end
        EXPECT_EQ(clicks, c.clicks) << "a move of " << c.move;
        EXPECT_EQ(ContentLeft() != before, c.moved) << "a move of " << c.move;
    }
}

TEST_F(ScrollViewTest, TheContentFollowsTheFingerAndTellsItsNormalisedPosition) {
    sr->inertia = false;
    Drag({300, 0}, {-300, 0}, 12); // 600 to the left: 600 of the 1200 the content can move
    EXPECT_NEAR(ContentLeft(), ViewLeft() - 600, 0.5f);
    EXPECT_NEAR(sr->horizontalNormalizedPosition(), 0.5f, 1e-3f);
    ASSERT_FALSE(changes.empty());
    EXPECT_NEAR(changes.back(), 0.5f, 1e-3f);
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_GT(changes[i], changes[i - 1]) << "each step reported once, in order";

    // Set from code: the edges are 0 and 1, and a value past them is taken as it is.
    const struct {
        float n;
        float left; // content left minus view left
    } places[] = {{0, 0}, {1, -1200}, {0.25f, -300}, {1.1f, -1320}};
    for (const auto& p : places) {
        sr->SetNormalizedPosition({p.n, 0});
        EXPECT_NEAR(ContentLeft() - ViewLeft(), p.left, 0.5f) << p.n;
        EXPECT_NEAR(changes.back(), p.n, 1e-4f);
    }
}

TEST_F(ScrollViewTest, AFastReleaseCoastsAndSlowsAndAPullPastTheEdgeSpringsBack) {
    Drag({300, 0}, {-100, 0}, 8); // 50 units a frame to the left: 3000 a second
    EXPECT_LT(releaseSpeed, -1500) << "the release speed follows the finger's";
    const float atRelease = ContentLeft();
    Step();
    const float firstStep = atRelease - ContentLeft();
    EXPECT_GT(firstStep, 0) << "it coasts on the way it went";
    for (int i = 0; i < 600; ++i) Step();
    EXPECT_EQ(sr->velocity().x, 0) << "and stops";
    EXPECT_GE(ContentLeft(), ViewLeft() - 1200 - 0.5f) << "within its bounds";

    // Pulled right past the first edge: it gives less than the finger, then comes back.
    sr->SetNormalizedPosition({0, 0});
    Step();
    Drag({-300, 0}, {100, 0}, 20);
    const float stretch = ContentLeft() - ViewLeft();
    EXPECT_GT(stretch, 0);
    EXPECT_LT(stretch, 400);
    for (int i = 0; i < 120; ++i) Step();
    EXPECT_NEAR(ContentLeft(), ViewLeft(), 0.5f);
}

TEST_F(ScrollViewTest, TheMaskClipsWhatIsDrawnAndWhatIsHit) {
    // The cell moved half out of the view on the left: its outer half is neither seen nor hit.
    cell->GetComponent<ui::RectTransform>()->anchoredPosition = {0, 0};
    std::vector<engine::UiDrawItem> items;
    ui::CollectUi(e, {1080, 1920}, items);
    const engine::UiDrawItem* drawn = nullptr;
    for (const auto& d : items)
        if (d.size.x > 150 && d.size.x < 250) drawn = &d;
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(drawn->clipped);
    EXPECT_NEAR(drawn->clip.x, 140, 0.5f); // the view's left edge in pixels
    EXPECT_NEAR(drawn->clip.w, 800, 0.5f);
    EXPECT_EQ(ui::Ui(e).Raycast(View({-350, 0})), cell) << "inside the view";
    EXPECT_NE(ui::Ui(e).Raycast(View({-450, 0})), cell) << "outside the view";
}

TEST_F(ScrollViewTest, ALayoutElementPrefersItsOwnWidthOrElseItsRects) {
    auto* le = content->gameObject().AddComponent<ui::LayoutElement>();
    EXPECT_FLOAT_EQ(le->PreferredWidth(), 2000);
    le->preferredWidth = 960;
    EXPECT_FLOAT_EQ(le->PreferredWidth(), 960);
}

} // namespace
