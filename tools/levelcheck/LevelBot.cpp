#include "levelcheck/LevelBot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "core/StatePersister.h"
#include "engine/Physics2D.h"
#include "gameplay/BigRedGuyController.h"
#include "gameplay/CharController.h"
#include "gameplay/MainGameManager.h"

namespace levelcheck {

namespace {

// The places a course may be in one frame: one bit per step of the character's run.
constexpr int kWords = 8;
constexpr int kCells = 64 * kWords;
using Cells = std::array<uint64_t, kWords>;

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

} // namespace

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
    _model.Near(lo, hi, r, near);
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
    _model.Near(m.CellY(0), m.CellY(kCells - 1), r, near);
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
            m.chaserTop[static_cast<size_t>(f)] = static_cast<int>(std::floor(m.CellOf(chaserY + chaser.hh + r + 0.3f)));
        }
    }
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
        // A cell is kept only if it stays clear `margin` frames either side: the passage could
        // slip that much in time and still be safe.
        Cells bad{};
        for (int j = std::max(1, f - margin); j <= f + margin; ++j) bad = Or(bad, m.bad[static_cast<size_t>(j)]);
        SetRange(bad, 0, std::max(floorCell - 1, m.chaserTop[static_cast<size_t>(f)]));
        S[f] = AndNot(cand, bad);
        if (Empty(S[f])) break;
        last = f;
    }
    out.dir.clear();
    out.y.clear();
    out.base = now;
    if (last == 0) return false;

    // The end: the highest place at the horizon from which the course still goes on, or, when
    // nothing lasts that long, the highest place of the last frame anything survives.
    int fe = last;
    int ie = Highest(S[last]);
    bool full = false;
    if (last == F) {
        Cells alive = S[F];
        for (int f = F - 1; f >= kHorizon; --f) {
            const Cells next = Or(Up(alive), Down(alive));
            for (int w = 0; w < kWords; ++w) alive[w] = S[f][w] & next[w];
        }
        fe = kHorizon;
        ie = Highest(alive);
        full = ie >= 0;
        if (!full) ie = Highest(S[fe]);
    }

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
    out.dir.assign(static_cast<size_t>(fe), 1);
    out.y.assign(static_cast<size_t>(fe), m.y);
    for (int f = 1; f <= fe; ++f) {
        out.dir[static_cast<size_t>(f - 1)] = static_cast<int8_t>(cell[static_cast<size_t>(f)] - cell[static_cast<size_t>(f - 1)]);
        out.y[static_cast<size_t>(f - 1)] = m.CellY(cell[static_cast<size_t>(f)]);
    }
    out.dir[0] = static_cast<int8_t>(dir);
    return full;
}

void LevelBot::BeforeFrame() {
    MainGameManager& gm = *_scene.gm;
    StatePersister& sp = *_scene.sp;
    _model.Refresh(_e, gm);
    if (sp.gameState == GameState::GamePaused) {
        // The tutorial's prompts: answer each one.
        if (gm.waitingForTouch()) {
            _e.input.pointerDown = true;
            ++_taps;
        }
        return;
    }
    CharController& ch = *_scene.character;
    if (sp.gameState != GameState::GameRunning || ch.isDead() || gm.touchesDisabledByFinish() || !TapsTaken()) {
        _haveCourse = false;
        return;
    }
    const float y = ch.gameObject().position().y;
    const int dir = ch.movingDirection();
    const int64_t now = _e.time.frameCount;

    bool valid = _haveCourse;
    size_t idx = 0;
    if (valid) {
        const int64_t k = now - _course.base;
        valid = k >= 1 && static_cast<size_t>(k) < _course.dir.size();
        if (valid) {
            idx = static_cast<size_t>(k);
            if (std::fabs(_course.y[idx - 1] - y) > 0.01f || _course.dir[idx] != dir) {
                ++_misses;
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
        // 6.1 below the character and closes in on one that comes nearer, stays back) and pass
        // with a tenth of a second to spare; then with less; then go further down if need be.
        const ChaserModel& chaser = _model.chaser();
        const float calm = chaser.moving ? chaser.y + chaser.ctl->_minDistance - 0.7f : -1e9f;
        struct Tier {
            float floorY;
            int margin;
        };
        const Tier tiers[] = {
            {std::max(y - 4, calm), kMaxMargin}, {std::max(y - 4, calm), 2}, {y - 4, 2}, {y - 12, 1}, {-1e9f, 0},
        };
        Course best;
        bool found = false;
        for (const Tier& t : tiers) {
            Course c;
            const int floorCell = std::max(0, static_cast<int>(std::ceil(m.CellOf(std::min(t.floorY, y)))));
            const bool full = Plan(m, dir, floorCell, t.margin, now, c);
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
        _e.input.pointerDown = true;
        ++_taps;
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
        const bool known = std::any_of(_inside.begin(), _inside.end(), [i](const Inside& in) { return in.hazard == i; });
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
                    if (in.snapshot.Hits(static_cast<double>(j + 1) * dt + shift, cx, in.ys[j], in.rs[j], 0)) return false;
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
