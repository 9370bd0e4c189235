/*
 * Adds up frame time and deactivates the object once the total exceeds the limit.
 */
#include "ui/DisableOverTime.h"

#include "engine/Engine.h"

void DisableOverTime::Update() {
    timer += engine().time.deltaTime;
    if (timer > DisableTime) gameObject().SetActive(false);
}
