// Animators hold typed parameters (int, float, bool, trigger) and a speed. What an object's
// animation does with them is an AnimatorController supplied by the game's content for each
// kind of object; controllers also call the events an animation would call (for instance the
// enemy's fall ends by removing the enemy).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Object.h"

namespace engine {

class Animator;

class AnimatorController {
public:
    virtual ~AnimatorController() = default;
    // Called every frame with the animator's own speed already applied to dt.
    virtual void Tick(Animator& anim, float dt) = 0;
    // Called when a parameter is written; triggers arrive here as they are set.
    virtual void OnParameter(Animator&, int /*id*/) {}
};

class Animator : public Component {
public:
    static int StringToHash(std::string_view name);

    void SetInteger(int id, int v);
    void SetFloat(int id, float v);
    void SetBool(int id, bool v);
    void SetTrigger(int id);
    void ResetTrigger(int id);
    void SetInteger(std::string_view n, int v) { SetInteger(StringToHash(n), v); }
    void SetFloat(std::string_view n, float v) { SetFloat(StringToHash(n), v); }
    void SetBool(std::string_view n, bool v) { SetBool(StringToHash(n), v); }
    void SetTrigger(std::string_view n) { SetTrigger(StringToHash(n)); }
    void ResetTrigger(std::string_view n) { ResetTrigger(StringToHash(n)); }

    int GetInteger(int id) const;
    float GetFloat(int id) const;
    bool GetBool(int id) const;
    bool IsTriggerSet(int id) const;
    int GetInteger(std::string_view n) const { return GetInteger(StringToHash(n)); }
    float GetFloat(std::string_view n) const { return GetFloat(StringToHash(n)); }
    bool GetBool(std::string_view n) const { return GetBool(StringToHash(n)); }
    bool IsTriggerSet(std::string_view n) const { return IsTriggerSet(StringToHash(n)); }
    // Takes a pending trigger: true once per SetTrigger.
    bool ConsumeTrigger(int id);

    float speed = 1; // 0 freezes the animation

    void SetController(std::unique_ptr<AnimatorController> c) { _controller = std::move(c); }
    AnimatorController* controller() const { return _controller.get(); }
    void Update() override;

private:
    struct Param {
        enum class Kind { Int, Float, Bool, Trigger } kind = Kind::Int;
        int i = 0;
        float f = 0;
        bool b = false;
    };
    void Notify(int id);
    std::unordered_map<int, Param> _params;
    std::unique_ptr<AnimatorController> _controller;
};

} // namespace engine
