// Transforms: world positions through parents, re-parenting, and the facing mirror (a half turn
// about the vertical axis) together with rotations about the view axis.
#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <cmath>
#include <iterator>

#include "engine/Engine.h"

using engine::Engine;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kTol = 1e-4f;

void ExpectNear(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, kTol) << what;
    EXPECT_NEAR(got.y, want.y, kTol) << what;
}

Vec2 Rotated(Vec2 v, float degrees) {
    const float r = degrees * engine::kPi / 180.0f;
    return {v.x * std::cos(r) - v.y * std::sin(r), v.x * std::sin(r) + v.y * std::cos(r)};
}

struct ChildCase {
    const char* name;
    Vec3 parentPos, parentEuler, parentScale;
    Vec3 childLocal;
    Vec3 expectedWorld;
};
void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.name; }

class ChildPositionTest : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ChildPositionTest, ChildWorldPositionFollowsItsParent) {
    const ChildCase& c = GetParam();
    Engine engine;
    GameObject* parent = engine.CreateObject("parent");
    parent->SetLocalPosition(c.parentPos);
    parent->SetLocalEulerAngles(c.parentEuler);
    parent->SetLocalScale(c.parentScale);
    GameObject* child = engine.CreateObject("child", parent);
    child->SetLocalPosition(c.childLocal);

    const Vec3 w = child->position();
    EXPECT_NEAR(w.x, c.expectedWorld.x, kTol);
    EXPECT_NEAR(w.y, c.expectedWorld.y, kTol);
    EXPECT_NEAR(w.z, c.expectedWorld.z, kTol);

    // Setting the world position back gives the same local position.
    child->SetPosition(c.expectedWorld);
    ExpectNear(child->localPosition().xy(), c.childLocal.xy(), "round trip");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChildPositionTest,
    ::testing::Values(ChildCase{"Translated", {1, 2, 0}, {0, 0, 0}, {1, 1, 1}, {3, 4, 5}, {4, 6, 5}},
                      ChildCase{"Rotated", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
                      ChildCase{"ScaledRotatedMoved", {10, 0, 0}, {0, 0, 90}, {2, 2, 1}, {1, 0, 0}, {10, 2, 0}},
                      ChildCase{"Mirrored", {0, 0, 0}, {0, 180, 0}, {1, 1, 1}, {1, 2, 0}, {-1, 2, 0}},
                      // The view-axis turn comes first and the mirror after it: the child at the parent's
                      // right, turned a quarter up, and mirrored, stays straight above.
                      ChildCase{"MirroredAndRotated", {0, 0, 0}, {0, 180, 90}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
                      ChildCase{"MirroredRotatedAbove", {0, 0, 0}, {0, 180, 90}, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChainCase {
    const char* name;
    Vec3 parentEuler, childEuler;
    float expectedRotationZ;
    bool expectedMirror;
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class FacingTest : public ::testing::TestWithParam<ChainCase> {};

// What rotationZ() and mirroredX() report must be what the object's points show: its own axes
// in the world are the view-axis turn by rotationZ of the (maybe mirrored) unit axes.
TEST_P(FacingTest, ReportedRotationAndMirrorMatchTheDrawnAxes) {
    const ChainCase& c = GetParam();
    Engine engine;
    GameObject* parent = engine.CreateObject("parent");
    parent->SetLocalPosition({2, -1, 0});
    parent->SetLocalEulerAngles(c.parentEuler);
    GameObject* child = engine.CreateObject("child", parent);
    child->SetLocalPosition({0.5f, 0.25f, 0});
    child->SetLocalEulerAngles(c.childEuler);

    EXPECT_NEAR(std::remainder(child->rotationZ() - c.expectedRotationZ, 360.0f), 0.0f, kTol);
    EXPECT_EQ(child->mirroredX(), c.expectedMirror);

    const float phi = child->rotationZ();
    const Vec2 origin = child->TransformPoint({0, 0});
    ExpectNear(child->TransformPoint({1, 0}) - origin, Rotated({c.expectedMirror ? -1.0f : 1.0f, 0}, phi), "x axis");
    ExpectNear(child->TransformPoint({0, 1}) - origin, Rotated({0, 1}, phi), "y axis");
    ExpectNear(origin, child->position().xy(), "pivot");

    // Walking "up" goes along the drawn up axis.
    const Vec3 before = child->position();
    child->TranslateLocalUp(2);
    ExpectNear(child->position().xy() - before.xy(), Rotated({0, 2}, phi), "walk up");

    // Straightening keeps the facing and leaves the up axis pointing up.
    child->SetWorldRotationZero();
    EXPECT_NEAR(std::remainder(child->rotationZ(), 360.0f), 0.0f, kTol);
    EXPECT_EQ(child->mirroredX(), c.expectedMirror);
    ExpectNear(child->TransformPoint({0, 1}) - child->TransformPoint({0, 0}), {0, 1}, "up after straightening");
}

INSTANTIATE_TEST_SUITE_P(Cases, FacingTest,
                         ::testing::Values(ChainCase{"Plain", {0, 0, 30}, {0, 0, 20}, 50, false},
                                           ChainCase{"MirroredChild", {0, 0, 30}, {0, 180, 20}, 10, true},
                                           ChainCase{"MirroredParent", {0, 180, 0}, {0, 0, 20}, -20, true},
                                           ChainCase{"MirroredRotatedParent", {0, 180, 30}, {0, 0, 20}, -50, true},
                                           ChainCase{"BothMirrored", {0, 180, 30}, {0, 180, -50}, -80, false},
                                           ChainCase{"NegativeHalfTurn", {0, 0, 0}, {0, -180, 45}, -45, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransformTest, ReparentingKeepsWorldPositionOnlyWhenAsked) {
    Engine engine;
    GameObject* a = engine.CreateObject("a");
    a->SetLocalPosition({5, 0, 0});
    a->SetLocalEulerAngles({0, 0, 90});
    GameObject* kept = engine.CreateObject("kept");
    kept->SetLocalPosition({1, 1, 0});
    GameObject* moved = engine.CreateObject("moved");
    moved->SetLocalPosition({1, 1, 0});

    kept->SetParent(a, true);
    moved->SetParent(a, false);
    ExpectNear(kept->position().xy(), {1, 1}, "kept");
    ExpectNear(moved->position().xy(), {4, 1}, "moved");
    ASSERT_EQ(a->children().size(), 2u);

    kept->SetParent(nullptr);
    ExpectNear(kept->position().xy(), {1, 1}, "back at the root");
    EXPECT_EQ(a->children().size(), 1u);
}

TEST(TransformTest, LossyScaleMultipliesDownTheTreeAndCarriesTheMirror) {
    Engine engine;
    GameObject* a = engine.CreateObject("a");
    a->SetLocalScale({2, 3, 1});
    a->SetLocalEulerAngles({0, 180, 0});
    GameObject* b = engine.CreateObject("b", a);
    b->SetLocalScale({0.5f, 2, 1});
    ExpectNear(b->lossyScale(), {-1, 6}, "mirrored");
    b->SetLocalEulerAngles({0, 180, 0});
    ExpectNear(b->lossyScale(), {1, 6}, "mirrored twice");
}

// World maps are remembered between queries; whatever moved in between, a remembered answer is
// the very same number as one worked out afresh (the traces depend on it). Each change is made
// to a tree that has been asked before and to a new copy that never was.
TEST(TransformTest, RememberedMapsGiveTheSameNumbersAsFreshOnes) {
    struct Pose {
        Vec3 pos, euler, scale;
    };
    const Pose poses[3] = {{{1.5f, -2, 0.25f}, {0, 0, 33}, {1.3f, 0.7f, 1}},
                           {{0.3f, 4.1f, 0}, {0, 180, -71}, {0.9f, 1.1f, 1}},
                           {{-0.6f, 0.2f, 1}, {0, 0, 12.5f}, {2, 2, 1}}};
    // Which level of the tree moves, how, and by what.
    enum class How { Local, World, Up, Turn, Scale, Unturn };
    struct Change {
        int level;
        How how;
        Vec3 v;
    };
    const Change changes[] = {
        {2, How::Local, {0.11f, -0.37f, 0}}, {0, How::World, {-3.3f, 7.7f, 0}},
        {1, How::Up, {0.83f, 0, 0}},         {1, How::Turn, {0, 0, 101}},
        {2, How::Local, {5, 5, 0}},          {0, How::Scale, {0.4f, 1.9f, 1}},
        {2, How::Up, {-1.7f, 0, 0}},         {2, How::Unturn, {}},
        {1, How::Local, {-0.2f, 0.9f, 0}},
    };
    auto apply = [](const Change& c, GameObject* const* tree) {
        GameObject* g = tree[c.level];
        switch (c.how) {
        case How::Local: g->SetLocalPosition(c.v); break;
        case How::World: g->SetPosition(c.v); break;
        case How::Up: g->TranslateLocalUp(c.v.x); break;
        case How::Turn: g->SetLocalEulerAngles(c.v); break;
        case How::Scale: g->SetLocalScale(c.v); break;
        case How::Unturn: g->SetWorldRotationZero(); break;
        }
    };
    Engine engine;
    auto build = [&engine, &poses] {
        std::array<GameObject*, 3> t{};
        for (int i = 0; i < 3; ++i) {
            t[i] = engine.CreateObject("level", i ? t[i - 1] : nullptr);
            t[i]->SetLocalPosition(poses[i].pos);
            t[i]->SetLocalEulerAngles(poses[i].euler);
            t[i]->SetLocalScale(poses[i].scale);
        }
        return t;
    };
    const std::array<GameObject*, 3> asked = build();
    const Vec2 probe{0.77f, -1.31f};
    for (size_t k = 0; k <= std::size(changes); ++k) {
        SCOPED_TRACE(k);
        if (k > 0) apply(changes[k - 1], asked.data()); // the asked tree takes one change at a time
        const std::array<GameObject*, 3> fresh = build();
        for (size_t c = 0; c < k; ++c) apply(changes[c], fresh.data());
        for (int i = 0; i < 3; ++i) {
            const Vec2 a = asked[i]->TransformPoint(probe), f = fresh[i]->TransformPoint(probe);
            EXPECT_EQ(a.x, f.x) << i;
            EXPECT_EQ(a.y, f.y) << i;
            EXPECT_EQ(asked[i]->position().x, fresh[i]->position().x) << i;
            EXPECT_EQ(asked[i]->position().y, fresh[i]->position().y) << i;
            EXPECT_EQ(asked[i]->position().z, fresh[i]->position().z) << i;
        }
    }
}

} // namespace
