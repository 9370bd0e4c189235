// Animator parameters: each kind keeps its own value, triggers are taken once, names hash stably,
// and the controller hears about every write and ticks with the animator's speed.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Animator.h"
#include "engine/Engine.h"

using engine::Animator;
using engine::AnimatorController;
using engine::Engine;

namespace {

class RecordingController : public AnimatorController {
public:
    RecordingController(std::vector<int>& written, std::vector<float>& ticks)
        : _written(written),
          _ticks(ticks) {}
    void Tick(Animator&, float dt) override { _ticks.push_back(dt); }
    void OnParameter(Animator&, int id) override { _written.push_back(id); }

private:
    std::vector<int>& _written;
    std::vector<float>& _ticks;
};

class AnimatorTest : public ::testing::Test {
protected:
    Engine engine;
    Animator* anim = engine.CreateObject("enemy")->AddComponent<Animator>();
};

TEST_F(AnimatorTest, NameHashesAreStableAndDistinct) {
    // FNV-1a of the names: the values are kept in content tables, so they must never change.
    EXPECT_EQ(static_cast<uint32_t>(Animator::StringToHash("")), 2166136261u);
    EXPECT_EQ(static_cast<uint32_t>(Animator::StringToHash("a")), 0xe40c292cu);
    EXPECT_EQ(static_cast<uint32_t>(Animator::StringToHash("foobar")), 0xbf9cf968u);
    EXPECT_EQ(Animator::StringToHash("Fall"), Animator::StringToHash(std::string("Fall")));
    EXPECT_NE(Animator::StringToHash("Fall"), Animator::StringToHash("fall"));
}

TEST_F(AnimatorTest, TypedParametersKeepTheirValuesByNameOrId) {
    anim->SetInteger("State", 3);
    anim->SetFloat("Speed", 2.5f);
    anim->SetBool("Grounded", true);
    EXPECT_EQ(anim->GetInteger(Animator::StringToHash("State")), 3);
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 2.5f);
    EXPECT_TRUE(anim->GetBool("Grounded"));
    anim->SetBool("Grounded", false);
    EXPECT_FALSE(anim->GetBool("Grounded"));
    // Unknown names read as the zero of their type.
    EXPECT_EQ(anim->GetInteger("Missing"), 0);
    EXPECT_EQ(anim->GetFloat("Missing"), 0.0f);
    EXPECT_FALSE(anim->GetBool("Missing"));
    EXPECT_FALSE(anim->IsTriggerSet("Missing"));
}

TEST_F(AnimatorTest, TriggerIsTakenOncePerSet) {
    const int hit = Animator::StringToHash("Hit");
    EXPECT_FALSE(anim->ConsumeTrigger(hit));
    anim->SetTrigger("Hit");
    anim->SetTrigger("Hit"); // setting twice before it is taken still fires once
    EXPECT_TRUE(anim->IsTriggerSet(hit));
    EXPECT_FALSE(anim->GetBool(hit)) << "a trigger is not a bool";
    EXPECT_TRUE(anim->ConsumeTrigger(hit));
    EXPECT_FALSE(anim->ConsumeTrigger(hit));
    EXPECT_FALSE(anim->IsTriggerSet(hit));

    anim->SetTrigger(hit);
    anim->ResetTrigger(hit);
    EXPECT_FALSE(anim->ConsumeTrigger(hit));
}

TEST_F(AnimatorTest, ControllerHearsEveryWriteAndTicksAtTheAnimatorSpeed) {
    std::vector<int> written;
    std::vector<float> ticks;
    anim->SetController(std::make_unique<RecordingController>(written, ticks));
    anim->SetTrigger("Hit");
    anim->SetFloat("Speed", 1);
    EXPECT_EQ(written, (std::vector<int>{Animator::StringToHash("Hit"), Animator::StringToHash("Speed")}));

    anim->speed = 2;
    engine.time.timeScale = 0.5f;
    engine.Step(0.1f);
    anim->speed = 0;
    engine.Step(0.1f);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_FLOAT_EQ(ticks[0], 0.1f);
    EXPECT_FLOAT_EQ(ticks[1], 0.0f);
}

} // namespace
