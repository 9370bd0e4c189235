#include "levelcheck/LevelBot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>

#include "core/StatePersister.h"
#include "engine/Camera.h"
#include "engine/Physics2D.h"
#include "gameplay/BigRedGuyController.h"
#include "gameplay/CharController.h"
#include "gameplay/MainGameManager.h"

namespace levelcheck {

namespace {

// The places a course may be in one frame: one bit per step of the character's run.
constexpr int kWords = LevelBot::kWords;
constexpr int kCells = 64 * kWords;
using Cells = LevelBot::Cells;

Cells Up(const Cells& a) { // cell i moves to i + 1
    Cells o{};
    for (int w = kWords - 1; w >= 0; --w) o[w] = (a[w] << 1) | (w > 0 ? a[w - 1] >> 63 : 0);
    return o;
}
Cells Down(const Cells& a) { // cell i moves to i - 1
    Cells o{};
    for (int w = 0; w < kWords; ++w) o[w] = (a[w] >> 1) | (w + 1 < kWords ? a[w + 1] << 63 : 0);
    return o;
}
Cells Or(const Cells& a, const Cells& b) {
    Cells o;
    for (int w = 0; w < kWords; ++w) o[w] = a[w] | b[w];
    return o;
}
Cells AndNot(const Cells& a, const Cells& b) {
    Cells o;
    for (int w = 0; w < kWords; ++w) o[w] = a[w] & ~b[w];
    return o;
}
bool Empty(const Cells& a) {
    for (uint64_t v : a)
        if (v) return false;
    return true;
}
bool Has(const Cells& a, int i) { return i >= 0 && i < kCells && ((a[i / 64] >> (i % 64)) & 1u); }
int Highest(const Cells& a) {
    for (int w = kWords - 1; w >= 0; --w)
        if (a[w]) return w * 64 + 63 - std::countl_zero(a[w]);
    return -1;
}
void SetRange(Cells& a, int lo, int hi) {
    lo = std::max(lo, 0);
    hi = std::min(hi, kCells - 1);
    for (int i = lo; i <= hi;) {
        const int w = i / 64, b = i % 64;
        const int n = std::min(64 - b, hi - i + 1);
        const uint64_t mask = n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1) << b;
        a[w] |= mask;
        i += n;
    }
}

// The bot keeps a little more room than the character's hit circle needs (its size does not
// change: the run animation squashes only the picture), so that a course planned to the frame
// still holds when the hazards' clocks and the character's steps round differently.
constexpr float kSafetyMargin = 1.14f;

float CharRadius(const CharController& ch) {
    if (auto* col = ch.gameObject().GetComponent<engine::Collider2D>()) return col->radius * kSafetyMargin;
    return 0.4f * kSafetyMargin;
}

// The hit circle's radius in this frame.
float CharRadiusNow(const CharController& ch) {
    if (auto* col = ch.gameObject().GetComponent<engine::Collider2D>()) {
        engine::Vec2 c;
        float r = 0;
        col->WorldCircle(c, r);
        return r;
    }
    return 0.4f;
}

// A draw in [0, 1) from the seed and two keys (splitmix64), so that each draw of the human's
// hands depends on what it is for and not on how many draws came before.
double Draw(uint64_t seed, int64_t a, int64_t b) {
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(a) * 0xBF58476D1CE4E5B9ull +
                 static_cast<uint64_t>(b) * 0x94D049BB133111EBull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) / 9007199254740992.0;
}

enum DrawKey : int64_t { kSeeIt = 0, kSeeSwitch = 1, kAnswerTurn = 2, kLate = 3, kLeaveToChaser = 4 };

} // namespace

const char* HandsName(Hands h) {
    switch (h) {
    case Hands::Perfect: return "perfect";
    case Hands::Human: return "human";
    case Hands::Idle: return "idle";
    }
    return "?";
}

float LevelBot::ReactionTo(int lane, int what) const {
    return kReaction + kReactionJitter * static_cast<float>(Draw(_seed, lane, what));
}

float LevelBot::SeenAt(int lane) const {
    const auto& hz = _model.hazards();
    for (size_t i = 0; i < hz.size() && i < _onScreenFrom.size(); ++i)
        if (hz[i].lane == lane && _onScreenFrom[i] >= 0 && _runStart >= 0)
            return static_cast<float>(_onScreenFrom[i] - _runStart) *
                   (_e.time.deltaTime > 0 ? _e.time.deltaTime : 1.0f / 60);
    return -1;
}

void LevelBot::Near(float lo, float hi, float r, std::vector<const Hazard*>& out) const {
    if (_hands == Hands::Human) NearIn(_sight, lo, hi, r, out);
    else _model.Near(lo, hi, r, out);
}

void LevelBot::UpdateSight() {
    const auto& hz = _model.hazards();
    _onScreenFrom.resize(hz.size(), -1);
    _switchSeen.resize(hz.size(), -1);
    _stateSeen.resize(hz.size(), -1);
    _sight.clear();
    const engine::Camera* cam = _e.mainCamera();
    if (!cam) return;
    const float camY = cam->gameObject().position().y, half = cam->orthographicSize;
    const int64_t now = _e.time.frameCount;
    const float dt = _e.time.deltaTime > 0 ? _e.time.deltaTime : 1.0f / 60;
    auto since = [&](int64_t from) { return static_cast<float>(now - from) * dt; };
    for (size_t i = 0; i < hz.size(); ++i) {
        const Hazard& h = hz[i];
        if (!h.alive) continue;
        const bool onScreen = h.EnvelopeHi(0) >= camY - half && h.EnvelopeLo(0) <= camY + half;
        if (onScreen && _onScreenFrom[i] < 0) _onScreenFrom[i] = now;
        if (h.kind == Hazard::Kind::Barrier) {
            if (!onScreen) _stateSeen[i] = -1;
            else {
                if (_stateSeen[i] >= 0 && h.seenState >= 0 && h.seenState != _stateSeen[i] && _switchSeen[i] < 0)
                    _switchSeen[i] = now;
                _stateSeen[i] = h.seenState;
            }
        }
        if (_onScreenFrom[i] < 0 || since(_onScreenFrom[i]) < ReactionTo(h.lane, kSeeIt)) continue;
        _sight.push_back(h);
        if (h.kind == Hazard::Kind::Barrier &&
            (_switchSeen[i] < 0 || since(_switchSeen[i]) < ReactionTo(h.lane, kSeeSwitch))) {
            // Its rhythm is not known yet: a beam that is always on.
            Hazard& wall = _sight.back();
            wall.fire = 1;
            wall.off = 0;
            wall.offset = 0;
        }
    }
}

void LevelBot::Tap() {
    _e.input.pointerDown = true;
    ++_taps;
    _lastTap = _e.time.frameCount;
    const float dt = _e.time.deltaTime > 0 ? _e.time.deltaTime : 1.0f / 60;
    _tapTimes.push_back(_runStart < 0 ? 0.0f : static_cast<float>(_lastTap - _runStart) * dt);
}

bool LevelBot::TapsTaken() const {
    // Until the tutorial is over only its prompts take a tap.
    return _scene.sp->TutorialFinished();
}

bool LevelBot::CourseSafe(const Course& c, size_t from, size_t frames, float y0, float chaserY) const {
    const CharController& ch = *_scene.character;
    const float r = CharRadius(ch);
    const float cx = ch.gameObject().position().x;
    const float dt = _e.time.deltaTime;
    const ChaserModel& chaser = _model.chaser();
    const size_t end = std::min(c.dir.size(), from + frames);
    if (from >= end) return false;
    float lo = y0, hi = y0;
    for (size_t j = from; j < end; ++j) {
        lo = std::min(lo, c.y[j]);
        hi = std::max(hi, c.y[j]);
    }
    std::vector<const Hazard*> near;
    Near(lo, hi, r, near);
    float cy = chaserY;
    for (size_t j = from; j < end; ++j) {
        const double t = static_cast<double>(j - from + 1) * dt;
        for (const Hazard* h : near)
            if (h->Hits(t, cx, c.y[j], r, kSafety * 0.5f)) return false;
        if (chaser.moving) {
            cy = chaser.Step(cy, c.y[j], dt);
            if (c.y[j] - cy < chaser.hh + r + 0.05f) return false;
        }
    }
    return true;
}

bool LevelBot::ChaserRideSafe(float y, bool starting) const {
    const CharController& ch = *_scene.character;
    const ChaserModel& chaser = _model.chaser();
    if (!chaser.moving || !chaser.ctl) return false;
    // A chaser still close from the last bounce would throw it up at once: no wait in that.
    if (starting && y - chaser.y < chaser.ctl->_minDistance - kChaserRestSlack) return false;
    const auto* col = ch.gameObject().GetComponent<engine::Collider2D>();
    const float touch = chaser.hh + (col ? col->radius : 0.4f); // the game's own contact
    const float r = CharRadius(ch);
    const float cx = ch.gameObject().position().x;
    const float dt = _e.time.deltaTime > 0 ? _e.time.deltaTime : 1.0f / 60;
    const float step = ch.moveSpeed * dt;
    std::vector<const Hazard*> near;
    // It waits in the clear: nothing it knows of between it and the chaser.
    Near(chaser.y + chaser.hh, y, r, near);
    if (!near.empty()) return false;
    Near(chaser.y, y + ch.moveSpeed * kChaserRideLook, r, near);
    const int last = static_cast<int>(std::ceil((kChaserRideMax + kChaserRideLook) / dt));
    const int look = static_cast<int>(std::ceil(kChaserRideLook / dt));
    float py = y, cy = chaser.y;
    int dir = -1, bounced = -1;
    for (int j = 0; j < last; ++j) {
        py += static_cast<float>(dir) * step;
        cy = chaser.Step(cy, py, dt);
        if (dir == -1 && py - cy < touch) {
            dir = 1;
            bounced = j;
        }
        // With the slack of a human course either side, as a tap may land late.
        for (int m = -kHumanMargin; m <= kHumanMargin; ++m) {
            const double t = static_cast<double>(j + 1 + m) * dt;
            for (const Hazard* h : near)
                if (t >= 0 && h->Hits(t, cx, py, r, kSafety)) return false;
        }
        if (bounced >= 0 && j - bounced >= look) return true;
        if (bounced < 0 && j * dt > kChaserRideMax) return false;
    }
    return false;
}

// The map of harm ahead: for every frame of the horizon (and a few beyond, for the timing
// margins), which steps of the run a hazard or the chaser reaches.
struct LevelBot::Map {
    float y = 0, step = 0;
    int i0 = 0;                 // the cell of the character's y
    std::vector<Cells> bad;     // bad[f]: frame f after now
    std::vector<int> chaserTop; // highest cell the chaser may reach in frame f
    float CellY(int i) const { return y + static_cast<float>(i - i0) * step; }
    float CellOf(float v) const { return (v - y) / step + static_cast<float>(i0); }
};

void LevelBot::BuildMap(float y, Map& m) const {
    const CharController& ch = *_scene.character;
    const float r = CharRadius(ch);
    const float cx = ch.gameObject().position().x;
    const float dt = _e.time.deltaTime;
    m.y = y;
    m.step = ch.moveSpeed * dt;
    m.i0 = kCells / 8;
    const int frames = kHorizon + kBeyond + kMaxMargin;
    m.bad.assign(static_cast<size_t>(frames) + 1, Cells{});
    m.chaserTop.assign(static_cast<size_t>(frames) + 1, -1);
    std::vector<const Hazard*> near;
    Near(m.CellY(0), m.CellY(kCells - 1), r, near);
    const ChaserModel& chaser = _model.chaser();
    float chaserY = chaser.y;
    std::vector<Span> spans;
    for (int f = 1; f <= frames; ++f) {
        const double t = static_cast<double>(f) * dt;
        // Cells above what the character can reach by then cannot matter.
        const float top = m.CellY(m.i0 + f) + 1;
        spans.clear();
        for (const Hazard* h : near) {
            if (h->EnvelopeLo(r) > top) continue;
            h->Blocked(t, cx, r, kSafety, spans);
        }
        Cells& bad = m.bad[static_cast<size_t>(f)];
        for (const Span& sp : spans)
            SetRange(bad, static_cast<int>(std::ceil(m.CellOf(sp.lo))), static_cast<int>(std::floor(m.CellOf(sp.hi))));
        if (chaser.moving) {
            // Where the chaser gets to if the character stays about where it is now.
            chaserY = chaser.Step(chaserY, y, dt);
            m.chaserTop[static_cast<size_t>(f)] =
                static_cast<int>(std::floor(m.CellOf(chaserY + chaser.hh + r + 0.3f)));
        }
    }
}

bool LevelBot::PickEnd(const std::vector<Cells>& S, int last, int& fe, int& ie) {
    // The end: the highest place at the horizon from which the course still goes on, or, when
    // nothing lasts that long, the highest place of the last frame anything survives.
    constexpr int F = kHorizon + kBeyond;
    fe = last;
    ie = Highest(S[static_cast<size_t>(last)]);
    if (last != F) return false;
    Cells alive = S[F];
    for (int f = F - 1; f >= kHorizon; --f) {
        const Cells next = Or(Up(alive), Down(alive));
        for (int w = 0; w < kWords; ++w) alive[w] = S[static_cast<size_t>(f)][w] & next[w];
    }
    fe = kHorizon;
    ie = Highest(alive);
    if (ie >= 0) return true;
    ie = Highest(S[static_cast<size_t>(fe)]);
    return false;
}

bool LevelBot::EndOfSearch(const std::vector<Cells>& alive, int last, int64_t now, Course& out, int& fe, int& ie,
                           bool& full) {
    out.dir.clear();
    out.y.clear();
    out.base = now;
    if (last == 0) return false;
    full = PickEnd(alive, last, fe, ie);
    return true;
}

bool LevelBot::Plan(const Map& m, int dir, int floorCell, int margin, int64_t now, Course& out) {
    ++_plans;
    constexpr int F = kHorizon + kBeyond;
    std::vector<Cells> S(F + 1);
    S[0] = Cells{};
    SetRange(S[0], m.i0, m.i0);
    int last = 0;
    for (int f = 1; f <= F; ++f) {
        // The first frame's direction is already taken; from then on a tap chooses each one.
        const Cells cand = f == 1 ? (dir > 0 ? Up(S[0]) : Down(S[0])) : Or(Up(S[f - 1]), Down(S[f - 1]));
        S[f] = AndNot(cand, BadAt(m, f, margin, floorCell));
        if (Empty(S[f])) break;
        last = f;
    }
    int fe = 0, ie = 0;
    bool full = false;
    if (!EndOfSearch(S, last, now, out, fe, ie, full)) return false;

    // Back from the end, keeping the direction where that is possible (fewer taps).
    std::vector<int> cell(static_cast<size_t>(fe) + 1);
    cell[static_cast<size_t>(fe)] = ie;
    int stepDir = 1;
    for (int f = fe; f >= 1; --f) {
        const int c = cell[static_cast<size_t>(f)];
        const int same = c - stepDir, other = c + stepDir;
        int prev;
        if (f == 1) prev = m.i0;
        else if (Has(S[f - 1], same)) prev = same;
        else prev = other;
        stepDir = c - prev;
        cell[static_cast<size_t>(f - 1)] = prev;
    }
    FillCourse(m, cell, dir, out);
    return full;
}

bool LevelBot::PlanPaced(const Map& m, int dir, int floorCell, int margin, int64_t now, int gap, int sinceTurn,
                         int64_t firstTurn, int late, Course& out) {
    ++_plans;
    constexpr int F = kHorizon + kBeyond;
    // States: the direction (0 up, 1 down) and the frames since the last turn, k from 0 to K
    // (K meaning K or more); a turn needs k + 1 >= K.
    const int K = std::max(gap, 1), nk = K + 1;
    auto at = [nk](int d, int k) { return static_cast<size_t>(d * nk + k); };
    auto shift = [](const Cells& c, int d) { return d == 0 ? Up(c) : Down(c); };
    _paced.resize(F + 1);
    for (auto& v : _paced) v.assign(static_cast<size_t>(2 * nk), Cells{});
    std::vector<Cells> alive(F + 1);
    const int d0 = dir > 0 ? 0 : 1;
    SetRange(_paced[0][at(d0, 0)], m.i0, m.i0);
    alive[0] = _paced[0][at(d0, 0)];
    _bad.resize(F + 4);
    for (int f = 1; f <= F + 3; ++f) _bad[static_cast<size_t>(f)] = BadAt(m, f, margin, floorCell);
    int last = 0;
    for (int f = 1; f <= F; ++f) {
        const Cells& bad = _bad[static_cast<size_t>(f)];
        // The first frame's direction is already taken; a turn in frame f is the tap made
        // before the frame now + f - 1 is stepped, that is between frames now + f - 2 and
        // now + f - 1.
        const bool mayTurn = f >= 2 && now + f - 2 >= firstTurn;
        const auto& prev = _paced[static_cast<size_t>(f - 1)];
        auto& cur = _paced[static_cast<size_t>(f)];
        for (int d = 0; d < 2; ++d) {
            // A tap that lands one or two frames late carries the character one or two steps on
            // before it turns, and the rest of the course comes two or four frames later: a turn
            // is made only where those steps are clear too (the margin covers the delay).
            auto back = [d](const Cells& c) { return d == 0 ? Down(c) : Up(c); };
            const Cells& b1 = _bad[static_cast<size_t>(f + 1)];
            const Cells cushion = Or(Or(back(Or(bad, _bad[static_cast<size_t>(f + 2)])), back(back(b1))),
                                     Or(b1, _bad[static_cast<size_t>(f + 3)]));
            for (int k = 0; k <= K; ++k) {
                const Cells& x = prev[at(d, k)];
                if (Empty(x)) continue;
                // Frame 1 runs the way already taken, `sinceTurn` frames after the last turn.
                Cells& same = cur[at(d, f == 1 ? std::clamp(sinceTurn, 0, K) : std::min(k + 1, K))];
                same = Or(same, AndNot(shift(x, d), bad));
                if (mayTurn && k + 1 >= K) {
                    Cells& turned = cur[at(1 - d, 0)];
                    turned = Or(turned, AndNot(shift(late > 0 ? AndNot(x, cushion) : x, 1 - d), bad));
                }
            }
        }
        Cells any{};
        for (const Cells& c : cur) any = Or(any, c);
        if (Empty(any)) break;
        alive[static_cast<size_t>(f)] = any;
        last = f;
    }
    int fe = 0, ie = 0;
    bool full = false;
    if (!EndOfSearch(alive, last, now, out, fe, ie, full)) return false;

    // Back from the end through the states that reach it, preferring the longest run straight.
    int d = -1, k = -1;
    for (int kk = K; kk >= 0 && d < 0; --kk)
        for (int dd = 0; dd < 2 && d < 0; ++dd)
            if (Has(_paced[static_cast<size_t>(fe)][at(dd, kk)], ie)) {
                d = dd;
                k = kk;
            }
    std::vector<int> cell(static_cast<size_t>(fe) + 1);
    cell[static_cast<size_t>(fe)] = ie;
    for (int f = fe; f >= 1; --f) {
        const int pc = cell[static_cast<size_t>(f)] - (d == 0 ? 1 : -1);
        cell[static_cast<size_t>(f - 1)] = pc;
        if (f == 1) break;
        const auto& prev = _paced[static_cast<size_t>(f - 1)];
        if (k == 0) {
            d = 1 - d; // turned in frame f
            k = Has(prev[at(d, K)], pc) ? K : K - 1;
        } else if (k < K) {
            --k;
        } else {
            k = Has(prev[at(d, K)], pc) ? K : K - 1;
        }
    }
    cell[0] = m.i0;
    FillCourse(m, cell, dir, out);
    return full;
}

Cells LevelBot::BadAt(const Map& m, int f, int margin, int floorCell) {
    // A cell is kept only if it stays clear `margin` frames either side: the passage could slip
    // that much in time and still be safe.
    const int lastFrame = static_cast<int>(m.bad.size()) - 1;
    Cells bad{};
    for (int j = std::max(1, f - margin); j <= std::min(f + margin, lastFrame); ++j)
        bad = Or(bad, m.bad[static_cast<size_t>(j)]);
    SetRange(bad, 0, std::max(floorCell - 1, m.chaserTop[static_cast<size_t>(std::min(f, lastFrame))]));
    return bad;
}

void LevelBot::FillCourse(const Map& m, const std::vector<int>& cell, int dir, Course& out) {
    const size_t fe = cell.size() - 1;
    out.dir.assign(fe, 1);
    out.y.assign(fe, m.y);
    for (size_t f = 1; f <= fe; ++f) {
        out.dir[f - 1] = static_cast<int8_t>(cell[f] - cell[f - 1]);
        out.y[f - 1] = m.CellY(cell[f]);
    }
    out.dir[0] = static_cast<int8_t>(dir);
}

void LevelBot::BeforeFrame() {
    MainGameManager& gm = *_scene.gm;
    StatePersister& sp = *_scene.sp;
    const int64_t now = _e.time.frameCount;
    if (_runStart < 0 && sp.gameState == GameState::GameRunning) _runStart = now;
    if (_hands == Hands::Idle) return;
    _model.Refresh(_e, gm);
    if (sp.gameState == GameState::GamePaused) {
        // The tutorial's prompts: answer each one.
        if (gm.waitingForTouch()) Tap();
        return;
    }
    CharController& ch = *_scene.character;
    if (sp.gameState != GameState::GameRunning || ch.isDead() || gm.touchesDisabledByFinish() || !TapsTaken()) {
        _haveCourse = false;
        return;
    }
    const float y = ch.gameObject().position().y;
    const int dir = ch.movingDirection();
    const bool human = _hands == Hands::Human;
    const float dt = _e.time.deltaTime > 0 ? _e.time.deltaTime : 1.0f / 60;
    auto frames = [dt](float seconds) { return static_cast<int64_t>(std::ceil(seconds / dt - 1e-3f)); };
    if (human) {
        UpdateSight();
        // A turn it did not make (a bumper, the chaser) is answered a reaction time later.
        if (_expectDir != 0 && dir != _expectDir && now - _lastTap > 2)
            _answerFrom = now + frames(ReactionTo(static_cast<int>(now), kAnswerTurn));
        _expectDir = dir;
        if (_ridingDown) {
            // Until the chaser throws it up the thumb stays off, unless something it now knows
            // of is in the way.
            if (dir == 1) {
                _ridingDown = false;
                _haveCourse = false;
                ++_chaserWaits;
            } else if (ChaserRideSafe(ch.gameObject().position().y, false)) {
                return;
            } else {
                _ridingDown = false;
            }
        }
        if (_pendingTap >= 0) {
            // The thumb is on its way: the tap lands when it lands.
            if (now >= _pendingTap) {
                _pendingTap = -1;
                Tap();
                _expectDir = -dir;
            }
            return;
        }
    }

    bool valid = _haveCourse;
    size_t idx = 0;
    if (valid) {
        const int64_t k = now - _course.base;
        valid = k >= 1 && static_cast<size_t>(k) < _course.dir.size();
        if (valid) {
            idx = static_cast<size_t>(k);
            if (std::fabs(_course.y[idx - 1] - y) > 0.01f || _course.dir[idx] != dir) {
                if (!human) ++_misses; // a late human tap puts it off its course on purpose
                valid = false;
            }
        }
    }
    // Looking further ahead once the course runs short; a course that could not see its way to
    // the horizon is looked at again every few frames, not every frame.
    if (valid) {
        const size_t left = _course.dir.size() - idx;
        if (left < 3 || (left < static_cast<size_t>(kHorizon / 2) && now - _course.base >= kRecheck)) valid = false;
    }
    if (valid) valid = CourseSafe(_course, idx, 90, y, _model.chaser().y);
    if (!valid) {
        Map m;
        BuildMap(y, m);
        // Tiers, most comfortable first: wait close under a hazard (so the chaser, which stops
        // below the character and closes in on one that comes nearer, stays back) and pass with
        // a tenth of a second to spare; then with less; then go further down if need be. Human
        // hands keep their three frames in every tier but the last.
        const ChaserModel& chaser = _model.chaser();
        const float calm = chaser.moving ? chaser.y + chaser.ctl->_minDistance - 0.7f : -1e9f;
        struct Tier {
            float floorY;
            int margin;
            int late = kLateFrames; // human: the lateness its turns allow for
        };
        const Tier perfect[] = {
            {std::max(y - 4, calm), kMaxMargin}, {std::max(y - 4, calm), 2}, {y - 4, 2}, {y - 12, 1}, {-1e9f, 0},
        };
        const Tier paced[] = {
            {std::max(y - 4, calm), kMaxMargin},
            {std::max(y - 4, calm), kHumanMargin},
            {y - 4, kHumanMargin},
            {y - 12, kHumanMargin},
            {-1e9f, kHumanMargin},
            {-1e9f, 1, 0},
        };
        const std::span<const Tier> tiers = human ? std::span<const Tier>(paced) : std::span<const Tier>(perfect);
        const int gap = static_cast<int>(frames(kMinTapGap));
        const int64_t firstTurn = std::max(_answerFrom, _runStart + frames(kNoTapsBefore));
        // Frames between the last turn and frame 1 of the search (a tap made now turns frame 2,
        // the one made last frame turned frame 1).
        const int sinceTurn = static_cast<int>(std::min<int64_t>(now - _lastTap - 1, gap));
        Course best;
        bool found = false;
        for (const Tier& t : tiers) {
            Course c;
            const int floorCell = std::max(0, static_cast<int>(std::ceil(m.CellOf(std::min(t.floorY, y)))));
            const bool full = human ? PlanPaced(m, dir, floorCell, t.margin, now, gap, sinceTurn, firstTurn, t.late, c)
                                    : Plan(m, dir, floorCell, t.margin, now, c);
            if (c.dir.empty()) continue;
            const bool safe = full && CourseSafe(c, 0, c.dir.size(), y, chaser.y);
            if (!found || safe || c.dir.size() > best.dir.size()) {
                best = std::move(c);
                found = true;
            }
            if (safe) break;
        }
        if (!found) {
            _haveCourse = false;
            return; // nothing survives: keep running and let the frame tell
        }
        _course = std::move(best);
        _haveCourse = true;
        idx = 0;
    }
    if (idx + 1 < _course.dir.size() && _course.dir[idx + 1] != _course.dir[idx]) {
        if (human && dir == -1 && Draw(_seed, _taps, kLeaveToChaser) < _chaserWaitShare && ChaserRideSafe(y, true)) {
            _ridingDown = true;
            _haveCourse = false;
            return;
        }
        const int late = human ? static_cast<int>(Draw(_seed, _taps, kLate) * (kLateFrames + 1)) : 0;
        if (late > 0) {
            _pendingTap = now + late;
            return;
        }
        Tap();
        _expectDir = -dir;
    }
}

void LevelBot::AfterFrame() {
    CharController& ch = *_scene.character;
    if (ch.isDead()) {
        _inside.clear();
        return;
    }
    const float r = CharRadius(ch);
    const float rNow = CharRadiusNow(ch);
    const float y = ch.gameObject().position().y;
    const float cx = ch.gameObject().position().x;
    const float dt = _e.time.deltaTime;
    const auto& hz = _model.hazards();
    // Hazards whose reach the character is in now.
    _model.Near(y, y, r, _scratch);
    for (const Hazard* h : _scratch) {
        const size_t i = static_cast<size_t>(h - hz.data());
        const bool known =
            std::any_of(_inside.begin(), _inside.end(), [i](const Inside& in) { return in.hazard == i; });
        if (!known) _inside.push_back({i, y < h->y ? -1 : 1, *h, {}, {}});
    }
    for (size_t k = 0; k < _inside.size();) {
        Inside& in = _inside[k];
        const Hazard& h = hz[in.hazard];
        if (y >= h.EnvelopeLo(r) && y <= h.EnvelopeHi(r)) {
            in.ys.push_back(y);
            in.rs.push_back(rNow);
            ++k;
            continue;
        }
        const int side = y < h.y ? -1 : 1;
        if (side != in.fromSide && !in.ys.empty()) {
            // Passed: how far could the whole passage have slid in time with the hazard still
            // missing the character? The snapshot is the hazard as it was before the first
            // frame inside, so that frame is one frame on.
            auto clearAt = [&](double shift) {
                for (size_t j = 0; j < in.ys.size(); ++j)
                    if (in.snapshot.Hits(static_cast<double>(j + 1) * dt + shift, cx, in.ys[j], in.rs[j], 0))
                        return false;
                return true;
            };
            const int cap = static_cast<int>(std::lround(kSlackCap / dt));
            int s = 0;
            while (s <= cap && clearAt(s * static_cast<double>(dt)) && clearAt(-s * static_cast<double>(dt))) ++s;
            _passages.push_back({h.lane, h.type, std::min(kSlackCap, std::max(0, s - 1) * dt)});
        }
        _inside.erase(_inside.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

} // namespace levelcheck
