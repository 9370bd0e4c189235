/*
 * Draws the boards panel as a set of child objects and turns presses, keys and typed text into
 * calls on the callbacks it was given. Build lays everything out from the current fields. A change
 * to what is shown goes through Show, which destroys the objects of the last layout and builds
 * again. Input takes two steps: a handler run as the frame begins takes it and only records what
 * was asked, then Update or, in the name editor, Edit acts on those records. Once Close has run,
 * `_closing` makes the calls that would redraw return early.
 */
#include "ui/BoardsOverlay.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Renderers.h"
#include "engine/SortingLayers.h"

namespace {

constexpr engine::Color kWhite{1, 1, 1, 1};
constexpr engine::Color kGold{1.0f, 0.784f, 0.239f, 1}; // #FFC83D
constexpr engine::Color kCyan{0.239f, 0.961f, 1.0f, 1}; // #3DF5FF, the local player's line
constexpr engine::Color kDim{0.72f, 0.72f, 0.85f, 1};
constexpr engine::Color kPanelTint{0.2f, 0.2f, 0.26f, 0.93f}; // darkens the indigo tile

// Twice this band is 0.48, just under kLinePitch (0.5), so the bands of two neighbouring lines do
// not meet; keep that if either value changes.
constexpr float kLineBand = 0.24f;   // world units either side of a ranked line that a tap takes
constexpr float kRenameBand = 0.45f; // either side of the name's offer
constexpr std::size_t kWrapAt = 34;  // characters of a status line before it wraps

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The text as lines of at most kWrapAt characters, broken at spaces where it can be.
std::vector<std::string> Wrapped(const std::string& text) {
    std::vector<std::string> out;
    std::string rest = text;
    while (rest.size() > kWrapAt) {
        // The search may land on index kWrapAt itself, so a word ending exactly at 34 characters
        // still fits: with a space at index 34 the line takes 0..33. With no space to break at, or
        // only a leading one, the text is cut hard at 34.
        std::size_t cut = rest.rfind(' ', kWrapAt);
        if (cut == std::string::npos || cut == 0) cut = kWrapAt;
        out.push_back(rest.substr(0, cut));
        // The space at the break is dropped, while a hard cut loses nothing. Either way at least
        // one character goes, so the loop ends.
        rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
    }
    if (!rest.empty()) out.push_back(rest);
    return out;
}

} // namespace

BoardsOverlay* BoardsOverlay::Find(engine::Engine& e) { return e.FindObjectOfType<BoardsOverlay>(); }

BoardsOverlay* BoardsOverlay::Open(engine::Engine& e, const std::string& playerName, std::vector<Section> sections,
                                   std::function<void()> watch) {
    // With an overlay already open the arguments are ignored; use Show to change its boards.
    if (BoardsOverlay* open = Find(e)) return open;
    engine::GameObject* go = e.CreateObject("BoardsOverlay");
    // Stays inactive until the fields are set and the panel is built.
    go->SetActive(false);
    if (const engine::Camera* cam = e.mainCamera()) {
        const engine::Vec3 c = cam->gameObject().position();
        go->SetPosition({c.x, c.y, 0});
    }
    auto* overlay = go->AddComponent<BoardsOverlay>();
    overlay->_playerName = playerName;
    overlay->_sections = std::move(sections);
    overlay->_watch = std::move(watch);
    overlay->_openedFrame = e.time.frameCount;
    overlay->Build();
    go->SetActive(true);
    return overlay;
}

// Adds one centred-column text at height `y`, in world units from the middle of the view, and
// records it in `_built` so that the next Show removes it. Order 1 draws it over the panel, which
// sets no order of its own.
void BoardsOverlay::AddText(const std::string& name, const std::string& text, float y, float size,
                            engine::Color color) {
    engine::GameObject* t = engine().CreateObject(name, &gameObject());
    _built.push_back(t);
    t->SetLocalPosition({0, y, 0});
    auto* label = t->AddComponent<engine::TextLabel>();
    label->fontSize = size;
    label->color = color;
    label->sortingLayer = engine::kLayerOverlay;
    label->sortingOrder = 1;
    label->SetText(text);
}

// The sections come by value, so callers here can pass `std::move(_sections)` to redraw what is
// already shown: the list moves out into the parameter and back in. `_built` must be emptied after
// the loop, or the next Show would destroy the same objects again.
void BoardsOverlay::Show(std::vector<Section> sections, const std::string& notice) {
    if (_closing) return;
    for (engine::GameObject* go : _built) engine().Destroy(go);
    _built.clear();
    _sections = std::move(sections);
    _notice = notice;
    Build();
}

void BoardsOverlay::OfferDaily(std::function<void()> daily) {
    if (_closing) return;
    _daily = std::move(daily);
    Show(std::move(_sections), _notice);
}

void BoardsOverlay::OfferWatchLines(std::function<void(int64_t run)> watchLine) {
    if (_closing) return;
    _watchLine = std::move(watchLine);
    Show(std::move(_sections), _notice);
}

void BoardsOverlay::OfferRename(std::function<void(const std::string& name)> rename) {
    if (_closing) return;
    _rename = std::move(rename);
    Show(std::move(_sections), _notice);
}

// Handles an answer that may arrive after the player cancelled. Then `_sending` is already false:
// a success still updates the name and redraws, a refusal is dropped. While the answer is awaited,
// success leaves the editor and refusal keeps it open with the draft and the reason.
void BoardsOverlay::Renamed(bool ok, const std::string& nameOrWhy) {
    if (_closing) return;
    if (ok) _playerName = nameOrWhy; // taken, even when the editor was left meanwhile
    if (!_sending) {
        if (ok) Show(std::move(_sections), _notice);
        return;
    }
    _sending = false;
    if (ok) {
        _editing = false;
        _editStatus.clear();
        engine().input.wantsText = false;
    } else {
        _editStatus = Upper(nameOrWhy);
    }
    Show(std::move(_sections), _notice);
}

// With a half height of 9.6, y = 0 gives 0.5 and y = 5.6 gives 15.2 / 19.2, about 0.79.
float BoardsOverlay::Screen(float y) const { return (y + _halfH) / (2 * _halfH); }

void BoardsOverlay::BuildEditor(float halfH) {
    AddText("NameTitle", "YOUR NAME ON THE BOARDS", 4.0f, 0.55f, kGold);
    // The trailing underscore serves as the cursor; it goes while a name is being sent, when
    // typing has no effect.
    AddText("NameDraft", _draft + (_sending ? "" : "_"), 2.6f, 0.8f, kCyan);
    AddText("NameRules", "3 TO 16 LETTERS, DIGITS, SPACES, - _ .", 1.5f, 0.34f, kDim);
    float y = 0.6f;
    int i = 0;
    for (const std::string& line : Wrapped(_editStatus)) {
        AddText("NameStatus" + std::to_string(i++), line, y, 0.4f, kGold);
        y -= 0.55f;
    }
    AddText("NameSave", kSaveText, -halfH + kSaveLine, 0.6f, _sending ? kDim : kGold);
    AddText("NameCancel", kCancelText, -halfH + kCancelLine, 0.6f, kCyan);
    AddText("NameKeys", "ENTER: SAVE   ESCAPE: BACK", -halfH + 1.2f, 0.4f, kDim);
}

// Creates the objects for the current state and removes none, so Show clears the old ones first.
// It also refreshes the tap positions, which depend on the camera's size; without a camera the
// defaults 9.6 and 5.4 stand in.
void BoardsOverlay::Build() {
    float halfH = 9.6f, halfW = 5.4f;
    if (const engine::Camera* cam = engine().mainCamera()) {
        halfH = cam->orthographicSize;
        halfW = cam->HalfWidth();
    }
    _halfH = halfH;
    // Emptied before the editor's early return too, so no line stays watchable while the boards
    // are hidden.
    _lines.clear();
    engine::GameObject* panel = engine().CreateObject("BoardsPanel", &gameObject());
    _built.push_back(panel);
    auto* spr = panel->AddComponent<engine::SpriteRenderer>();
    spr->sprite = "bg_tile";
    spr->size = {2 * halfW + 0.2f, 2 * halfH + 0.2f};
    spr->color = kPanelTint;
    spr->sortingLayer = engine::kLayerOverlay;

    AddText("BoardsTitle", "LEADERBOARDS", 7.4f, 1.1f, kWhite);
    if (!_playerName.empty()) AddText("BoardsPlayer", "PLAYING AS " + _playerName, 6.2f, 0.5f, kDim);
    if (_editing) {
        BuildEditor(halfH);
        return;
    }
    if (_rename) AddText("BoardsRename", kRenameText, kRenameY, 0.4f, kCyan);

    // `y` is the pen: it starts under the heading and moves down with each text. A ranked board's
    // title at 4.6 puts its lines at 3.8, 3.3, 2.8 and so on.
    float y = 4.6f;
    if (!_notice.empty()) {
        AddText("BoardsNotice", _notice, _rename ? 5.0f : 5.4f, 0.34f, kGold);
        y = 4.4f;
    }
    if (_sections.empty()) AddText("BoardsEmpty", "NO LEADERBOARDS SET UP", 0, 0.6f, kDim);
    for (size_t s = 0; s < _sections.size(); ++s) {
        const Section& sec = _sections[s];
        const std::string base = "Board" + std::to_string(s);
        std::string title = sec.title;
        if (sec.playerRank) title += "   YOU: #" + std::to_string(*sec.playerRank);
        AddText(base + "Title", title, y, sec.lines.empty() ? 0.75f : 0.6f, kGold);
        y -= sec.lines.empty() ? 1.0f : 0.8f;
        if (!sec.lines.empty()) {
            int64_t previous = 0;
            for (size_t i = 0; i < sec.lines.size() && i < static_cast<size_t>(kShownLines); ++i) {
                const Section::Line& l = sec.lines[i];
                // Ranks 3 then 17 get a "..." between them, 3 then 4 do not. `previous` is 0
                // before the first line, so a list that starts at rank 17 shows no gap above it.
                if (previous && l.rank > previous + 1) {
                    AddText(base + "Gap" + std::to_string(i), "...", y + 0.1f, 0.4f, kDim);
                    y -= 0.45f;
                }
                previous = l.rank;
                const std::string line = std::to_string(l.rank) + ".   " + l.player + "   " + std::to_string(l.value);
                AddText(base + "Line" + std::to_string(i), line, y, 0.48f, l.own ? kCyan : kWhite);
                // Recorded after any gap has moved the pen, so the tap position matches the drawn
                // line.
                if (_watchLine && l.run > 0) _lines.emplace_back(Screen(y), l.run);
                y -= kLinePitch;
            }
            y -= 0.35f;
            continue;
        }
        if (sec.entries.empty()) {
            AddText(base + "Empty", "NO SCORES YET", y, 0.5f, kDim);
            y -= 0.8f;
        }
        for (size_t i = 0; i < sec.entries.size() && i < static_cast<size_t>(kShownEntries); ++i) {
            const platform::BoardEntry& en = sec.entries[i];
            const std::string line = std::to_string(i + 1) + ".   " + en.player + "   " + std::to_string(en.value);
            AddText(base + "Entry" + std::to_string(i), line, y, 0.55f, en.player == _playerName ? kCyan : kWhite);
            y -= 0.8f;
        }
        y -= 0.8f;
    }
    if (_watch) {
        constexpr float kWatchLine = 2.6f; // world units above the bottom of the view
        AddText("BoardsWatch", kWatchText, -halfH + kWatchLine, 0.6f, kCyan);
        // At a half height of 9.6 this is about 0.135 and the daily line about 0.24. With
        // kWatchBand at 0.05 their bands end at 0.185 and start at 0.19.
        _watchY = kWatchLine / (2 * halfH);
    }
    if (_daily) {
        constexpr float kDailyLine = 4.6f; // above the watch line, clear of its band
        AddText("BoardsDaily", kDailyText, -halfH + kDailyLine, 0.6f, kGold);
        _dailyY = kDailyLine / (2 * halfH);
    }
    AddText("BoardsClose", "TAP ANYWHERE TO CLOSE", -halfH + 1.2f, 0.45f, kDim);
    if (!_lines.empty()) AddText("BoardsWatchLines", kWatchLinesText, -halfH + 0.6f, 0.36f, kDim);
}

void BoardsOverlay::OnEnable() {
    // Only sets flags and leaves the acting to Update. Frames up to `_openedFrame` are skipped,
    // which keeps the opening press from closing the overlay.
    _frameToken = engine().onFrameBegin.Subscribe([this] {
        if (_closing || engine().time.frameCount <= _openedFrame) return;
        engine::InputState& in = engine().input;
        engine::Vec2 at;
        bool back = false;
        if (_editing) {
            // Everything typed belongs to the editor, none of it to the game underneath.
            if (in.TakeForOverlay(at, back)) _editPress = at;
            // Accumulates until Edit consumes it, as do the typed text and the erase count.
            _back = _back || back;
            _typed += in.text;
            in.text.clear();
            for (const std::string& k : in.keysDown) {
                if (k == "backspace") ++_erased;
                if (k == "return") _enter = true;
            }
            std::erase_if(in.keysDown, [](const std::string& k) { return k == "backspace" || k == "return"; });
            return;
        }
        if (in.TakeForOverlay(at, back) || back) {
            if (!back) {
                // The nearest watchable line within its band, if any.
                float best = kLineBand / (2 * _halfH);
                // `best` shrinks with each match, so the closest line wins. It starts at 0.24 /
                // 19.2 = 0.0125 for a half height of 9.6.
                for (const auto& [y, run] : _lines) {
                    if (std::fabs(at.y - y) <= best) {
                        best = std::fabs(at.y - y);
                        _lineAsked = run;
                    }
                }
                if (_rename && std::fabs(at.y - Screen(kRenameY)) <= kRenameBand / (2 * _halfH)) _renameAsked = true;
                if (_lineAsked || _renameAsked) return; // the overlay stays open
            }
            // Reached by the back key or by a press on neither a ranked line nor the name. The
            // watch and daily offers are matched only for a press, so the back key just closes.
            _closeAsked = true;
            _watchAsked = !back && _watch && std::fabs(at.y - _watchY) <= kWatchBand;
            _dailyAsked = !back && _daily && std::fabs(at.y - _dailyY) <= kWatchBand;
        }
    });
}

// The handler captures `this`, so it must not outlive the component. Text input is switched off
// here as well, for an overlay that goes away in the middle of an edit.
void BoardsOverlay::OnDisable() {
    engine().onFrameBegin.Unsubscribe(_frameToken);
    if (_editing) engine().input.wantsText = false;
}

// Applies erasures first, then typed characters, then the buttons. While a name is being sent the
// draft is frozen and whatever was typed is discarded.
void BoardsOverlay::Edit() {
    bool changed = false;
    if (!_sending) {
        for (; _erased > 0 && !_draft.empty(); --_erased) {
            _draft.pop_back();
            changed = true;
        }
        // Printable characters only, up to the longest name; the server checks the rest.
        for (const char c : _typed) {
            // Bytes outside printable ASCII are skipped one by one, so a multi-byte character adds
            // nothing.
            if (c < 0x20 || c > 0x7e || _draft.size() >= kLongestName) continue;
            _draft.push_back(c);
            changed = true;
        }
    }
    _typed.clear();
    _erased = 0;
    const auto band = [this](float line) {
        return _editPress && std::fabs(_editPress->y - Screen(-_halfH + line)) <= kWatchBand;
    };
    // The exchange stands left of `||` so that the flag is cleared on every call, whatever the
    // press hit.
    const bool save = std::exchange(_enter, false) || band(kSaveLine);
    const bool cancel = std::exchange(_back, false) || band(kCancelLine);
    _editPress.reset();
    // Cancel is tested first and wins when both arrive in one frame; it also works while sending,
    // when save is ignored.
    if (cancel) {
        // Back to the boards; an answer still on its way is not waited for.
        _editing = _sending = false;
        _editStatus.clear();
        engine().input.wantsText = false;
        changed = true;
    } else if (save && !_sending) {
        // The state is set and drawn before `_rename` runs, so a callback that answers at once
        // through Renamed finds `_sending` true and its redraw comes last.
        _sending = true;
        _editStatus = kSendingText;
        Show(std::move(_sections), _notice);
        _rename(_draft);
        return;
    }
    if (changed) Show(std::move(_sections), _notice);
}

void BoardsOverlay::Update() {
    if (_editing) {
        Edit();
        return;
    }
    // A press that matched both the name and a ranked line opens the editor, and the line's
    // request is dropped.
    if (std::exchange(_renameAsked, false)) {
        _lineAsked = 0;
        _editing = true;
        _draft = _playerName;
        _editStatus.clear();
        engine().input.wantsText = true;
        Show(std::move(_sections), _notice);
        return;
    }
    if (const int64_t run = std::exchange(_lineAsked, 0)) {
        if (_watchLine) _watchLine(run);
        return;
    }
    if (!std::exchange(_closeAsked, false)) return;
    const bool watch = std::exchange(_watchAsked, false);
    const bool daily = std::exchange(_dailyAsked, false);
    // Copied out before Close, and called after OnClosed has been raised. If the press fell in
    // both bands, watch is chosen over daily.
    std::function<void()> then = watch ? _watch : daily ? _daily : nullptr;
    Close();
    if (then) then();
}

void BoardsOverlay::Close() {
    if (_closing) return;
    // Set before the event is raised, so a listener that calls Close again returns at once and
    // OnClosed is raised a single time.
    _closing = true;
    engine().Destroy(&gameObject());
    OnClosed.Raise();
}
