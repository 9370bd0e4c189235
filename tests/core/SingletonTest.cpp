/*
 * Checks how Singleton and QB::QBSingleton find, create and give up their one component.
 * Instance() is the entry point: it adopts a component already in the scene, or else creates an
 * object that survives a scene unload, and it returns null once that instance has been destroyed.
 * FullTypeName supplies the text for object names and log lines. The last test checks that a
 * destroyed instance under one engine does not affect the next engine.
 */
#include "core/Singleton.h"

#include <gtest/gtest.h>

#include "support/GameFixture.h"

namespace {

class Loud : public Singleton<Loud> {
public:
    static const char* FullTypeName() { return "Test.Loud"; }
};

class Quiet : public QB::QBSingleton<Quiet> {
public:
    static const char* FullTypeName() { return "Test.Quiet"; }
};

using SingletonTest = tltest::EngineFixture;

TEST_F(SingletonTest, CreatesOneSurvivingObjectWhenNoneIsInTheScene) {
    Loud* a = Loud::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject().name(), "(singleton) Test.Loud");
    EXPECT_TRUE(a->gameObject().dontDestroyOnLoad());
    EXPECT_TRUE(Logged("[Singleton] An instance of Test.Loud"));
    EXPECT_EQ(Loud::Instance(), a);
    EXPECT_EQ(e.FindObjectsOfType<Loud>().size(), 1u);
    e.UnloadScene();
    Frames(1);
    EXPECT_EQ(Loud::Instance(), a) << "a created singleton survives scene loads";
}

TEST_F(SingletonTest, UsesTheSceneInstanceWithoutMarkingIt) {
    Loud* placed = e.CreateObject("Placed")->AddComponent<Loud>();
    EXPECT_EQ(Loud::Instance(), placed);
    EXPECT_FALSE(placed->gameObject().dontDestroyOnLoad());
    EXPECT_TRUE(Logged("[Singleton] Using instance already created: Placed"));
}

TEST_F(SingletonTest, ComplainsAboutDuplicatesAndKeepsTheFirst) {
    Loud* first = e.CreateObject("One")->AddComponent<Loud>();
    e.CreateObject("Two")->AddComponent<Loud>();
    Loud* got = Loud::Instance();
    EXPECT_EQ(got, first);
    EXPECT_TRUE(Logged("[Singleton] Something went really wrong  - there should never be more than 1 singleton!"));
}

TEST_F(SingletonTest, AfterDestructionReturnsNothingAndCreatesNothing) {
    Loud* a = Loud::Instance();
    Quiet* q = Quiet::Instance();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->gameObject().name(), "(singleton) Test.Quiet");
    e.Destroy(&a->gameObject());
    e.Destroy(&q->gameObject());
    Frames(1);
    // Creating the instances wrote lines of its own; clearing them leaves what the calls after
    // destruction log.
    log.clear();
    EXPECT_EQ(Loud::Instance(), nullptr);
    EXPECT_TRUE(Logged("[Singleton] Instance 'Test.Loud' already destroyed on application quit. Won't create again - "
                       "returning null."));
    EXPECT_EQ(Quiet::Instance(), nullptr);
    EXPECT_TRUE(e.FindObjectsOfType<Loud>(true).empty());
    EXPECT_TRUE(e.FindObjectsOfType<Quiet>(true).empty());
}

TEST_F(SingletonTest, QuietFlavourWritesNoLogLines) {
    log.clear();
    e.CreateObject("A")->AddComponent<Quiet>();
    // Two instances are the case in which Loud complains, so the silence covers the duplicate path
    // too.
    e.CreateObject("B")->AddComponent<Quiet>();
    EXPECT_NE(Quiet::Instance(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST(SingletonEngines, EachEngineStartsAfresh) {
    Loud* first = nullptr;
    {
        engine::Engine e1;
        first = Loud::Instance();
        ASSERT_NE(first, nullptr);
        // Destroying the instance and stepping brings the type to the state in which Instance()
        // returns null within the same engine.
        e1.Destroy(&first->gameObject());
        e1.Step(0.01f);
    }
    // The block above has already ended e1, so the two engines do not overlap.
    engine::Engine e2;
    Loud* second = Loud::Instance();
    ASSERT_NE(second, nullptr) << "the quitting flag of the last engine must not carry over";
    EXPECT_EQ(e2.FindObjectsOfType<Loud>().size(), 1u);
}

} // namespace
