// A trail keeps the points its object laid in the last `time` seconds, oldest first, over a
// long run (its faded points are dropped in bulk now and then) and while it stands still.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/Engine.h"
#include "engine/Renderers.h"

using engine::Engine;
using engine::GameObject;
using engine::TrailRenderer;

TEST(TrailRenderer, KeepsOnlyThePointsOfItsLastSecondsOldestFirst) {
    Engine e;
    GameObject* g = e.CreateObject("runner");
    auto* trail = g->AddComponent<TrailRenderer>();
    trail->time = 0.24f; // 15 frames' points: 14 frames old at most
    constexpr float kDt = 1.0f / 60;
    // Moving every frame for long enough to drop faded points many times over, then standing
    // still, then moving again.
    for (int frame = 1; frame <= 700; ++frame) {
        SCOPED_TRACE(frame);
        if (frame <= 400 || frame > 450) g->SetPosition({0, static_cast<float>(frame) * 0.1f, 0});
        e.Step(kDt);
        const double now = e.time.unscaledTime;
        std::vector<double> born;
        for (const auto& p : trail->points()) born.push_back(p.born);
        if (frame > 400 && frame <= 450) {
            // Standing still: no new point until the last one has faded (15 frames on); then a
            // fresh one marks where the object stands, and so on.
            if (frame < 415) EXPECT_EQ(born.size(), static_cast<size_t>(415 - frame));
            else {
                ASSERT_EQ(born.size(), 1u);
                EXPECT_NEAR(now - born[0], static_cast<double>((frame - 415) % 15) * kDt, 1e-6);
            }
            continue;
        }
        if (frame > 450 && frame <= 465) continue; // the standing point fades among the new ones
        ASSERT_FALSE(born.empty());
        EXPECT_DOUBLE_EQ(born.back(), now); // the newest is this frame's
        EXPECT_LE(now - born.front(), trail->time);
        for (size_t i = 1; i < born.size(); ++i) EXPECT_NEAR(born[i] - born[i - 1], kDt, 1e-6);
        // Nothing laid within the trail's time is missing.
        EXPECT_EQ(born.size(), std::min<size_t>(static_cast<size_t>(frame), 15));
        EXPECT_FLOAT_EQ(trail->points().back().pos.y, static_cast<float>(frame) * 0.1f);
    }
    trail->Clear();
    EXPECT_TRUE(trail->points().empty());
}
