// The small hazard pieces: the bomb that stays upright on what carries it, the white flash and
// the sonar's countdown ring.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "content/GameUi.h"
#include "content/HazardAnimControllers.h"
#include "content/SmallHazards.h"
#include "core/Constants.h"
#include "engine/Animator.h"
#include "gameplay/FlasherController.h"
#include "gameplay/SonarController.h"
#include "support/GameFixture.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

class SmallHazardsTest : public tltest::EngineFixture {
protected:
    int FramesFor(float seconds) const { return static_cast<int>(std::lround(seconds / kDt)); }
    void Seconds(float s) { Frames(FramesFor(s), kDt); }
};

TEST_F(SmallHazardsTest, ABombRidingATurningCircleStaysUprightAndIsCarriedRound) {
    struct Case {
        bool clockwize;
        bool mirrored; // the circle faced the other way, as level obstacles may be
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        engine::GameObject* circle = content::BuildCircle(e, 2);
        if (c.mirrored) circle->SetLocalEulerAngles({0, 180, 0});
        auto* anim = circle->GetComponent<engine::Animator>();
        anim->SetFloat(Constants::kAnimSpeed, 1.5f);
        anim->SetBool(Constants::kAnimClockwize, c.clockwize);
        engine::GameObject* bomb = content::BuildBomb(e, circle);
        bomb->SetLocalPosition({content::kCircleRadius, 0, 0});
        std::vector<float> turns;
        engine::Vec3 first = bomb->position();
        bool moved = false;
        for (int f = 0; f < 40; ++f) {
            Frames(1, kDt);
            turns.push_back(circle->rotationZ());
            EXPECT_NEAR(bomb->rotationZ(), 0.0f, 1e-3f) << "frame " << f << " circle at " << circle->rotationZ();
            const engine::Vec3 p = bomb->position();
            moved |= std::hypot(p.x - first.x, p.y - first.y) > 0.5f;
        }
        EXPECT_GT(std::fabs(turns.back() - turns.front()), 30.0f) << "the circle turned";
        EXPECT_TRUE(moved) << "the bomb goes round with the circle";
        e.Destroy(circle);
        Frames(1);
    }
}

TEST_F(SmallHazardsTest, TheFlashStartsWhiteHoldsFadesAndSwitchesItselfOff) {
    engine::GameObject* canvas = content::BuildUiCanvas(e, "Canvas", 10);
    FlasherController* fc = content::BuildFlasher(e, *canvas);
    engine::GameObject& g = fc->gameObject();
    engine::ui::Image* img = fc->_image.Get();
    ASSERT_NE(img, nullptr);
    Frames(1);
    EXPECT_FALSE(g.activeSelf()) << "off until it is switched on";

    for (int round = 0; round < 2; ++round) {
        img->color = {0.2f, 0.3f, 0.4f, 0.1f}; // whatever the last flash left
        g.SetActive(true);
        EXPECT_EQ(img->color, (engine::Color{1, 1, 1, 1})) << "opaque white at once";
        Seconds(FlasherController::kHoldTime - 0.02f);
        EXPECT_FLOAT_EQ(img->color.a, 1.0f) << "held for a tenth of a second";
        Seconds(0.3f);
        const float mid = img->color.a;
        EXPECT_GT(mid, 0.0f);
        EXPECT_LT(mid, 1.0f);
        Seconds(0.2f);
        EXPECT_LT(img->color.a, mid) << "fading";
        EXPECT_TRUE(g.activeSelf());
        Seconds(0.15f);
        EXPECT_FLOAT_EQ(img->color.a, 0.0f);
        EXPECT_FALSE(g.activeSelf()) << "switched itself off at the end of the fade";
    }

    // Switched on again in the middle of a fade: the old fade is gone, the new one runs whole.
    g.SetActive(true);
    Seconds(0.5f);
    g.SetActive(false);
    g.SetActive(true);
    Seconds(0.4f); // past where the first fade would have ended
    EXPECT_TRUE(g.activeSelf());
    EXPECT_GT(img->color.a, 0.0f);
    Seconds(0.35f);
    EXPECT_FALSE(g.activeSelf());
}

TEST_F(SmallHazardsTest, TheSonarPingsEveryPeriodAndStartsAFreshOneWhenShown) {
    engine::GameObject* canvas = content::BuildUiCanvas(e, "Canvas", 10);
    SonarController* sc = content::BuildSonar(e, *canvas, {0, 0}, 200);
    engine::ui::Image* ring = sc->sonarImage.Get();
    ASSERT_NE(ring, nullptr);
    std::vector<int64_t> pings;
    sc->OnNeedToSonar.Subscribe([&] { pings.push_back(e.time.frameCount); });

    // Period 5: a ping after 5, 10 and 15 s, the ring running down in between.
    const int64_t start = e.time.frameCount;
    Seconds(2.5f);
    EXPECT_NEAR(ring->fillAmount, 0.5f, 0.01f);
    Seconds(13.0f);
    ASSERT_EQ(pings.size(), 3u);
    for (size_t i = 0; i < pings.size(); ++i)
        EXPECT_NEAR(static_cast<double>(pings[i] - start), FramesFor(5.0f * static_cast<float>(i + 1)), 1.0)
            << "ping " << i;
    EXPECT_NEAR(ring->fillAmount, 0.9f, 0.01f) << "half a second into the fourth period";

    // Pinged by hand: at once, and the countdown goes on untouched.
    const float left = sc->timeToSonar();
    sc->NotifyNeedToSonar();
    EXPECT_EQ(pings.size(), 4u);
    EXPECT_FLOAT_EQ(sc->timeToSonar(), left);

    // Hidden and shown again: a full ring and a whole period before the next ping.
    pings.clear();
    sc->gameObject().SetActive(false);
    Seconds(7.0f);
    EXPECT_TRUE(pings.empty()) << "no pings while hidden";
    sc->gameObject().SetActive(true);
    EXPECT_FLOAT_EQ(ring->fillAmount, 1.0f);
    const int64_t shown = e.time.frameCount;
    Seconds(5.1f);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_NEAR(static_cast<double>(pings[0] - shown), FramesFor(5.0f), 1.0);
}

} // namespace
