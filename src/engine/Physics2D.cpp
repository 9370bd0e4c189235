#include "engine/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/Engine.h"

namespace engine {

void Collider2D::WorldBox(Vec2 corners[4]) const {
    const GameObject& g = gameObject();
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const Vec2 local[4] = {{offset.x - hx, offset.y - hy},
                           {offset.x + hx, offset.y - hy},
                           {offset.x + hx, offset.y + hy},
                           {offset.x - hx, offset.y + hy}};
    for (int i = 0; i < 4; ++i) corners[i] = g.TransformPoint(local[i]);
}

void Collider2D::WorldCircle(Vec2& centre, float& r) const {
    const GameObject& g = gameObject();
    centre = g.TransformPoint(offset);
    const Vec2 s = g.lossyScale();
    r = radius * std::max(std::fabs(s.x), std::fabs(s.y));
}

namespace {

float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Separating axis test for two convex quadrilaterals.
bool BoxBox(const Vec2 a[4], const Vec2 b[4]) {
    const Vec2* shapes[2] = {a, b};
    for (const Vec2* s : shapes) {
        for (int i = 0; i < 2; ++i) {
            const Vec2 e = s[i + 1] - s[i];
            const Vec2 axis{-e.y, e.x};
            float amin = Dot(a[0], axis), amax = amin, bmin = Dot(b[0], axis), bmax = bmin;
            for (int k = 1; k < 4; ++k) {
                amin = std::min(amin, Dot(a[k], axis));
                amax = std::max(amax, Dot(a[k], axis));
                bmin = std::min(bmin, Dot(b[k], axis));
                bmax = std::max(bmax, Dot(b[k], axis));
            }
            if (amax < bmin || bmax < amin) return false;
        }
    }
    return true;
}

bool BoxCircle(const Vec2 box[4], Vec2 c, float r) {
    // Work in the box's own frame: origin at corner 0, axes along its edges.
    const Vec2 ex = box[1] - box[0], ey = box[3] - box[0];
    const float lx = std::sqrt(Dot(ex, ex)), ly = std::sqrt(Dot(ey, ey));
    if (lx < 1e-9f || ly < 1e-9f) return false;
    const Vec2 ux = ex * (1.0f / lx), uy = ey * (1.0f / ly);
    const Vec2 d = c - box[0];
    const float px = std::clamp(Dot(d, ux), 0.0f, lx), py = std::clamp(Dot(d, uy), 0.0f, ly);
    const Vec2 nearest = box[0] + ux * px + uy * py;
    const Vec2 diff = c - nearest;
    return Dot(diff, diff) <= r * r;
}

// A collider's shape in world space, worked out once per step.
struct WorldShape {
    Collider2D::Shape shape = Collider2D::Shape::Box;
    Vec2 box[4];
    Vec2 centre;
    float r = 0;
    Vec2 min, max; // bounding rectangle
};

void CircleBounds(Vec2 centre, float r, Vec2& min, Vec2& max) {
    min = {centre.x - r, centre.y - r};
    max = {centre.x + r, centre.y + r};
}

void BoxBounds(const Vec2 box[4], Vec2& min, Vec2& max) {
    min = max = box[0];
    for (int i = 1; i < 4; ++i) {
        min = {std::min(min.x, box[i].x), std::min(min.y, box[i].y)};
        max = {std::max(max.x, box[i].x), std::max(max.y, box[i].y)};
    }
}

WorldShape ShapeOf(const Collider2D& c) {
    WorldShape w;
    w.shape = c.shape;
    if (c.shape == Collider2D::Shape::Circle) {
        c.WorldCircle(w.centre, w.r);
        CircleBounds(w.centre, w.r, w.min, w.max);
    } else {
        c.WorldBox(w.box);
        BoxBounds(w.box, w.min, w.max);
    }
    return w;
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
    if (a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y) return false;
    using S = Collider2D::Shape;
    if (a.shape == S::Circle && b.shape == S::Circle) {
        const Vec2 d = a.centre - b.centre;
        return Dot(d, d) <= (a.r + b.r) * (a.r + b.r);
    }
    if (a.shape == S::Box && b.shape == S::Box) return BoxBox(a.box, b.box);
    const WorldShape& box = a.shape == S::Box ? a : b;
    const WorldShape& circle = a.shape == S::Box ? b : a;
    return BoxCircle(box.box, circle.centre, circle.r);
}

} // namespace

bool Overlaps(const Collider2D& a, const Collider2D& b) { return ShapesOverlap(ShapeOf(a), ShapeOf(b)); }

void Collider2D::WorldBounds(Vec2& min, Vec2& max) const {
    const WorldShape w = ShapeOf(*this);
    min = w.min;
    max = w.max;
}

void Physics2D::Register(Collider2D& c) {
    c._id = ++_nextId;
    _colliders.push_back(&c);
}

void Physics2D::Unregister(Collider2D& c) { std::erase(_colliders, &c); }

void Physics2D::UnregisterAll(std::vector<const Collider2D*>& colliders) {
    if (colliders.empty()) return;
    const std::less<const Collider2D*> before; // a total order of addresses
    std::sort(colliders.begin(), colliders.end(), before);
    std::erase_if(_colliders, [&colliders, before](const Collider2D* c) {
        return std::binary_search(colliders.begin(), colliders.end(), c, before);
    });
}

namespace {
const GameObject* Root(const GameObject* g) {
    while (g->parent()) g = g->parent();
    return g;
}
bool Live(const Collider2D* c) {
    return c->enabled() && c->gameObject().activeInHierarchy() && !c->gameObject().isDestroyed();
}
} // namespace

void Physics2D::Step() {
    _scratch.clear();
    _events.clear();
    struct Pending {
        int kind; // 0 enter, 1 stay
        Ref<Collider2D> a, b;
    };
    std::vector<Pending> pending;
    // Every live collider's world shape and root, once, before any callback runs.
    struct Entry {
        Collider2D* c;
        const GameObject* root;
        WorldShape shape;
    };
    std::vector<Entry> live;
    live.reserve(_colliders.size());
    for (Collider2D* c : _colliders)
        if (Live(c)) live.push_back({c, Root(&c->gameObject()), ShapeOf(*c)});
    // Pairs whose bounding rectangles share some height, found by a sweep along y (the field is
    // a stack of lanes), then taken in the order of the colliders' registration, so contacts
    // are reported in the same order as by a check of every pair.
    const size_t n = live.size();
    std::vector<uint32_t> byY(n);
    std::vector<float> low(n); // a shape that is not a number goes last and meets nothing
    for (size_t i = 0; i < n; ++i) {
        byY[i] = static_cast<uint32_t>(i);
        low[i] = std::isnan(live[i].shape.min.y) ? INFINITY : live[i].shape.min.y;
    }
    std::sort(byY.begin(), byY.end(), [&low](uint32_t x, uint32_t y) { return low[x] < low[y]; });
    std::vector<std::pair<uint32_t, uint32_t>> candidates;
    for (size_t k = 0; k < n; ++k) {
        const Entry& a = live[byY[k]];
        for (size_t m = k + 1; m < n && low[byY[m]] <= a.shape.max.y; ++m)
            candidates.push_back(std::minmax(byY[k], byY[m]));
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [i, j] : candidates) {
        Collider2D* a = live[i].c;
        {
            Collider2D* b = live[j].c;
            if (!a->isTrigger && !b->isTrigger) continue;
            if (live[i].root == live[j].root) continue;
            if (!ShapesOverlap(live[i].shape, live[j].shape)) continue;
            auto key = std::minmax(a->_id, b->_id);
            _scratch.insert(key);
            pending.push_back({_contacts.count(key) ? 1 : 0, a, b});
        }
    }
    // Pairs that parted: only reported while both colliders still exist.
    std::vector<std::pair<uint64_t, uint64_t>> parted;
    for (const auto& k : _contacts)
        if (!_scratch.count(k)) parted.push_back(k);
    _contacts.swap(_scratch);

    auto deliver = [](int kind, Collider2D* self, Collider2D* other) {
        const auto comps = self->gameObject().components();
        for (const auto& c : comps) {
            if (!c->isActiveAndEnabled()) continue;
            if (kind == 0) c->OnTriggerEnter2D(*other);
            else if (kind == 1) c->OnTriggerStay2D(*other);
            else c->OnTriggerExit2D(*other);
            // A contact that ends in a callback is not reported further. A parting is told to
            // every listener, also when it came from the partner being switched off.
            if (kind != 2 && (!Live(self) || !Live(other))) return;
        }
    };
    for (auto& p : pending) {
        Collider2D* a = p.a.Get();
        Collider2D* b = p.b.Get();
        if (!a || !b || !Live(a) || !Live(b)) continue;
        deliver(p.kind, a, b);
        a = p.a.Get();
        b = p.b.Get();
        if (!a || !b || !Live(a) || !Live(b)) continue;
        deliver(p.kind, b, a);
    }
    for (const auto& k : parted) {
        Collider2D *a = nullptr, *b = nullptr;
        for (auto* c : _colliders) {
            if (c->_id == k.first) a = c;
            if (c->_id == k.second) b = c;
        }
        if (!a || !b) continue;
        Ref<Collider2D> ra(a), rb(b);
        deliver(2, a, b);
        if (ra && rb) deliver(2, rb.Get(), ra.Get());
    }
}

} // namespace engine
