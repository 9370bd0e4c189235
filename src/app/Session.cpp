#include "app/Session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "content/CharacterTable.h"
#include "core/Constants.h"
#include "core/RSettings.h"
#include "core/StatePersister.h"
#include "engine/Sprites.h"
#include "engine/backend/sdl/SdlImage.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/FolderLock.h"
#include "engine/storage/PrefsKey.h"
#include "engine/storage/PrefsStore.h"
#include "engine/storage/RemoteSettings.h"
#include "engine/ui/UiSystem.h"
#include "frontend/ChestNodeController.h"
#include "frontend/SkinsShopController.h"
#include "frontend/StartUIController.h"
#include "gameplay/CharController.h"
#include "gameplay/MainGameManager.h"
#include "platform/FileAnalytics.h"
#include "platform/LocalAdNetwork.h"
#include "platform/WebOpener.h"
#include "services/APLNotifications.h"
#include "services/AdsManager.h"
#include "services/AnalyticsActivator.h"
#include "services/GameCenterManager.h"
#include "services/GetDeeplink.h"
#include "services/TimeManager.h"
#include "ui/AdOverlay.h"
#include "ui/GlobalSplash.h"
#include "ui/NextSceneLoader.h"

namespace app {

namespace {

constexpr const char* kPrefsFile = "prefs.dat";
constexpr const char* kKeyFile = "prefs.key";
constexpr const char* kKeyEnv = "TUMBOLUNEX_PREFS_KEY";
constexpr const char* kRemoteCacheFile = "remote-settings.json"; // the last settings fetched
constexpr const char* kShareImageFile = "icon.jpg";              // the picture a share attaches
constexpr const char* kClipboardFile = "clipboard.txt";          // headless runs: the shared text

constexpr std::size_t kMaxScriptSize = 4u << 20; // bytes
// The scene is registered under this name and the start scene's loader asks for it by the same
// name.
constexpr const char* kGameSceneName = "Game";
constexpr int kMaxStartFrames = 600;    // the start scene hands over within a few frames
constexpr int kShareImageSize = 512;    // pixels
constexpr int kHttpTimeWaitTenths = 30; // the HTTP time's wait where it is the only source (3 s)
constexpr engine::Color kShareBackground{0.133f, 0.133f, 0.29f, 1};

// The key from the command line, the environment, or the key file beside the preferences.
engine::PrefsKey ObtainKey(const Options& o, const std::string& dir, bool mayCreate, std::string& error,
                           const std::function<void(const std::string&)>& log) {
    // The command line wins over the environment, and both win over the key file. A variable that
    // is set but empty counts as not given.
    std::string hex = o.prefsKeyHex;
    if (hex.empty())
        if (const char* env = std::getenv(kKeyEnv)) hex = env;
    // A key that was given but cannot be read is an error. It does not fall through to the key
    // file, which would open the preferences with another key than the one asked for.
    if (!hex.empty()) {
        engine::PrefsKey k = engine::KeyFromHex(hex, &error);
        if (!k.IsValid()) error = "preferences key: " + error;
        return k;
    }
    const std::string path = dir + "/" + kKeyFile;
    // DumpState comes this way, so that looking at a folder does not leave a new key in it.
    if (!mayCreate) return engine::LoadKeyFile(path, &error, log);
    return engine::LoadOrCreateKeyFile(path, &error, log);
}

} // namespace

Session::Session() = default;

Session::~Session() {
    // The scene's last saves have no screen left to be told on.
    if (_scene.sp) _scene.sp->onSaveFailed = nullptr;
    if (_engine) _engine->prefs().SetOnWriteFailed(nullptr);
    // The scene goes first, while the trace and the analytics it may still report to exist.
    _player.reset();
    _recorder.reset();
    _engine.reset();
    if (!_scratchDataDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(_scratchDataDir, ec);
    }
}

std::string Session::WatchableRun(const std::string& bytes, std::string* detail) {
    const replay::ParseResult parsed = replay::Parse(bytes);
    if (detail) *detail = parsed.error;
    if (parsed.otherSimulation) return kRunOtherVersionText;
    if (!parsed) return kRunUnreadableText;
    // The boards hold endless and daily runs: a level's run would need its level pack.
    if (parsed.replay->mode == replay::Mode::Level) {
        if (detail) *detail = "a level's run";
        return kRunUnreadableText;
    }
    return "";
}

int Session::LoadReplay(const std::string& path, const std::optional<std::string>& given) {
    std::string bytes, why;
    if (given) bytes = *given;
    else if (engine::ReadTextFile(path, replay::kMaxBytes, bytes, &why) != engine::ReadStatus::Ok) {
        std::fprintf(stderr, "tumbolunex: cannot read the replay %s%s%s\n", path.c_str(), why.empty() ? "" : ": ",
                     why.c_str());
        return kExitUsage;
    }
    replay::ParseResult parsed = replay::Parse(bytes);
    if (!parsed) {
        std::fprintf(stderr, "tumbolunex: %s: %s\n", given ? "the board's run" : path.c_str(), parsed.error.c_str());
        return kExitUsage;
    }
    _replay = std::move(parsed.replay);
    return 0;
}

bool Session::ReplayDone() const {
    if (!_player || !_replay) return false;
    return _player->ended() || (_player->started() && _player->step() > _replay->steps);
}

int Session::Setup(const Options& o) {
    _options = o;
    if (!o.frameStatsPath.empty()) _frameStats = std::make_unique<FrameStats>();
    _engine = std::make_unique<engine::Engine>();
    engine::Engine& e = *_engine;
    e.development = o.development;
    e.log.echoToStderr = o.echoLog;
    _seed = o.seed ? *o.seed : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (!o.seed && o.echoLog) std::fprintf(stderr, "seed: %llu\n", static_cast<unsigned long long>(_seed));
    e.random.Seed(_seed);
    e.effectsRandom.Seed(_seed ^ 0x9E3779B97F4A7C15ull);
    e.textsRandom.Seed(_seed ^ 0xC2B2AE3D27D4EB4Full);

    std::string error;
    if (!o.tracePath.empty() && !_trace.Open(o.tracePath, error)) {
        std::fprintf(stderr, "tumbolunex: %s\n", error.c_str());
        return 2;
    }
    _trace.AttachLog(e);
    e.onFrameBegin.Subscribe([this] {
        for (const auto& p : _pendingTaps) _trace.Event("tap", {{"x", p.x}, {"y", p.y}});
        _pendingTaps.clear();
    });

    if (!o.scriptPath.empty()) {
        std::string text;
        std::string why;
        if (engine::ReadTextFile(o.scriptPath, kMaxScriptSize, text, &why) != engine::ReadStatus::Ok) {
            std::fprintf(stderr, "tumbolunex: cannot read the script %s%s%s\n", o.scriptPath.c_str(),
                         why.empty() ? "" : ": ", why.c_str());
            return 2;
        }
        auto parsed = ParseScript(text, error);
        if (!parsed) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        _script = std::move(*parsed);
    }

    if (!o.replayPath.empty() || o.replayBytes) {
        if (int code = LoadReplay(o.replayPath, o.replayBytes); code != 0) return code;
        // Watching a run changes nothing of the player's: it plays in a folder of its own.
        if (o.dataDir.empty()) {
            std::string scratch = (std::filesystem::temp_directory_path() / "tumbolunex-replay-XXXXXX").string();
            if (!mkdtemp(scratch.data())) {
                std::fprintf(stderr, "tumbolunex: no temporary folder for the replay\n");
                return kExitFailure;
            }
            _scratchDataDir = scratch;
        }
    }
    const std::string dir = engine::ResolveDataFolder(_scratchDataDir.empty() ? o.dataDir : _scratchDataDir);
    if (!engine::EnsureFolder(dir, &error)) {
        std::fprintf(stderr, "tumbolunex: %s\n", error.c_str());
        return kExitFailure;
    }
    // Two games on one folder would overwrite each other's saves: the second one refuses.
    switch (_folderLock.Acquire(dir, error)) {
    case engine::FolderLock::Result::Locked: break;
    case engine::FolderLock::Result::InUse:
        std::fprintf(stderr, "tumbolunex: %s; close it first, or play this one with --data-dir OTHER_FOLDER\n",
                     error.c_str());
        return kExitFolderInUse;
    case engine::FolderLock::Result::Failed:
        // A folder that cannot be written: the game is played all the same, and says on screen
        // that what happens is not kept.
        _progressNotKept = error;
        e.log.Warning("Data folder: " + error + "; playing on, but progress is not kept");
        break;
    }
    if (!_folderLock.keptAside().empty()) e.log.Warning("Data folder: " + _folderLock.keptAside());
    // What writes cut short by a kill left behind; the store, the key, the boards and the
    // schedule clear their own as they open.
    for (const char* file : {kShareImageFile, kClipboardFile, kRemoteCacheFile})
        engine::RemoveStaleTemporaries(dir + "/" + file);
    auto logWarning = [&e](const std::string& line) { e.log.Warning(line); };
    engine::PrefsKey key = ObtainKey(o, dir, true, error, logWarning);
    if (!key.IsValid() && !_progressNotKept.empty() && o.prefsKeyHex.empty()) {
        // Nothing can be saved anyway; a key for this session only reads as a new player.
        e.log.Warning("Data folder: " + error + "; a key for this session only");
        key = engine::PrefsKey::Random();
    }
    if (!key.IsValid()) {
        std::fprintf(stderr, "tumbolunex: %s\n", error.c_str());
        return o.prefsKeyHex.empty() ? 1 : 2;
    }
    e.prefs().SetLog([&e](const std::string& line) { e.log.Info(line); });
    e.prefs().Open(dir + "/" + kPrefsFile, key);
    // From here on a save is sealed in the frame that asks for it and written by the engine's
    // writer, so the disk never holds a frame.
    e.prefs().SetWriter(&e.writer());

    if (!o.remoteSettings.empty()) {
        _remoteSource.Start(e, o.remoteSettings, dir + "/" + kRemoteCacheFile);
        if (o.headless) _remoteSource.Finish(e);
    }
    // Headless runs are for tests and tools: the same every time and off the network, unless
    // the settings ask for the time servers.
    if (o.headless && !e.remote().HasKey(Constants::kUseServerTimeParseKey)) {
        e.remote().Set(Constants::kUseServerTimeParseKey, false);
        e.log.Info("Headless: the trusted clock runs on the device time (set UseServerTime to ask the time servers)");
    }

    e.persistentDataPath = dir;
    APLNotifications::SetScheduleFile(dir + "/notifications.json");
    e.resourcePath = engine::FindAssetFolder();
    e.log.Info("Assets: " + e.resourcePath);
    const std::string art = e.resourcePath + "/art";
    std::string problems;
    if (e.sprites().LoadFolder(art, &problems) == 0)
        e.log.Warning("No art found in " + art + "; nothing will be drawn");
    if (!problems.empty()) e.log.Warning("Art: " + problems);
    _analytics = std::make_unique<platform::FileAnalytics>(dir + "/" + platform::FileAnalytics::kFileName,
                                                           [&e](const std::string& line) { e.log.Info(line); });
    _trace.AttachAnalytics(*_analytics);
    AnalyticsActivator::Activate(e, *_analytics);
    if (!o.deeplink.empty()) AppLinks::SetLaunchLink(o.deeplink);
    // The game starts in a small scene whose loader brings the game scene in.
    e.RegisterScene(kGameSceneName, [this, ads = o.ads](engine::Engine& en) { BuildGame(en, ads); });
    engine::GameObject* start = e.CreateObject("NextSceneLoader");
    start->AddComponent<NextSceneLoader>()->sceneToLoad = kGameSceneName;
    for (int i = 0; i < kMaxStartFrames && !_scene.sp; ++i) e.Step(o.dt);
    if (!_scene.sp) {
        std::fprintf(stderr, "tumbolunex: the game scene did not load\n");
        return 1;
    }
    if (_replay) {
        _recorder.reset(); // a replay played is not recorded again
        _player = std::make_unique<replay::Player>(e, _scene);
        if (!_player->Prepare(*_replay, error)) {
            std::fprintf(stderr, "tumbolunex: %s: %s\n", o.replayBytes ? "the board's run" : o.replayPath.c_str(),
                         error.c_str());
            return kExitUsage;
        }
    }
    return 0;
}

void Session::BuildGame(engine::Engine& e, const std::string& adFill) {
    _scene = content::BuildGameScene(e, haptics ? haptics : &_haptics, _analytics.get());
    StartUIController* ui = _scene.ui;
    ui->shareSheet = &_shareSheet;
    ui->encodeJpeg = [&e](const std::string& art) {
        const engine::SpriteInfo* info = e.sprites().Find(art);
        std::string why;
        std::vector<unsigned char> bytes;
        if (info && !info->path.empty())
            bytes = engine::sdl::SvgToJpeg(info->path, kShareImageSize, kShareImageSize, kShareBackground, 90, &why);
        if (bytes.empty()) e.log.Warning("Share: no picture of '" + art + "'" + (why.empty() ? "" : ": " + why));
        return bytes;
    };
    _shareSheet.copyToClipboard = [this, &e](const std::string& text) {
        if (clipboard) return clipboard(text);
        std::string why;
        const std::string path = e.persistentDataPath + "/" + kClipboardFile;
        const bool ok = engine::WriteFileAtomically(
            path, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()), {}, &why);
        if (!ok) e.log.Warning("Share: " + why);
        return ok;
    };
    _shareSheet.systemShare = [this](const platform::ShareRequest& r) {
        if (!systemShare || !systemShare(r)) return false;
        _trace.Event("share",
                     {{"text", r.text}, {"url", r.url}, {"image", r.imagePath}, {"message", "system share sheet"}});
        return true;
    };
    _shareSheet.confirm = [this, ui](const std::string& message) {
        const platform::ShareRequest& r = *_shareSheet.last(); // confirmed from inside Share
        _trace.Event("share", {{"text", r.text}, {"url", r.url}, {"image", r.imagePath}, {"message", message}});
        ui->ShowToast(message);
    };
    _scene.gm->openUrl = [this, &e](const std::string& url) {
        _trace.Event("link", {{"url", url}});
        if (!platform::IsWebAddress(url)) {
            e.log.Warning("Links: '" + url + "' is not an http or https address; not opened");
            return;
        }
        if (webOpener) webOpener(url);
        else e.log.Info("Links: would open " + url);
    };
    _scene.sp->startTrustedClock = [] {
        if (auto* clock = QB::TimeManager::Instance()) clock->Initialize();
    };
    ShiftClocks(_options.clockOffset);
    if (auto* clock = QB::TimeManager::Instance()) {
        if (!httpTimeAddress.empty()) {
            clock->timeOverHttp = true;
            clock->serverAddress = httpTimeAddress;
            clock->httpPollTenths = kHttpTimeWaitTenths;
        }
        _trace.AttachClock(*clock);
    }
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->analytics = _analytics.get();
        if (auto* net = ads->localNetwork()) {
            platform::ParseAdFill(adFill, net->fill);
            net->presenter = AdOverlay::Create(e)->Presenter();
        }
    }
    // Every run is recorded; the end of each video it shows lands in its replay too.
    _recorder = std::make_unique<replay::Recorder>(e, _scene);
    _keeper =
        std::make_unique<ReplayKeeper>(e.persistentDataPath, [&e](const std::string& line) { e.log.Warning(line); });
    if (GameCenterManager* boards = _scene.boards) {
        if (!_options.scoresServer.empty() && !_replay) { // a replay watched reports nothing
            boards->scoresServer = _options.scoresServer;
            boards->scores(); // registers early, and sends what waited from the last time
        }
#ifndef __EMSCRIPTEN__
        // The window plays a watched run in a second session; the page has no such thing yet,
        // so there neither the best run nor board lines are offered to watch.
        boards->hasBestRun = [this] { return _keeper && _keeper->bestEndless().has_value(); };
        boards->watchBestRun = [this] {
            if (!_keeper || !_keeper->bestEndless()) return;
            _watchRequest = WatchRequest{_keeper->PathOf(*_keeper->bestEndless()), std::nullopt};
            _trace.Event("watch", {{"file", _watchRequest->path}});
        };
        boards->watchBoardRun = [this, &e](const std::string& bytes) {
            std::string detail;
            const std::string why = WatchableRun(bytes, &detail);
            if (!why.empty()) {
                e.log.Warning("Scores: a board's run cannot be watched: " + detail);
                return why;
            }
            _watchRequest = WatchRequest{"", bytes};
            _trace.Event("watch", {{"fetched", bytes.size()}});
            return why;
        };
#endif
    }
    _recorder->onRecorded = [this](const replay::Recorded& r) {
        if (_keeper && !_replay) _keeper->Keep(r);
        _trace.Event("recorded", {{"mode", replay::ModeName(r.replay.mode)},
                                  {"score", r.score},
                                  {"end", r.end},
                                  {"steps", r.replay.steps},
                                  {"inputs", r.replay.inputs.size()}});
        if (onRunRecorded) onRunRecorded(r);
        if (GameCenterManager* boards = _scene.boards; boards && !_replay && r.replay.mode == replay::Mode::Endless)
            boards->RunRecorded(r.replay.seed, r.score, replay::Serialize(r.replay));
    };
    if (AdsManager* ads = AdsManager::Instance()) {
        if (auto* net = ads->localNetwork()) net->presenter = _recorder->Wrap(std::move(net->presenter));
        _trace.AttachAds(*ads);
    }
    _trace.Attach(e, _scene);
    // A save that fails (a full disk, a folder that cannot be written) is said on screen, not
    // only in the log: the player must know that what they do now is not kept.
    _scene.sp->onSaveFailed = [this, &e] { NoticeProgressNotKept(e); };
    // With the writer a save fails after its frame, when the writer reports it.
    e.prefs().SetOnWriteFailed([this, &e] { NoticeProgressNotKept(e); });
    if (!_progressNotKept.empty()) NoticeProgressNotKept(e);
    WatchMoments();
}

void Session::NoticeProgressNotKept(engine::Engine& e) {
    const double now = e.time.unscaledTime;
    if (_noticeShown && now - _lastNotice < kNoticeEvery) return;
    _noticeShown = true;
    _lastNotice = now;
    _trace.Event("notice", {{"message", kProgressNotKeptText}});
    if (_scene.ui) _scene.ui->ShowNotice(kProgressNotKeptText);
}

void Session::WatchMoments() {
    // Always watched (it costs nothing): a benchmark keeps frame figures of its own.
    // The engine by reference: a screen closing as the engine goes away still reports, and
    // the session's own pointer to it is already empty then.
    engine::Engine& e = *_engine;
    auto note = [this, &e](const char* what) {
        return [this, &e, what](auto&&...) {
            _moment = what;
            _momentAt = e.time.unscaledTime;
        };
    };
    if (auto* splash = GlobalSplash::Instance()) splash->onTransition.Subscribe(note("splash"));
    MainGameManager* gm = _scene.gm;
    gm->onLevelBuilt.Subscribe(note("level start"));
    gm->onDeath.Subscribe(note("death"));
    gm->onReviveOffered.Subscribe(note("revive offer"));
    gm->onReviveResult.Subscribe([this, &e](bool revived) {
        if (revived) return;
        _moment = "end screen";
        _momentAt = e.time.unscaledTime;
    });
    gm->onFinish.Subscribe(note("end screen"));
    if (ChestNodeController* chest = _scene.ui->_chestNodeController.Get()) chest->onChestEvent.Subscribe(note("chest"));
    engine::GameObject* shopNode = _scene.ui->_skinsShopNode.Get();
    if (auto* shop = shopNode ? shopNode->GetComponent<SkinsShopController>() : nullptr)
        shop->onShopEvent.Subscribe(note("shop"));
}

void Session::StampMoment(FrameCost& f) const {
    if (_moment.empty()) return;
    f.moment = _moment;
    f.sinceMoment = std::max(0.0, static_cast<double>(_engine->time.unscaledTime) - _momentAt);
}

// x and y are shares of the view from 0 to 1. This marks a press but no hold; FrameInput::Apply
// adds the hold for a mouse or finger. Two taps before one step leave only the later position in
// the input, though both are traced.
void Session::Tap(float x, float y) {
    engine::Engine& e = *_engine;
    e.input.pointerDown = true;
    e.input.pointerPos = {x, y};
    _pendingTaps.push_back({x, y}); // traced in the frame that takes the press
}

// Called by Frame for each action that is due, before the step that will see its input.
void Session::ApplyAction(const ScriptAction& a) {
    engine::Engine& e = *_engine;
    switch (a.kind) {
    case ScriptAction::Kind::Tap: Tap(a.hasPoint ? a.x : 0.5f, a.hasPoint ? a.y : 0.5f); break;
    case ScriptAction::Kind::Drag:
        // A drag still under way is lifted where it is first.
        if (_drag && _drag->pressed) {
            e.input.pointerUp = true;
            e.input.pointerHeld = false;
        }
        // Starts unpressed; AdvanceDrag, later in the same Frame, puts the pointer down. A drag of
        // 0.5 s begun at 2.0 s ends at 2.5 s.
        _drag = Drag{e.time.unscaledTime, e.time.unscaledTime + a.duration, {a.x, a.y}, {a.x1, a.y1}, false};
        break;
    case ScriptAction::Kind::Key: e.input.keysDown.push_back(a.arg); break;
    case ScriptAction::Kind::Press: {
        std::string why;
        // A press that fails is only a warning with the script's line number, and the run goes on.
        if (!engine::ui::Press(e, a.arg, &why)) e.log.Warning("script:" + std::to_string(a.line) + ": " + why);
        break;
    }
    case ScriptAction::Kind::Pause: e.SendApplicationPause(true); break;
    case ScriptAction::Kind::Resume: e.SendApplicationPause(false); break;
    case ScriptAction::Kind::Quit: _quit = true; break;
    }
}

// Moves the scripted drag on by one frame: down at the start point, then along the line, then up
// at the end point. It writes the input directly, so it has to run before the engine steps.
void Session::AdvanceDrag() {
    if (!_drag) return;
    engine::InputState& in = _engine->input;
    const double now = _engine->time.unscaledTime;
    // The press has a frame to itself. Even a drag shorter than one frame goes down in one and up
    // in the next.
    if (!_drag->pressed) {
        _drag->pressed = true;
        in.pointerDown = true;
        in.pointerHeld = true;
        in.pointerPos = _drag->from;
        _trace.Event("drag", {{"op", "down"}, {"x", _drag->from.x}, {"y", _drag->from.y}});
        return;
    }
    // The margin covers rounding in the summed frame times, which could otherwise put the lift off
    // by a frame. Placing the pointer on `to` makes the drag end exactly there, whatever the last
    // share was.
    if (now + 1e-9 >= _drag->end) {
        in.pointerPos = _drag->to;
        in.pointerHeld = false;
        in.pointerUp = true;
        _trace.Event("drag", {{"op", "up"}, {"x", _drag->to.x}, {"y", _drag->to.y}});
        _drag.reset();
        return;
    }
    // The share of the way covered: a drag from 2.0 to 2.5 s has k = 0.5 at 2.25 s, halfway
    // between the points. The end test above keeps k below 1.
    const float k = static_cast<float>((now - _drag->start) / (_drag->end - _drag->start));
    in.pointerHeld = true;
    in.pointerPos = _drag->from + (_drag->to - _drag->from) * k;
}

void Session::ShiftClocks(long long offset) {
    if (offset == 0) return;
    _engine->log.Info("Headless: the device clock reads " + std::to_string(offset) + " s from now");
    const auto shift = std::chrono::seconds(offset);
    if (auto* clock = QB::TimeManager::Instance())
        clock->deviceClock = [shift] { return std::chrono::system_clock::now() + shift; };
    _scene.sp->localDate = [offset] {
        const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(offset);
        std::tm local{};
        localtime_r(&t, &local);
        return StatePersister::DateNumber(local);
    };
    APLNotifications::SetClock([offset] { return static_cast<int64_t>(std::time(nullptr)) + offset; });
}

void Session::Frame() { Frame(_options.dt); }

void Session::Frame(float dt) {
    engine::Engine& e = *_engine;
    if (_player) {
        // The replay plays the run; the player's own presses count for nothing but leaving.
        if (e.input.KeyDown("escape")) _quit = true;
        e.input.pointerDown = e.input.pointerUp = e.input.pointerHeld = false;
        e.input.keysDown.clear();
        if (ReplayDone() && _replayEndedAt < 0) {
            _replayEndedAt = e.time.unscaledTime;
            const bool ended = _player->ended();
            _trace.Event("replay_end", {{"score", _player->score()},
                                        {"end", ended ? _player->end() : "quit"},
                                        {"steps", ended ? _player->endStep() : _replay->steps}});
        }
        // Headless, the run's end ends the replay; the window shows its end for a moment.
        constexpr double kShowEndFor = 3; // seconds
        if (_replayEndedAt >= 0 && (_options.headless || e.time.unscaledTime >= _replayEndedAt + kShowEndFor))
            _quit = true;
        if (_quit) return;
        if (!_player->started()) _player->Begin();
    }
    constexpr double kEps = 1e-9;
    while (_nextAction < _script.size() && _script[_nextAction].time <= e.time.unscaledTime + kEps) {
        ApplyAction(_script[_nextAction++]);
        if (_quit) return;
    }
    _remoteSource.Poll(e);
    AdvanceDrag();
    if (beforeFrame) beforeFrame(*this);
    e.Step(dt);
    _trace.AfterFrame(_options.traceEvery);
    if (!_startDone && !_options.start.empty() && _scene.sp && _scene.sp->gameState == GameState::GameStartScreen) {
        _startDone = true;
        // As the start screen's buttons would.
        if (_options.start == "pong") _scene.ui->PongButtonPressed();
        else _scene.ui->PlayButtonPressed();
    }
}

int Session::StepDue(engine::FixedStep& clock, double now) {
    // The test is made inside the callback, so when several steps are due, a quit in one leaves
    // the rest empty.
    return clock.Tick(now, [this](float dt) {
        if (!_quit) Frame(dt);
    });
}

int Session::RunHeadless() {
    engine::Engine& e = *_engine;
    const bool shot = !_options.screenshotPath.empty();
    bool shotDone = false;
    // With a screenshot and no run length of its own, the run ends with the picture.
    const float runFor = shot && !_options.runForGiven ? _options.screenshotAt : _options.runFor;
    FrameMeter meter;
    // A replay runs to its end (a few frames more than its steps at most).
    const double replayFor = _replay ? (static_cast<double>(_replay->steps) + kMaxStartFrames) * _options.dt : 0;
    while (!_quit && e.time.unscaledTime + 1e-9 < (_replay ? replayFor : runFor)) {
        // Frames never wait on the network; a headless run waits between them instead, so that
        // it plays the same however fast it steps.
        if (auto* clock = _scene.sp ? QB::TimeManager::Instance() : nullptr) clock->WaitForNetwork();
        meter.Begin();
        Frame();
        if (_frameStats) {
            meter.StepDone();
            FrameDrew drew;
            if (drawFrame) drew = drawFrame(e);
            meter.DrawDone();
            FrameCost f = meter.End(); // nothing to present headless
            f.drew = drew;
            f.frame = e.time.frameCount;
            f.t = e.time.unscaledTime;
            StampMoment(f);
            _frameStats->Add(f);
        }
        if (shot && !shotDone && e.time.unscaledTime + 1e-9 >= _options.screenshotAt) {
            shotDone = true;
            if (int code = TakeScreenshot(); code != 0) return code;
        }
    }
    if (shot && !shotDone)
        if (int code = TakeScreenshot(); code != 0) return code;
    if (_player) {
        const bool ended = _player->ended();
        std::printf("score: %d\nend: %s\nsteps: %u\n", _player->score(), ended ? _player->end().c_str() : "quit",
                    ended ? _player->endStep() : _replay->steps);
    }
    return 0;
}

int Session::TakeScreenshot() {
    std::string error;
    // A writer that is not set and one that fails without a message both report "not available".
    // The event is traced only once the picture has been written.
    if (!screenshotWriter ||
        !screenshotWriter(*_engine, _options.screenshotPath, _options.width, _options.height, error)) {
        std::fprintf(stderr, "tumbolunex: screenshot: %s\n", error.empty() ? "not available" : error.c_str());
        return 1;
    }
    _trace.Event("screenshot",
                 {{"file", _options.screenshotPath}, {"width", _options.width}, {"height", _options.height}});
    return 0;
}

int Session::WriteFrameStats() {
    // No statistics were asked for, which counts as success.
    if (!_frameStats) return 0;
    std::string error;
    if (!_frameStats->Write(_options.frameStatsPath, error)) {
        std::fprintf(stderr, "tumbolunex: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Session::Shutdown() {
    if (!_engine) return 0;
    if (_recorder) _recorder->Abandon(); // a run left mid-way is kept as it stood
    _engine->SendApplicationQuit();
    if (_engine->prefs().CanSave()) _engine->prefs().Save();
    _engine->writer().Wait();
    std::string error;
    if (!_trace.Close(error)) {
        std::fprintf(stderr, "tumbolunex: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// ---- state dump ------------------------------------------------------------------------------

int DumpState(const Options& o) {
    // Takes no folder lock and opens the preferences read-only. Log lines go to standard error,
    // which leaves standard output to the one line of JSON.
    engine::Engine e;
    e.log.echoToStderr = true;
    const std::string dir = engine::ResolveDataFolder(o.dataDir);
    std::string error;
    engine::PrefsKey key = ObtainKey(o, dir, false, error, nullptr);
    const std::string prefsPath = dir + "/" + kPrefsFile;
    // Without a valid key the store stays unopened, and the dump shows the defaults.
    if (key.IsValid()) {
        e.prefs().SetLog([&e](const std::string& line) { e.log.Info(line); });
        e.prefs().OpenReadOnly(prefsPath, key);
    } else if (!error.empty()) {
        std::fprintf(stderr, "tumbolunex: %s; showing defaults\n", error.c_str());
    }
    engine::GameObject* holder = e.CreateObject("StateDump");
    holder->SetActive(false); // a reader only: no start-up writes
    auto* sp = holder->AddComponent<StatePersister>();
    // BuildGameScene does not run here, so the character table is supplied by hand before the
    // dump.
    sp->chars = content::BuildCharacterTable();
    nlohmann::json dump = sp->DumpPersisted();
    // The trusted clock's stamps, as they are stored.
    nlohmann::json clock = nlohmann::json::object();
    // visit writes each value with the type it was stored in. Keys with no stored value are left
    // out, so "clock" is an empty object when there are none.
    for (const std::string& k : QB::TimeManager::StoreKeys(e.prefs())) {
        const auto it = e.prefs().Values().find(k);
        if (it == e.prefs().Values().end()) continue;
        std::visit([&clock, &k](const auto& v) { clock[k] = v; }, it->second);
    }
    dump["clock"] = clock;
    std::printf("%s\n", dump.dump().c_str());
    return 0;
}

} // namespace app
