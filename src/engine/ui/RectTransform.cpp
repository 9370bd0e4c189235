/*
 * Works out an element's rect by climbing the object tree, in two separate passes. WorldRect
 * recurses up to the nearest RectTransform or canvas and places each rect inside the one above,
 * ignoring scale and turn. DrawTransform climbs the same chain and gathers the scales and turns
 * into one map. Drawn sends the rect forward through that map, while hit tests send the point back
 * through its inverse. Nothing is cached, so each call climbs again.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

bool Affine::Inverse(Affine& out) const {
    const float det = Det();
    // Written as a negated comparison so that a NaN determinant is refused too.
    if (!(std::fabs(det) > 1e-12f)) return false;
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    out = {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    return true;
}

Rect RectTransform::Place(const Rect& parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 sizeDelta) {
    Rect r;
    r.w = parent.w * (aMax.x - aMin.x) + sizeDelta.x;
    r.h = parent.h * (aMax.y - aMin.y) + sizeDelta.y;
    // The pivot weighs only sizeDelta, which also serves stretched axes: in a parent 800 wide at x
    // 0, anchors 0 and 1, pivot 0.5 and sizeDelta -20 give w 780 and x 10, a margin of 10 on both
    // sides.
    r.x = parent.x + parent.w * aMin.x + pos.x - sizeDelta.x * pivot.x;
    r.y = parent.y + parent.h * aMin.y + pos.y - sizeDelta.y * pivot.y;
    return r;
}

Rect RectTransform::WorldRect() const { return WorldRect(engine().input.screenSize); }

Rect RectTransform::WorldRect(Vec2 screen) const {
    // The canvas's own object covers the screen whatever its rect transform says.
    if (auto* c = gameObject().GetComponent<Canvas>()) return c->RectFor(screen);
    Rect parent;
    for (const GameObject* g = gameObject().parent(); g; g = g->parent()) {
        // The canvas is tested first, because an object may carry both and its rect transform must
        // not count then.
        if (auto* c = g->GetComponent<Canvas>()) {
            parent = c->RectFor(screen);
            break;
        }
        if (auto* rt = g->GetComponent<RectTransform>()) {
            parent = rt->WorldRect(screen);
            break;
        }
    }
    return Place(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

Affine RectTransform::DrawTransform(Vec2 screen) const {
    Affine m;
    for (const GameObject* g = &gameObject(); g; g = g->parent()) {
        if (g->GetComponent<Canvas>()) break;
        const auto* rt = g->GetComponent<RectTransform>();
        if (!rt) continue;
        const Vec3 s = g->localScale();
        const float z = g->localEulerAngles().z;
        if (s.x == 1 && s.y == 1 && z == 0) continue;
        const Rect r = rt->WorldRect(screen);
        const Vec2 p{r.x + r.w * rt->pivot.x, r.y + r.h * rt->pivot.y};
        const float rad = z * kPi / 180.0f;
        const float cs = std::cos(rad), sn = std::sin(rad);
        // Translate to the pivot, scale, turn, translate back.
        Affine local{cs * s.x, sn * s.x, -sn * s.y, cs * s.y, 0, 0};
        // Chosen so that the pivot maps to itself: scaling by 2 about x 100 without a turn gives
        // tx = 100 - 200 = -100, and 100 stays at 100.
        local.tx = p.x - (local.a * p.x + local.c * p.y);
        local.ty = p.y - (local.b * p.x + local.d * p.y);
        // The parent's map goes on the left, so it acts after the child's. Each pivot can
        // therefore be taken from the laid-out rect.
        m = local * m;
    }
    return m;
}

DrawnRect RectTransform::Drawn(Vec2 screen) const {
    const Rect r = WorldRect(screen);
    const Affine m = DrawTransform(screen);
    DrawnRect out;
    out.centre = m.Apply(r.Center());
    Vec2 ex{m.a * r.w, m.b * r.w};
    const Vec2 ey{m.c * r.h, m.d * r.h};
    out.mirrored = m.Det() < 0;
    // A mirrored map is told as a left-to-right flip plus a turn, so a negative y scale alone
    // comes out as mirrored with a half turn. Negative scales on both axes cancel out to a plain
    // half turn.
    if (out.mirrored) ex = ex * -1.0f;
    out.size = {std::hypot(ex.x, ex.y), std::hypot(ey.x, ey.y)};
    out.rotation = (ex.x == 0 && ex.y == 0) ? 0 : std::atan2(ex.y, ex.x) * 180.0f / kPi;
    return out;
}

bool RectTransform::ToLayout(Vec2 p, Vec2 screen, Vec2& out) const {
    Affine inv;
    if (!DrawTransform(screen).Inverse(inv)) return false;
    out = inv.Apply(p);
    return true;
}

bool RectTransform::ContainsPoint(Vec2 p, Vec2 screen) const {
    Vec2 local;
    // Testing in laid-out space lets a plain upright rect answer for a turned one.
    return ToLayout(p, screen, local) && WorldRect(screen).Contains(local);
}

Canvas* RectTransform::canvas() const { return Canvas::Of(gameObject()); }

} // namespace engine::ui
