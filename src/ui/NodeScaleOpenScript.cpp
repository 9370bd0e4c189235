/*
 * Snaps the object to openScale on each enabling, then tweens it to scale 1 on every axis.
 */
#include "ui/NodeScaleOpenScript.h"

#include "engine/Engine.h"
#include "engine/ObjectTweens.h"
#include "engine/tween/TweenManager.h"

void NodeScaleOpenScript::OnEnable() {
    engine::GameObject* go = &gameObject();
    go->SetLocalScale(openScale);
    engine::TweenLocalScale(*go, engine::Vec3{1, 1, 1}, openSpeed)->SetEase(engine::tween::Ease::OutBack);
}
