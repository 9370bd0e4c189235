// Tweens of an object's transform, aimed at the object, so that destroying it (or killing the
// object's tweens) ends them.
#pragma once

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/tween/TweenManager.h"

namespace engine {

// The object's local scale to `to` in `duration` seconds, with the tween library's default ease.
inline tween::TweenPtr TweenLocalScale(GameObject& go, Vec3 to, float duration) {
    GameObject* g = &go;
    auto t = go.engine().tweens().To<Vec3>([g] { return g->localScale(); }, [g](Vec3 s) { g->SetLocalScale(s); }, to,
                                           duration);
    t->SetTarget(g);
    return t;
}

} // namespace engine
