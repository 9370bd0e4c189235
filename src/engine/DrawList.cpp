/*
 * Turns the engine's present state into one DrawList that can be drawn without touching the scene
 * again. The interface is collected first, since it needs no camera; then the camera's view is
 * copied, and one walk over the scene's components builds world items. Each item gets the number
 * of its component in that walk, and the sort by layer, order and number gives the drawing order.
 * The split between items under and over the interface is read off the sorted list. On some frames
 * the list also names art that is not drawn yet, so that it can be prepared early.
 */
#include "engine/DrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Particles.h"
#include "engine/Renderers.h"
#include "engine/SortingLayers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawAhead.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

namespace {

// Tested against the frame counter, so frames 0, 10, 20 and so on fill the ahead lists. On the
// frames between they stay empty, which does not mean that nothing is marked.
constexpr int64_t kAheadEvery = 10; // frames

// An item with its place in the scene walk, the last tie-break of the sort. The particles of one
// burst share a number.
struct Keyed {
    DrawItem item;
    size_t seq;
};

// The sprites below `go`, shown or not, at their own size (not an appearing one's first scale).
void CollectSpritesBelow(const GameObject& go, std::vector<DrawItem>& out) {
    for (const auto& c : go.components())
        if (auto* spr = dynamic_cast<SpriteRenderer*>(c.get()); spr && !spr->sprite.empty()) {
            DrawItem d;
            d.sprite = spr->sprite;
            // Flips and the object's scale are left out, so size and baseSize are the same here.
            d.size = d.baseSize = {std::fabs(spr->size.x), std::fabs(spr->size.y)};
            out.push_back(std::move(d));
        }
    for (const GameObject* child : go.children())
        if (!child->isDestroyed()) CollectSpritesBelow(*child, out);
}

// The parts of the field marked DrawAhead (interface under a canvas is CollectUiAhead's).
void CollectFieldAhead(Engine& e, std::vector<DrawItem>& out) {
    for (ui::DrawAhead* ahead : e.FindObjectsOfType<ui::DrawAhead>(true)) {
        if (!ahead->enabled() || ahead->gameObject().isDestroyed()) continue;
        bool interface = false;
        // The walk starts at the marked object itself, so a canvas on that object counts as well
        // as one on a parent.
        for (const GameObject* p = &ahead->gameObject(); p && !interface; p = p->parent())
            interface = p->GetComponent<ui::Canvas>() != nullptr;
        if (!interface) CollectSpritesBelow(ahead->gameObject(), out);
    }
}

} // namespace

DrawList CollectDrawList(Engine& e, const Camera* camera, Vec2 screenPixels) {
    DrawList list;
    // Both sides must be positive; a size such as 800 by 0 falls back to the input's screen size.
    list.uiScreen = (screenPixels.x > 0 && screenPixels.y > 0) ? screenPixels : e.input.screenSize;
    ui::CollectUi(e, list.uiScreen, list.ui);
    // Every tenth frame only: the renderer's worker takes many frames to make that art anyway,
    // and finding what is marked is a walk over every object.
    if (e.time.frameCount % kAheadEvery == 0) ui::CollectUiAhead(e, list.uiScreen, list.uiAhead);
    if (!camera) camera = e.mainCamera();
    // Without a camera the list still carries the interface, but no world items.
    if (!camera) return list;
    list.background = camera->background;
    list.cameraCentre = camera->gameObject().position().xy();
    list.cameraRotation = camera->gameObject().rotationZ();
    // orthographicSize is half the view's height: 5 gives a view 10 world units high.
    list.viewHeight = 2 * camera->orthographicSize;
    list.aspect = camera->aspect;
    if (e.time.frameCount % kAheadEvery == 0) CollectFieldAhead(e, list.itemsAhead);

    std::vector<Keyed> keyed;
    size_t seq = 0;
    for (const auto& holder : e.objects()) {
        GameObject& go = *holder;
        if (go.isDestroyed() || !go.activeInHierarchy()) continue;
        for (const auto& c : go.components()) {
            ++seq;
            if (!c->isActiveAndEnabled()) continue;
            if (auto* spr = dynamic_cast<SpriteRenderer*>(c.get())) {
                if (spr->sprite.empty() || spr->color.a <= 0) continue;
                if (!camera->InView(go.position().xy(), spr->WorldHalfExtents())) continue;
                DrawItem d;
                d.kind = DrawItem::Kind::Sprite;
                d.layer = spr->sortingLayer;
                d.order = spr->sortingOrder;
                d.color = spr->color;
                d.sprite = spr->sprite;
                d.centre = go.position().xy();
                const Vec2 s = go.lossyScale();
                // A flip and a negative scale cancel out: width 2, scale -1 and flipX give 2 * -1
                // * -1 = 2.
                d.size = {spr->size.x * s.x * (spr->flipX ? -1.0f : 1.0f),
                          spr->size.y * s.y * (spr->flipY ? -1.0f : 1.0f)};
                // Free of scale and flip, so it stays the same while the object is scaled or
                // mirrored, and a raster made for it can be kept.
                d.baseSize = {std::fabs(spr->size.x), std::fabs(spr->size.y)};
                d.rotation = go.rotationZ();
                keyed.push_back({std::move(d), seq});
            } else if (auto* tr = dynamic_cast<TrailRenderer*>(c.get())) {
                const auto& pts = tr->points();
                if (pts.empty()) continue;
                DrawItem d;
                d.kind = DrawItem::Kind::Trail;
                d.layer = kLayerDefault;
                d.order = tr->sortingOrder;
                // Unscaled time, so trails go on fading while timeScale is 0.
                const double now = e.time.unscaledTime;
                // Oldest first, ending at the object itself.
                auto add = [&](Vec2 p, float age) {
                    // t runs from 0 (new) to 1 (expired). With time 0.5, width 0.2 and age 0.25, t
                    // is 0.5 and the half width 0.2 * 0.5 * 0.5 = 0.05. A time of 0 or less gives
                    // t = 1, hence no width, and avoids the division.
                    const float t = tr->time > 0 ? Clamp01(age / tr->time) : 1.0f;
                    d.points.push_back(p);
                    d.halfWidths.push_back(tr->width * 0.5f * (1 - t));
                    d.colors.push_back(Lerp(tr->startColor, tr->endColor, t));
                };
                for (const auto& p : pts) add(p.pos, static_cast<float>(now - p.born));
                add(go.position().xy(), 0);
                if (d.points.size() < 2) continue;
                // A trail standing on one spot (the character waiting on a menu) has nothing to
                // draw, though its widths and colours change as it ages: left out, it leaves the
                // picture the same from frame to frame.
                if (!TrailShows(d)) continue;
                keyed.push_back({std::move(d), seq});
            } else if (auto* pb = dynamic_cast<ParticleBurst*>(c.get())) {
                for (const auto& p : pb->particles()) {
                    const float k = p.life > 0 ? Clamp01(p.age / p.life) : 1.0f;
                    // Shrinks to 40% of the size over the particle's life: size 1 at half its life
                    // gives 0.7. The alpha below falls to 0 over the same span.
                    const float size = p.size * (1 - 0.6f * k);
                    // The full size serves as half extents, which covers the square at any
                    // rotation, as its half diagonal is only about 0.71 of its side.
                    if (!camera->InView(p.pos, {size, size})) continue;
                    DrawItem d;
                    d.kind = DrawItem::Kind::Sprite;
                    d.layer = pb->sortingLayer;
                    d.order = pb->sortingOrder;
                    d.sprite = pb->settings.sprite;
                    d.color = p.color.WithAlpha(p.color.a * (1 - k));
                    d.centre = p.pos;
                    d.size = {size, size};
                    // One base size for the whole burst, so the particles' shrinking does not ask
                    // for new rasters.
                    d.baseSize = {pb->settings.maxSize, pb->settings.maxSize};
                    d.rotation = p.angle;
                    keyed.push_back({std::move(d), seq});
                }
            } else if (auto* tl = dynamic_cast<TextLabel*>(c.get())) {
                if (tl->text().empty() || !tl->visible) continue;
                DrawItem d;
                d.kind = DrawItem::Kind::Text;
                d.layer = tl->sortingLayer;
                d.order = tl->sortingOrder;
                d.color = tl->color;
                d.text = tl->text();
                // Only the vertical scale counts, without its sign, so a mirrored object keeps its
                // text height.
                d.fontSize = tl->fontSize * std::fabs(go.lossyScale().y);
                d.centre = go.position().xy();
                keyed.push_back({std::move(d), seq});
            }
        }
    }
    for (const auto& l : e.debugLines) {
        DrawItem d;
        d.kind = DrawItem::Kind::Line;
        d.layer = 1000;
        d.color = l.color;
        d.points = {l.from, l.to};
        // Counting on from the walk keeps the lines in the order they were added.
        keyed.push_back({std::move(d), ++seq});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.item.layer != b.item.layer) return a.item.layer < b.item.layer;
        if (a.item.order != b.item.order) return a.item.order < b.item.order;
        return a.seq < b.seq;
    });
    list.items.reserve(keyed.size());
    for (auto& k : keyed) list.items.push_back(std::move(k.item));
    // Relies on the sort by layer: all items from the first overlay one on belong to the overlay.
    // With none, the index equals the number of items.
    list.firstOverlayItem = static_cast<size_t>(
        std::find_if(list.items.begin(), list.items.end(), [](const DrawItem& d) { return d.layer >= kLayerOverlay; }) -
        list.items.begin());
    return list;
}

} // namespace engine
