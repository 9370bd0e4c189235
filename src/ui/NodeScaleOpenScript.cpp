#include "ui/NodeScaleOpenScript.h"

#include "engine/Engine.h"
#include "engine/tween/TweenManager.h"

void NodeScaleOpenScript::OnEnable() {
    engine::GameObject* go = &gameObject();
    go->SetLocalScale(openScale);
    engine().tweens()
        .To<engine::Vec3>([go] { return go->localScale(); }, [go](engine::Vec3 s) { go->SetLocalScale(s); },
                          engine::Vec3{1, 1, 1}, openSpeed)
        ->SetEase(engine::tween::Ease::OutBack)
        .SetTarget(go);
}
