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
//
// The same bot plays with three pairs of hands:
// - Perfect: it knows every obstacle of the level from the frame it is built and taps in any
//   frame.
// - Human: what a player's thumb can do. It knows an obstacle only once it has been on screen
//   for a reaction time (0.25 s and up to 0.15 s more, drawn per obstacle), and a barrier's
//   rhythm only a reaction time after it has been seen to switch (until then it is a wall). A
//   turn it did not make (a bumper, the chaser) is answered a reaction time later at the
//   earliest. Two taps are at least 0.15 s apart, none comes in the first 1.5 s of the run, a
//   tap lands up to two frames after the moment chosen, and a course allows for that at every
//   turn and keeps four frames of slack wherever it can. The draws come from the seed and the
//   obstacle's lane (or the tap's number), so a run is reproducible and an obstacle added far
//   up changes nothing before it is seen.
//   Given a share of chaser waits, it waits as players often do that share of the time (a draw
//   per turn): instead of turning up again it keeps running down onto the chaser, lets it throw
//   the character up and answers that a reaction time later, when the chaser is back near where
//   it rests and the way down and back up is clear of what it knows.
// - Idle: it never taps (a level that this wins needs no player).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "content/GameScene.h"
#include "engine/Engine.h"
#include "levelcheck/HazardModel.h"

namespace levelcheck {

enum class Hands { Perfect, Human, Idle };
const char* HandsName(Hands h);

struct Passage {
    int lane = -1;
    ObstaclesType type = ObstaclesType::Empty;
    float slack = 0; // seconds, capped at kSlackCap
};

class LevelBot {
public:
    static constexpr float kSlackCap = 1.0f; // seconds
    static constexpr float kSafety = 0.03f;  // world units kept between the character and harm
    static constexpr int kHorizon = 240;     // frames a course looks ahead
    static constexpr int kBeyond = 45;       // frames a course's end must still have a way on
    static constexpr int kRecheck = 12;      // frames between looks at a short course
    static constexpr int kMaxMargin = 6;     // frames of timing slack a course keeps where it can
    // The human's hands.
    static constexpr float kReaction = 0.25f;       // seconds, the shortest reaction
    static constexpr float kReactionJitter = 0.15f; // seconds added at most
    static constexpr float kMinTapGap = 0.15f;      // seconds between two taps
    static constexpr float kNoTapsBefore = 1.5f;    // seconds of running before the first tap
    static constexpr int kLateFrames = 2;           // a tap lands up to this many frames late
    static constexpr int kHumanMargin = 4;          // frames of slack a human course keeps
    static constexpr float kChaserRideLook = 1.2f;  // seconds after the bounce a ride must be clear
    static constexpr float kChaserRideMax = 2.0f;   // seconds down to the chaser, at most
    static constexpr float kChaserRestSlack = 0.5f; // world units: how near its rest a chaser must be

    // The places a course may be in one frame: one bit per step of the character's run.
    static constexpr int kWords = 8;
    using Cells = std::array<uint64_t, kWords>;

    LevelBot(engine::Engine& e, const content::GameScene& scene, Hands hands = Hands::Perfect, uint64_t seed = 1)
        : _e(e),
          _scene(scene),
          _hands(hands),
          _seed(seed) {}

    // Human: the share of its turns up it leaves to the chaser instead (0 to 1).
    void SetChaserWaits(double share) { _chaserWaitShare = share; }

    // Between frames: refreshes the model, and taps (sets the frame's press) when it should.
    void BeforeFrame();
    // After a frame: follows the passages for the timing slack.
    void AfterFrame();

    int taps() const { return _taps; }
    int plans() const { return _plans; }
    int predictionMisses() const { return _misses; } // the character not where the course said
    int chaserWaits() const { return _chaserWaits; } // human: waits ended by the chaser's bounce
    const std::vector<Passage>& passages() const { return _passages; }
    const HazardModel& model() const { return _model; }
    // Seconds of running (from the frame the run started) at which each tap was made.
    const std::vector<float>& tapTimes() const { return _tapTimes; }
    // Human hands: seconds of running at which the obstacle on `lane` first came on screen, -1
    // when it did not (or the hands are not human).
    float SeenAt(int lane) const;
    // The human's reaction time to the obstacle on `lane` (seconds), and to its first switch.
    float ReactionTo(int lane, int what = 0) const;

private:
    struct Course {
        int64_t base = 0;        // frame after which it was made
        std::vector<int8_t> dir; // dir[j]: direction of frame base + 1 + j
        std::vector<float> y;    // y[j]: the character's y after that frame
    };
    struct Map;
    void BuildMap(float y, Map& m) const;
    // A course from the map: never below `floorCell`, every step clear `margin` frames either
    // side. True when it reaches the horizon with a way on.
    bool Plan(const Map& m, int dir, int floorCell, int margin, int64_t now, Course& out);
    // The same search for human hands: a turn at most every `gap` frames and none before frame
    // `firstTurn` (absolute); the last turn was `sinceTurn` frames before frame 1 of the search.
    // `late`: the frames a tap may land late, allowed for at every turn.
    bool PlanPaced(const Map& m, int dir, int floorCell, int margin, int64_t now, int gap, int sinceTurn,
                   int64_t firstTurn, int late, Course& out);
    // Picks the end of a search whose survivors are `alive[0..last]`.
    static bool PickEnd(const std::vector<Cells>& alive, int last, int& fe, int& ie);
    // Starts `out` as a course made now; false when nothing survived the first frame, else the
    // end picked (PickEnd's answer in `full`).
    static bool EndOfSearch(const std::vector<Cells>& alive, int last, int64_t now, Course& out, int& fe, int& ie,
                            bool& full);
    // Where a course may not be in frame f: harm within `margin` frames, and below the floor or
    // the chaser.
    static Cells BadAt(const Map& m, int f, int margin, int floorCell);
    static void FillCourse(const Map& m, const std::vector<int>& cell, int dir, Course& out);
    void Tap();
    // What these hands know of the obstacles: every one for perfect hands, for human ones those
    // seen long enough, unlearnt barriers as walls.
    void UpdateSight();
    void Near(float lo, float hi, float r, std::vector<const Hazard*>& out) const;
    bool CourseSafe(const Course& c, size_t from, size_t frames, float y0, float chaserY) const;
    bool TapsTaken() const;
    // Human: whether running down from `y` onto the chaser, being thrown up by it and running up
    // for `kChaserRideLook` misses everything the hands know of; `starting` a ride, also whether
    // the chaser is back near its rest.
    bool ChaserRideSafe(float y, bool starting) const;

    engine::Engine& _e;
    content::GameScene _scene;
    HazardModel _model;
    Course _course;
    bool _haveCourse = false;
    int _taps = 0;
    int _plans = 0;
    int _misses = 0;
    Hands _hands;
    uint64_t _seed;
    int64_t _runStart = -1;      // frame the run started in
    int64_t _lastTap = -1000000; // frame of the last tap
    int64_t _pendingTap = -1;    // human: frame a chosen tap lands in
    int64_t _answerFrom = 0;     // human: no tap before this frame (a turn it did not make)
    bool _ridingDown = false;    // human: running down for the chaser to throw it up
    double _chaserWaitShare = 0; // human: share of turns up left to the chaser
    int _chaserWaits = 0;
    int _expectDir = 0;          // the direction the character should have after the last frame
    std::vector<float> _tapTimes;
    // Human sight, per hazard of the model.
    std::vector<int64_t> _onScreenFrom;     // first frame on screen, -1 not yet
    std::vector<int64_t> _switchSeen;       // barrier: frame its first switch was seen, -1 not yet
    std::vector<int> _stateSeen;            // barrier: its on/off state when last on screen
    std::vector<Hazard> _sight;             // what the human knows
    std::vector<std::vector<Cells>> _paced; // scratch of PlanPaced
    std::vector<Cells> _bad;                // scratch of PlanPaced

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
