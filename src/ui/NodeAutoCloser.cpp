#include "ui/NodeAutoCloser.h"

#include "engine/Engine.h"
#include "engine/tween/TweenManager.h"

namespace {
constexpr float kCloseTime = 5; // seconds from showing to closing
}

void NodeAutoCloser::OnEnable() {
    engine::ui::Image* ring = closer.Get();
    if (!ring) return;
    auto& tw = engine().tweens();
    tw.KillByTarget(ring);
    ring->fillAmount = 1;
    // The tween dies with the ring; the node may go first, hence the handle.
    const engine::Ref<engine::GameObject> node(&gameObject());
    tw.To<float>([ring] { return ring->fillAmount; }, [ring](float v) { ring->fillAmount = v; }, 0.0f, kCloseTime)
        ->SetEase(engine::tween::Ease::Linear)
        .SetTarget(ring)
        .OnComplete([node] {
            if (node) node->SetActive(false);
        });
}
