// A pool of prepared copies of one template, so that a level can be laid out without building
// objects while it is being played.
//
// The pool owns nothing by itself: its copies are ordinary scene objects, children of the pool's
// object, so they go away with it. A copy is free while it is inactive. Taking one activates it
// and puts it in place; deactivating it (by anyone) gives it back. A copy that someone destroys
// simply leaves the pool smaller.
#pragma once

#include <vector>

#include "engine/Engine.h"
#include "engine/Object.h"

namespace engine {

class ObjectPool : public Component {
public:
    // Builds `count` inactive copies of `prefab` under the pool's object and adds them to the
    // pool (calling it again adds more).
    void Prepare(const Prefab& prefab, int count);
    // Adds an object that already exists; it is deactivated and becomes one of the copies.
    void Add(GameObject& copy);

    // A free copy, activated at the world `position` with the local rotation `eulerAngles`
    // (degrees), or null when every copy is in use.
    GameObject* Take(Vec3 position, Vec3 eulerAngles = {});

    int Size() const;      // copies still alive
    int Available() const; // of which free right now

    bool WantsUpdate() const override { return false; }

private:
    std::vector<Ref<GameObject>> _copies;
};

} // namespace engine
