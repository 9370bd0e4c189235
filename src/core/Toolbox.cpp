/*
 * Resolves the locator through the current engine on every call, caching no pointer.
 */
#include "core/Toolbox.h"

Toolbox* Toolbox::Instance() {
    engine::Engine* e = engine::Engine::Current();
    return e ? &e->Attached<Toolbox>() : nullptr;
}
