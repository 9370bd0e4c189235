// Plays a replay on a game scene: sets the player's state the run started from (the character,
// the coins, the level, the lesson, the settings that change play), starts the run with the
// replay's seed as the start screen's button would, and at each recorded step gives the game the
// recorded input in the player's place: a press on the field, a pause, an answer to the revive
// offer, the coins window's buttons, the end of a video. The field's own input counts for
// nothing meanwhile.
//
// Steps are counted from the run's start the way the recorder counts them (Recorder.h): the
// frame in which the run starts is step 0 when it starts inside a frame, else the next one. A run
// recorded as started inside a step (a player's press) is pressed here at the beginning of the
// next step, where the game takes a finger's press, so that it plays the same.
#pragma once

#include <memory>
#include <string>

#include "content/GameScene.h"
#include "engine/Engine.h"
#include "replay/Replay.h"

namespace replay {

// Where a run is in steps: the recorder's and the player's one rule.
class RunClock {
public:
    void Start(const engine::Engine& e) { _startFrame = e.time.frameCount + (e.InStep() ? 0 : 1); }
    // The step the current moment's input lands in.
    uint32_t Step(const engine::Engine& e) const {
        const auto frame = e.time.frameCount + (e.InStep() ? 0 : 1);
        return frame > _startFrame ? static_cast<uint32_t>(frame - _startFrame) : 0;
    }

private:
    int64_t _startFrame = 0; // the frame of step 0
};

class Player {
public:
    Player(engine::Engine& e, const content::GameScene& scene);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Checks the replay against this game (its simulation version, its level pack, its
    // character) and sets the state the run starts from. False, with the reason in `error`,
    // when it cannot play here.
    bool Prepare(const Replay& r, std::string& error);
    // Starts the run once the start screen shows: between two frames (as the command line's
    // --start does), or, for a run recorded as pressed inside a step, in the next step; false
    // while it cannot start yet.
    bool Begin();

    bool started() const { return _started; }
    bool ended() const { return !_end.empty(); }
    const std::string& end() const { return _end; } // "dead", "won" (empty while it runs)
    uint32_t endStep() const { return _endStep; }   // the step it ended in
    uint32_t step() const;                          // the step the run is in
    // The run's score: the coins caught in the endless mode, a level's coins in the level mode.
    int score() const;
    // The recorded inputs not yet given (past the run's end, they never are).
    std::size_t inputsLeft() const { return _replay.inputs.size() - _next; }

private:
    void OnFrameBegin();
    void Press(); // the mode's button, with the replay's seed
    void Apply(const Input& in);

    engine::Engine& _e;
    content::GameScene _scene;
    Replay _replay;
    RunClock _clock;
    std::size_t _next = 0;
    bool _prepared = false;
    bool _started = false;
    bool _pressArmed = false; // pressed at the next step's beginning
    std::string _end;
    uint32_t _endStep = 0;
    int _levelCoins = 0;
    int _tokFrame = 0, _tokStarted = 0, _tokEnded = 0, _tokCoin = 0;
    struct Video; // the video the game is showing, ended when the replay says
    std::shared_ptr<Video> _video;
};

} // namespace replay
