// Stretches a sprite so that it covers the main camera's view (times a margin), along the axes
// its resize type asks for. The sprite's own size at scale 1 is the measure, so resizing twice
// gives the same scale.
#pragma once

#include "engine/Object.h"
#include "engine/Renderers.h"

class ResizerForCamera : public engine::Component {
public:
    enum class ResizeType {
        OnlyX = 0,      // width fits the view, the rest keeps its scale
        OnlyY = 1,      // height fits the view
        BothXY = 2,     // width and height each fit the view (the art may be distorted)
        SaveAspect = 3, // uniform scale that covers the view on both axes
    };

    ResizeType resizeType = ResizeType::OnlyX;
    float resizeFactor = 1.1f; // margin over the exact fit (1 = edge to edge)
    bool resizeOnStart = true;

    void Resize();

    void Awake() override;
    void Start() override;
    bool WantsUpdate() const override { return false; }

    engine::Ref<engine::SpriteRenderer> _spr; // the sprite of this object
};
