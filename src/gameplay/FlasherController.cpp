#include "gameplay/FlasherController.h"

#include "engine/Engine.h"
#include "engine/tween/TweenManager.h"

void FlasherController::OnEnable() {
    engine::ui::Image* img = _image.Get();
    if (!img) return;
    img->color = {1, 1, 1, 1};
    engine::tween::TweenManager& tweens = engine().tweens();
    tweens.KillByTarget(img);
    // The fade is aimed at the image, so destroying it (or killing its tweens) ends the flash.
    engine::Ref<engine::ui::Image> ref = img;
    engine::Ref<engine::GameObject> self = &gameObject();
    auto fade = tweens.To<float>([ref] { return ref ? ref->color.a : 0.0f; },
                                 [ref](float a) {
                                     if (ref) ref->color.a = a;
                                 },
                                 0.0f, kFadeTime);
    fade->SetTarget(img);
    fade->SetDelay(kHoldTime);
    fade->OnComplete([self] {
        if (self) self->SetActive(false);
    });
}
