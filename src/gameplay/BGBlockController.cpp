#include "gameplay/BGBlockController.h"

void BGBlockController::UpdateSideOffset(float sideOffset) {
    const float wallX = _sideElementsCorrection + sideOffset;
    if (auto* l = _leftSideElement.Get()) {
        engine::Vec3 p = l->localPosition();
        l->SetLocalPosition({-wallX, p.y, p.z});
    }
    if (auto* r = _rightSideElement.Get()) {
        engine::Vec3 p = r->localPosition();
        r->SetLocalPosition({wallX, p.y, p.z});
    }
    const float width = 2 * sideOffset + _correction;
    for (const auto& ref : _lineSpriteRenderers) {
        engine::SpriteRenderer* spr = ref.Get();
        if (!spr) continue;
        if (spr->tiled) {
            spr->size.x = width;
            continue;
        }
        // A plain sprite is stretched by its object's scale; its colliders stretch with it. The
        // depth scale is left as it is: nothing in the field is flat enough to need it.
        if (spr->size.x <= 0) continue;
        engine::GameObject& g = spr->gameObject();
        const engine::Vec3 s = g.localScale();
        g.SetLocalScale({width / spr->size.x, s.y, s.z});
    }
}
