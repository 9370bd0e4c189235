#include "ui/ShakeCamera.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/tween/TweenManager.h"

namespace {
constexpr float kShakeStrength = 3;    // world units, largest offset on x and on y
constexpr int kShakeVibrato = 10;      // jolts a second
constexpr float kShakeRandomness = 90; // degrees a jolt may stray from straight back
} // namespace

void ShakeCamera::ShakeCameraNow() {
    engine::Camera* cam = engine().mainCamera();
    if (!cam) return;
    engine::Ref<engine::GameObject> target(&cam->gameObject());
    engine()
        .tweens()
        .Shake([target] { return target ? target->position() : engine::Vec3{}; },
               [target](engine::Vec3 p) {
                   if (target) target->SetPosition(p);
               },
               _duration, {kShakeStrength, kShakeStrength, 0}, kShakeVibrato, kShakeRandomness, true)
        ->SetTarget(target.Get());
}
