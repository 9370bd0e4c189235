// Fits the orthographic camera of its object to a reference sprite (the background art): the
// view is as wide as the sprite, unless that would show more than the sprite's height, in which
// case it is as tall as the sprite. Either way the view never shows past the art.
#pragma once

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Renderers.h"

class CameraResizer : public engine::Component {
public:
    engine::Ref<engine::SpriteRenderer> refSizeSprite; // the art the view must stay inside

    void Awake() override;
    void Start() override;
    bool WantsUpdate() const override { return false; }

    engine::Ref<engine::Camera> _camera; // the camera of this object
};
