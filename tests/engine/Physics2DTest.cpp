// Trigger contacts: the overlap tests of each pair of shapes, and the enter / stay / exit calls
// the components of both objects get.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Physics2D.h"

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::Vec3;

namespace {

using Journal = std::vector<std::string>;

// Writes every contact call as "<own name>:<call>:<other object's name>", so "a:enter:b" means
// that a was told about b. Both sides of a contact show up as separate entries.
class Contacts : public Component {
public:
    Contacts(Journal& journal, std::string name)
        : _journal(journal),
          _name(std::move(name)) {}
    void OnTriggerEnter2D(Collider2D& other) override {
        Note("enter", other);
        // Runs after the note, so the entry is kept even if the hook destroys one of the two
        // objects.
        if (onEnter) onEnter(other);
    }
    void OnTriggerStay2D(Collider2D& other) override { Note("stay", other); }
    void OnTriggerExit2D(Collider2D& other) override { Note("exit", other); }
    std::function<void(Collider2D&)> onEnter;

private:
    void Note(const char* what, Collider2D& other) {
        _journal.push_back(_name + ":" + what + ":" + other.gameObject().name());
    }
    Journal& _journal;
    std::string _name;
};

class ContactTest : public ::testing::Test {
protected:
    // Makes an object with a box of side 1 and a listener. The position is in world space also for
    // a child, so overlaps can be read straight from the numbers passed in: two unturned boxes
    // overlap when their centres are less than 1 apart on both axes.
    GameObject* Body(const std::string& name, Vec3 pos, GameObject* parent = nullptr) {
        GameObject* go = engine.CreateObject(name, parent);
        go->SetPosition(pos);
        go->AddComponent<BoxCollider2D>();
        go->AddComponent<Contacts>(journal, name);
        return go;
    }
    Journal Take() { return std::exchange(journal, {}); }
    Journal journal; // outlives the engine, whose teardown still reports to it
    Engine engine;
};

TEST_F(ContactTest, EnterOnceThenStayEveryFrameThenExitOnParting) {
    GameObject* a = Body("a", {0, 0, 0});
    GameObject* b = Body("b", {5, 0, 0});
    a->AddComponent<Contacts>(journal, "a2"); // a second listener on the same object
    engine.Step(0.1f);
    EXPECT_TRUE(Take().empty());

    // The centres are now 0.5 apart, so the two boxes share half their width.
    b->SetPosition({0.5f, 0, 0});
    engine.Step(0.1f);
    // The side registered first is told first, and its two listeners hear in the order they were
    // added.
    EXPECT_EQ(Take(), (Journal{"a:enter:b", "a2:enter:b", "b:enter:a"}));
    engine.Step(0.1f);
    engine.Step(0.1f);
    // Two frames' worth: one stay for each listener in each frame, and no second enter.
    EXPECT_EQ(Take(), (Journal{"a:stay:b", "a2:stay:b", "b:stay:a", "a:stay:b", "a2:stay:b", "b:stay:a"}));

    b->SetPosition({5, 0, 0});
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Journal{"a:exit:b", "a2:exit:b", "b:exit:a"}));
    engine.Step(0.1f);
    EXPECT_TRUE(Take().empty());
    // The pair itself must be forgotten after the exit, not just kept silent.
    EXPECT_EQ(engine.physics().ContactCount(), 0u);
}

TEST_F(ContactTest, ObjectsOfOneTreeNeverTouchEachOther) {
    // All four bodies lie within 0.5 of each other and would touch if they were separate objects.
    // Sharing a root is what keeps them apart, also for a grandchild such as the hand and for
    // siblings such as arm and leg.
    GameObject* root = Body("root", {0, 0, 0});
    GameObject* arm = Body("arm", {0.2f, 0, 0}, root);
    Body("hand", {0.3f, 0, 0}, arm);
    GameObject* leg = Body("leg", {-0.2f, 0, 0}, root);
    engine.Step(0.1f);
    EXPECT_TRUE(Take().empty());
    Body("stranger", {0, 0, 0});
    // Without this the stranger would meet four bodies. With the leg off there are three pairs,
    // and each is told to both sides: 3 x 2 = 6.
    leg->SetActive(false);
    engine.Step(0.1f);
    EXPECT_EQ(Take().size(), 6u) << "the stranger meets root, arm and hand, each both ways";
}

TEST_F(ContactTest, DisabledCollidersAndInactiveObjectsAreLeftOut) {
    GameObject* a = Body("a", {0, 0, 0});
    GameObject* b = Body("b", {0.5f, 0, 0});
    GameObject* c = Body("c", {-0.5f, 0, 0});
    // Two ways of being left out: b loses only its collider while its object stays active, and c
    // is inactive as a whole. Both lie half over a, so only the switches prevent a contact.
    b->GetComponent<BoxCollider2D>()->SetEnabled(false);
    c->SetActive(false);
    engine.Step(0.1f);
    EXPECT_TRUE(Take().empty());
    b->GetComponent<BoxCollider2D>()->SetEnabled(true);
    engine.Step(0.1f);
    // Coming back counts as a new contact, so it begins with an enter and not a stay.
    EXPECT_EQ(Take(), (Journal{"a:enter:b", "b:enter:a"}));
    (void)a;
}

TEST_F(ContactTest, PartingBecauseThePartnerWasSwitchedOffReachesEveryListener) {
    GameObject* a = Body("a", {0, 0, 0});
    a->AddComponent<Contacts>(journal, "a2");
    GameObject* b = Body("b", {0.5f, 0, 0});
    engine.Step(0.1f);
    Take();
    // Nothing moves: the contact ends only because one collider is no longer taking part.
    b->GetComponent<BoxCollider2D>()->SetEnabled(false);
    engine.Step(0.1f);
    const Journal j = Take();
    // The journal is searched instead of compared whole, which leaves open whether b, the side
    // that was switched off, hears an exit as well.
    EXPECT_NE(std::find(j.begin(), j.end(), "a:exit:b"), j.end());
    EXPECT_NE(std::find(j.begin(), j.end(), "a2:exit:b"), j.end());
}

TEST_F(ContactTest, DestroyingInsideAContactCallbackIsSafe) {
    // Three bodies over each other; the first to be told destroys itself and its partner.
    GameObject* a = Body("a", {0, 0, 0});
    Body("b", {0.1f, 0, 0});
    Body("c", {0.2f, 0, 0});
    // Only a has the hook. Destroy merely marks the two objects here, so both are still there
    // while this step's contacts are being told.
    a->GetComponent<Contacts>()->onEnter = [&](Collider2D& other) {
        engine.Destroy(a);
        engine.Destroy(&other.gameObject());
    };
    engine.Step(0.1f);
    const Journal j = Take();
    ASSERT_FALSE(j.empty());
    // a and b were registered first, so their pair is the first one told.
    EXPECT_EQ(j.front(), "a:enter:b");
    // ":a" matches entries in which somebody is told about a, such as "b:enter:a". Once a is
    // marked, even its partner in the running contact must not hear of it.
    for (const std::string& line : j) EXPECT_EQ(line.find(":a"), std::string::npos) << line << " after a was gone";
    // Only c is left. The further steps then show that no late exit reaches it and that no contact
    // with the destroyed bodies is kept.
    EXPECT_EQ(engine.ObjectCount(), 1u);
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(engine.physics().ColliderCount(), 1u);
    EXPECT_EQ(engine.physics().ContactCount(), 0u);
}

// Contacts are told pair by pair in the order the colliders were registered, as a check of
// every pair would, though a step finds them by a sweep along y. Bodies in rows, many at the
// very same height (ties in the sweep), rows sharing only an edge, others apart.
TEST_F(ContactTest, ContactsComeInRegistrationOrderForFewAndForManyColliders) {
    for (const uint32_t count : {5u, 48u, 49u, 130u}) {
        // Adds the count to the message of any failure inside the loop.
        SCOPED_TRACE(count);
        Engine e;
        Journal got;
        std::vector<GameObject*> bodies;
        // A fixed seed gives the same layout on every run, so a failure can be repeated.
        uint32_t seed = 12345;
        // A linear congruential generator; the unsigned overflow wraps by definition. The upper 16
        // bits are returned because the lowest bits of such a generator repeat after very few
        // steps.
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (uint32_t i = 0; i < count; ++i) {
            const std::string name = "b" + std::to_string(i);
            GameObject* go = e.CreateObject(name);
            // Rows 0.5 apart (boxes of height 1 reach the next row's edge and overlap it),
            // columns wide enough apart that only some neighbours touch.
            const uint32_t columns = 2 + count / 20, rows = 3 + count / 12; // a few to a cell
            // Braces evaluate from left to right, so the column is drawn before the row with every
            // compiler. For 130 bodies there are 8 columns and 13 rows, 104 cells in all, so some
            // bodies must share a cell and tie in height.
            go->SetPosition({static_cast<float>(next() % columns) * 0.8f, static_cast<float>(next() % rows) * 0.5f, 0});
            // About one in three is a circle, so the step meets box, circle and mixed pairs.
            if (next() % 3 == 0) go->AddComponent<CircleCollider2D>()->radius = 0.45f;
            else go->AddComponent<BoxCollider2D>();
            go->AddComponent<Contacts>(got, name);
            bodies.push_back(go);
        }
        e.Step(0.1f);
        // What a check of every pair in registration order tells.
        Journal want;
        for (size_t i = 0; i < bodies.size(); ++i)
            for (size_t j = i + 1; j < bodies.size(); ++j)
                if (engine::Overlaps(*bodies[i]->GetComponent<Collider2D>(), *bodies[j]->GetComponent<Collider2D>())) {
                    // The body registered earlier is told first. A single step has run, so every
                    // contact is new and only enters are expected.
                    want.push_back(bodies[i]->name() + ":enter:" + bodies[j]->name());
                    want.push_back(bodies[j]->name() + ":enter:" + bodies[i]->name());
                }
        // Without any contact the comparison would hold for two empty journals and prove nothing.
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(got, want);
        // Each contact wrote two entries, one for each side.
        EXPECT_EQ(e.physics().ContactCount(), want.size() / 2);
    }
}

// Describes one shape of an overlap case. The extent is a full side for a box but a radius for a
// circle, so the same number makes a circle twice as wide as a box.
struct ShapeSpec {
    bool circle;
    Vec3 pos;
    float rotationZ = 0; // degrees
    float extent = 1;    // box side or circle radius
    float scale = 1;
};

struct OverlapCase {
    const char* name;
    ShapeSpec a, b;
    bool overlaps;
};
// GoogleTest finds this by its name and prints the case name in messages; without it the struct
// would be shown as raw bytes.
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class OverlapTest : public ::testing::TestWithParam<OverlapCase> {};

// The objects have no parent, so the local turn and scale are also the world ones. The scale is
// the same in x and y, which keeps a circle round.
Collider2D* MakeShape(Engine& e, const ShapeSpec& s) {
    GameObject* go = e.CreateObject("shape");
    go->SetPosition(s.pos);
    go->SetLocalEulerAngles({0, 0, s.rotationZ});
    go->SetLocalScale({s.scale, s.scale, 1});
    if (s.circle) {
        auto* c = go->AddComponent<CircleCollider2D>();
        c->radius = s.extent;
        return c;
    }
    auto* b = go->AddComponent<BoxCollider2D>();
    b->size = {s.extent, s.extent};
    return b;
}

TEST_P(OverlapTest, ShapesOverlapExactlyWhenTheyShareArea) {
    const OverlapCase& c = GetParam();
    Engine engine;
    Collider2D* a = MakeShape(engine, c.a);
    Collider2D* b = MakeShape(engine, c.b);
    EXPECT_EQ(engine::Overlaps(*a, *b), c.overlaps);
    // The answer may not depend on the order of the arguments, which matters most for a box
    // against a circle.
    EXPECT_EQ(engine::Overlaps(*b, *a), c.overlaps);
}

constexpr bool kBox = false, kCircle = true;

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTest,
    ::testing::Values(
        OverlapCase{"BoxesApart", {kBox, {0, 0}}, {kBox, {1.2f, 0}}, false},
        OverlapCase{"BoxesSideBySide", {kBox, {0, 0}}, {kBox, {0.9f, 0.9f}}, true},
        // A quarter-turned-by-half box reaches 0.707 from its centre along x.
        OverlapCase{"TurnedBoxReachesFurther", {kBox, {0, 0}}, {kBox, {1.2f, 0}, 45}, true},
        OverlapCase{"TurnedBoxStillShort", {kBox, {0, 0}}, {kBox, {1.25f, 0}, 45}, false},
        OverlapCase{"TwoDiamondsTipToTip", {kBox, {0, 0}, 45}, {kBox, {1.4f, 0}, 45}, true},
        OverlapCase{"TwoDiamondsApart", {kBox, {0, 0}, 45}, {kBox, {1.5f, 0}, 45}, false},
        // A diamond and a square whose bounding boxes overlap but whose edges do not.
        OverlapCase{"DiamondBesideSquareCorner", {kBox, {0, 0}, 45}, {kBox, {1.1f, 1.1f}}, false},
        OverlapCase{"CircleNearBoxCornerMisses", {kCircle, {0.8f, 0.8f}, 0, 0.4f}, {kBox, {0, 0}}, false},
        OverlapCase{"CircleOverBoxCorner", {kCircle, {0.8f, 0.8f}, 0, 0.45f}, {kBox, {0, 0}}, true},
        OverlapCase{"CircleOverBoxSide", {kCircle, {0.75f, 0}, 0, 0.3f}, {kBox, {0, 0}}, true},
        OverlapCase{"CircleInsideBox", {kCircle, {0, 0}, 0, 0.1f}, {kBox, {0, 0}, 0, 3}, true},
        OverlapCase{"CircleAtDiamondTip", {kCircle, {0.8f, 0}, 0, 0.1f}, {kBox, {0, 0}, 45}, true},
        OverlapCase{"CircleBeyondDiamondTip", {kCircle, {0.85f, 0}, 0, 0.1f}, {kBox, {0, 0}, 45}, false},
        OverlapCase{"CirclesApart", {kCircle, {0, 0}, 0, 0.5f}, {kCircle, {1.1f, 0}, 0, 0.5f}, false},
        OverlapCase{"CirclesTouching", {kCircle, {0, 0}, 0, 0.5f}, {kCircle, {0.6f, 0.6f}, 0, 0.5f}, true},
        OverlapCase{"ScaledCircleReachesFurther", {kCircle, {0, 0}, 0, 0.5f, 2}, {kCircle, {1.4f, 0}, 0, 0.5f}, true},
        OverlapCase{"ScaledBoxReachesFurther", {kBox, {0, 0}, 0, 1, 3}, {kBox, {1.9f, 0}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlapTest, ColliderOffsetAndParentTurnAreApplied) {
    Engine engine;
    GameObject* holder = engine.CreateObject("holder");
    holder->SetLocalEulerAngles({0, 0, 90});
    GameObject* go = engine.CreateObject("body", holder);
    auto* box = go->AddComponent<BoxCollider2D>();
    box->offset = {3, 0}; // turned a quarter: sits at (0, 3)
    GameObject* probe = engine.CreateObject("probe");
    auto* circle = probe->AddComponent<CircleCollider2D>();
    // Small enough that a hit shows where the box really is.
    circle->radius = 0.2f;
    probe->SetPosition({0, 3, 0});
    EXPECT_TRUE(engine::Overlaps(*box, *circle));
    // This is where the box would be if its offset were not turned with the parent.
    probe->SetPosition({3, 0, 0});
    EXPECT_FALSE(engine::Overlaps(*box, *circle));
}

} // namespace
