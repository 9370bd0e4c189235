#include "ui/NotifAlert.h"

#include "engine/Engine.h"
#include "engine/tween/TweenManager.h"

namespace {
constexpr engine::Color kWhite{1, 1, 1, 1};
constexpr engine::Color kRed{1, 0, 0, 1};
constexpr float kHalfCycle = 1; // seconds to red, and again to white
} // namespace

void NotifAlert::OnEnable() {
    engine::ui::Image* image = img.Get();
    if (!image) return;
    engine().tweens().KillByTarget(image);
    image->color = kWhite;
    Colorize();
}

void NotifAlert::Colorize() {
    engine::ui::Image* image = img.Get();
    if (!image) return;
    auto& tw = engine().tweens();
    auto get = [image] { return image->color; };
    auto set = [image](engine::Color c) { image->color = c; };
    tw.To<engine::Color>(get, set, kRed, kHalfCycle)->SetTarget(image);
    // The tweens die with the image; this component may go first, hence the handle.
    const engine::Ref<NotifAlert> self(this);
    tw.To<engine::Color>(get, set, kWhite, kHalfCycle)->SetDelay(kHalfCycle).SetTarget(image).OnComplete([self] {
        if (self) self->Colorize();
    });
}
