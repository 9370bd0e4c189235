// The full-screen cover between scenes and runs. One shared instance survives scene loads; the
// game closes it (0.5 s), rebuilds the field behind it and opens it again.
//
// The cover's look is driven by one value, "_Close": 0 open (parked off screen), 1 closed
// (covering the view). Here it is drawn as a sprite that follows the camera, its alpha and
// scale following "_Close".
#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Renderers.h"
#include "engine/tween/Tween.h"

// What the cover's shader would read: a single float property.
struct SplashMaterial {
    float close = 0; // "_Close": 0 open .. 1 closed
};

class GlobalSplash : public engine::Component {
public:
    // The shared cover of the running engine (kept in its Toolbox); null before one woke.
    static GlobalSplash* Instance();

    SplashMaterial mat;
    engine::Ref<engine::GameObject> splash; // the cover picture, a child of the camera
    engine::Vec3 openPos{-3000, 0, 0};      // canvas pixels: where the picture waits while open

    void OpenSplash(float time);
    void CloseSplash(float time);
    void JustOpen();
    void JustClose();

    // Raised with "close" or "open" when a transition starts (the trace listens).
    engine::Event<const std::string&> onTransition;

    float closeValue() const { return mat.close; }
    engine::Vec2 anchoredPosition() const { return _anchored; }

    void Awake() override;
    void LateUpdate() override;

private:
    void SetAnchored(engine::Vec2 p);
    void KillTweens();
    engine::Vec2 _anchored;
};
