// Trigger contacts between 2D colliders. There is no physical response in this game: every
// contact is a trigger. Once per frame, after the frame's movement, the system finds which
// pairs of enabled colliders on active objects overlap and calls OnTriggerEnter2D for new pairs,
// OnTriggerStay2D for pairs that kept touching and OnTriggerExit2D for pairs that parted, on the
// components of both objects. Contacts within one object tree's root are not reported.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Collider2D : public Component {
public:
    enum class Shape { Box, Circle };

    Shape shape = Shape::Box;
    Vec2 size{1, 1};     // box: width and height in the object's own units
    float radius = 0.5f; // circle: radius in the object's own units
    Vec2 offset;         // centre relative to the object's pivot, own units
    bool isTrigger = true;

    bool WantsUpdate() const override { return false; }
    uint64_t id() const { return _id; }

    // The collider's corners (box) or centre and radius (circle) in world space.
    void WorldBox(Vec2 corners[4]) const;
    void WorldCircle(Vec2& centre, float& r) const;
    // The smallest axis-aligned rectangle around the collider in world space.
    void WorldBounds(Vec2& min, Vec2& max) const;

private:
    friend class Physics2D;
    uint64_t _id = 0;
};

class BoxCollider2D : public Collider2D {
public:
    BoxCollider2D() { shape = Shape::Box; }
};

class CircleCollider2D : public Collider2D {
public:
    CircleCollider2D() { shape = Shape::Circle; }
};

bool Overlaps(const Collider2D& a, const Collider2D& b);

class Physics2D {
public:
    Physics2D();
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    void Register(Collider2D& c);
    void Unregister(Collider2D& c);
    // Many at once, in one pass (objects destroyed together). Only their addresses are used:
    // the colliders themselves may be gone already. Sorts the list.
    void UnregisterAll(std::vector<const Collider2D*>& colliders);
    // Finds and delivers this frame's contacts.
    void Step();
    size_t ColliderCount() const { return _colliders.size(); }
    size_t ContactCount() const { return _contacts.size(); }

private:
    using Pair = std::pair<uint64_t, uint64_t>; // two colliders' ids, the lower first
    // The lists a step works through, kept from one step to the next so that a step asks the
    // heap for nothing once the scene has settled.
    struct Work;

    std::vector<Collider2D*> _colliders;
    std::vector<Pair> _contacts;  // pairs touching after the last step, in order
    std::unique_ptr<Work> _spare; // a step's lists, lent to the step that runs
    uint64_t _nextId = 0;
};

} // namespace engine
