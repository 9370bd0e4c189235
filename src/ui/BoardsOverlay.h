// The boards screen of the desktop's leaderboard service: a dark panel over the whole view that
// lists each board with its best values and the players' names, the local player's own line
// picked out. A tap anywhere or the back key ("escape") closes it; the press that opened it
// does not. With `watch` given, a line near the bottom offers the player's best run: a tap on it
// closes the overlay and calls `watch`.
//
// A board may come with ranked lines instead of entries (the score server's: the top lines, then
// the player's neighbours with their own ranks), and the overlay may carry a notice under its
// title (that the global boards are being read, or cannot be) and offer the daily challenge.
// With `OfferWatchLines` a tap on a ranked line that names a run asks to watch that run (the
// overlay stays open, its notice saying how it goes); with `OfferRename` a tap on the player's
// name opens a small name editor in the same panel: typed text (the platform's text input, or a
// script's), Backspace, Enter or SAVE to send it, Escape or CANCEL to go back to the boards. The
// answer comes back through `Renamed`: the new name shown, or the reason it was refused.
//
// The panel and its texts are drawn on the overlay layer, over every canvas of the interface,
// and the overlay takes the press and the back key as each frame begins, so no button under it
// reacts to the tap that closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Object.h"
#include "platform/LocalBoards.h"

class BoardsOverlay : public engine::Component {
public:
    struct Section {
        std::string boardId;                       // the board shown
        std::string title;                         // its heading
        std::vector<platform::BoardEntry> entries; // best first
        // A ranked board: shown instead of the entries when there are any. A gap in the ranks
        // (the player's neighbours below the top lines) is shown as one.
        struct Line {
            int64_t rank = 0;
            std::string player;
            int64_t value = 0;
            bool own = false; // the player's own line
            int64_t run = 0;  // the run behind it, to watch (0: none)
        };
        std::vector<Line> lines;
        std::optional<int64_t> playerRank; // the player's rank on it, when known
    };

    static constexpr int kShownEntries = 5; // lines per board

    // Opens the overlay in front of the main camera's view, or returns the one already open.
    static BoardsOverlay* Open(engine::Engine& engine, const std::string& playerName, std::vector<Section> sections,
                               std::function<void()> watch = {});
    static constexpr const char* kWatchText = "WATCH YOUR BEST RUN";
    static constexpr const char* kDailyText = "PLAY TODAY'S CHALLENGE";
    static constexpr int kShownLines = 6; // ranked lines per board
    static constexpr float kWatchBand = 0.05f; // of the screen's height either side of the line
    static constexpr const char* kRenameText = "CHANGE NAME";
    static constexpr const char* kWatchLinesText = "TAP A LINE TO WATCH ITS RUN";
    static constexpr const char* kSaveText = "SAVE";
    static constexpr const char* kCancelText = "CANCEL";
    static constexpr const char* kSendingText = "SENDING...";
    static constexpr std::size_t kLongestName = 16; // characters the editor takes
    // Where things are, in world units from the middle of the view (tests tap there).
    static constexpr float kRenameY = 5.6f;
    static constexpr float kLinePitch = 0.5f;   // between two ranked lines
    static constexpr float kSaveLine = 4.6f;    // above the bottom of the view
    static constexpr float kCancelLine = 2.6f;
    // The overlay that is open now, if any.
    static BoardsOverlay* Find(engine::Engine& engine);

    // Shows other boards in the open overlay (the global ones read meanwhile), with a notice
    // under the title ("" for none).
    void Show(std::vector<Section> sections, const std::string& notice);
    // Offers the daily challenge: a tap on its line closes the overlay and calls `daily`.
    void OfferDaily(std::function<void()> daily);
    // A tap on a ranked line with a run calls `watchLine` with it; the overlay stays open.
    void OfferWatchLines(std::function<void(int64_t run)> watchLine);
    // A tap on the player's name opens the name editor; SAVE calls `rename` with the name typed.
    void OfferRename(std::function<void(const std::string& name)> rename);
    // The answer to the last `rename`: taken (`nameOrWhy` the name now) or refused (why).
    void Renamed(bool ok, const std::string& nameOrWhy);
    void SetNotice(const std::string& notice) { Show(std::move(_sections), notice); }
    void Close();
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    engine::Event<> OnClosed;

    // What it shows, for tests and the trace.
    const std::vector<Section>& sections() const { return _sections; }
    const std::string& playerName() const { return _playerName; }
    const std::string& notice() const { return _notice; }
    bool editing() const { return _editing; }
    const std::string& draft() const { return _draft; }
    const std::string& editStatus() const { return _editStatus; }
    // The runs of the lines a tap can watch, with where each line is (0..1 from the bottom).
    const std::vector<std::pair<float, int64_t>>& watchableLines() const { return _lines; }

private:
    void Build();
    void AddText(const std::string& name, const std::string& text, float y, float size, engine::Color color);
    void BuildEditor(float halfH);
    void Edit(); // applies what the frame brought to the name editor
    float Screen(float y) const; // world units from the middle of the view to 0..1 from the bottom

    std::vector<Section> _sections;
    std::string _playerName;
    std::string _notice;
    int64_t _openedFrame = 0; // input of this frame belongs to the press that opened it
    bool _closing = false;
    bool _closeAsked = false; // a press or the back key came this frame
    bool _watchAsked = false; // the press was on the watch line
    bool _dailyAsked = false; // the press was on the daily line
    std::function<void()> _watch;
    std::function<void()> _daily;
    float _watchY = 0; // where the watch line is, 0..1 from the bottom of the screen
    float _dailyY = 0;
    float _halfH = 9.6f; // of the view, in world units
    std::function<void(int64_t)> _watchLine;
    std::vector<std::pair<float, int64_t>> _lines; // the watchable lines (see watchableLines)
    int64_t _lineAsked = 0;                        // the press was on this run's line
    std::function<void(const std::string&)> _rename;
    bool _renameAsked = false; // the press was on the player's name
    // The name editor.
    bool _editing = false;
    bool _sending = false; // a name was sent; its answer is awaited
    std::string _draft;
    std::string _editStatus; // the refusal, or that it is being sent
    std::optional<engine::Vec2> _editPress;
    std::string _typed;
    int _erased = 0;
    bool _enter = false, _back = false;
    std::vector<engine::GameObject*> _built; // what Build made, taken down by a new Show
    engine::Event<>::Token _frameToken = 0;
};
