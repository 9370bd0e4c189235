/*
 * Computes a local scale from the ratio of the main camera's view to the sprite's size, once at
 * the start if asked and again on each call of Resize.
 */
#include "ui/ResizerForCamera.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Engine.h"

void ResizerForCamera::Awake() { _spr = gameObject().GetComponent<engine::SpriteRenderer>(); }

void ResizerForCamera::Start() {
    if (resizeOnStart) Resize();
}

void ResizerForCamera::Resize() {
    const engine::Camera* cam = engine().mainCamera();
    if (!cam || !_spr) return;
    const float w = 2 * cam->orthographicSize * cam->aspect;
    const float h = 2 * cam->orthographicSize;
    // The extents are halves, hence the doubling.
    const float sw = 2 * _spr->HalfExtents().x, sh = 2 * _spr->HalfExtents().y;
    const bool needsX = resizeType != ResizeType::OnlyY;
    const bool needsY = resizeType != ResizeType::OnlyX;
    // A sprite without extent on an axis it has to fit cannot be scaled to it: leave it alone.
    if ((needsX && !(sw > 0)) || (needsY && !(sh > 0))) return;
    // An axis that is not needed gets 0, which the switch below never uses.
    const float fx = needsX ? w / sw : 0, fy = needsY ? h / sh : 0, f = resizeFactor;

    engine::Vec3 s = gameObject().localScale();
    switch (resizeType) {
    case ResizeType::OnlyX: s.x = fx * f; break;
    case ResizeType::OnlyY: s.y = fy * f; break;
    case ResizeType::BothXY:
        s.x = fx * f;
        s.y = fy * f;
        break;
    // The larger ratio covers both axes: a 5 by 10 view and a 4 by 4 sprite give 1.25 and 2.5, so
    // the scale is 2.5 times the margin.
    case ResizeType::SaveAspect: s.x = s.y = std::max(fx, fy) * f; break;
    }
    gameObject().SetLocalScale(s);
}
