#include "engine/DrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Particles.h"
#include "engine/Renderers.h"
#include "engine/SortingLayers.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

namespace {

constexpr int64_t kAheadEvery = 10; // frames

struct Keyed {
    DrawItem item;
    size_t seq;
};

} // namespace

DrawList CollectDrawList(Engine& e, const Camera* camera, Vec2 screenPixels) {
    DrawList list;
    list.uiScreen = (screenPixels.x > 0 && screenPixels.y > 0) ? screenPixels : e.input.screenSize;
    ui::CollectUi(e, list.uiScreen, list.ui);
    // Every tenth frame only: the renderer's worker takes many frames to make that art anyway,
    // and finding what is marked is a walk over every object.
    if (e.time.frameCount % kAheadEvery == 0) ui::CollectUiAhead(e, list.uiScreen, list.uiAhead);
    if (!camera) camera = e.mainCamera();
    if (!camera) return list;
    list.background = camera->background;
    list.cameraCentre = camera->gameObject().position().xy();
    list.cameraRotation = camera->gameObject().rotationZ();
    list.viewHeight = 2 * camera->orthographicSize;
    list.aspect = camera->aspect;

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
                d.size = {spr->size.x * s.x * (spr->flipX ? -1.0f : 1.0f),
                          spr->size.y * s.y * (spr->flipY ? -1.0f : 1.0f)};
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
                const double now = e.time.unscaledTime;
                // Oldest first, ending at the object itself.
                auto add = [&](Vec2 p, float age) {
                    const float t = tr->time > 0 ? Clamp01(age / tr->time) : 1.0f;
                    d.points.push_back(p);
                    d.halfWidths.push_back(tr->width * 0.5f * (1 - t));
                    d.colors.push_back(Lerp(tr->startColor, tr->endColor, t));
                };
                for (const auto& p : pts) add(p.pos, static_cast<float>(now - p.born));
                add(go.position().xy(), 0);
                if (d.points.size() < 2) continue;
                keyed.push_back({std::move(d), seq});
            } else if (auto* pb = dynamic_cast<ParticleBurst*>(c.get())) {
                for (const auto& p : pb->particles()) {
                    const float k = p.life > 0 ? Clamp01(p.age / p.life) : 1.0f;
                    const float size = p.size * (1 - 0.6f * k);
                    if (!camera->InView(p.pos, {size, size})) continue;
                    DrawItem d;
                    d.kind = DrawItem::Kind::Sprite;
                    d.layer = pb->sortingLayer;
                    d.order = pb->sortingOrder;
                    d.sprite = pb->settings.sprite;
                    d.color = p.color.WithAlpha(p.color.a * (1 - k));
                    d.centre = p.pos;
                    d.size = {size, size};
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
        keyed.push_back({std::move(d), ++seq});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.item.layer != b.item.layer) return a.item.layer < b.item.layer;
        if (a.item.order != b.item.order) return a.item.order < b.item.order;
        return a.seq < b.seq;
    });
    list.items.reserve(keyed.size());
    for (auto& k : keyed) list.items.push_back(std::move(k.item));
    list.firstOverlayItem = static_cast<size_t>(
        std::find_if(list.items.begin(), list.items.end(), [](const DrawItem& d) { return d.layer >= kLayerOverlay; }) -
        list.items.begin());
    return list;
}

} // namespace engine
