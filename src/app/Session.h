// One run of the game binary: the engine, the data folder and the player state, the scene, and
// the headless frame loop with its input script and trace.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/FrameStats.h"
#include "app/Options.h"
#include "app/RemoteSource.h"
#include "app/ReplayKeeper.h"
#include "app/Script.h"
#include "app/Trace.h"
#include "content/GameScene.h"
#include "engine/Engine.h"
#include "engine/FixedStep.h"
#include "engine/storage/FolderLock.h"
#include "platform/Haptics.h"
#include "platform/ShareSheet.h"
#include "replay/Player.h"
#include "replay/Recorder.h"

namespace platform {
class FileAnalytics;
}

namespace app {

class Session {
public:
    Session();
    ~Session();

    // Prepares the engine and the player state, and runs the start scene until it has loaded
    // the game scene (a few frames). Returns 0, or an exit code with a message already written
    // to standard error.
    int Setup(const Options& options);
    // Steps one frame: script actions due now, the frame, the trace.
    void Frame();
    // The same with another frame time.
    void Frame(float dt);
    // A real-time front end's turn (the window's loop): runs the fixed steps that `clock` has
    // due at real time `now`, each one Frame; returns how many ran. The input gathered since
    // the last turn goes to the first of them.
    int StepDue(engine::FixedStep& clock, double now);
    // Runs headless until the run length is used up or the script quits.
    // Returns 0, or an exit code when a screenshot could not be written.
    int RunHeadless();
    // Draws a frame into a PNG (the desktop backend supplies it).
    std::function<bool(engine::Engine&, const std::string&, int, int, std::string&)> screenshotWriter;
    // Flushes the player state, as an application does when it quits, and closes the trace.
    // Returns 1 (having said why on stderr) when the trace could not be written, else 0.
    int Shutdown();

    // With --frame-stats: the frame costs so far (null without it), and writing them out.
    // Headless runs draw every frame with `drawFrame` (the desktop backend supplies it) and
    // count its time; the desktop loop adds its frames itself.
    FrameStats* frameStats() { return _frameStats.get(); }
    std::function<FrameDrew(engine::Engine&)> drawFrame;
    // Names the scene change a measured frame follows (the last one seen, and how long ago).
    void StampMoment(FrameCost& f) const;
    // Writes the frame costs; returns 0, or 1 with a message on standard error.
    int WriteFrameStats();

    engine::Engine& engine() { return *_engine; }
    const content::GameScene& scene() const { return _scene; }
    const Options& options() const { return _options; }
    uint64_t seed() const { return _seed; }
    bool finished() const { return _quit; }
    // Set by the browser: the trusted clock asks this address over HTTP (browsers cannot send
    // NTP). Empty: the clock's own way.
    std::string httpTimeAddress;
    // Called before every frame (the demo's bot taps from here).
    std::function<void(Session&)> beforeFrame;

    // Puts text on the system clipboard (the desktop sets it; headless runs write the text to
    // clipboard.txt in the data folder instead).
    std::function<bool(const std::string&)> clipboard;
    // Hands a share to the system's share sheet; true when it took it (the browser sets it where
    // the Web Share interface exists). Without it, or when it declines, the clipboard serves.
    std::function<bool(const platform::ShareRequest&)> systemShare;
    // Opens a web page (the desktop sets the system's opener; headless runs only trace it).
    std::function<bool(const std::string&)> webOpener;
    // The device's haptics, set before Setup (none: the device has none). Outlives the session.
    platform::Haptics* haptics = nullptr;

    // A primary-pointer press this frame at a normalised screen position (traced).
    void Tap(float x, float y);

    // What the player is told when their progress cannot be saved.
    static constexpr const char* kProgressNotKeptText = "PROGRESS IS NOT BEING SAVED";
    static constexpr double kNoticeEvery = 30; // seconds between two notices of failed saves
    // With --replay: the run being played (null otherwise), and whether it has come to its end.
    const replay::Player* player() const { return _player.get(); }
    bool ReplayDone() const;
    // Every run played is recorded here (null while a replay plays); each finished one is told
    // to `onRunRecorded` as well.
    replay::Recorder* recorder() { return _recorder.get(); }
    ReplayKeeper* keeper() { return _keeper.get(); }
    // A run the player asked to watch from the boards (once; empty when none): their own kept
    // best (a file) or a board line's run fetched from the score server (its bytes, checked to
    // play). The window plays it in a session of its own; headless runs only trace the request.
    struct WatchRequest {
        std::string path;                 // a kept replay
        std::optional<std::string> bytes; // or a fetched one
    };
    std::optional<WatchRequest> TakeWatchRequest() { return std::exchange(_watchRequest, std::nullopt); }
    // Whether a fetched replay can be watched here: "" when it can, otherwise what the player is told.
    static std::string WatchableRun(const std::string& bytes, std::string* detail = nullptr);
    static constexpr const char* kRunUnreadableText = "THIS RUN'S REPLAY DOES NOT READ";
    static constexpr const char* kRunOtherVersionText = "THIS RUN IS FROM ANOTHER GAME VERSION";
    std::function<void(const replay::Recorded&)> onRunRecorded;

private:
    void ApplyAction(const ScriptAction& a);
    int TakeScreenshot();
    int LoadReplay(const std::string& path, const std::optional<std::string>& given);
    // The game scene's builder: the scene, then what the session hangs onto it.
    void BuildGame(engine::Engine& e, const std::string& adFill);
    // Remembers the scene changes that the worst frames are named after.
    void WatchMoments();
    // Tells the player that progress is not kept (on screen and in the trace), at most every
    // kNoticeEvery seconds.
    void NoticeProgressNotKept(engine::Engine& e);

    engine::FolderLock _folderLock; // declared first so it is released last, after the scene has saved
    std::unique_ptr<platform::FileAnalytics> _analytics;
    std::unique_ptr<engine::Engine> _engine; // torn down first (see ~Session): its objects report to the rest
    platform::NoHaptics _haptics;
    platform::ClipboardShareSheet _shareSheet;
    content::GameScene _scene;
    Options _options;
    Trace _trace;
    std::unique_ptr<FrameStats> _frameStats;
    std::string _progressNotKept; // why the data folder cannot be written; "" when it can
    bool _noticeShown = false;
    double _lastNotice = 0; // unscaled seconds
    RemoteSource _remoteSource;
    std::vector<ScriptAction> _script;
    std::vector<engine::Vec2> _pendingTaps;
    // A finger on the screen from a script's drag: pressed at `from`, moved evenly, lifted at `to`.
    struct Drag {
        double start = 0, end = 0; // seconds of unscaled time
        engine::Vec2 from, to;
        bool pressed = false;
    };
    std::optional<Drag> _drag;
    void AdvanceDrag();
    // The device clock the game reads, shifted by --clock-offset.
    void ShiftClocks(long long offsetSeconds);
    std::optional<replay::Replay> _replay;   // --replay: what is played
    std::unique_ptr<replay::Player> _player; // plays it, once the scene is there
    std::unique_ptr<replay::Recorder> _recorder;
    std::unique_ptr<ReplayKeeper> _keeper; // the player's kept replays
    std::string _scratchDataDir;           // a replay's throwaway data folder, removed at the end
    std::optional<WatchRequest> _watchRequest;
    double _replayEndedAt = -1; // unscaled seconds when the played run ended
    size_t _nextAction = 0;
    uint64_t _seed = 0;
    std::string _moment;     // the last change of scene seen (see WatchMoments)
    double _momentAt = 0;    // its unscaled time
    bool _quit = false;
    bool _startDone = false;
};

// Prints every persisted property of the player state and each character's open flag as one
// JSON object, changing nothing on disk. Returns the exit code.
int DumpState(const Options& options);

// The demo: a fresh temporary player, a bot at the controls, one endless run; prints what
// happened. Returns the exit code.
int RunDemo(const Options& options);
// The demo's bot for a session's beforeFrame: while an endless run is on, it taps to keep the
// character clear of the enemies (the page's ?demo=1, to watch a long run on a phone).
std::function<void(Session&)> DemoBot();

} // namespace app
