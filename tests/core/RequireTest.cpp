#include "core/Require.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "support/GameFixture.h"

namespace {

// A component with one reference it cannot do without, a step and a routine that need it.
class Needy : public engine::Component {
public:
    static constexpr const char* kLogPrefix = "ND: ";
    engine::Ref<engine::GameObject> _target;
    int steps = 0;
    int routineSteps = 0;

    void Step() {
        REQUIRE(target, _target);
        target->SetActive(false);
        ++steps;
    }
    engine::Routine Routine() {
        REQUIRE_CO(target, _target);
        co_await engine::WaitForSeconds(0);
        target->SetActive(false);
        ++routineSteps;
    }
    bool WantsUpdate() const override { return false; }
};

class RequireTest : public tltest::EngineFixture {
protected:
    int Reports() const {
        int n = 0;
        for (const auto& l : log) n += l == "ND: _target is not wired on 'Needy'; the step that needs it is skipped";
        return n;
    }
};

TEST_F(RequireTest, AMissingReferenceEndsTheStepAndIsReportedOncePerComponent) {
    auto* needy = e.CreateObject("Needy")->AddComponent<Needy>();
    needy->Step();
    needy->Step();
    needy->StartCoroutine(needy->Routine());
    Frames(2);
    EXPECT_EQ(needy->steps, 0);
    EXPECT_EQ(needy->routineSteps, 0);
    EXPECT_EQ(Reports(), 1) << "once for the component and field, however often it is needed";

    // A new component in the place of the old one reports for itself.
    e.Destroy(&needy->gameObject());
    Frames(1);
    auto* again = e.CreateObject("Needy")->AddComponent<Needy>();
    again->Step();
    EXPECT_EQ(Reports(), 2);

    // Wired, the steps run and nothing more is said.
    engine::GameObject* target = e.CreateObject("Target");
    again->_target = target;
    again->Step();
    again->StartCoroutine(again->Routine());
    Frames(2);
    EXPECT_EQ(again->steps, 1);
    EXPECT_EQ(again->routineSteps, 1);
    EXPECT_FALSE(target->activeSelf());
    EXPECT_EQ(Reports(), 2);
}

} // namespace
