#include "app/DesktopPlay.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "ui/CameraResizer.h"

namespace app {

void AfterViewChanged(engine::Engine& e) {
    // Fit the view to the field again for the new shape.
    if (engine::Camera* cam = e.mainCamera())
        if (auto* r = cam->gameObject().GetComponent<CameraResizer>()) r->Start();
}

} // namespace app
