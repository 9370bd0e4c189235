#include "ui/CameraResizer.h"

void CameraResizer::Awake() { _camera = gameObject().GetComponent<engine::Camera>(); }

void CameraResizer::Start() {
    if (!_camera || !refSizeSprite || refSizeSprite->sprite.empty()) return;
    // A screen without width cannot be fitted to anything; leave the camera as it is.
    if (!(_camera->aspect > 0)) return;
    const engine::Vec2 half = refSizeSprite->WorldHalfExtents();
    float size = (2 * half.x / _camera->aspect) * 0.5f;
    if (size > half.y) size = half.y;
    _camera->orthographicSize = size;
}
