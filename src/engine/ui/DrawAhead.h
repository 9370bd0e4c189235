// Marks interface, or a part of the field, that should come up with its art ready: the renderer
// rasterises the art of the images (or the sprites) below this object, shown or not, in time it
// has to spare, so that the frame a window, a menu or a run's field comes up on does not make
// two dozen rasters at once.
#pragma once

#include "engine/Object.h"

namespace engine::ui {

class DrawAhead : public Component {
public:
    bool WantsUpdate() const override { return false; }
};

} // namespace engine::ui
