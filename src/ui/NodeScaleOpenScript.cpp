#include "ui/NodeScaleOpenScript.h"

#include "engine/Engine.h"
#include "engine/tween/TweenManager.h"
#include "engine/ObjectTweens.h"

void NodeScaleOpenScript::OnEnable() {
    engine::GameObject* go = &gameObject();
    go->SetLocalScale(openScale);
    engine::TweenLocalScale(*go, engine::Vec3{1, 1, 1}, openSpeed)->SetEase(engine::tween::Ease::OutBack);
}
