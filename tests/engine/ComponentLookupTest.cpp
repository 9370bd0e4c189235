// Finding an object's components by type: a base type finds the components derived from it, the
// answers follow components as they are added, and an object that is gone finds nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/Renderers.h"

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::SpriteRenderer;

namespace {

// An interface that is not a component, mixed into one: found through its own type too.
class Tinted {
public:
    virtual ~Tinted() = default;
    virtual int shade() const = 0;
};

class TintedPart : public Component, public Tinted {
public:
    explicit TintedPart(int s)
        : _shade(s) {}
    int shade() const override { return _shade; }

private:
    int _shade;
};

template <class T>
std::vector<T*> All(const GameObject& g) {
    std::vector<T*> out;
    for (T* c : g.GetComponents<T>()) out.push_back(c);
    return out;
}

TEST(ComponentLookup, ABaseTypeFindsEveryDerivedComponentInTheObjectsOrder) {
    Engine e;
    GameObject* g = e.CreateObject("g");
    auto* sprite = g->AddComponent<SpriteRenderer>();
    auto* circle = g->AddComponent<CircleCollider2D>();
    auto* tintA = g->AddComponent<TintedPart>(3);
    auto* box = g->AddComponent<BoxCollider2D>();
    auto* tintB = g->AddComponent<TintedPart>(7);

    // Asked twice each: the remembered answer is the same as the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(g->GetComponent<Collider2D>(), circle);
        EXPECT_EQ(g->GetComponent<BoxCollider2D>(), box);
        EXPECT_EQ(g->GetComponent<Component>(), sprite);
        EXPECT_EQ(All<Collider2D>(*g), (std::vector<Collider2D*>{circle, box}));
        EXPECT_EQ(All<CircleCollider2D>(*g), (std::vector<CircleCollider2D*>{circle}));
        EXPECT_EQ(All<Component>(*g).size(), 5u);
        // Through the second base the pointer is the interface's own, not the component's.
        const std::vector<Tinted*> tinted = All<Tinted>(*g);
        ASSERT_EQ(tinted.size(), 2u);
        EXPECT_EQ(tinted[0], static_cast<Tinted*>(tintA));
        EXPECT_EQ(tinted[1]->shade(), 7);
        EXPECT_EQ(g->GetComponent<Tinted>(), static_cast<Tinted*>(tintA));
        EXPECT_EQ(All<engine::TrailRenderer>(*g).size(), 0u);
        EXPECT_EQ(g->GetComponent<engine::TrailRenderer>(), nullptr);
    }
    (void)tintB;
}

TEST(ComponentLookup, AnswersFollowComponentsAddedAfterTheyWereGiven) {
    Engine e;
    GameObject* g = e.CreateObject("g");
    // Asked before there is one, then after: the remembered "none" must not stick.
    EXPECT_EQ(g->GetComponent<Collider2D>(), nullptr);
    EXPECT_TRUE(g->GetComponents<Collider2D>().empty());
    auto* box = g->AddComponent<BoxCollider2D>();
    EXPECT_EQ(g->GetComponent<Collider2D>(), box);
    EXPECT_EQ(All<Collider2D>(*g), (std::vector<Collider2D*>{box}));
    // Only the first was asked for; all of them are still found when asked.
    auto* circle = g->AddComponent<CircleCollider2D>();
    EXPECT_EQ(g->GetComponent<Collider2D>(), box);
    EXPECT_EQ(All<Collider2D>(*g), (std::vector<Collider2D*>{box, circle}));
}

TEST(ComponentLookup, MoreComponentsOfATypeThanTheListKeepsInPlaceAreAllListed) {
    Engine e;
    GameObject* g = e.CreateObject("g");
    std::vector<SpriteRenderer*> made;
    for (int i = 0; i < 11; ++i) made.push_back(g->AddComponent<SpriteRenderer>());
    const auto list = g->GetComponents<SpriteRenderer>();
    ASSERT_EQ(list.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(list[i], made[i]) << i;
    EXPECT_EQ(list.at(10), made[10]);
    EXPECT_THROW((void)list.at(11), std::out_of_range);
}

// Notes how many components its own object has, and whether a watched object (held by a plain
// pointer, as a parent's child list holds its children) still has a sprite, when it goes.
class Prober : public Component {
public:
    Prober(std::vector<std::string>& notes, GameObject* watched)
        : _notes(notes),
          _watched(watched) {}
    void OnDestroy() override {
        _notes.push_back("own " + std::to_string(gameObject().GetComponents<Component>().size()));
        if (_watched) _notes.push_back(_watched->GetComponent<SpriteRenderer>() ? "sprite" : "no sprite");
    }

private:
    std::vector<std::string>& _notes;
    GameObject* _watched;
};

TEST(ComponentLookup, AnObjectThatIsGoneFindsNoneOfItsFormerComponents) {
    std::vector<std::string> notes;
    Engine e;
    GameObject* g = e.CreateObject("g");
    g->AddComponent<Prober>(notes, g);
    g->AddComponent<SpriteRenderer>();
    // Answers remembered before the end must not outlive the components they name.
    ASSERT_NE(g->GetComponent<SpriteRenderer>(), nullptr);
    ASSERT_EQ(g->GetComponents<Component>().size(), 2u);
    GameObject* later = e.CreateObject("later");
    later->AddComponent<Prober>(notes, g);
    // Destroyed together: g goes first, then `later` asks about g, whose components are gone.
    e.Destroy(g);
    e.Destroy(later);
    e.Step(1.0f / 60);
    EXPECT_EQ(notes, (std::vector<std::string>{"own 2", "sprite", "own 1", "no sprite"}));
}

} // namespace
