#include "ui/BoardsOverlay.h"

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

} // namespace

BoardsOverlay* BoardsOverlay::Find(engine::Engine& e) { return e.FindObjectOfType<BoardsOverlay>(); }

BoardsOverlay* BoardsOverlay::Open(engine::Engine& e, const std::string& playerName, std::vector<Section> sections,
                                   std::function<void()> watch) {
    if (BoardsOverlay* open = Find(e)) return open;
    engine::GameObject* go = e.CreateObject("BoardsOverlay");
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

void BoardsOverlay::Build() {
    float halfH = 9.6f, halfW = 5.4f;
    if (const engine::Camera* cam = engine().mainCamera()) {
        halfH = cam->orthographicSize;
        halfW = cam->HalfWidth();
    }
    engine::GameObject* panel = engine().CreateObject("BoardsPanel", &gameObject());
    _built.push_back(panel);
    auto* spr = panel->AddComponent<engine::SpriteRenderer>();
    spr->sprite = "bg_tile";
    spr->size = {2 * halfW + 0.2f, 2 * halfH + 0.2f};
    spr->color = kPanelTint;
    spr->sortingLayer = engine::kLayerOverlay;

    AddText("BoardsTitle", "LEADERBOARDS", 7.4f, 1.1f, kWhite);
    if (!_playerName.empty()) AddText("BoardsPlayer", "PLAYING AS " + _playerName, 6.2f, 0.5f, kDim);

    float y = 4.6f;
    if (!_notice.empty()) {
        AddText("BoardsNotice", _notice, 5.4f, 0.34f, kGold);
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
                if (previous && l.rank > previous + 1) {
                    AddText(base + "Gap" + std::to_string(i), "...", y + 0.1f, 0.4f, kDim);
                    y -= 0.45f;
                }
                previous = l.rank;
                const std::string line = std::to_string(l.rank) + ".   " + l.player + "   " + std::to_string(l.value);
                AddText(base + "Line" + std::to_string(i), line, y, 0.48f, l.own ? kCyan : kWhite);
                y -= 0.5f;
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
        _watchY = kWatchLine / (2 * halfH);
    }
    if (_daily) {
        constexpr float kDailyLine = 4.6f; // above the watch line, clear of its band
        AddText("BoardsDaily", kDailyText, -halfH + kDailyLine, 0.6f, kGold);
        _dailyY = kDailyLine / (2 * halfH);
    }
    AddText("BoardsClose", "TAP ANYWHERE TO CLOSE", -halfH + 1.2f, 0.45f, kDim);
}

void BoardsOverlay::OnEnable() {
    _frameToken = engine().onFrameBegin.Subscribe([this] {
        if (_closing || engine().time.frameCount <= _openedFrame) return;
        engine::Vec2 at;
        bool back = false;
        if (engine().input.TakeForOverlay(at, back) || back) {
            _closeAsked = true;
            _watchAsked = !back && _watch && std::fabs(at.y - _watchY) <= kWatchBand;
            _dailyAsked = !back && _daily && std::fabs(at.y - _dailyY) <= kWatchBand;
        }
    });
}

void BoardsOverlay::OnDisable() { engine().onFrameBegin.Unsubscribe(_frameToken); }

void BoardsOverlay::Update() {
    if (!std::exchange(_closeAsked, false)) return;
    const bool watch = std::exchange(_watchAsked, false);
    const bool daily = std::exchange(_dailyAsked, false);
    std::function<void()> then = watch ? _watch : daily ? _daily : nullptr;
    Close();
    if (then) then();
}

void BoardsOverlay::Close() {
    if (_closing) return;
    _closing = true;
    engine().Destroy(&gameObject());
    OnClosed.Raise();
}
