// Animation controllers of the level hazards, and the templates that carry them.
//
// Laser barrier ("OffTime", "Offset", "FireTime", seconds): the barrier runs a cycle of
// FireTime seconds on followed by OffTime seconds off, for ever, and the whole cycle is delayed
// by Offset seconds (taken modulo the cycle, so before its start the barrier is where the cycle
// would be). Barriers with different offsets do not switch in step. While on, the parts tagged
// "Shark" have their colliders enabled and show the live beam; while off the colliders are
// disabled and the dim beam shows. Each switch calls the barrier's PlayOnSound / PlayOffSound;
// the state it starts in is taken silently.
//
// Rotating circle ("AngleStart" in turns, "Clockwize", "Speed" in turns per kSecondsPerTurn
// seconds): the circle stands at AngleStart of a turn at first and turns by Speed turns every
// kSecondsPerTurn seconds, clockwise when Clockwize is set, counter-clockwise otherwise.
//
// Both run on the animator's own time, so an animator speed of 0 freezes them.
#pragma once

#include <string>

#include "engine/Animator.h"

namespace engine {
class Engine;
class GameObject;
} // namespace engine

namespace content {

class LaserShockAnimController : public engine::AnimatorController {
public:
    explicit LaserShockAnimController(std::string onSprite = "laser_on", std::string offSprite = "laser_off")
        : _onSprite(std::move(onSprite)),
          _offSprite(std::move(offSprite)) {}

    // Whether a barrier with these timings is on `t` seconds after it started. Non-finite or
    // negative durations read as 0; a cycle of no length is always off.
    static bool IsOnAt(float fireTime, float offset, float offTime, double t);

    void Tick(engine::Animator& anim, float dt) override;
    // -1 before the first tick, then 0 off or 1 on.
    int state() const { return _state; }

private:
    void Apply(engine::GameObject& root, bool on) const;

    std::string _onSprite, _offSprite;
    double _t = 0; // seconds on the barrier's clock
    int _state = -1;
};

class CircleAnimController : public engine::AnimatorController {
public:
    static constexpr float kSecondsPerTurn = 3;

    void Tick(engine::Animator& anim, float dt) override;
    // Degrees about the view axis, in [0, 360).
    float angle() const { return _angle; }

private:
    double _turns = 0; // turned since the start, signed (counter-clockwise positive)
    float _angle = 0;
};

// Chaser: "Touch" (the character ran into it) gives a short squash.
class BigRedGuyAnimController : public engine::AnimatorController {
public:
    void Tick(engine::Animator& anim, float dt) override;
    void OnParameter(engine::Animator& anim, int id) override;

private:
    float _squash = 0;      // seconds of squash left
    float _baseScaleY = -1; // the object's own y scale, taken at the first tick
};

// ---- templates ---------------------------------------------------------------------------------
// Geometry in world units (100 view-box units of the art per unit).
inline constexpr float kLaserBeamWidth = 10.6f; // spans the corridor until it is fitted
inline constexpr float kLaserBeamHeight = 0.5f;
inline constexpr float kBumperWidth = 3.0f; // the sweep ends leave 1.56 to the walls
inline constexpr float kBumperHeight = 0.9f;
inline constexpr float kCircleRadius = 1.5f;      // centre line of the ring
inline constexpr float kCircleRingRadius = 0.22f; // half the ring's thickness
inline constexpr float kCircleHoleDegrees = 70;   // width of each hole
inline constexpr float kChaserWidth = 10.8f;      // the view's width
inline constexpr float kChaserHeight = 4.0f;      // the face
inline constexpr float kChaserBodyHeight = 12.4f; // below the face, past the view's bottom edge
inline constexpr float kChaserReachUp = 1.9f;     // top of its collider above its centre

// Root "LaserShock": Animator (LaserShockAnimController), LaserShockController, AudioSource;
// child "Beam" tagged "Shark" with the beam sprite and its box collider.
engine::GameObject* BuildLaserShock(engine::Engine& e);
// Root "Bumper" tagged "Bumper" with its sprite, collider and BumperController; children
// "BounceLeft" and "BounceRight" with the bursts.
engine::GameObject* BuildBumper(engine::Engine& e);
// kind 0, 1, 2: one, two and four holes. Root "Circle" with the ring sprite and an Animator
// (CircleAnimController); children "Segment" tagged "Shark", round colliders along the ring
// except in the holes, which are centred at the angles 90 + k × 360 / holes degrees.
engine::GameObject* BuildCircle(engine::Engine& e, int kind);
int CircleHoles(int kind);
// Root "BigRedGuy" tagged "BigRedGuy": the face's sprite, box collider, Animator
// (BigRedGuyAnimController) and BigRedGuyController with `_anim` set; child "Body" with the body's
// sprite hanging below the face. The scene sets `_char` and `_startPosition`.
engine::GameObject* BuildBigRedGuy(engine::Engine& e);

} // namespace content
