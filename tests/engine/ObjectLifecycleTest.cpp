// Lifecycle of objects and components: the order of the calls a component gets, deactivation,
// deferred destruction and what it takes down with it, weak handles, templates and scene unloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/tween/TweenManager.h"

using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::Ref;
using engine::Vec3;

namespace {

using Journal = std::vector<std::string>;

// Writes every lifecycle call it gets as "<name>:<call>".
class Recorder : public Component {
public:
    // The journal is held by reference and must outlive the component. The name is the recorder's
    // own copy and labels its entries.
    Recorder(Journal& journal, std::string name)
        : _journal(journal),
          _name(std::move(name)) {}

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        // The hook runs after the note, so whatever it causes is journalled behind this Update. An
        // empty std::function throws when called, hence the test.
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override {
        Note("OnDestroy");
        // Runs while the object is being taken down, which lets a test destroy objects or start
        // tweens in the middle of the sweep.
        if (onDestroy) onDestroy();
    }

    std::function<void()> onUpdate;
    std::function<void()> onDestroy;

private:
    void Note(const char* call) { _journal.push_back(_name + ":" + call); }
    Journal& _journal;
    std::string _name;
};

class LifecycleTest : public ::testing::Test {
protected:
    // On an active object Awake and OnEnable are already in the journal when this returns, so
    // tests about later calls empty it with Take() first. The pointer dangles once the object is
    // destroyed; tests that look afterwards hold a Ref.
    Recorder* Make(const std::string& name, GameObject* parent = nullptr) {
        GameObject* go = engine.CreateObject(name, parent);
        return go->AddComponent<Recorder>(journal, name);
    }
    // The journal since the last call.
    Journal Take() { return std::exchange(journal, {}); }

    Journal journal; // outlives the engine, whose teardown still reports to it
    Engine engine;
};

TEST_F(LifecycleTest, ComponentGetsAwakeEnableThenStartOnceBeforeItsFirstUpdate) {
    Make("a");
    // No frame has run yet: both calls come from inside AddComponent.
    EXPECT_EQ(Take(), (Journal{"a:Awake", "a:OnEnable"}));
    engine.Step(0.1f);
    // Start is held back until the first step, where it comes directly before the first Update.
    EXPECT_EQ(Take(), (Journal{"a:Start", "a:Update", "a:LateUpdate"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Journal{"a:Update", "a:LateUpdate"}));
}

TEST_F(LifecycleTest, EveryUpdateOfAFrameRunsBeforeAnyLateUpdate) {
    Make("a");
    Make("b");
    engine.Step(0.1f);
    // Drops the first frame, whose entries include the Start calls, so that the next one shows the
    // plain order of updates.
    Take();
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Journal{"a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentOnInactiveObjectWaitsForActivation) {
    GameObject* go = engine.CreateObject("a");
    // Switched off before the component is added; otherwise AddComponent would call Awake and
    // OnEnable straight away.
    go->SetActive(false);
    go->AddComponent<Recorder>(journal, "a");
    engine.Step(0.1f);
    EXPECT_TRUE(Take().empty());
    go->SetActive(true);
    // Activation itself makes the two delayed calls, without waiting for a step. Start is still
    // left to the next frame.
    EXPECT_EQ(Take(), (Journal{"a:Awake", "a:OnEnable"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Journal{"a:Start", "a:Update", "a:LateUpdate"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesItsChildrenUntilReactivated) {
    Recorder* parent = Make("p");
    Make("c", &parent->gameObject());
    engine.Step(0.1f);
    Take();

    parent->gameObject().SetActive(false);
    // The calls are made inside SetActive, parent before child, so the journal is full before any
    // step.
    EXPECT_EQ(Take(), (Journal{"p:OnDisable", "c:OnDisable"}));
    engine.Step(0.1f);
    EXPECT_TRUE(Take().empty()) << "nothing updates while inactive";

    parent->gameObject().SetActive(true);
    EXPECT_EQ(Take(), (Journal{"p:OnEnable", "c:OnEnable"})) << "no second Awake";
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Journal{"p:Update", "c:Update", "p:LateUpdate", "c:LateUpdate"})) << "no second Start";
}

TEST_F(LifecycleTest, DisablingAComponentStopsItsUpdatesOnly) {
    Recorder* a = Make("a");
    // The child shows the difference from deactivating the object: switching off one component of
    // the parent leaves the objects below it running.
    Make("b", &a->gameObject());
    engine.Step(0.1f);
    Take();
    a->SetEnabled(false);
    EXPECT_EQ(Take(), (Journal{"a:OnDisable"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Journal{"b:Update", "b:LateUpdate"}));
    a->SetEnabled(true);
    EXPECT_EQ(Take(), (Journal{"a:OnEnable"}));
}

TEST_F(LifecycleTest, DestroyWaitsForTheEndOfTheFrameAndTakesTheChildren) {
    Recorder* killer = Make("k");
    Recorder* victim = Make("v");
    Recorder* child = Make("vc", &victim->gameObject());
    engine.Step(0.1f);
    Take();

    Ref<GameObject> victimRef(&victim->gameObject());
    // Handles are taken before the destruction because the raw pointers may not be used after it.
    Ref<Recorder> childRef(child);
    bool stillThereInLateFrame = false;
    killer->onUpdate = [&] {
        engine.Destroy(&victim->gameObject());
        // Evaluated right after Destroy, still within the killer's Update: the handle has to
        // resolve although the object already reports itself destroyed. The handle is tested
        // first, so the object is only read if it is still there.
        stillThereInLateFrame = static_cast<bool>(victimRef) && victim->gameObject().isDestroyed();
    };
    engine.Step(0.1f);

    EXPECT_TRUE(stillThereInLateFrame);
    const Journal j = Take();
    // Objects update in creation order: the killer goes first, and the marked victim and its
    // child get no further calls but their OnDisable and OnDestroy at the end of the frame.
    EXPECT_EQ(j, (Journal{"k:Update", "k:LateUpdate", "v:OnDisable", "v:OnDestroy", "vc:OnDisable", "vc:OnDestroy"}));
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

TEST_F(LifecycleTest, ChildAddedToADoomedParentGoesWithIt) {
    Recorder* parent = Make("p");
    engine.Destroy(&parent->gameObject());
    // The parent is marked but exists until the end of the frame, so it can still be given a
    // child. The child is never marked by the test itself and must go because its parent does.
    Recorder* late = Make("late", &parent->gameObject());
    Ref<Recorder> lateRef(late);
    engine.Step(0.1f);
    EXPECT_FALSE(lateRef);
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(LifecycleTest, ObjectsDestroyedInOnDestroyGoInTheSameFrame) {
    Recorder* a = Make("a");
    Recorder* b = Make("b");
    Ref<Recorder> bRef(b);
    // This marks b while the end of the frame is already taking a down. The sweep has to pick up
    // objects marked during its own run, or b would last a frame longer and the count below would
    // be 1.
    a->onDestroy = [&] { engine.Destroy(&b->gameObject()); };
    engine.Destroy(&a->gameObject());
    engine.Step(0.1f);
    EXPECT_FALSE(bRef);
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(LifecycleTest, NoTimedCallOrTweenOfADestroyedObjectRuns) {
    Recorder* a = Make("a");
    GameObject* go = &a->gameObject();
    int invoked = 0, scaledTicks = 0, realTicks = 0;
    // Only two steps, 0.2 s, pass before the object is gone, so neither 0.3 s call has come due by
    // then. The second one uses the real clock, which covers both kinds of timer.
    a->Invoke([&] { ++invoked; }, 0.3f);
    a->Invoke([&] { ++invoked; }, 0.3f, true);
    float value = 0;
    engine.tweens()
        .To<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
        ->SetTarget(go)
        .OnUpdate([&] { ++scaledTicks; });
    // Bound to the component instead of the object, and on the other clock from the first tween:
    // either kind of target has to end the tween with the object.
    engine.tweens()
        .To<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
        ->SetTarget(a)
        .SetUpdate(true)
        .OnUpdate([&] { ++realTicks; });

    engine.Step(0.1f);
    EXPECT_EQ(scaledTicks, 1);
    EXPECT_EQ(realTicks, 1);
    engine.Destroy(go);
    engine.Step(0.1f); // destroyed at the end of this frame; its tweens still tick in it
    // Taken after the frame of the destruction, so ticks made in that frame are allowed and any
    // later one is a failure.
    const int scaledAtDeath = scaledTicks, realAtDeath = realTicks;
    // Two seconds are well past the 0.3 s delays and the 1 s tweens, so anything that had survived
    // would have run by now.
    for (int i = 0; i < 20; ++i) engine.Step(0.1f);
    EXPECT_EQ(invoked, 0);
    EXPECT_EQ(scaledTicks, scaledAtDeath);
    EXPECT_EQ(realTicks, realAtDeath);
    EXPECT_EQ(engine.tweens().ActiveCount(), 0);
}

TEST_F(LifecycleTest, InvokeCallsOnceAfterItsDelayOnTheChosenClock) {
    Recorder* a = Make("a");
    int scaled = 0, real = 0;
    a->Invoke([&] { ++scaled; }, 0.5f);
    a->Invoke([&] { ++real; }, 0.5f, true);
    // Stops game time only; steps still advance the real clock.
    engine.time.timeScale = 0;
    // Six steps are 0.6 s of real time, one frame more than the delay needs, so rounding in the
    // summed 0.1 s steps cannot change the outcome.
    for (int i = 0; i < 6; ++i) engine.Step(0.1f);
    EXPECT_EQ(scaled, 0) << "game time stood still";
    EXPECT_EQ(real, 1);
    engine.time.timeScale = 1;
    // Only 0.4 s of game time has passed since the clock was released, because the 0.6 s while it
    // stood still do not count towards the delay.
    for (int i = 0; i < 4; ++i) engine.Step(0.1f);
    EXPECT_EQ(scaled, 0);
    // Game time reaches 1.4 s, far enough for a call that repeated itself to show up as a second
    // count.
    for (int i = 0; i < 10; ++i) engine.Step(0.1f);
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(real, 1);
}

TEST_F(LifecycleTest, WeakHandlesReadEmptyOnlyOnceTheirObjectIsGone) {
    Recorder* a = Make("a");
    Recorder* b = Make("b");
    Ref<Recorder> aRef(a);
    // Made from another handle and typed to the base class, it must still go empty together with
    // the one it came from.
    Ref<Component> aAsComponent(aRef);
    Ref<GameObject> aObject(&a->gameObject());
    Ref<Recorder> bRef(b);
    engine.Destroy(&a->gameObject());
    EXPECT_TRUE(aRef) << "still there until the end of the frame";
    engine.Step(0.1f);
    EXPECT_FALSE(aRef);
    EXPECT_FALSE(aAsComponent);
    EXPECT_FALSE(aObject);
    // Get has to return null here and not the old address, so callers can test the pointer before
    // using it.
    EXPECT_EQ(aRef.Get(), nullptr);
    EXPECT_EQ(bRef.Get(), b);
}

TEST_F(LifecycleTest, InstantiateMarksEveryObjectOfTheCopyAndPlacesIt) {
    GameObject* holder = engine.CreateObject("holder");
    holder->SetLocalPosition({10, 0, 0});
    // A prefab is a function that builds a tree in the given engine and returns its root. It sets
    // no marks, so the template flags checked below come from Instantiate.
    const engine::Prefab prefab = [](Engine& e) {
        GameObject* root = e.CreateObject("enemy");
        GameObject* eye = e.CreateObject("eye", root);
        eye->SetLocalPosition({0, 1, 0});
        return root;
    };
    // The position is meant in world space. Under a holder at (10, 0, 0) the copy therefore ends
    // up with local position (-7, 4, 0), and its eye, one unit above it, at (3, 5, 0).
    GameObject* copy = engine.Instantiate(prefab, {3, 4, 0}, holder);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isTemplateCopy());
    ASSERT_EQ(copy->children().size(), 1u);
    EXPECT_TRUE(copy->children()[0]->isTemplateCopy());
    // The mark belongs to the objects the prefab made, not to the existing object they are hung
    // under.
    EXPECT_FALSE(holder->isTemplateCopy());
    EXPECT_EQ(copy->parent(), holder);
    EXPECT_EQ(copy->position(), (Vec3{3, 4, 0})) << "world position kept under the parent";
    EXPECT_EQ(copy->children()[0]->position(), (Vec3{3, 5, 0}));
}

TEST_F(LifecycleTest, UnloadSceneKeepsObjectsMarkedToSurvive) {
    Recorder* keep = Make("keep");
    Recorder* keepChild = Make("keepChild", &keep->gameObject());
    // Only the root is marked; its child has to survive through it.
    keep->gameObject().MarkDontDestroyOnLoad();
    Recorder* level = Make("level");
    Make("levelChild", &level->gameObject());
    Take();
    Ref<Recorder> keepRef(keep), keepChildRef(keepChild), levelRef(level);

    // Called between frames, it takes effect before it returns: the handles are checked with no
    // step in between.
    engine.UnloadScene();
    EXPECT_TRUE(keepRef);
    EXPECT_TRUE(keepChildRef);
    EXPECT_FALSE(levelRef);
    // Each object is finished, OnDisable then OnDestroy, before its child is begun. The surviving
    // pair gets no call at all.
    EXPECT_EQ(Take(), (Journal{"level:OnDisable", "level:OnDestroy", "levelChild:OnDisable", "levelChild:OnDestroy"}));
    EXPECT_EQ(engine.ObjectCount(), 2u);
}

TEST_F(LifecycleTest, UnloadSceneFromInsideAFrameIsSafe) {
    // A menu button loads another scene from its Update; the objects after it in the frame must
    // not be touched once they are gone.
    Recorder* button = Make("button");
    // The button must outlive the unload, since its own Update is still running when UnloadScene
    // returns.
    button->gameObject().MarkDontDestroyOnLoad();
    Make("level1");
    Make("level2");
    engine.Step(0.1f);
    Take();
    // The button was created first, so it updates before both level objects. The object made after
    // the unload belongs to the new scene and must not be swept away with the old one. The hook
    // would fire again on each further frame, so only one step is made with it.
    button->onUpdate = [&] {
        engine.UnloadScene();
        Make("next");
    };
    engine.Step(0.1f);
    const Journal j = Take();
    for (const std::string& line : j) {
        EXPECT_NE(line, "level1:Update");
        EXPECT_NE(line, "level1:LateUpdate");
        EXPECT_NE(line, "level2:LateUpdate");
    }
    EXPECT_EQ(engine.ObjectCount(), 2u); // the button and the new scene's object
    EXPECT_NE(engine.Find("next"), nullptr);
    EXPECT_EQ(engine.Find("level1"), nullptr);
}

} // namespace

namespace {

// Many objects destroyed in one frame go in one sweep: each one's tweens (also one made while
// the others were going) stop, the survivors keep theirs and their place, and a parent keeps
// exactly the children that were not destroyed, in order.
TEST_F(LifecycleTest, ObjectsDestroyedTogetherTakeOnlyTheirOwnTweensAndPlaces) {
    GameObject* parent = engine.CreateObject("parent");
    std::vector<GameObject*> kids;
    // Sized once, because the tween callbacks keep a reference to it and count by index.
    std::vector<int> ticks(6, 0);
    float sink = 0;
    for (int i = 0; i < 6; ++i) {
        kids.push_back(engine.CreateObject("kid" + std::to_string(i), parent));
        // Ten seconds are far more than the seven steps of this test, so a tween that stops
        // ticking was stopped by the destruction and did not simply finish.
        engine.tweens()
            .To<float>([&] { return sink; }, [&](float v) { sink = v; }, 1.0f, 10.0f)
            ->SetTarget(kids.back())
            .OnUpdate([&ticks, i] { ++ticks[i]; });
    }
    // Destroying kid 1 makes a tween on kid 4, which is also going: it must stop too.
    Recorder* late = kids[1]->AddComponent<Recorder>(journal, "kid1");
    // Both tweens of kid 4 add to the same counter, so a tick from either one after the sweep is
    // caught by the same check.
    late->onDestroy = [&] {
        engine.tweens()
            .To<float>([&] { return sink; }, [&](float v) { sink = v; }, 1.0f, 10.0f)
            ->SetTarget(kids[4])
            .OnUpdate([&ticks] { ++ticks[4]; });
    };
    engine.Step(0.1f);
    // The picks leave a gap of one and a gap of two neighbours, so removal has to close both kinds
    // without disturbing the order of the rest.
    for (int i : {1, 3, 4}) engine.Destroy(kids[i]);
    engine.Step(0.1f);
    // The snapshot comes after the frame that swept the three kids, so from here their counters
    // must stand still.
    const std::vector<int> atDeath = ticks;
    for (int i = 0; i < 5; ++i) engine.Step(0.1f);
    for (int i : {1, 3, 4}) EXPECT_EQ(ticks[i], atDeath[i]) << "kid " << i;
    // Exactly one tick a frame: a survivor's tween must be neither skipped nor run twice after the
    // others were removed.
    for (int i : {0, 2, 5}) EXPECT_EQ(ticks[i], atDeath[i] + 5) << "kid " << i;
    ASSERT_EQ(parent->children().size(), 3u);
    EXPECT_EQ(parent->children()[0]->name(), "kid0");
    EXPECT_EQ(parent->children()[1]->name(), "kid2");
    EXPECT_EQ(parent->children()[2]->name(), "kid5");
    // One tween for each surviving kid; the one made during the sweep must not be counted.
    EXPECT_EQ(engine.tweens().ActiveCount(), 3);
    // The only recorder sat on kid 1, so a type search must no longer find it.
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>().size(), 0u);
}

} // namespace
