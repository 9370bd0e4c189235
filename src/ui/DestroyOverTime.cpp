#include "ui/DestroyOverTime.h"

#include "engine/Engine.h"

void DestroyOverTime::Start() {
    // A timed call of this component dies with it, so `this` is alive when it runs.
    Invoke([this] { Dest(); }, time);
}

void DestroyOverTime::Dest() { engine().Destroy(&gameObject()); }
