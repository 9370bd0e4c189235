// Routines: when each kind of wait lets a routine go on, and that a routine never outlives its
// owner's activity.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/Engine.h"

using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::Routine;
using engine::detail::WaitAwaiter;

namespace {

using Frames = std::vector<int64_t>;

// Notes the frame it is in when it starts and after each wait.
Routine Script(Engine& e, Frames& marks, std::vector<WaitAwaiter> waits) {
    // Runs before the first wait, so it gives the frame in which the routine was started.
    marks.push_back(e.time.frameCount);
    // The waits are taken by value and so live in the coroutine's own frame across suspensions.
    // The engine and the marks are only references and must stay alive for as long as the routine
    // can resume.
    for (auto& w : waits) {
        co_await w;
        marks.push_back(e.time.frameCount);
    }
}

// Throws only after its first wait, so the exception arises inside a later step and not in
// StartCoroutine.
Routine Throws(Frames& marks) {
    marks.push_back(1);
    co_await engine::NextFrame();
    throw std::runtime_error("boom");
}

// Lets a test start a routine from inside Update, where the current frame is already under way.
class Host : public Component {
public:
    void Update() override {
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;
};

class RoutineTest : public ::testing::Test {
protected:
    RoutineTest() {
        engine.log.echoToStderr = false;
        host = engine.CreateObject("host")->AddComponent<Host>();
    }
    void Run(int frames, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i) engine.Step(dt);
    }
    Engine engine;
    Host* host;
};

TEST_F(RoutineTest, RunsToItsFirstWaitInsideStartCoroutine) {
    Frames marks;
    host->StartCoroutine(Script(engine, marks, {engine::NextFrame(), engine::NextFrame()}));
    // Frame 0 is the time before the first step: the first mark is made before StartCoroutine
    // returns.
    EXPECT_EQ(marks, (Frames{0}));
    Run(2);
    EXPECT_EQ(marks, (Frames{0, 1, 2}));
    // A routine that has run to its end is dropped without being stopped.
    EXPECT_EQ(engine.RoutineCount(), 0u);
}

TEST_F(RoutineTest, NextFrameFromAnUpdateWaitsForTheFollowingFrame) {
    Frames marks;
    bool started = false;
    host->onUpdate = [&] {
        // The exchange returns the old value and sets the flag, so the routine is started in the
        // first Update only.
        if (!std::exchange(started, true)) host->StartCoroutine(Script(engine, marks, {engine::NextFrame()}));
    };
    Run(1);
    EXPECT_EQ(marks, (Frames{1})) << "resumed in the frame that started it";
    Run(1);
    EXPECT_EQ(marks, (Frames{1, 2}));
}

TEST_F(RoutineTest, ConditionStartedInAnUpdateIsFirstCheckedNextFrame) {
    Frames marks;
    // The condition holds at its very first check, so the marks and this counter show when that
    // check was made.
    int checks = 0;
    bool started = false;
    host->onUpdate = [&] {
        if (!std::exchange(started, true))
            host->StartCoroutine(Script(engine, marks, {engine::WaitUntil([&] { return ++checks > 0; })}));
    };
    Run(1);
    EXPECT_EQ(checks, 0);
    Run(1);
    EXPECT_EQ(marks, (Frames{1, 2}));
}

// One timed wait and the frame it should end in. Frame 0 can stand for "not at all" because even a
// wait of zero seconds goes on no earlier than frame 1.
struct TimedCase {
    const char* name;
    bool realtime;
    float seconds;
    float timeScale;
    int64_t resumeFrame; // with frames of 0.1 s; 0 for not within the run
};
void PrintTo(const TimedCase& c, std::ostream* os) { *os << c.name; }

class TimedWaitTest : public RoutineTest, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedWaitTest, ResumesOnTheFrameItsClockReachesTheEnd) {
    const TimedCase& c = GetParam();
    engine.time.timeScale = c.timeScale;
    Frames marks;
    host->StartCoroutine(Script(
        engine, marks, {c.realtime ? engine::WaitForSecondsRealtime(c.seconds) : engine::WaitForSeconds(c.seconds)}));
    // Four seconds of real time, twice what the longest case that does end needs.
    Run(40);
    if (c.resumeFrame == 0) {
        EXPECT_EQ(marks, (Frames{0}));
    } else {
        EXPECT_EQ(marks, (Frames{0, c.resumeFrame}));
    }
}

// At half speed a frame brings 0.05 s of game time, so one second takes 20 frames. The real clock
// ignores the scale: 0.3 s end at frame 3 even while game time stands still.
INSTANTIATE_TEST_SUITE_P(Cases, TimedWaitTest,
                         ::testing::Values(TimedCase{"Scaled", false, 1.0f, 1.0f, 10},
                                           TimedCase{"ScaledAtHalfSpeed", false, 1.0f, 0.5f, 20},
                                           TimedCase{"ScaledWhileStopped", false, 0.3f, 0.0f, 0},
                                           TimedCase{"RealAtHalfSpeed", true, 1.0f, 0.5f, 10},
                                           TimedCase{"RealWhileStopped", true, 0.3f, 0.0f, 3},
                                           TimedCase{"ZeroSeconds", false, 0.0f, 1.0f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, WaitWhileHoldsUntilTheConditionTurnsFalse) {
    Frames marks;
    bool waiting = true;
    host->StartCoroutine(Script(engine, marks, {engine::WaitWhile([&] { return waiting; })}));
    Run(5);
    EXPECT_EQ(marks, (Frames{0}));
    waiting = false;
    Run(1);
    // The flag changed after frame 5, and the next frame already lets the routine go on.
    EXPECT_EQ(marks, (Frames{0, 6}));
}

TEST_F(RoutineTest, StopCoroutineEndsOnlyThatRoutine) {
    Frames stopped, kept;
    const uint64_t id = host->StartCoroutine(Script(engine, stopped, {engine::NextFrame(), engine::NextFrame()}));
    host->StartCoroutine(Script(engine, kept, {engine::NextFrame(), engine::NextFrame()}));
    Run(1);
    host->StopCoroutine(id);
    Run(3);
    // It had passed its first wait in frame 1 and was stopped before the second one could end. The
    // other routine has the same script, so the extra mark is the only difference.
    EXPECT_EQ(stopped, (Frames{0, 1}));
    EXPECT_EQ(kept, (Frames{0, 1, 2}));
}

TEST_F(RoutineTest, RoutineStoppingItselfDoesNotGoOn) {
    Frames marks;
    uint64_t id = 0;
    // Stays false until StartCoroutine has returned, because id is not known before that.
    bool stopNow = false;
    id = host->StartCoroutine(Script(engine, marks,
                                     {engine::WaitUntil([&] {
                                          // The routine is stopped from within its own condition,
                                          // which then returns true. Being stopped has to win over
                                          // the condition being met, or a second mark would
                                          // appear.
                                          if (stopNow) host->StopCoroutine(id);
                                          return stopNow;
                                      }),
                                      engine::NextFrame()}));
    stopNow = true;
    Run(3);
    EXPECT_EQ(marks, (Frames{0}));
    EXPECT_EQ(engine.RoutineCount(), 0u);
}

TEST_F(RoutineTest, ConditionThatStopsAnEarlierRoutineLeavesTheRestInOrder) {
    Frames early, checker, late;
    const uint64_t earlyId = host->StartCoroutine(Script(engine, early, {engine::WaitForSeconds(10)}));
    host->StartCoroutine(Script(engine, checker,
                                {engine::WaitUntil([&] {
                                     // Removes a routine that stands before this one while the
                                     // engine is working through them. The checker must still go
                                     // on in this frame, and the one after it must not be
                                     // disturbed.
                                     host->StopCoroutine(earlyId);
                                     return true;
                                 }),
                                 engine::NextFrame()}));
    host->StartCoroutine(Script(engine, late, {engine::WaitForSeconds(10)}));
    Run(3);
    EXPECT_EQ(early, (Frames{0}));
    EXPECT_EQ(checker, (Frames{0, 1, 2}));
    EXPECT_EQ(late, (Frames{0})) << "still waiting for its ten seconds";
    // The stopped and the waiting routine have the same single mark, so this count is what tells
    // them apart.
    EXPECT_EQ(engine.RoutineCount(), 1u);
}

// What happens to the owner, and whether the routine may run again afterwards.
struct OwnerCase {
    const char* name;
    std::function<void(Engine&, Host&)> act;
};
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class OwnerGoneTest : public RoutineTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(OwnerGoneTest, RoutineOfAnInactiveOrDestroyedOwnerNeverResumes) {
    Frames marks;
    host->StartCoroutine(Script(engine, marks, {engine::WaitForSeconds(0.5f), engine::NextFrame()}));
    // 0.1 s of the 0.5 s wait has passed, so the routine is in the middle of it when the owner is
    // changed.
    Run(1);
    GetParam().act(engine, *host);
    // Two seconds, long past the end of the wait had it gone on.
    Run(20);
    EXPECT_EQ(marks, (Frames{0}));
    EXPECT_EQ(engine.RoutineCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnerGoneTest,
    ::testing::Values(OwnerCase{"Destroyed", [](Engine& e, Host& h) { e.Destroy(&h.gameObject()); }},
                      OwnerCase{"Deactivated", [](Engine&, Host& h) { h.gameObject().SetActive(false); }},
                      OwnerCase{"DeactivatedAndBack",
                                [](Engine&, Host& h) {
                                    // No step runs between the two calls, so a look at the owner
                                    // once a frame would miss the pause. The routine must be gone
                                    // all the same, and reactivation does not bring it back.
                                    h.gameObject().SetActive(false);
                                    h.gameObject().SetActive(true);
                                }},
                      OwnerCase{"ParentDeactivated",
                                [](Engine& e, Host& h) {
                                    GameObject* p = e.CreateObject("parent");
                                    h.gameObject().SetParent(p);
                                    // The owner itself is not switched off; it becomes inactive
                                    // only through its new parent.
                                    p->SetActive(false);
                                }},
                      OwnerCase{"AllStopped", [](Engine&, Host& h) { h.StopAllCoroutines(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, RoutineStartedOnAnInactiveObjectNeverRuns) {
    host->gameObject().SetActive(false);
    Frames marks;
    // An id of 0 means that nothing was started. Not even the part before the first wait may run,
    // which is why the marks stay empty.
    EXPECT_EQ(host->StartCoroutine(Script(engine, marks, {engine::NextFrame()})), 0u);
    host->gameObject().SetActive(true);
    Run(3);
    EXPECT_TRUE(marks.empty());
}

TEST_F(RoutineTest, RoutineThatThrowsIsStoppedAndLogged) {
    int errors = 0;
    engine.log.onLine.Subscribe(
        [&](engine::LogLevel l, const std::string&) { errors += l == engine::LogLevel::Error; });
    Frames marks;
    host->StartCoroutine(Throws(marks));
    // The exception arises in the first step and must not leave it. The two further steps show
    // that the routine is neither resumed nor logged again.
    Run(3);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(engine.RoutineCount(), 0u);
}

} // namespace
