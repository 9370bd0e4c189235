/*
 * Gathers the images and texts of a canvas into a flat list with their clip boxes, and tests
 * points against an entry. Walk goes depth first, parents before children, and hands the clip down
 * as it goes. Collecting appends to the caller's list without clearing it, and entries hold raw
 * pointers, so they must not outlive the objects.
 */
#include "engine/ui/Graphics.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

struct Clip {
    bool on = false;
    Rect rect;
};

// The axis-aligned box around the rect as drawn.
Rect DrawnBox(const RectTransform& rt, Vec2 screen) {
    const DrawnRect d = rt.Drawn(screen);
    // A 100x20 rect turned by 90 degrees gives a box 20 wide and 100 high.
    const float a = d.rotation * kPi / 180.0f, cs = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
    const float w = d.size.x * cs + d.size.y * sn, h = d.size.x * sn + d.size.y * cs;
    return {d.centre.x - w / 2, d.centre.y - h / 2, w, h};
}

Rect Overlap(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Boxes that don't meet give zero size, not a negative one.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// With `hidden`, objects and components switched off are walked as well.
void Walk(const GameObject& go, const GameObject& root, Vec2 screen, Clip clip, std::vector<Graphic>& out,
          bool hidden = false) {
    if (go.isDestroyed() || (!hidden && !go.activeSelf())) return;
    // A nested canvas is a root of its own; the starting object is exempt, as it may be a canvas
    // itself.
    if (&go != &root && go.GetComponent<Canvas>()) return;
    auto* rt = go.GetComponent<RectTransform>();
    if (rt) {
        if (auto* mask = go.GetComponent<RectMask>(); mask && mask->isActiveAndEnabled()) {
            const Rect box = DrawnBox(*rt, screen);
            // The clip was passed by value, so this narrows it for this object and those below,
            // not for its siblings.
            clip.rect = clip.on ? Overlap(clip.rect, box) : box;
            clip.on = true;
        }
        for (const auto& c : go.components()) {
            if ((dynamic_cast<Image*>(c.get()) || dynamic_cast<Text*>(c.get())) &&
                (hidden ? c->enabled() : c->isActiveAndEnabled()))
                out.push_back({c.get(), rt, clip.on, clip.rect});
        }
    }
    for (const GameObject* ch : go.children()) Walk(*ch, root, screen, clip, out, hidden);
}

} // namespace

std::vector<Canvas*> CanvasesInDrawOrder(Engine& e) {
    std::vector<Canvas*> all = e.FindObjectsOfType<Canvas>();
    std::erase_if(all, [](Canvas* c) { return !c->isActiveAndEnabled(); });
    // Stable, so canvases of equal order keep the order they were found in.
    std::stable_sort(all.begin(), all.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return all;
}

void CollectGraphics(Canvas& canvas, Vec2 screen, std::vector<Graphic>& out) {
    const GameObject& root = canvas.gameObject();
    // Walk checks only each object's own switch, so an inactive parent above the canvas has to be
    // caught here.
    if (!root.activeInHierarchy()) return;
    Walk(root, root, screen, {}, out);
}

Canvas* CollectHiddenGraphics(const GameObject& root, Vec2 screen, std::vector<Graphic>& out) {
    Canvas* canvas = nullptr;
    for (const GameObject* p = &root; p && !canvas; p = p->parent()) canvas = p->GetComponent<Canvas>();
    if (!canvas || root.isDestroyed()) return nullptr;
    // Starts with no clip: masks above the root are not counted.
    Walk(root, root, screen, {}, out, true);
    return canvas;
}

bool GraphicContains(const Graphic& g, Vec2 p, Vec2 screen) {
    // The clip's own edges count as outside, so a cell half out of view is hit only where seen.
    if (g.clipped && !(p.x > g.clip.x && p.x < g.clip.x + g.clip.w && p.y > g.clip.y && p.y < g.clip.y + g.clip.h))
        return false;
    return g.rect->ContainsPoint(p, screen);
}

} // namespace engine::ui
