/*
 * Sizes and culls sprites, ages trails and announces label changes. Visibility is worked out on
 * each call from the current transform and main camera, with nothing cached. Trails use unscaled
 * time, and old points go before a new one is laid.
 */
#include "engine/Renderers.h"

#include <cmath>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SimMath.h"
#include "engine/Sprites.h"

namespace engine {

bool SpriteRenderer::SetSprite(const std::string& name) {
    sprite = name;
    if (const SpriteInfo* info = engine().sprites().Find(name)) {
        size = info->size;
        return true;
    }
    return false;
}

Vec2 SpriteRenderer::WorldHalfExtents() const {
    const Vec2 s = gameObject().lossyScale();
    const float hx = std::fabs(s.x) * size.x * 0.5f, hy = std::fabs(s.y) * size.y * 0.5f;
    const float a = gameObject().rotationZ() * kPi / 180.0f;
    const float c = std::fabs(engine::Cos(a)), sn = std::fabs(engine::Sin(a));
    // Bounds of the turned rectangle: a 2 by 1 sprite at 90 degrees gives about {0.5, 1}.
    return {hx * c + hy * sn, hx * sn + hy * c};
}

bool SpriteRenderer::isVisible() const {
    if (!isActiveAndEnabled()) return false;
    const Camera* cam = engine().mainCamera();
    if (!cam) return false;
    return cam->InView(gameObject().position().xy(), WorldHalfExtents());
}

void TrailRenderer::LateUpdate() {
    const double now = engine().time.unscaledTime;
    while (_oldest < _points.size() && now - _points[_oldest].born > time) ++_oldest;
    if (_oldest == _points.size()) Clear();
    else if (_oldest >= 16 && _oldest * 2 >= _points.size()) {
        // At least half the points have faded here, so the erase moves no more points than it
        // drops.
        _points.erase(_points.begin(), _points.begin() + static_cast<std::ptrdiff_t>(_oldest));
        _oldest = 0;
    }
    // Comes after the fading, so a trail that stops emitting still dies away.
    if (!emitting) return;
    const Vec2 p = gameObject().position().xy();
    if (_points.empty() || std::fabs(_points.back().pos.x - p.x) + std::fabs(_points.back().pos.y - p.y) > 0.05f) {
        if (_points.capacity() == 0) _points.reserve(32); // a quarter of a second's points, and the faded ones
        _points.push_back({p, now});
    }
}

void TextLabel::SetText(const std::string& t) {
    if (t == _text) return;
    // Stored before the event, so observers calling text() read the new value.
    _text = t;
    engine().onTextChanged.Raise(gameObject(), _text);
}

} // namespace engine
