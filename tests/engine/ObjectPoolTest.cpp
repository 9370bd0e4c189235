// The object pool: copies are handed out placed and active, none when all are in use, and come
// back by being deactivated.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/ObjectPool.h"

using engine::Engine;
using engine::GameObject;
using engine::ObjectPool;
using engine::Vec3;

namespace {

struct PoolTest : ::testing::Test {
    PoolTest() {
        e.log.echoToStderr = false;
        pool = e.CreateObject("pool")->AddComponent<ObjectPool>();
        // The function is the template for one copy, and 3 is how many are built up front. They
        // hang inactive under the pool's own object.
        pool->Prepare([](Engine& eng) { return eng.CreateObject("copy"); }, 3);
    }
    Engine e;
    ObjectPool* pool = nullptr;
};

TEST_F(PoolTest, PreparedCopiesWaitInactive) {
    EXPECT_EQ(pool->Size(), 3);
    EXPECT_EQ(pool->Available(), 3);
    for (auto* ch : pool->gameObject().children()) EXPECT_FALSE(ch->activeSelf());
}

TEST_F(PoolTest, TakingPlacesAndActivatesACopyUntilNoneIsLeft) {
    GameObject* a = pool->Take({1, 2, 0}, {0, 0, 30});
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->position(), Vec3(1, 2, 0));
    EXPECT_EQ(a->localEulerAngles(), Vec3(0, 0, 30));
    GameObject* b = pool->Take({0, 5, 0});
    GameObject* c = pool->Take({0, 6, 0});
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_EQ(pool->Available(), 0);
    // The pool does not grow: a fourth request gets null, which callers must be ready for.
    EXPECT_EQ(pool->Take({0, 7, 0}), nullptr);
}

TEST_F(PoolTest, DeactivatingACopyGivesItBack) {
    GameObject* a = pool->Take({});
    pool->Take({});
    pool->Take({});
    a->SetActive(false);
    EXPECT_EQ(pool->Available(), 1);
    // The other two are still out, so the only copy that can be returned is this one. It must be
    // placed afresh and not appear where it was last used.
    EXPECT_EQ(pool->Take({0, 9, 0}), a);
    EXPECT_EQ(a->position(), Vec3(0, 9, 0));
}

TEST_F(PoolTest, ADestroyedCopyIsNeverHandedOut) {
    GameObject* a = pool->Take({});
    a->SetActive(false);
    // An inactive copy normally counts as available, so inactivity alone is not enough: the pool
    // also has to leave out copies marked for destruction.
    e.Destroy(a);
    EXPECT_EQ(pool->Size(), 2); // marked: gone for the pool at once, not only at the frame's end
    e.Step(0.02f);
    EXPECT_EQ(pool->Size(), 2);
    EXPECT_NE(pool->Take({}), nullptr);
    EXPECT_NE(pool->Take({}), nullptr);
    // Two copies remain of the three, and the lost one is not replaced.
    EXPECT_EQ(pool->Take({}), nullptr);
}

} // namespace
