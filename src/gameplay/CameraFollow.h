// Keeps the level-mode camera on the character.
//
// The camera lets the character stray within margins around its centre and, once it is further
// out, closes a share of the gap every frame (a catch-up rate per second times the frame's
// duration), with its own rates above and below so that climbing is followed faster than falling.
// It runs in LateUpdate, after the character has moved in the frame. The game manager switches
// it on and off; it is expected to start disabled.
#pragma once

#include "engine/Object.h"

class CameraFollow : public engine::Component {
public:
    static constexpr const char* kPlayerTag = "Player";

    float xMargin = 1;                        // world units the character may stray sideways before the camera follows
    float yMarginUp = 1;                      // the same above the camera's centre
    float yMarginDown = 1;                    // the same below it
    float xSmooth = 8;                        // sideways catch-up rate, share of the gap per second
    float ySmoothUp = 5;                      // catch-up rate while the character is above the centre, per second
    float ySmoothDown = 3;                    // catch-up rate while it is below, per second
    engine::Vec2 maxXAndY;                    // upper bounds of the camera's x and y (scene)
    engine::Vec2 minXAndY;                    // lower bounds of the camera's x and y (scene)
    bool _useLerp = false;                    // reserved; nothing reads it
    engine::Ref<engine::GameObject> m_Player; // the followed object (scene; else the one tagged "Player")
    bool _trackAlways = false;                // stick to the character, no margins, no smoothing
    engine::Vec3 _newPos;                     // the camera position computed last

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    bool CheckXMargin() const;
    // Whether the character is beyond the margin on its side; `up` tells which side that is.
    bool CheckYMargin(bool& up) const;
    void TrackPlayer();
    void FindPlayerIfMissing();
};
