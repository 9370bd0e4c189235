// Fits a piece of the level corridor to the corridor's width: the background blocks, the finish
// block and the laser barriers carry one. The two wall pieces move out to the corridor's sides
// and the sprites that span the corridor are stretched across it.
#pragma once

#include <vector>

#include "engine/Object.h"
#include "engine/Renderers.h"

class BGBlockController : public engine::Component {
public:
    engine::Ref<engine::GameObject> _leftSideElement;                      // left wall piece (scene)
    engine::Ref<engine::GameObject> _rightSideElement;                     // right wall piece (scene)
    std::vector<engine::Ref<engine::SpriteRenderer>> _lineSpriteRenderers; // span the corridor (scene)
    float _correction = 0;                                                 // extra width of the spanning sprites
    float _sideElementsCorrection = 0; // extra distance of the wall pieces from the centre

    // `sideOffset` is half the corridor's width.
    void UpdateSideOffset(float sideOffset);

    bool WantsUpdate() const override { return false; }
};
