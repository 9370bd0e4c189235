#include "app/Desktop.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/DesktopPlay.h"
#include "app/FrameRest.h"
#include "app/SdlInput.h"
#include "app/Session.h"
#include "app/Sounds.h"
#include "app/WindowPresence.h"
#include "content/ClipCache.h"
#include "core/StatePersister.h"
#include "engine/Camera.h"
#include "engine/DrawList.h"
#include "engine/FixedStep.h"
#include "engine/Sprites.h"
#include "engine/backend/sdl/SdlMixer.h"
#include "engine/backend/sdl/SdlVideo.h"
#include "gameplay/MainGameManager.h"
#include "platform/WebOpener.h"

namespace app {

namespace {

constexpr double kMaxCatchUp = 0.1; // seconds of steps run after a stall; the rest is dropped
constexpr const char* kWindowClass = "tumbolunex";
constexpr const char* kIconFile = "/icon/io.github.tumbolunex.TumboLunex.svg"; // under the assets
constexpr Uint32 kAwayWaitMs = 100; // how long to sleep on events while the window is away

// SDL's window events that change whether the player is with the game.
bool PresenceChange(const SDL_WindowEvent& w, WindowChange& out) {
    switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: out = WindowChange::FocusLost; return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: out = WindowChange::FocusGained; return true;
    case SDL_WINDOWEVENT_MINIMIZED: out = WindowChange::Minimised; return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: out = WindowChange::Restored; return true;
    case SDL_WINDOWEVENT_HIDDEN: out = WindowChange::Hidden; return true;
    case SDL_WINDOWEVENT_SHOWN: out = WindowChange::Shown; return true;
    default: return false;
    }
}

struct Controllers {
    ~Controllers() {
        for (auto* c : open) SDL_GameControllerClose(c);
    }
    std::vector<SDL_GameController*> open;
};

// Plays a kept replay (or a board's run fetched from the score server) in the window, in a session of its own with a throwaway data folder, until
// it ends or Escape is pressed; the game's own session waits, unstepped, meanwhile. False when
// the window was closed during it.
bool WatchReplay(const Session::WatchRequest& run, const Options& given, engine::sdl::SdlVideo& video) {
    Options o;
    o.replayPath = run.path;
    o.replayBytes = run.bytes;
    o.dt = given.dt;
    o.ads = given.ads;
    o.echoLog = given.echoLog;
    o.development = given.development;
    bool windowOpen = true;
    {
        Session watch;
        if (watch.Setup(o) != 0) return true; // said why on stderr; the game goes on
        engine::Engine& e = watch.engine();
        FitView(e, video.viewport());
        engine::FixedStep clock(o.dt, static_cast<int>(std::ceil(kMaxCatchUp / o.dt - 1e-6)));
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        while (!watch.finished()) {
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {
                if (ev.type == SDL_QUIT) windowOpen = false;
                else if (ev.type == SDL_KEYDOWN && !ev.key.repeat && ev.key.keysym.sym == SDLK_ESCAPE)
                    e.input.keysDown.push_back("escape");
                else if (ev.type == SDL_CONTROLLERBUTTONDOWN && ev.cbutton.button == SDL_CONTROLLER_BUTTON_B)
                    e.input.keysDown.push_back("escape");
                else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    FitView(e, video.viewport());
            }
            if (!windowOpen) break;
            const double now = static_cast<double>(SDL_GetPerformanceCounter()) / freq;
            if (watch.StepDue(clock, now) == 0) {
                SDL_Delay(1);
                continue;
            }
            video.Draw(engine::CollectDrawList(e), e.sprites());
            video.Present();
        }
        watch.Shutdown();
    }
    return windowOpen;
}

} // namespace

bool WriteScreenshot(engine::Engine& e, const std::string& path, int width, int height, std::string& error) {
    engine::sdl::SdlVideo video;
    video.log = [&e](const std::string& line) { e.log.Warning(line); };
    if (!video.OpenImage(width, height, error)) return false;
    FitView(e, video.viewport());
    // Drawn twice, as a frame in play follows the one before it: tints held over frames come
    // out of their baked rasters, as on screen.
    const engine::DrawList list = engine::CollectDrawList(e);
    video.Draw(list, e.sprites());
    video.Present();
    video.Draw(list, e.sprites());
    video.Present();
    return video.SavePng(path, error);
}

FrameDrew DrewOf(const engine::sdl::SdlVideo& video) {
    const auto& s = video.lastDraw();
    return {s.sprites, s.turned, s.ui, s.rastersMade, s.covered};
}

std::function<FrameDrew(engine::Engine&)> ImageDrawer(int width, int height, engine::Engine* first) {
    auto video = std::make_shared<engine::sdl::SdlVideo>();
    std::string error;
    const bool open = video->OpenImage(width, height, error);
    auto draw = [video](engine::Engine& e) {
        // Told through this engine's log while it draws for it; the video may outlive it.
        video->log = [ep = &e](const std::string& line) { ep->log.Warning(line); };
        FitView(e, video->viewport());
        video->Draw(engine::CollectDrawList(e), e.sprites());
        video->Present();
        video->log = nullptr;
        return DrewOf(*video);
    };
    // The screen as it stands, drawn once before the first frame, as a window paints when it
    // first shows: the first frame finds its art made.
    if (open && first) draw(*first);
    auto warned = std::make_shared<bool>(false);
    return [open, error, warned, draw](engine::Engine& e) {
        if (open) return draw(e);
        if (!*warned) e.log.Warning("Frame stats: no image to draw into: " + error);
        *warned = true;
        return FrameDrew{};
    };
}

engine::FixedStep WindowStepper(double dt) {
    return engine::FixedStep(dt, static_cast<int>(std::ceil(kMaxCatchUp / dt - 1e-6)));
}

int RunDesktop(const Options& given) {
    Options o = given;
    o.headless = false;
    if (o.bot && o.start.empty()) o.start = "pong";
    Session session;
    if (o.bot) session.beforeFrame = DemoBot();
    if (int code = session.Setup(o); code != 0) return code;
    engine::Engine& e = session.engine();

    // The desktop entry matches the window by its class (StartupWMClass), so name it ourselves
    // rather than leave it to however the binary was started.
    setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "tumbolunex: %s\n", SDL_GetError());
        return 1;
    }
    std::string error;
    auto video = std::make_unique<engine::sdl::SdlVideo>();
    video->log = [ep = &e](const std::string& line) { ep->log.Warning(line); };
    if (!video->OpenWindow("TumboLunex", o.windowWidth, o.windowHeight, error)) {
        std::fprintf(stderr, "tumbolunex: cannot open the window: %s\n", error.c_str());
        SDL_Quit();
        return 1;
    }
    if (!video->SetWindowIcon(e.resourcePath + kIconFile, error)) e.log.Warning("No window icon: " + error);
    {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(SDL_GetRenderer(video->window()), &info);
        e.log.Info(std::string("Video: ") + (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?") +
                   ", renderer " + (info.name ? info.name : "?"));
    }
    // Sound: the device now, the clips on a worker once the first frame is on screen.
    GameSound sounds;
    sounds.Open(e, content::ClipCache::DefaultFolder());
    engine::sdl::SdlMixer* sound = sounds.mixer();
    FitView(e, video->viewport());
    session.clipboard = [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; };
    session.webOpener = [&e](const std::string& url) {
        std::string why;
        const bool ok = platform::OpenWebPage(url, &why);
        if (!ok) e.log.Warning("Links: " + why);
        return ok;
    };

    Controllers pads;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    // The same fixed steps as a headless run: the window only decides how many are due.
    engine::FixedStep clock = WindowStepper(o.dt);
    bool running = true, paused = false, shotFailed = false;
    WindowPresence presence;
    FrameMeter meter;
    FrameRest rest;
    while (running && !session.finished()) {
        SDL_Event ev;
        // Away, the game sleeps on its events instead of spinning through frames nobody sees.
        if (paused && SDL_WaitEventTimeout(nullptr, static_cast<int>(kAwayWaitMs)) == 0) continue;
        FrameInput input;
        SyncTextInput(e);
        while (SDL_PollEvent(&ev)) {
            if (input.Take(ev, e, *video)) continue;
            switch (ev.type) {
            case SDL_QUIT: running = false; break;
            case SDL_WINDOWEVENT: {
                WindowChange change{};
                if (PresenceChange(ev.window, change)) {
                    presence.Apply(change);
                    if (presence.Away() != paused) {
                        // Away: the run stands still and the sound stops; the game saves and
                        // schedules its reminders as a phone's game does in the background.
                        paused = presence.Away();
                        if (sound) sound->SetSuspended(paused);
                        e.SendApplicationPause(paused);
                        e.log.Info(paused ? "Window away: paused" : "Window back: playing on");
                    }
                } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    FitView(e, video->viewport());
                    rest.Lost();
                }
                // The window's picture may be gone (uncovered, shown again): draw it anew.
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                    ev.window.event == SDL_WINDOWEVENT_RESTORED)
                    rest.Lost();
                break;
            }
            case SDL_KEYDOWN:
                if (!ev.key.repeat && ev.key.keysym.sym == SDLK_F11) video->ToggleFullscreen();
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) pads.open.push_back(c);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_A) input.tapped = true;
                else if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_B ||
                         ev.cbutton.button == SDL_CONTROLLER_BUTTON_BACK)
                    e.input.keysDown.push_back("escape");
                break;
            default: break;
            }
        }
        input.Apply(session);

        const double now = static_cast<double>(SDL_GetPerformanceCounter()) / freq;
        if (paused) {
            // Frozen: no step, no time passes for the run; the window is still repainted.
            clock.Reset();
            engine::DrawList list = engine::CollectDrawList(e);
            if (rest.NeedsDrawing(list)) {
                video->Draw(list, e.sprites());
                video->Present();
                rest.Drew(std::move(list));
            } else {
                rest.Rested();
            }
            continue;
        }
        meter.Begin();
        // This turn's input goes to the first step that runs; with none due yet it waits.
        const int stepped = session.StepDue(clock, now);
        if (stepped == 0) {
            // Nothing new to draw before the next step is due: sleep until then, or until an
            // event (a press, the window) comes in.
            const double left = clock.step() - clock.carried();
            SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(left * 1000.0)));
            continue;
        }
        meter.StepDone();
        // A run length asked for ends the window as it ends a headless run: after the step
        // that reaches it, once that frame is on screen.
        if (o.runForGiven && e.time.unscaledTime + 1e-9 >= o.runFor) running = false;
        const bool shotDue = !o.screenshotPath.empty() && e.time.unscaledTime + 1e-9 >= o.screenshotAt;
        if (shotDue) rest.Lost(); // the picture is read back from what this frame draws
        engine::DrawList list = engine::CollectDrawList(e);
        const bool draw = rest.NeedsDrawing(list);
        if (draw) video->Draw(list, e.sprites());
        else video->DrawAheadOnly(list, e.sprites());
        meter.DrawDone();
        // A picture of the window itself at the moment asked for, then the game closes.
        if (shotDue) {
            if (!video->SaveWindowPng(o.screenshotPath, error)) {
                std::fprintf(stderr, "tumbolunex: screenshot: %s\n", error.c_str());
                running = false;
                shotFailed = true;
            } else {
                e.log.Info("Screenshot of the window written to " + o.screenshotPath);
                running = false;
            }
        }
        if (draw) {
            video->Present();
            rest.Drew(std::move(list));
        } else {
            rest.Rested();
        }
        if (FrameStats* stats = session.frameStats()) {
            FrameCost f = meter.End();
            f.frame = e.time.frameCount;
            f.t = e.time.unscaledTime;
            if (draw) f.drew = DrewOf(*video);
            session.StampMoment(f);
            stats->Add(f);
        }
        sounds.AfterFrame(running && !session.finished());
        // The boards asked to watch the best run: it plays, then the game is back as it was.
        if (auto watch = session.TakeWatchRequest()) {
            if (sound) sound->SetSuspended(true);
            if (!WatchReplay(*watch, o, *video)) running = false;
            if (sound) sound->SetSuspended(false);
            FitView(e, video->viewport());
            clock.Reset();
        }
    }
    e.log.Info("Video: " + std::to_string(rest.drawn()) + " frames drawn, " + std::to_string(rest.rested()) +
               " left undrawn (their picture was on the screen already)");
    if (!paused) e.SendApplicationPause(true); // leaving: the game saves and schedules as when sent away
    const int closed = session.Shutdown();
    const int statsCode = session.WriteFrameStats();
    video.reset();
    SDL_Quit();
    return shotFailed ? 1 : closed != 0 ? closed : statsCode;
}

} // namespace app
