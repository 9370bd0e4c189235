/*
 * Turns what happens in the game into a file of JSON lines. The attach methods subscribe handlers
 * to the events of the engine, the services and the scene, and each handler passes its values to
 * Event, which stamps them with the engine's time and frame number and writes one line. AfterFrame
 * adds a periodic snapshot of positions and progress. The handlers keep a plain pointer to the
 * trace, so it must still exist whenever one of those events is raised. Lines need both an open
 * file and a known engine, so Open and AttachLog or Attach come before the first event worth
 * keeping.
 */
#include "app/Trace.h"

#include <cerrno>
#include <cstring>

#include "core/StatePersister.h"
#include "engine/Camera.h"
#include "engine/ui/UiSystem.h"
#include "frontend/ChestNodeController.h"
#include "frontend/ScrollControllerNew.h"
#include "frontend/SkinsShopController.h"
#include "frontend/StartUIController.h"
#include "gameplay/BigRedGuyController.h"
#include "gameplay/CharController.h"
#include "gameplay/CoinController.h"
#include "gameplay/MainGameManager.h"
#include "gameplay/PongEnemyController.h"
#include "gameplay/StoryEnemyController.h"
#include "platform/FileAnalytics.h"
#include "services/APLNotifications.h"
#include "services/AdsManager.h"
#include "services/GameCenterManager.h"
#include "services/SoundManager.h"
#include "services/TimeManager.h"
#include "ui/GlobalSplash.h"

namespace app {

Trace::~Trace() {
    if (_file) std::fclose(_file);
}

bool Trace::Open(const std::string& path, std::string& error) {
    _file = std::fopen(path.c_str(), "we"); // close-on-exec: no child of ours gets the trace
    if (!_file) {
        error = "cannot write the trace " + path + ": " + std::strerror(errno);
        return false;
    }
    _path = path;
    return true;
}

bool Trace::Close(std::string& error) {
    if (!_file) return true;
    // A full disk shows only here (the writes are buffered): a short trace must not pass for
    // a whole one.
    const bool failed = std::ferror(_file) != 0 || std::fflush(_file) != 0;
    // Saved before fclose, which may set errno itself; the message then reports the earlier write
    // failure when there was one, and the close failure otherwise.
    const int err = errno;
    const bool closeFailed = std::fclose(_file) != 0;
    // The stream is gone even when fclose fails. Clearing the pointer keeps the destructor from
    // closing it twice, makes a second Close succeed at once and turns later events into no-ops.
    _file = nullptr;
    if (!failed && !closeFailed) return true;
    error = "cannot write the trace " + _path + ": " + std::strerror(failed ? err : errno);
    return false;
}

// Writes one object per line. The common keys are set first, so a field named "t", "frame" or "ev"
// would overwrite them; callers must avoid those names. The default JSON object sorts its keys, so
// a freed lane 1 at frame 120 and 2.0 seconds comes out as ev, frame, lane, t, whatever the order
// of assignment.
void Trace::Event(const char* ev, nlohmann::json fields) {
    if (!_file || !_engine) return;
    nlohmann::json line = nlohmann::json::object();
    line["t"] = _engine->time.unscaledTime;
    line["frame"] = _engine->time.frameCount;
    line["ev"] = ev;
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    // The indent of -1 keeps the object on a single line, and line breaks inside strings are
    // escaped, so a reader can split the file by lines. The replace handler substitutes invalid
    // UTF-8; the default one would throw from inside an event handler.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fputs(text.c_str(), _file);
    std::fputc('\n', _file);
}

// Also stores the engine, so log lines can be traced before the scene exists. The clock, ads and
// analytics attachments do not store it: their events are dropped until this method or Attach has
// run.
void Trace::AttachLog(engine::Engine& engine) {
    _engine = &engine;
    engine.log.onLine.Subscribe([this](engine::LogLevel, const std::string& text) { Event("log", {{"text", text}}); });
}

void Trace::AttachClock(QB::TimeManager& clock) {
    clock.onClockReady.Subscribe([this](bool network, std::int64_t delta, const std::string& server) {
        Event("clock", {{"ready", true}, {"network", network}, {"delta", delta}, {"server", server}});
    });
}

void Trace::AttachAds(AdsManager& ads) {
    ads.onAdEvent.Subscribe([this](const std::string& op, float retryIn) {
        nlohmann::json f = {{"op", op}};
        // The delay is written for a failure only; for other operations the key is absent rather
        // than zero.
        if (op == "failed") f["retryIn"] = retryIn;
        Event("ad", f);
    });
    ads.onTrackEvent.Subscribe([this](const std::string& name) { Event("ad", {{"op", "track"}, {"name", name}}); });
}

void Trace::AttachAnalytics(platform::FileAnalytics& analytics) {
    analytics.OnTracked.Subscribe([this](const std::string& name, const nlohmann::json& params) {
        Event("analytics", {{"name", name}, {"params", params}});
    });
}

// Needs a finished scene: the state, character, manager, sound, boards and UI pointers are used
// unchecked, while the splash, the coin controllers, the chest and the shop may be missing. Each
// call subscribes again, so calling it twice would write every event twice.
void Trace::Attach(engine::Engine& engine, const content::GameScene& scene) {
    _engine = &engine;
    _scene = scene;
    StatePersister* sp = scene.sp;
    // The state the game starts in, then every change.
    Event("state", {{"gameState", GameStateName(sp->gameState)}, {"gameType", GameTypeName(sp->gameType)}});
    // The game type is read when the state changes, so a type set just before the state appears in
    // the same line, while a change of type alone writes nothing.
    sp->gameState.onChanged.Subscribe([this, sp](GameState s) {
        Event("state", {{"gameState", GameStateName(s)}, {"gameType", GameTypeName(sp->gameType)}});
    });
    scene.character->onDirectionChanged.Subscribe([this](int dir, float y) { Event("dir", {{"dir", dir}, {"y", y}}); });
    MainGameManager* gm = scene.gm;
    gm->onSpawn.Subscribe([this](const MainGameManager::SpawnInfo& s) {
        Event("spawn", {{"lane", s.lane},
                        {"template", s.templateIndex},
                        {"side", s.side},
                        {"moveTime", s.moveTime},
                        {"fromX", s.fromX},
                        {"toX", s.toX},
                        {"y", s.y}});
    });
    gm->onLaneFree.Subscribe([this](int lane) { Event("laneFree", {{"lane", lane}}); });
    gm->onDeath.Subscribe([this](engine::Vec3 p) { Event("death", {{"x", p.x}, {"y", p.y}}); });
    gm->onLevelBuilt.Subscribe([this](int index, int segments, int lanes) {
        Event("level", {{"index", index}, {"segments", segments}, {"lanes", lanes}});
    });
    gm->onObstaclePlaced.Subscribe([this](ObstaclesType kind, int lane, engine::Vec3 p) {
        Event("obstacle", {{"kind", ObstaclesTypeName(kind)}, {"lane", lane}, {"x", p.x}, {"y", p.y}});
    });
    gm->onFinish.Subscribe([this, sp] { Event("finish", {{"currentLevel", sp->CurrentLevel()}}); });
    gm->onReviveOffered.Subscribe([this] { Event("revive", {{"offered", true}}); });
    gm->onReviveResult.Subscribe([this](bool revived) {
        Event("revive", {{"result", revived ? "revived" : "declined"}});
    });
    gm->onTutorialStep.Subscribe([this](const std::string& step) { Event("tutorial", {{"step", step}}); });
    if (auto* splash = GlobalSplash::Instance())
        splash->onTransition.Subscribe([this](const std::string& what) { Event("splash", {{"op", what}}); });
    // Shared by three coin sources, each handler holding its own copy. The score and total are
    // read when the coin event fires, so they show whatever the game has counted by then.
    auto coinEvent = [this, gm, sp](const char* which) {
        Event("coin", {{"which", which}, {"score", gm->currentScore}, {"totalCoins", sp->TotalCoins()}});
    };
    if (auto* c = gm->_coinUpController.Get())
        c->OnCoinCatched.Subscribe([coinEvent](CoinController*, const std::string&) { coinEvent("up"); });
    if (auto* c = gm->_coinDownController.Get())
        c->OnCoinCatched.Subscribe([coinEvent](CoinController*, const std::string&) { coinEvent("down"); });
    scene.character->OnCoinCatched.Subscribe([coinEvent] { coinEvent("level"); });
    scene.sound->onPlayed.Subscribe([this](const std::string& op) { Event("sound", {{"op", op}}); });
    scene.boards->OnReported.Subscribe([this](const std::string& board, int64_t v) {
        Event("report", {{"board", board}, {"value", v}});
    });
    APLNotifications::OnNotify().Subscribe([this](const std::string& op, const std::string& text, int64_t seconds) {
        nlohmann::json f = {{"op", op}};
        if (op == "schedule") {
            f["text"] = text;
            f["seconds"] = seconds;
        }
        Event("notify", f);
    });
    AttachEconomy(*scene.ui);
    AttachShop(*scene.ui);
    engine.onActiveChanged.Subscribe([this](engine::GameObject& g) {
        // Template copies are left out here and in the two handlers below, so those objects add no
        // lines for activity, interactability or text.
        if (!g.isTemplateCopy()) Event("active", {{"name", g.name()}, {"active", g.activeSelf()}});
    });
    engine::ui::Ui(engine).onInteractableChanged.Subscribe([this](engine::GameObject& g, bool on) {
        if (!g.isTemplateCopy()) Event("interactable", {{"name", g.name()}, {"interactable", on}});
    });
    engine.onTextChanged.Subscribe([this](engine::GameObject& g, const std::string& text) {
        if (!g.isTemplateCopy()) Event("text", {{"name", g.name()}, {"text", text}});
    });
}

void Trace::AttachEconomy(StartUIController& ui) {
    ui.onCoinsCount.Subscribe([this](const std::string& label, int from, int to, float delay) {
        Event("coins", {{"label", label}, {"from", from}, {"to", to}, {"delay", delay}});
    });
    ui.onAllowance.Subscribe([this](int periods, int coins) {
        Event("allowance", {{"periods", periods}, {"coins", coins}});
    });
    ui.onGiftState.Subscribe([this](bool ready, int left) { Event("gift", {{"ready", ready}, {"left", left}}); });
    ui.onFly.Subscribe([this](const std::string& kind, engine::Vec2 p) {
        Event("fly", {{"kind", kind}, {"x", p.x}, {"y", p.y}});
    });
    ui.onBadge.Subscribe([this](bool shown) { Event("badge", {{"shown", shown}}); });
    if (ChestNodeController* chest = ui._chestNodeController.Get())
        chest->onChestEvent.Subscribe([this](const ChestNodeController::TraceInfo& info) {
            nlohmann::json f = {{"state", ChestNodeController::StateName(info.state)}};
            // A prize is written only once one has been drawn, and a character name only when that
            // prize carries one. Readers must therefore test for the keys.
            if (info.drawn) {
                f["prize"] = info.prize;
                if (!info.charName.empty()) f["char"] = info.charName;
            }
            if (!info.from.empty()) f["from"] = info.from;
            Event("chest", f);
        });
}

// The shop is found through its node, and a missing node or component leaves the shop and its
// carousel untraced without an error.
void Trace::AttachShop(StartUIController& ui) {
    engine::GameObject* node = ui._skinsShopNode.Get();
    SkinsShopController* shop = node ? node->GetComponent<SkinsShopController>() : nullptr;
    if (!shop) return;
    shop->onShopEvent.Subscribe([this](const SkinsShopController::ShopEvent& ev) {
        nlohmann::json f = {{"op", ev.op}};
        // Negative means the value does not apply, and its key is left out. Zero is a real value:
        // row 0 with page -1 and price 0 writes row and price but no page.
        if (ev.row >= 0) f["row"] = ev.row;
        if (ev.page >= 0) f["page"] = ev.page;
        if (ev.price >= 0) f["price"] = ev.price;
        if (ev.videosLeft >= 0) f["videosLeft"] = ev.videosLeft;
        Event("shop", f);
    });
    if (ScrollControllerNew* carousel = shop->_carousel.Get()) {
        // Both carousel handlers use the same event name; a line with "index" reports a new
        // element, one with "state" a change of scroll state.
        carousel->onElementChangedInScroll.Subscribe([this](int index) { Event("carousel", {{"index", index}}); });
        carousel->onStateChanged.Subscribe([this](ScrollControllerNew::ScrollState s) {
            Event("carousel", {{"state", ScrollStateName(s)}});
        });
    }
}

// Reads the live objects and changes nothing. Attach must have run first, since the engine and
// scene pointers are followed unchecked.
nlohmann::json Trace::Snapshot() const {
    nlohmann::json j;
    const MainGameManager* gm = _scene.gm;
    j["gameState"] = GameStateName(_scene.sp->gameState);
    j["score"] = _scene.gm->currentScore;
    const engine::Vec3 p = _scene.character->gameObject().position();
    j["char"] = {
        {"x", p.x}, {"y", p.y}, {"dir", _scene.character->movingDirection()}, {"dead", _scene.character->isDead()}};
    // Starts as an explicit array so that a frame without enabled enemies gives [] and not null.
    nlohmann::json enemies = nlohmann::json::array();
    for (auto* e : _engine->FindObjectsOfType<PongEnemyController>()) {
        if (!e->enabled()) continue;
        const engine::Vec3 q = e->gameObject().position();
        enemies.push_back({{"lane", e->lane}, {"x", q.x}, {"y", q.y}});
    }
    j["enemies"] = enemies;
    // The "level" key exists in story games only, and its "chaser" only while the manager has one.
    if (_scene.sp->gameType == GameType::Story) {
        nlohmann::json level = {
            {"index", gm->levelIndex()}, {"progress", gm->progress()}, {"deaths", gm->deathsCounter()}};
        if (auto* brg = gm->_bigRedGuy.Get()) {
            const engine::Vec3 q = brg->gameObject().position();
            level["chaser"] = {{"y", q.y}, {"canMove", brg->canMove}};
        }
        nlohmann::json patrols = nlohmann::json::array();
        for (auto* e : _engine->FindObjectsOfType<StoryEnemyController>()) {
            if (!e->enabled()) continue;
            const engine::Vec3 q = e->gameObject().position();
            patrols.push_back({{"x", q.x}, {"y", q.y}});
        }
        level["enemies"] = patrols;
        j["level"] = level;
    }
    j["tutorial"] = {{"finished", _scene.sp->TutorialFinished()}, {"waitingForTouch", gm->waitingForTouch()}};
    engine::Vec3 c;
    // Without a main camera the position keeps its default value, so the "camera" key is present
    // in every snapshot.
    if (auto* cam = _engine->mainCamera()) c = cam->gameObject().position();
    j["camera"] = {{"x", c.x}, {"y", c.y}};
    return j;
}

// Zero or a negative interval turns snapshots off, and also keeps the remainder below from
// dividing by zero. With an interval of 30, frames 30, 60 and 90 get one. The scene is searched
// only on those frames, and not at all without an open file.
void Trace::AfterFrame(int traceEvery) {
    if (!_file || traceEvery <= 0) return;
    if (_engine->time.frameCount % traceEvery == 0) Event("snapshot", Snapshot());
}

} // namespace app
