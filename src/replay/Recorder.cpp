/*
 * Turns the game's events into a replay. Subscriptions made in the constructor drive Begin, Note
 * and Finish, which share the optional _run: it is filled at a run's start and emptied at its end,
 * and without it Note and Finish do nothing. Begin takes a snapshot of the starting conditions and
 * starts the clock, Note stamps each input with the clock's step, and Finish completes the replay
 * and hands it on. Video ends come by a second path, through the callbacks that Wrap puts around
 * the game's own.
 */
#include "replay/Recorder.h"

#include <algorithm>

#include "core/Constants.h"
#include "core/RemoteTunables.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "gameplay/CharController.h"
#include "gameplay/MainGameManager.h"
#include "services/LevelsDBManager.h"

namespace replay {

Recorder::Recorder(engine::Engine& e, const content::GameScene& scene)
    : _e(e),
      _scene(scene),
      _self(std::make_shared<Recorder*>(this)) {
    if (MainGameManager* gm = _scene.gm) {
        _tokStarted = gm->onRunStarted.Subscribe([this] { Begin(); });
        _tokEnded = gm->onRunEnded.Subscribe([this](const char* how) { Finish(how); });
    }
    if (Toolbox* tb = Toolbox::Instance()) _tokInput = tb->onRunInput.Subscribe([this](InputKind k) { Note(k); });
    if (CharController* c = _scene.character) _tokCoin = c->OnCoinCatched.Subscribe([this] { ++_levelCoins; });
}

Recorder::~Recorder() {
    *_self = nullptr;
    if (MainGameManager* gm = _scene.gm) {
        gm->onRunStarted.Unsubscribe(_tokStarted);
        gm->onRunEnded.Unsubscribe(_tokEnded);
    }
    if (Toolbox* tb = Toolbox::Instance()) tb->onRunInput.Unsubscribe(_tokInput);
    if (CharController* c = _scene.character) c->OnCoinCatched.Unsubscribe(_tokCoin);
}

platform::AdPresenter Recorder::Wrap(platform::AdPresenter presenter) {
    // Only a weak pointer is captured, so the wrapped presenter may outlive the recorder: videos
    // then still play and reach the game's callbacks, with nothing noted.
    return [inner = std::move(presenter), self = std::weak_ptr<Recorder*>(_self)](const platform::AdInfo& ad,
                                                                                  platform::AdPlayback playback) {
        auto note = [self](InputKind k) {
            if (auto s = self.lock(); s && *s) (*s)->Note(k);
        };
        platform::AdPlayback wrapped;
        wrapped.completed = [note, f = std::move(playback.completed)] {
            // Noted before the game's callback runs, so it precedes any input that callback causes
            // and still finds the run open if the callback ends it.
            note(InputKind::VideoWatched);
            if (f) f();
        };
        wrapped.closed = [note, f = std::move(playback.closed)] {
            note(InputKind::VideoClosed);
            if (f) f();
        };
        return inner && inner(ad, std::move(wrapped));
    };
}

void Recorder::Begin() {
    MainGameManager* gm = _scene.gm;
    StatePersister* sp = _scene.sp;
    if (!gm || !sp) return;
    Replay r;
    r.mode = sp->gameType == GameType::Story ? Mode::Level : Mode::Endless;
    r.seed = gm->runSeed();
    r.tutorialDone = sp->TutorialFinished();
    r.startedInStep = _e.InStep();
    // Clamped before the cast, which would turn a balance of -1 into 2^64 - 1, far above the 2^40
    // that Parse accepts.
    r.coins = static_cast<uint64_t>(std::max(0, sp->TotalCoins()));
    if (r.mode == Mode::Level) {
        r.levelIndex = static_cast<uint32_t>(std::max(0, sp->CurrentLevel()));
        if (LevelsDBManager* db = _scene.levels) r.levelPackHash = db->packHash();
    }
    const RemoteTunables t = sp->Tunables();
    r.settings = {{Constants::kCoinsForReviveParseKey, t.CoinsForRevive()},
                  {Constants::kCoinsForVideoParseKey, t.CoinsForVideo()}};
    // Catches are counted with or without a run, so the count restarts here.
    _levelCoins = 0;
    _clock.Start(_e);
    _run = std::move(r);
}

void Recorder::Note(InputKind kind) {
    if (!_run) return;
    _run->inputs.push_back({kind, _clock.Step(_e)});
}

void Recorder::Finish(const std::string& how) {
    if (!_run) return;
    Recorded out;
    out.replay = std::move(*_run);
    // Moving out of the optional leaves it filled, so it is emptied by hand, and before
    // onRecorded: a handler sees recording() false, and a run begun from it is not wiped.
    _run.reset();
    out.replay.steps = _clock.Step(_e);
    // The character played (a random pick already made); a level picks its look as it starts.
    if (StatePersister* sp = _scene.sp) {
        const int row = sp->currentCharType;
        if (row >= 0 && row < static_cast<int>(sp->chars.size()))
            out.replay.character = sp->chars[static_cast<size_t>(row)].name;
    }
    MainGameManager* gm = _scene.gm;
    out.score = out.replay.mode == Mode::Level ? _levelCoins : (gm ? gm->currentScore : 0);
    out.end = how;
    if (onRecorded) onRecorded(out);
}

void Recorder::Abandon() {
    if (_run) Finish("quit");
}

} // namespace replay
