/*
 * Lays out copies of one tile as a grid whose corners, not centres, meet at the origin. Enabling
 * builds the grid, and disabling or redrawing destroys the tracked tiles first. A first copy is
 * built to be measured, the missing counts follow from its size, and that copy then becomes the
 * first grid cell.
 */
#include "ui/TiledSprite.h"

#include <cmath>

#include "engine/Camera.h"
#include "engine/Renderers.h"

void TiledSprite::OnEnable() { DrawNewTiles(); }

void TiledSprite::OnDisable() { DestroyTiles(); }

void TiledSprite::Redraw() {
    DestroyTiles();
    DrawNewTiles();
}

void TiledSprite::DestroyTiles() {
    for (auto& t : objects)
        if (t) engine().Destroy(t.Get());
    objects.clear();
}

void TiledSprite::DrawNewTiles() {
    if (!tileTemplate) return; // not set up yet
    engine::Engine& e = engine();
    engine::GameObject* first = e.Instantiate(tileTemplate, {});
    if (!first) return;
    auto* spr = first->GetComponent<engine::SpriteRenderer>();
    if (!spr) {
        // A trail or a label cannot be laid out as tiles; only a missing renderer is an error.
        if (!first->GetComponent<engine::TrailRenderer>() && !first->GetComponent<engine::TextLabel>())
            e.log.Error("There is no renderer available to fill background.");
        e.Destroy(first);
        return;
    }
    // Turned upright before measuring, since the extents are read in world space.
    first->SetWorldRotationZero();
    const engine::Vec2 half = spr->WorldHalfExtents();
    const float tw = 2 * half.x, th = 2 * half.y;
    // Written as a negated test so that a NaN size is refused too, before it is used as a divisor.
    if (!(tw > 0 && th > 0)) {
        e.log.Error("TiledSprite: the tile has no size; the background stays empty.");
        e.Destroy(first);
        return;
    }
    if (columns == 0 || rows == 0) {
        const engine::Camera* cam = e.mainCamera();
        if (!cam) {
            e.log.Error("TiledSprite: no main camera to count the tiles by; the background stays empty.");
            e.Destroy(first);
            return;
        }
        // With aspect 2, orthographic size 5 and a tile 3 wide, ceil(10 / 3) gives 4 columns a
        // side.
        if (columns == 0) columns = static_cast<int>(std::ceil(cam->aspect * cam->orthographicSize / tw));
        if (rows == 0) rows = static_cast<int>(std::ceil(cam->orthographicSize / th));
    }

    for (int c = -columns; c < columns; ++c) {
        for (int r = -rows; r < rows; ++r) {
            // Half a tile is added because positions are centres: columns -1 and 0 sit at -tw/2
            // and tw/2.
            const engine::Vec3 at{tw / 2 + tw * static_cast<float>(c), th / 2 + th * static_cast<float>(r), 0};
            engine::GameObject* tile = first ? first : e.Instantiate(tileTemplate, at);
            first = nullptr;
            if (!tile) continue;
            // The measured copy was made at the origin, so it still has to be moved to its cell.
            tile->SetPosition(at);
            tile->SetParent(&gameObject(), true);
            tile->SetWorldRotationZero();
            objects.emplace_back(tile);
        }
    }
    if (first) e.Destroy(first); // an empty grid (a negative count) uses no tile
}
