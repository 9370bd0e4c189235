// The character carousel on a small row of its own: the first frame's centring, a slow release
// that snaps and a fast one that spins (clamped), the spin slowing by frames and ending in a
// snap, the wrap-around that keeps the row whole, the tie rule, the scale by distance, and a row
// it cannot work on.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/StatePersister.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "frontend/ScrollControllerNew.h"
#include "support/GameFixture.h"

namespace {

using State = ScrollControllerNew::ScrollState;
namespace ui = engine::ui;

constexpr float kWidth = 200;  // canvas units, each element
constexpr float kSpacing = 16; // canvas units between elements
constexpr float kCentre = 540; // the middle of the 1080 wide canvas

class CarouselTest : public tltest::EngineFixture {
protected:
    // `count` elements of `width`, in a strip as wide as the canvas; `current` is the played row.
    void Build(int count, int current = 0, float width = kWidth) {
        engine::GameObject* managers = e.CreateObject("Managers");
        managers->SetActive(false);
        sp = managers->AddComponent<StatePersister>();
        managers->SetActive(true);
        sp->SetCurrentCharIndex(current);
        engine::GameObject* canvasObj = e.CreateObject("Canvas");
        auto* canvas = canvasObj->AddComponent<ui::Canvas>();
        canvas->matchWidthOrHeight = 1;
        engine::GameObject* strip = e.CreateObject("Strip", canvasObj);
        strip->SetActive(false);
        auto* srt = strip->AddComponent<ui::RectTransform>();
        srt->anchorMin = {0, 0.5f};
        srt->anchorMax = {1, 0.5f};
        srt->sizeDelta = {0, 400};
        carousel = strip->AddComponent<ScrollControllerNew>();
        carousel->_spacing = kSpacing;
        for (int i = 0; i < count; ++i) {
            engine::GameObject* el = e.CreateObject("El" + std::to_string(i), strip);
            auto* rt = el->AddComponent<ui::RectTransform>();
            rt->anchorMin = rt->anchorMax = {0, 0.5f};
            rt->sizeDelta = {width, width};
            rt->anchoredPosition = {width / 2 + static_cast<float>(i) * (width + kSpacing), 0};
            carousel->_objects.emplace_back(rt);
        }
        carousel->onElementChangedInScroll.Subscribe([this](int i) { changes.push_back(i); });
        carousel->onSettled.Subscribe([this](int i) { settled.push_back(i); });
        strip->SetActive(true);
        Frames(1);
    }
    float X(int i) const { return carousel->_objects[static_cast<size_t>(i)]->anchoredPosition.x; }
    // A drag of `steps` moves of `dx` screen pixels each, released after a last move of `release`.
    void Swipe(float dx, int steps, float release) {
        ui::PointerEventData d;
        carousel->OnBeginDrag(d);
        for (int i = 0; i < steps; ++i) {
            d.delta = {dx, 0};
            carousel->OnDrag(d);
            Frames(1);
        }
        d.delta = {release, 0};
        carousel->OnDrag(d);
        carousel->OnEndDrag(d);
    }

    StatePersister* sp = nullptr;
    ScrollControllerNew* carousel = nullptr;
    std::vector<int> changes, settled;
};

TEST_F(CarouselTest, TheFirstFrameCentresThePlayedCharacter) {
    const struct {
        int current;
        int centred;
        std::vector<int> changes;
    } cases[] = {{0, 0, {}}, {3, 3, {3}}, {9, 9, {9}}, {99, 0, {}} /* a stored row past the table */};
    for (const auto& c : cases) {
        changes.clear();
        Build(10, c.current);
        EXPECT_FLOAT_EQ(X(c.centred), kCentre) << c.current;
        EXPECT_EQ(carousel->GetNearestToCenterCharIndex(), c.centred);
        EXPECT_EQ(changes, c.changes) << "the slider sound and the event for a start away from the first";
        EXPECT_EQ(carousel->scrollState(), State::Nothing);
    }
}

TEST_F(CarouselTest, ASlowReleaseSnapsAndAFastOneSpinsAtMostFourPercentOfTheScreen) {
    const struct {
        float release; // screen pixels of the last step
        State state;
        float speed; // canvas units a frame
    } cases[] = {{3, State::Nothing, 0},
                 {5, State::Nothing, 0},
                 {-5, State::Nothing, 0},
                 {6, State::Spinnig, 6},
                 {-30, State::Spinnig, -30},
                 {200, State::Spinnig, 0.04f * 1080},
                 {-900, State::Spinnig, -0.04f * 1080}};
    for (const auto& c : cases) {
        Build(10);
        settled.clear();
        Swipe(-37, 3, c.release);
        EXPECT_EQ(carousel->scrollState(), c.state) << c.release;
        if (c.state == State::Spinnig) {
            EXPECT_FLOAT_EQ(carousel->spiningSpeed(), c.speed) << c.release;
            EXPECT_TRUE(settled.empty());
        } else {
            EXPECT_FLOAT_EQ(X(carousel->GetNearestToCenterCharIndex()), kCentre) << "snapped at once";
            EXPECT_EQ(settled.size(), 1u);
        }
    }
}

TEST_F(CarouselTest, ASpinSlowsByItsFactorEveryFrameThenSnapsTheNearest) {
    Build(10, 4);
    Swipe(-20, 2, -40);
    ASSERT_EQ(carousel->scrollState(), State::Spinnig);
    float before = X(0);
    float speed = -40;
    for (int frame = 0; frame < 3; ++frame) {
        Frames(1);
        EXPECT_NEAR(X(0) - before, speed, 1e-3f) << "frame " << frame;
        before = X(0);
        speed *= 0.95f;
    }
    for (int i = 0; i < 200 && carousel->scrollState() == State::Spinnig; ++i) Frames(1);
    EXPECT_EQ(carousel->scrollState(), State::Nothing);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_FLOAT_EQ(X(settled[0]), kCentre);
    EXPECT_EQ(settled[0], carousel->GetNearestToCenterCharIndex());
    EXPECT_EQ(changes.back(), settled[0]);
}

TEST_F(CarouselTest, DraggingFarKeepsTheRowWholeBothWays) {
    Build(12);
    for (const float dx : {-90.0f, 90.0f}) {
        ui::PointerEventData d;
        carousel->OnBeginDrag(d);
        for (int step = 0; step < 80; ++step) { // far more than the row's length
            d.delta = {dx, 0};
            carousel->OnDrag(d);
            Frames(1);
            std::vector<float> xs;
            for (int i = 0; i < 12; ++i) xs.push_back(X(i));
            std::sort(xs.begin(), xs.end());
            for (size_t i = 1; i < xs.size(); ++i)
                ASSERT_NEAR(xs[i] - xs[i - 1], kWidth + kSpacing, 1e-2f) << "no gap, no overlap";
            ASSERT_LE(xs.front(), kWidth / 2) << "the left of the screen is covered";
            ASSERT_GE(xs.back(), 1080 - kWidth / 2) << "the right of the screen is covered";
        }
        carousel->OnEndDrag(d);
    }
}

TEST_F(CarouselTest, ATieGoesToTheEarlierElementAndNearerOnesAreDrawnLarger) {
    Build(10);
    auto place = [&](int i, float x) { carousel->_objects[static_cast<size_t>(i)]->anchoredPosition.x = x; };
    for (int i = 0; i < 10; ++i) place(i, 3000 + static_cast<float>(i) * 300); // all far away
    place(6, kCentre - 50);
    place(2, kCentre + 50);
    EXPECT_EQ(carousel->GetNearestToCenterCharIndex(), 2);
    place(1, kCentre + 50);
    EXPECT_EQ(carousel->GetNearestToCenterCharIndex(), 1);

    // The scale grows linearly within a quarter of the width (270 units) of the centre.
    const struct {
        float distance;
        float scale;
    } cases[] = {{0, 2}, {135, 1.5f}, {-135, 1.5f}, {269, 1 + 1.0f / 270}, {270, 1}, {500, 1}};
    for (const auto& c : cases) {
        // Element 0 alone near the centre; a move by nothing rescales the row.
        for (int i = 0; i < 10; ++i) place(i, 5000);
        place(0, kCentre + c.distance);
        ui::PointerEventData d;
        carousel->OnBeginDrag(d);
        carousel->OnDrag(d);
        EXPECT_NEAR(carousel->_objects[0]->gameObject().localScale().x, c.scale, 1e-4f) << c.distance;
        EXPECT_FLOAT_EQ(carousel->_objects[0]->gameObject().localScale().z, 1);
        carousel->OnEndDrag(d);
    }
}

TEST_F(CarouselTest, ARowWithoutElementsOrWidthStaysStillAndSaysSo) {
    for (const auto& [count, width] : {std::pair{0, kWidth}, std::pair{5, 0.0f}}) {
        log.clear();
        Build(count, 3, width);
        EXPECT_FALSE(carousel->usable());
        EXPECT_TRUE(Logged("the carousel has no elements of any width"));
        Swipe(-50, 3, -300);
        carousel->MoveToObject(2);
        carousel->StabilizeOnNearest();
        Frames(5);
        EXPECT_EQ(carousel->scrollState(), State::Nothing);
        EXPECT_TRUE(changes.empty());
        for (int i = 0; i < count; ++i) EXPECT_FLOAT_EQ(X(i), width / 2 + static_cast<float>(i) * (width + kSpacing));
    }
}

} // namespace
