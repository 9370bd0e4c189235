// Marks interface that should come up with its art ready: while any of it is hidden, the
// renderer rasterises the art of the images below this object in time it has to spare, so that
// the frame a window or menu opens on does not make two dozen rasters at once.
#pragma once

#include "engine/Object.h"

namespace engine::ui {

class DrawAhead : public Component {
public:
    bool WantsUpdate() const override { return false; }
};

} // namespace engine::ui
