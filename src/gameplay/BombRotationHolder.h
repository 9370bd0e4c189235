// Keeps its object upright while a parent turns: a bomb carried round by a turning obstacle
// still shows its fuse at the top. It sets the object's world rotation back to none every frame,
// after every Update and tween of the frame, so the parent's turn of this very frame is undone
// before the frame is drawn.
#pragma once

#include "engine/Object.h"

class BombRotationHolder : public engine::Component {
public:
    void LateUpdate() override { gameObject().SetWorldRotationZero(); }
};
