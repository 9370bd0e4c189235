// The level bot: plays a level with taps only, deciding between frames from what the live
// objects show.
//
// Between two frames it refreshes its model of the obstacles (HazardModel) and asks whether the
// course it is on is still safe for the next second or so. When it is not, or when the course
// runs out, it plans a new one: a search over the frames ahead of every place the character can
// be in (the character only ever moves 13 units a second up or down, and a tap decides the
// direction of the frame after the one it lands in), keeping the places where no harmful
// collider reaches it, and choosing the course that ends highest with a way on from there.
// Waiting below a hazard falls out of that: the course turns back, runs to and fro beneath it,
// and goes up when the hazard lets it through. The chaser below is kept at a distance (touching
// it while running down turns the character round, which no course relies on), and bumpers are
// treated as places not to be.
//
// It also measures, for every hazard the character passed, how far in time that passage could
// have been shifted either way with the hazard still missing it (the timing slack).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/GameScene.h"
#include "engine/Engine.h"
#include "levelcheck/HazardModel.h"

namespace levelcheck {

struct Passage {
    int lane = -1;
    ObstaclesType type = ObstaclesType::Empty;
    float slack = 0; // seconds, capped at kSlackCap
};

class LevelBot {
public:
    static constexpr float kSlackCap = 1.0f;    // seconds
    static constexpr float kSafety = 0.03f;     // world units kept between the character and harm
    static constexpr int kHorizon = 240;        // frames a course looks ahead
    static constexpr int kBeyond = 45;          // frames a course's end must still have a way on
    static constexpr int kRecheck = 12;         // frames between looks at a short course
    static constexpr int kMaxMargin = 6;        // frames of timing slack a course keeps where it can

    LevelBot(engine::Engine& e, const content::GameScene& scene) : _e(e), _scene(scene) {}

    // Between frames: refreshes the model, and taps (sets the frame's press) when it should.
    void BeforeFrame();
    // After a frame: follows the passages for the timing slack.
    void AfterFrame();

    int taps() const { return _taps; }
    int plans() const { return _plans; }
    int predictionMisses() const { return _misses; } // the character not where the course said
    const std::vector<Passage>& passages() const { return _passages; }
    const HazardModel& model() const { return _model; }

private:
    struct Course {
        int64_t base = 0;          // frame after which it was made
        std::vector<int8_t> dir;   // dir[j]: direction of frame base + 1 + j
        std::vector<float> y;      // y[j]: the character's y after that frame
    };
    struct Map;
    void BuildMap(float y, Map& m) const;
    // A course from the map: never below `floorCell`, every step clear `margin` frames either
    // side. True when it reaches the horizon with a way on.
    bool Plan(const Map& m, int dir, int floorCell, int margin, int64_t now, Course& out);
    bool CourseSafe(const Course& c, size_t from, size_t frames, float y0, float chaserY) const;
    bool TapsTaken() const;

    engine::Engine& _e;
    content::GameScene _scene;
    HazardModel _model;
    Course _course;
    bool _haveCourse = false;
    int _taps = 0;
    int _plans = 0;
    int _misses = 0;

    // Passages being followed: the hazard, where the character came in, the frames inside.
    struct Inside {
        size_t hazard;
        int fromSide;          // -1 below, +1 above
        Hazard snapshot;       // the hazard as it was after the first frame inside
        std::vector<float> ys; // the character's y in each frame inside
        std::vector<float> rs; // and the radius of its hit circle then
    };
    std::vector<Inside> _inside;
    std::vector<Passage> _passages;
    std::vector<const Hazard*> _scratch;
};

} // namespace levelcheck
