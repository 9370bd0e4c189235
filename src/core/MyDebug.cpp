/*
 * Forwards text to the current engine's log, or drops it without one.
 */
#include "core/MyDebug.h"

#include "engine/Engine.h"

void MyDebug::Log(const std::string& text) {
    engine::Engine* e = engine::Engine::Current();
    if (e && e->development) e->log.Info(text);
}
