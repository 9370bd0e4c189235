// Records every run of a game scene as a replay: at the run's start what it starts from (the
// mode, the level, the run's seed, the coins, the lesson, the settings that change play, the
// level pack), then each input the game says changed the run (the state's onRunInput) and the end
// of each video shown, at its step (Player.h's RunClock), and at the run's end hands the replay
// with its score and end to `onRecorded`.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "content/GameScene.h"
#include "engine/Engine.h"
#include "platform/LocalAdNetwork.h"
#include "replay/Player.h"
#include "replay/Replay.h"

namespace replay {

struct Recorded {
    Replay replay;
    int score = 0;
    std::string end; // "dead", "won", "quit"
};

class Recorder {
public:
    Recorder(engine::Engine& e, const content::GameScene& scene);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Wraps the video player so that the end of each video lands in the run's replay.
    platform::AdPresenter Wrap(platform::AdPresenter presenter);
    // A run left before its end (the game closing) is kept as "quit".
    void Abandon();
    bool recording() const { return _run.has_value(); }
    // The replay so far (empty between runs).
    const std::optional<Replay>& current() const { return _run; }

    std::function<void(const Recorded&)> onRecorded;

private:
    void Begin();
    void Note(InputKind kind);
    void Finish(const std::string& how);

    engine::Engine& _e;
    content::GameScene _scene;
    RunClock _clock;
    std::optional<Replay> _run;
    int _levelCoins = 0;
    int _tokStarted = 0, _tokEnded = 0, _tokInput = 0, _tokCoin = 0;
    std::shared_ptr<Recorder*> _self; // what a wrapped presenter's callbacks reach us through
};

} // namespace replay
