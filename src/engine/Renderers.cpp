#include "engine/Renderers.h"

#include <cmath>

#include "engine/Camera.h"
#include "engine/Engine.h"

namespace engine {

bool SpriteRenderer::isVisible() const {
    if (!isActiveAndEnabled()) return false;
    const Camera* cam = engine().mainCamera();
    if (!cam) return false;
    const Vec2 s = gameObject().lossyScale();
    const Vec2 half{std::fabs(s.x) * size.x * 0.5f, std::fabs(s.y) * size.y * 0.5f};
    return cam->InView(gameObject().position().xy(), half);
}

void TrailRenderer::LateUpdate() {
    const double now = engine().time.unscaledTime;
    while (!_points.empty() && now - _points.front().born > time) _points.pop_front();
    if (!emitting) return;
    const Vec2 p = gameObject().position().xy();
    if (_points.empty() || std::fabs(_points.back().pos.x - p.x) + std::fabs(_points.back().pos.y - p.y) > 0.05f)
        _points.push_back({p, now});
}

void TextLabel::SetText(const std::string& t) {
    if (t == _text) return;
    _text = t;
    engine().onTextChanged.Raise(gameObject(), _text);
}

} // namespace engine
