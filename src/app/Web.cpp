// The browser front end: the same game as the desktop window, driven by the browser.
//
// The browser owns the frame loop: nothing here may block. Each animation frame reads the
// events that came in (touch, mouse, keyboard), steps the game at the desktop's fixed step as
// often as real time asks (engine::FixedStep, as the window does), and draws once. The canvas fills the page's safe area
// at the device's pixel ratio; the game keeps its portrait column inside it whatever the
// phone's orientation.
//
// The data folder is the browser's file system, kept in IndexedDB: it is read back before the
// game starts and copied out after every save (StorageSync), so the player's state and its key
// survive a reload. When the page is hidden the game is paused (it saves and schedules its
// reminders, as when a phone's app is sent away), and resumed when it is shown again.
//
// The browser build has no threads, so the sounds are made between frames, a few milliseconds'
// worth each frame (the music, the one long clip, in a frame of its own), and kept in the data
// folder: a later visit reads them back with the player's state instead of making them again.
//
// With ?step=manual in the address the animation frame only draws: the game stands still until
// whoever drives the page steps it (tl_web_step), so that a test's touches land on known steps
// however unevenly the browser's frames come. The level bot then says, step by step, where a
// level wants a tap; the touch itself still comes from the browser, through the same path a
// finger takes.
#include "app/Web.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Desktop.h"
#include "app/FrameRest.h"
#include "app/FrameStats.h"
#include "app/SdlInput.h"
#include "app/Session.h"
#include "app/Sounds.h"
#include "content/ClipCache.h"
#include "core/StatePersister.h"
#include "engine/Audio.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/FixedStep.h"
#include "engine/backend/sdl/SdlMixer.h"
#include "engine/backend/sdl/SdlVideo.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/PrefsStore.h"
#include "engine/storage/StorageSync.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "levelcheck/LevelBot.h"
#include "platform/Haptics.h"
#include "platform/NotificationSchedule.h"
#include "platform/ShareSheet.h"
#include "replay/Verify.h"
#include "services/TimeManager.h"

// ---- the page's side ---------------------------------------------------------------------------

// JavaScript, kept out of the C++ formatter's hands (it would split `===`).
// clang-format off

// Mounts the persistent file system at `dir` and reads its copy back; calls
// tl_web_storage_ready(ok) when done. Two pages of the game (two tabs, the installed app and a
// tab) would overwrite each other's saves, as two games on one folder would on the desktop: the
// page holds the store's lock for as long as it lives, and a second one waits for it, saying so.
EM_JS(void, tl_js_mount_storage, (const char* dir), {
    const path = UTF8ToString(dir);
    function mount() {
        try { FS.mkdirTree(path); } catch (e) {}
        try { FS.mount(IDBFS, {}, path); } catch (e) { console.warn("Storage: " + e); }
        FS.syncfs(true, function(err) {
            if (err) console.warn("Storage: could not read the kept data: " + err);
            Module.ccall("tl_web_storage_ready", null, ["number"], [err ? 0 : 1]);
        });
    }
    if (!navigator.locks) { mount(); return; }
    const name = "tumbolunex-store:" + path;
    const held = function(lock) { mount(); return new Promise(function() {}); };
    navigator.locks.request(name, {ifAvailable: true}, function(lock) {
        if (lock) return held(lock);
        const status = document.getElementById("status");
        if (status) status.textContent = "TumboLunex is open in another tab or window. Close it to play here.";
        const bar = document.getElementById("progress");
        if (bar) bar.style.display = "none";
        navigator.locks.request(name, function(lock) {
            if (status) status.textContent = "";
            if (bar) bar.style.display = "";
            return held(lock);
        });
    });
});

// Copies the file system out to IndexedDB; calls tl_web_storage_synced(ok, error) when done.
EM_JS(void, tl_js_sync_storage, (), {
    FS.syncfs(false, function(err) {
        Module.ccall("tl_web_storage_synced", null, ["number", "string"], [err ? 0 : 1, err ? String(err) : ""]);
    });
});

EM_JS(void, tl_js_open_link, (const char* url), {
    // A new tab, with no way back to this page.
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});

// Hands the text to the clipboard; the browser finishes the copy on its own.
EM_JS(int, tl_js_copy_text, (const char* text), {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function(e) { console.warn("Share: clipboard: " + e); });
    return 1;
});

// The browser's share sheet, where there is one (phones); 0 when there is none.
EM_JS(int, tl_js_share, (const char* text, const char* url), {
    if (!navigator.share) return 0;
    const data = {text: UTF8ToString(text)};
    const link = UTF8ToString(url);
    if (link) data.url = link;
    if (navigator.canShare && !navigator.canShare(data)) return 0;
    navigator.share(data).catch(function(e) { console.warn("Share: " + e); });
    return 1;
});

// A line on the page over the canvas (the game could not start).
EM_JS(void, tl_js_status, (const char* text), {
    const status = document.getElementById("status");
    if (status) status.textContent = UTF8ToString(text);
});

// The page's own reminder list (the page cannot schedule the system's notifications).
EM_JS(void, tl_js_show_reminders, (const char* json), {
    if (typeof Module.onReminders === "function") Module.onReminders(UTF8ToString(json));
});

// The page's hooks: the first picture is up (the loading bar goes, the frame watch starts), a run
// started or ended (the screen is kept on during one).
EM_JS(void, tl_js_first_frame, (), {
    if (typeof Module.tlFirstFrame === "function") Module.tlFirstFrame();
});
EM_JS(void, tl_js_running, (int on), {
    if (typeof Module.tlRunning === "function") Module.tlRunning(!!on);
});

// The browser has seen a touch's end, a click or a key: a sound device made now may play.
EM_JS(int, tl_js_may_sound, (), {
    return Module.tlMaySound || (navigator.userActivation && navigator.userActivation.hasBeenActive) ? 1 : 0;
});

// The Vibration interface is there on desktop browsers too, with no motor behind it: a device
// vibrates when it also has a touch screen for its main pointer.
EM_JS(int, tl_js_can_vibrate, (), {
    return typeof navigator.vibrate === "function" && navigator.maxTouchPoints > 0 &&
        window.matchMedia && window.matchMedia("(pointer: coarse)").matches ? 1 : 0;
});
EM_JS(void, tl_js_vibrate, (int on1, int off, int on2), {
    try { navigator.vibrate(off > 0 ? [on1, off, on2] : on1); } catch (e) {}
});

// ?step=manual: the page's driver steps the game itself (tl_web_step).
EM_JS(int, tl_js_manual_steps, (), {
    return new URLSearchParams(window.location.search).get("step") === "manual" ? 1 : 0;
});
// clang-format on

namespace app {

namespace {

constexpr const char* kDataDir = "/data"; // the persistent folder in the browser's file system
constexpr size_t kCostsKept = 3600;       // frames of costs kept for tl_web_frame_costs

// A phone's motor through the Vibration interface: a short tick for a turn, two pulses at a death.
class WebHaptics : public platform::Haptics {
public:
    WebHaptics()
        : _supported(tl_js_can_vibrate() != 0) {}
    bool Supported() const override { return _supported; }
    void LightImpact() override {
        if (_supported) tl_js_vibrate(10, 0, 0);
    }
    void WarningPulse() override {
        if (_supported) tl_js_vibrate(40, 60, 40);
    }

private:
    bool _supported;
};

struct BrowserGame {
    Options options;
    Session session;
    std::unique_ptr<engine::sdl::SdlVideo> video;
    GameSound sounds;
    bool soundOpened = false; // made after the first touch: browsers start no sound before one
    WebHaptics haptics;
    bool running = false; // a run goes on (the page keeps the screen on)
    std::unique_ptr<engine::StorageSync> storage;
    engine::StorageSync::Done syncDone; // the copy under way reports here
    engine::FixedStep clock;            // the desktop's 1/60 s, at most 0.1 s of steps after a stall
    FrameStats costs;                   // the drawn frames since the page last asked (tl_web_frame_costs)
    FrameRest rest;                     // the picture on the canvas, not drawn again while it stands
    bool hidden = false;
    bool firstFrameLogged = false;
    // ?step=manual: only tl_web_step steps the game; the level bot says where a level wants a
    // tap (a new one for every level, built on the start screen).
    bool manualSteps = false;
    std::unique_ptr<levelcheck::LevelBot> coach;
    bool coachOnStartScreen = false;
};

// The page has one game; the browser's callbacks reach it here.
BrowserGame* g_game = nullptr;

void ShowReminders(const BrowserGame& g) {
    // What fell due while the page was away, for the developer to see: on a portrait phone the
    // list covers the whole field, so players never get it, and a run is never covered by it.
    if (!g.options.development) return;
    const StatePersister* sp = g.session.scene().sp;
    if (!sp || sp->gameState != GameState::GameStartScreen) return;
    std::string text;
    std::string why;
    const std::string path = std::string(kDataDir) + "/notifications.json";
    if (engine::ReadTextFile(path, 1u << 20, text, &why) != engine::ReadStatus::Ok) return;
    std::vector<platform::NotificationChannel> channels;
    std::vector<platform::NotificationSchedule::Entry> pending;
    if (!platform::NotificationSchedule::Parse(text, channels, pending, &why)) return;
    nlohmann::json list = nlohmann::json::array();
    for (const platform::LocalNotification& n : platform::DueReminders(pending, std::time(nullptr)))
        list.push_back({{"title", n.title}, {"text", n.text}, {"fireTime", n.fireTime}});
    tl_js_show_reminders(nlohmann::json{{"pending", list}}.dump().c_str());
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* ev, void*) {
    if (!g_game) return EM_FALSE;
    BrowserGame& g = *g_game;
    const bool hidden = ev->hidden != 0;
    if (hidden == g.hidden) return EM_FALSE;
    g.hidden = hidden;
    // Back on the page: the reminders that were due while it was away are listed before the
    // game cancels them on its way back.
    if (!hidden) ShowReminders(g);
    if (g.sounds.mixer()) g.sounds.mixer()->SetSuspended(hidden);
    g.session.engine().SendApplicationPause(hidden);
    g.session.engine().log.Info(hidden ? "Web: page hidden, paused" : "Web: page shown, playing on");
    if (hidden) g.storage->Request(); // the pause saved the store and scheduled the reminders
    else g.clock.Reset();             // the time away is not played
    return EM_FALSE;
}

// Reads the events that came in since the last look: presses into `input`, a resized canvas
// fitted again.
void TakeEvents(BrowserGame& g, FrameInput& input) {
    engine::Engine& e = g.session.engine();
    SDL_Event ev;
    SyncTextInput(e);
    while (SDL_PollEvent(&ev)) {
        if (input.Take(ev, e, *g.video)) continue;
        if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            FitView(e, g.video->viewport());
            g.rest.Lost();
        }
    }
}

// Draws the game as it stands, unless that picture is on the canvas already (the canvas keeps
// it); `before` is when the frame's steps began. Returns what the frame cost so far.
FrameCost DrawFrame(BrowserGame& g, double before) {
    engine::Engine& e = g.session.engine();
    const double stepped = emscripten_get_now();
    engine::DrawList list = engine::CollectDrawList(e);
    FrameCost f;
    if (g.rest.NeedsDrawing(list)) {
        g.video->Draw(list, e.sprites());
        g.video->Present();
        g.rest.Drew(std::move(list));
        f.drew = DrewOf(*g.video);
    } else {
        g.rest.Rested();
    }
    f.frame = e.time.frameCount;
    f.t = e.time.unscaledTime;
    f.stepMs = stepped - before;
    f.drawMs = emscripten_get_now() - stepped;
    g.session.StampMoment(f);
    if (!g.firstFrameLogged) {
        g.firstFrameLogged = true;
        e.log.Info("Web: first frame drawn");
        tl_js_first_frame();
    }
    return f;
}

// Counts a frame's cost with whatever it did after the drawing since `drawn` (the clips made
// there are the frame's too). A minute of frames at most is kept for whoever asks.
void AddCost(BrowserGame& g, FrameCost f, double drawn) {
    f.afterMs = emscripten_get_now() - drawn;
    if (g.costs.frames() >= kCostsKept) g.costs = {};
    g.costs.Add(f);
}

// Between frames: the sound device once the browser allows it, the page told when a run starts
// or ends, the sound's frame of work.
void AfterFrame(BrowserGame& g) {
    engine::Engine& e = g.session.engine();
    if (!g.soundOpened && tl_js_may_sound()) {
        g.soundOpened = true;
        g.sounds.Open(e, content::ClipCache::FolderIn(std::string(kDataDir) + "/cache"));
        // The music the game started before there was a device starts now (once it is made).
        if (g.sounds.mixer())
            for (const auto& o : e.objects())
                if (auto* source = o->GetComponent<engine::AudioSource>();
                    source && source->isMusic && source->isPlaying() && !o->isDestroyed())
                    g.sounds.mixer()->PlayMusic(source->clip, source->loop);
    }
    const content::GameScene& scene = g.session.scene();
    const bool running = scene.sp && scene.sp->gameState == GameState::GameRunning && !g.hidden;
    if (running != g.running) {
        g.running = running;
        tl_js_running(running ? 1 : 0);
    }
    g.sounds.AfterFrame(!g.session.finished());
}

EM_BOOL OnAnimationFrame(double nowMs, void*) {
    BrowserGame& g = *g_game;
    if (g.manualSteps) {
        // The driver steps and draws; the frame only makes sounds (and the first picture).
        if (!g.firstFrameLogged) {
            const FrameCost f = DrawFrame(g, emscripten_get_now());
            const double drawn = emscripten_get_now();
            AfterFrame(g);
            AddCost(g, f, drawn);
        } else {
            AfterFrame(g);
        }
        return g.session.finished() ? EM_FALSE : EM_TRUE;
    }
    FrameInput input;
    TakeEvents(g, input);
    if (g.hidden) return EM_TRUE;
    // The presses wait in the game's input for the first step that runs.
    input.Apply(g.session);
    const double before = emscripten_get_now();
    const bool draw = g.session.StepDue(g.clock, nowMs / 1000.0) > 0 || !g.firstFrameLogged;
    FrameCost f;
    if (draw) f = DrawFrame(g, before);
    const double drawn = emscripten_get_now();
    AfterFrame(g);
    if (draw) AddCost(g, f, drawn);
    return g.session.finished() ? EM_FALSE : EM_TRUE;
}

// True when the level bot would tap in the step about to run: its press is taken back and the
// step is left for the driver's touch. A level gets a bot of its own, made on the start screen.
bool CoachWantsTap(BrowserGame& g) {
    const content::GameScene& scene = g.session.scene();
    if (!scene.sp) return false;
    const bool onStart = scene.sp->gameState == GameState::GameStartScreen;
    if (onStart && (!g.coach || !g.coachOnStartScreen))
        g.coach = std::make_unique<levelcheck::LevelBot>(g.session.engine(), scene, levelcheck::Hands::Perfect,
                                                         g.session.seed());
    g.coachOnStartScreen = onStart;
    if (!g.coach || scene.sp->gameType != GameType::Story || onStart) return false;
    auto& in = g.session.engine().input;
    const bool pressed = in.pointerDown;
    g.coach->BeforeFrame();
    if (pressed || !in.pointerDown) return false;
    in.pointerDown = false;
    return true;
}

void StartGame(BrowserGame& g) {
    Options o = g.options;
    o.headless = false;
    o.dataDir = kDataDir;
    // The web-time path on the page's own server (relative: the page may live in a folder);
    // where it answers with no time of its own, the reply's Date header is the time.
    g.session.httpTimeAddress = QB::TimeManager::kServerPath + 1;
    // ?demo=1: the demo's bot plays the endless runs along with the player's touches.
    if (o.demo) g.session.beforeFrame = DemoBot();
    g.session.haptics = &g.haptics;
    if (int code = g.session.Setup(o); code != 0) {
        std::fprintf(stderr, "tumbolunex: the game did not start (%d)\n", code);
        tl_js_status("The game could not start (see the browser's console).");
        return;
    }
    engine::Engine& e = g.session.engine();
    g.storage = std::make_unique<engine::StorageSync>(
        [&g](engine::StorageSync::Done done) {
            g.syncDone = std::move(done);
            tl_js_sync_storage();
        },
        [&e](const std::string& line) { e.log.Warning(line); });
    e.prefs().SetOnSaved([&g] { g.storage->Request(); });
    // A kept run's replay is written beside the store, not by it: copied out on its own, or a
    // reload before the next save would lose it (and its list would name files not there).
    g.session.onRunRecorded = [&g](const replay::Recorded&) { g.storage->Request(); };
    g.storage->Request(); // the key file and the first save of a new player

    std::string error;
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tumbolunex: %s\n", SDL_GetError());
        return;
    }
    // The page's style sizes the canvas (the whole safe area). Asked for a size other than the
    // style's, the window takes the style's and follows it when the page is resized or turned,
    // at the device's pixel ratio.
    g.manualSteps = tl_js_manual_steps() != 0;
    if (g.manualSteps) e.log.Info("Web: the game steps only when the page's driver asks (step=manual)");
    g.video = std::make_unique<engine::sdl::SdlVideo>();
    g.video->log = [ep = &e](const std::string& line) { ep->log.Warning(line); };
    if (!g.video->OpenWindow("TumboLunex", 1, 1, error)) {
        std::fprintf(stderr, "tumbolunex: cannot open the canvas: %s\n", error.c_str());
        tl_js_status("This browser cannot draw the game.");
        return;
    }
    {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(SDL_GetRenderer(g.video->window()), &info);
        e.log.Info(std::string("Video: browser canvas, renderer ") + (info.name ? info.name : "?"));
    }
    // The sound device is made after the first touch (AfterFrame): one made before it would
    // only be refused by the browser.
    FitView(e, g.video->viewport());

    g.session.clipboard = [](const std::string& text) { return tl_js_copy_text(text.c_str()) != 0; };
    g.session.systemShare = [](const platform::ShareRequest& r) {
        return tl_js_share(r.text.c_str(), r.url.c_str()) != 0;
    };
    g.session.webOpener = [](const std::string& url) {
        tl_js_open_link(url.c_str());
        return true;
    };
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
}

} // namespace

int RunBrowser(const Options& options) {
    // Lives as long as the page; the browser calls back into it after main has returned.
    setenv("TUMBOLUNEX_ASSETS", "/assets", 0); // packed with the page
    g_game = new BrowserGame();
    g_game->options = options;
    tl_js_mount_storage(kDataDir);
    return 0;
}

} // namespace app

extern "C" {

EMSCRIPTEN_KEEPALIVE void tl_web_storage_ready(int ok) {
    if (!app::g_game) return;
    if (!ok) std::fprintf(stderr, "tumbolunex: the kept data could not be read; starting from what is there\n");
    app::StartGame(*app::g_game);
}

// Where a named button's centre is on the canvas, in the canvas's own pixels from its top left
// ("x y"), or "" when no such button is active and interactable: for tools and tests that touch
// the page as a player's finger would.
EMSCRIPTEN_KEEPALIVE const char* tl_web_button_point(const char* name) {
    static std::string answer;
    answer.clear();
    if (!app::g_game || !app::g_game->video || !name) return answer.c_str();
    engine::Engine& e = app::g_game->session.engine();
    for (const auto& o : e.objects()) {
        if (o->isDestroyed() || o->name() != name) continue;
        auto* b = o->GetComponent<engine::ui::Button>();
        auto* rt = o->GetComponent<engine::ui::RectTransform>();
        const engine::ui::Canvas* canvas = engine::ui::Canvas::Of(*o);
        if (!b || !rt || !canvas || !b->isActiveAndEnabled() || !b->interactable()) continue;
        const engine::Vec2 screen = e.input.screenSize;
        const float s = canvas->ScaleFactor(screen);
        const engine::Vec2 c = rt->Drawn(screen).centre;
        const engine::Vec2 view{c.x * s / screen.x, c.y * s / screen.y}; // 0..1 from the bottom left
        const engine::sdl::Viewport v = app::g_game->video->viewport();
        answer = std::to_string(static_cast<float>(v.x) + view.x * static_cast<float>(v.w)) + " " +
                 std::to_string(static_cast<float>(v.y) + (1.0f - view.y) * static_cast<float>(v.h));
        break;
    }
    return answer.c_str();
}

// What the frames since the last call cost the game (step, drawing and the clips made after it,
// in ms: FrameStats's JSON), for tools and tests that measure the page; the count then starts
// afresh.
EMSCRIPTEN_KEEPALIVE const char* tl_web_frame_costs() {
    static std::string answer;
    if (!app::g_game) return "";
    answer = app::g_game->costs.ToJson();
    app::g_game->costs = {};
    return answer.c_str();
}

// With ?step=manual: runs up to `steps` fixed steps, the presses that came in since the last call
// going to the first, and draws. It stops before a step in which the level bot would tap, for the
// driver to touch the screen there. Answers "RAN" or "RAN tap", RAN being the steps run; "" when
// the page does not step manually.
EMSCRIPTEN_KEEPALIVE const char* tl_web_step(int steps) {
    static std::string answer;
    answer.clear();
    if (!app::g_game || !app::g_game->video || !app::g_game->manualSteps) return answer.c_str();
    app::BrowserGame& g = *app::g_game;
    app::FrameInput input;
    app::TakeEvents(g, input);
    input.Apply(g.session);
    // A press that came in is this step's: the bot decided on it when it asked for it.
    bool touched = input.tapped;
    const double before = emscripten_get_now();
    const float dt = static_cast<float>(g.clock.step());
    int ran = 0;
    bool tap = false;
    for (; ran < steps && !g.session.finished(); ++ran) {
        if (!touched && app::CoachWantsTap(g)) {
            tap = true;
            break;
        }
        touched = false;
        g.session.Frame(dt);
        if (g.coach) g.coach->AfterFrame();
    }
    app::AddCost(g, app::DrawFrame(g, before), emscripten_get_now());
    answer = std::to_string(ran) + (tap ? " tap" : "");
    return answer.c_str();
}

// How many presses (a finger or the mouse's button going down) wait in the event queue for the
// next step: a driver that touched the page knows the touch has arrived.
EMSCRIPTEN_KEEPALIVE int tl_web_presses_waiting() {
    SDL_PumpEvents();
    SDL_Event evs[16];
    const int n = SDL_PeepEvents(evs, 16, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_FINGERDOWN);
    int presses = 0;
    for (int i = 0; i < n; ++i)
        if (evs[i].type == SDL_FINGERDOWN || (evs[i].type == SDL_MOUSEBUTTONDOWN && evs[i].button.which != SDL_TOUCH_MOUSEID))
            ++presses;
    return presses;
}

// Whether every save so far has reached the IndexedDB copy (no copy running or waiting): a
// driver that reloads the page after this knows the reload reads the store as it was.
EMSCRIPTEN_KEEPALIVE int tl_web_storage_idle() {
    return app::g_game && app::g_game->storage && !app::g_game->storage->busy() && !app::g_game->storage->pending();
}

// Plays the replay file at `path` (in the page's file system) headless, on an engine of its
// own beside the game's, as the desktop's --headless --replay does, and answers how the run came
// out as JSON: {"score":N,"end":"dead|won|quit","steps":N}, or {"error":"why"}. For tools and
// tests that check a run plays the same here as in the native builds.
EMSCRIPTEN_KEEPALIVE const char* tl_web_play_replay(const char* path) {
    static std::string answer;
    std::string bytes, why;
    if (!path || engine::ReadTextFile(path, replay::kMaxBytes, bytes, &why) != engine::ReadStatus::Ok) {
        answer = nlohmann::json{{"error", "cannot read the replay " + std::string(path ? path : "") +
                                              (why.empty() ? "" : ": " + why)}}
                     .dump();
        return answer.c_str();
    }
    const replay::Outcome out = replay::Verify(bytes, replay::Limits{});
    answer = out.ok ? nlohmann::json{{"score", out.score}, {"end", out.end}, {"steps", out.steps}}.dump()
                    : nlohmann::json{{"error", out.error}}.dump();
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE void tl_web_storage_synced(int ok, const char* error) {
    if (!app::g_game || !app::g_game->syncDone) return;
    auto done = std::move(app::g_game->syncDone);
    app::g_game->syncDone = nullptr;
    done(ok != 0, error ? error : "");
}

} // extern "C"
