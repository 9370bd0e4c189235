#include "engine/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/Engine.h"

namespace engine {

void Collider2D::WorldBox(Vec2 corners[4]) const {
    const Affine2D& m = gameObject().WorldMap(); // what TransformPoint maps by, asked once
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const Vec2 local[4] = {{offset.x - hx, offset.y - hy},
                           {offset.x + hx, offset.y - hy},
                           {offset.x + hx, offset.y + hy},
                           {offset.x - hx, offset.y + hy}};
    for (int i = 0; i < 4; ++i) corners[i] = m.Apply(local[i]);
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

// A step's lists (see Physics2D::_spare).
struct Physics2D::Work {
    // A live collider's world shape and root, worked out once before any callback runs.
    struct Entry {
        Collider2D* c;
        const GameObject* root;
        WorldShape shape;
    };
    struct Pending {
        int kind; // 0 enter, 1 stay
        Ref<Collider2D> a, b;
    };
    std::vector<Entry> live;
    std::vector<std::pair<float, uint32_t>> byY; // lowest y of a live entry, and its place
    std::vector<std::pair<uint32_t, uint32_t>> candidates;
    std::vector<Pair> touching; // this step's pairs
    std::vector<Pending> pending;
    std::vector<Pair> parted;

    void Clear() {
        live.clear();
        byY.clear();
        candidates.clear();
        touching.clear();
        pending.clear();
        parted.clear();
    }
};

Physics2D::Physics2D()
    : _spare(std::make_unique<Work>()) {}
Physics2D::~Physics2D() = default;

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
    // The lists are taken for the length of the step: a step started from one of its own
    // callbacks works with lists of its own.
    std::unique_ptr<Work> work = _spare ? std::move(_spare) : std::make_unique<Work>();
    work->Clear();
    auto& live = work->live;
    live.reserve(_colliders.size());
    for (Collider2D* c : _colliders)
        if (Live(c)) live.push_back({c, Root(&c->gameObject()), ShapeOf(*c)});
    // Pairs whose bounding rectangles share some height, found by a sweep along y (the field is
    // a stack of lanes), then taken in the order of the colliders' registration, so contacts
    // are reported in the same order as by a check of every pair.
    const size_t n = live.size();
    auto& byY = work->byY;
    for (size_t i = 0; i < n; ++i) {
        // A shape that is not a number goes last and meets nothing.
        const float low = std::isnan(live[i].shape.min.y) ? INFINITY : live[i].shape.min.y;
        byY.emplace_back(low, static_cast<uint32_t>(i));
    }
    std::sort(byY.begin(), byY.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    auto& candidates = work->candidates;
    for (size_t k = 0; k < n; ++k) {
        const Work::Entry& a = live[byY[k].second];
        for (size_t m = k + 1; m < n && byY[m].first <= a.shape.max.y; ++m)
            candidates.push_back(std::minmax(byY[k].second, byY[m].second));
    }
    std::sort(candidates.begin(), candidates.end());
    auto& touching = work->touching;
    auto& pending = work->pending;
    for (const auto& [i, j] : candidates) {
        Collider2D* a = live[i].c;
        Collider2D* b = live[j].c;
        if (!a->isTrigger && !b->isTrigger) continue;
        if (live[i].root == live[j].root) continue;
        if (!ShapesOverlap(live[i].shape, live[j].shape)) continue;
        const Pair key = std::minmax(a->_id, b->_id);
        touching.push_back(key);
        pending.push_back({std::binary_search(_contacts.begin(), _contacts.end(), key) ? 1 : 0, a, b});
    }
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
    // Pairs that parted: only reported while both colliders still exist.
    auto& parted = work->parted;
    for (const Pair& k : _contacts)
        if (!std::binary_search(touching.begin(), touching.end(), k)) parted.push_back(k);
    _contacts.swap(touching);

    auto deliver = [](int kind, Collider2D* self, Collider2D* other) {
        // The components the object has now: those a callback adds come after them and are not
        // told. Components only leave an object with the object, which happens after the frame.
        const auto& comps = self->gameObject().components();
        const size_t count = comps.size();
        for (size_t i = 0; i < count && i < comps.size(); ++i) {
            Component* c = comps[i].get();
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
    for (const Pair& k : parted) {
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
    work->Clear(); // no handle of this step outlives it
    _spare = std::move(work);
}

} // namespace engine
