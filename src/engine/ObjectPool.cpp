/*
 * Keeps switched-off copies of prefabs and hands them out again; a copy's own active flag marks it
 * as taken, so switching it off returns it.
 */
#include "engine/ObjectPool.h"

namespace engine {

void ObjectPool::Prepare(const Prefab& prefab, int count) {
    if (!prefab) return;
    GameObject& self = gameObject();
    for (int i = 0; i < count; ++i) {
        GameObject* copy = engine().Instantiate(prefab, self.position(), &self);
        if (copy) Add(*copy);
    }
}

void ObjectPool::Add(GameObject& copy) {
    copy.SetActive(false);
    _copies.emplace_back(&copy);
}

GameObject* ObjectPool::Take(Vec3 position, Vec3 eulerAngles) {
    for (const auto& ref : _copies) {
        GameObject* copy = ref.Get();
        // An object marked for destruction still reads as alive until the frame ends.
        if (!copy || copy->isDestroyed() || copy->activeSelf()) continue;
        // The position is world, the angles local; both are set before activation so OnEnable sees
        // them.
        copy->SetPosition(position);
        copy->SetLocalEulerAngles(eulerAngles);
        copy->SetActive(true);
        return copy;
    }
    // Every copy is in use or gone; the pool does not grow here, so callers must handle null.
    return nullptr;
}

int ObjectPool::Size() const {
    int n = 0;
    for (const auto& ref : _copies)
        if (ref && !ref->isDestroyed()) ++n;
    return n;
}

int ObjectPool::Available() const {
    int n = 0;
    for (const auto& ref : _copies)
        if (ref && !ref->isDestroyed() && !ref->activeSelf()) ++n;
    return n;
}

} // namespace engine
