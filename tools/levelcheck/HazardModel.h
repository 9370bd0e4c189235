// What the level bot knows about the obstacles of a running level: each one read from the live
// objects under the game manager's obstacle container (its colliders, its controller's state,
// its animator's floats and clock), with the motion the obstacle is known to follow, so that
// where its harmful parts will be can be worked out for any moment ahead.
//
// The character runs along one vertical line, so every question is asked along that line: for
// an obstacle at a time offset, which stretches of the line may the character's centre not be in
// (lethal for enemies, barriers and circles; a forced turn for bumpers, which the bot treats as
// a place not to be).
//
// Timing: the model is refreshed between two frames; offsets count from the frame just played
// (offset 0 is what the frame's contact check saw, offset k * dt what frame k after it will see).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/GameTypes.h"
#include "engine/Engine.h"
#include "engine/Object.h"

class MainGameManager;
class BigRedGuyController;

namespace levelcheck {

struct Span {
    float lo, hi; // world y of the character's centre
};

// A back-and-forth sweep between xa and xb, `leg` seconds each way. Phase 0 is at xa moving
// towards xb, phase `leg` at xb turning back.
struct PingPong {
    float xa = 0, xb = 0, leg = 1;
    double phase = 0; // seconds, in [0, 2 * leg)
    float XAt(double t) const;
};

struct Hazard {
    enum class Kind { Enemy, Barrier, Circle, Bumper };
    Kind kind = Kind::Enemy;
    ObstaclesType type = ObstaclesType::Empty;
    int lane = -1;
    float y = 0;          // the lane's world y
    float x = 0;          // the obstacle's centre x (barriers and circles stay put)
    float hw = 0, hh = 0; // box half extents (enemy, bumper, beam), world units
    // Motion.
    PingPong sweep;                      // enemy, bumper
    float fire = 0, offset = 0, off = 0; // barrier, seconds
    double clock = 0;                    // barrier: seconds on its animator's clock after the last frame
    float animSpeed = 1;                 // barrier: the animator's speed the next frame will use
    int seenState = -1;                  // barrier: its controller's state after the last frame
    float angle = 0;                     // circle: degrees after the last frame
    float degPerSec = 0;                 // circle: signed, counter-clockwise positive
    std::vector<float> segAngles;        // circle: each collider's angle on the ring at rotation 0, degrees
    std::vector<float> segRadius;        // circle: each collider's distance from the centre
    float segR = 0;                      // circle: the colliders' radius
    float segRadiusMin = 0;              // circle: the nearest collider's distance from the centre
    engine::Ref<engine::GameObject> obj;
    bool alive = true;
    bool seen = false; // refreshed this frame

    // The y extent outside which the obstacle never reaches the character's centre.
    float EnvelopeLo(float r) const;
    float EnvelopeHi(float r) const;
    // The stretches the character's centre (on the line x = `cx`, radius `r`) must avoid `t`
    // seconds after the last frame, widened by `m` world units. Appends to `out`.
    void Blocked(double t, float cx, float r, float m, std::vector<Span>& out) const;
    bool Hits(double t, float cx, float cy, float r, float m) const;
};

// The chaser: where it is and how fast it climbs for a given distance below the character.
struct ChaserModel {
    float y = -1e9f; // centre
    float hh = 0;    // how far its collider reaches above its centre
    bool moving = false;
    engine::Ref<BigRedGuyController> ctl;
    float Step(float chaserY, float charY, float dt) const; // the chaser's y one frame on
};

// The hazards of `all` whose envelope meets [lo, hi], in their order.
void NearIn(const std::vector<Hazard>& all, float lo, float hi, float r, std::vector<const Hazard*>& out);

class HazardModel {
public:
    // Reads the obstacles placed so far and refreshes the known ones; call between frames.
    void Refresh(engine::Engine& e, MainGameManager& gm);
    const std::vector<Hazard>& hazards() const { return _hazards; }
    const ChaserModel& chaser() const { return _chaser; }
    // Barrier clocks that disagreed with the barrier's own on/off state (a model fault).
    int clockMismatches() const { return _clockMismatches; }
    // Hazards whose envelope meets [lo, hi], in lane order.
    void Near(float lo, float hi, float r, std::vector<const Hazard*>& out) const;

private:
    void Read(Hazard& h, engine::GameObject& g, MainGameManager& gm, bool first);
    std::vector<Hazard> _hazards;
    std::unordered_map<const engine::GameObject*, size_t> _index;
    ChaserModel _chaser;
    int _clockMismatches = 0;
    float _lastDt = 0;
};

} // namespace levelcheck
