/*
 * Turns the live obstacle objects of a running level into small motion records and works out from
 * them where each obstacle will be at a later moment. Refresh sorts the container's children into
 * kinds and has Read copy their shape once and their motion again on later calls. The const
 * queries then work from that copied data: Near narrows by height, and Blocked and Hits give the
 * exact answer for a time offset. Offsets count from the last Refresh, so it has to run between
 * frames before any question is asked. The chaser is copied in the same pass, but its steps still
 * go through its live controller.
 */
#include "levelcheck/HazardModel.h"

#include <algorithm>
#include <cmath>

#include "content/HazardAnimControllers.h"
#include "core/Constants.h"
#include "engine/Animator.h"
#include "engine/Physics2D.h"
#include "engine/tween/Tween.h"
#include "gameplay/BigRedGuyController.h"
#include "gameplay/BumperController.h"
#include "gameplay/LaserShockController.h"
#include "gameplay/MainGameManager.h"
#include "gameplay/StoryEnemyController.h"

namespace levelcheck {

namespace {

// Radians per degree: multiply to get radians, divide to get degrees.
constexpr float kDeg = 3.14159265358979f / 180.0f;
const int kFireTime = engine::Animator::StringToHash(Constants::kAnimFireTime);
const int kOffset = engine::Animator::StringToHash(Constants::kAnimOffset);
const int kOffTime = engine::Animator::StringToHash(Constants::kAnimOffTime);
const int kSpeed = engine::Animator::StringToHash(Constants::kAnimSpeed);
const int kClockwize = engine::Animator::StringToHash(Constants::kAnimClockwize);

// Half extents of a collider's world box (axis-aligned: level obstacles only turn about y).
void HalfExtents(const engine::Collider2D& c, float& hw, float& hh, float& cx) {
    engine::Vec2 lo, hi;
    c.WorldBounds(lo, hi);
    hw = (hi.x - lo.x) / 2;
    hh = (hi.y - lo.y) / 2;
    cx = (lo.x + hi.x) / 2;
}

// Where a box of half extents (hw, hh) centred at (bx, by) stops a circle of radius r whose
// centre runs along x = cx.
void BoxSpan(float bx, float by, float hw, float hh, float cx, float r, std::vector<Span>& out) {
    // The horizontal gap from the box to the character's line, zero when the line runs through the
    // box. With r = 0.5, hw = 1, hh = 0.2 and centres 1.3 apart, the gap is 0.3, the circle adds
    // sqrt(0.25 - 0.09) = 0.4, and the span is by - 0.6 to by + 0.6. A gap of r or more leaves no
    // span.
    const float dx = std::max(std::fabs(bx - cx) - hw, 0.0f);
    if (dx >= r) return;
    const float half = hh + std::sqrt(r * r - dx * dx);
    out.push_back({by - half, by + half});
}

} // namespace

// A triangle wave: the first half of the cycle runs from xa to xb and the second half back. With
// leg = 2, phase 3 gives share 2 - 1.5 = 0.5, halfway on the way back.
float PingPong::XAt(double t) const {
    if (leg <= 0) return xa;
    const double cycle = 2.0 * leg;
    double p = std::fmod(phase + t, cycle);
    // fmod keeps the sign of its input, and callers do ask about negative offsets, so a negative
    // remainder is moved up into the cycle.
    if (p < 0) p += cycle;
    const double share = p < leg ? p / leg : 2.0 - p / leg;
    return static_cast<float>(xa + (xb - xa) * share);
}

// Ignores x and time, so it bounds every position of the motion. For a circle the farthest
// collider counts, as turning may bring it to the very bottom.
float Hazard::EnvelopeLo(float r) const {
    if (kind == Kind::Circle) {
        float reach = 0;
        for (float d : segRadius) reach = std::max(reach, d);
        return y - reach - segR - r;
    }
    return y - hh - r;
}

// The lower bound mirrored about y, which holds because both shapes reach equally far up and down.
float Hazard::EnvelopeHi(float r) const { return 2 * y - EnvelopeLo(r); }

// Spans are appended as they are found, so they may overlap and come in no fixed order. A dead
// hazard adds none.
void Hazard::Blocked(double t, float cx, float r, float m, std::vector<Span>& out) const {
    if (!alive) return;
    const float rr = r + m;
    switch (kind) {
    case Kind::Barrier: {
        // A hair of time either side, so a frame that lands on the switch is taken as on.
        constexpr double kEdge = 0.004;
        // Offsets are in game time and the barrier's switching times are on its animator's clock:
        // at speed 2, an offset of 0.5 s moves that clock on by 1 s.
        const double c = clock + t * animSpeed;
        if (content::LaserShockAnimController::IsOnAt(fire, offset, off, c) ||
            content::LaserShockAnimController::IsOnAt(fire, offset, off, c - kEdge) ||
            content::LaserShockAnimController::IsOnAt(fire, offset, off, c + kEdge))
            BoxSpan(x, y, hw, hh, cx, rr, out);
        break;
    }
    case Kind::Enemy:
    case Kind::Bumper: BoxSpan(sweep.XAt(t), y, hw, hh, cx, rr, out); break;
    case Kind::Circle: {
        const float reach = rr + segR;
        const float a = angle + degPerSec * static_cast<float>(t);
        // Only colliders near the top and the bottom of the ring can meet the line the
        // character runs on: skip the others before any trigonometry.
        const float q = (reach + std::fabs(x - cx)) / std::max(segRadiusMin, 1e-3f);
        // A collider can meet the line only if the cosine of its angle is below q in size, and the
        // nearest collider gives the widest such range. For q = 0.5 that is 30 degrees either side
        // of vertical, plus half a degree for rounding. At q of 1 or more the limit of 91 lets
        // every collider through.
        const float limit = q >= 1 ? 91.0f : 90.0f - std::acos(q) / kDeg + 0.5f;
        for (size_t i = 0; i < segAngles.size(); ++i) {
            const float deg = segAngles[i] + a;
            // Folds the angle into a half turn, so the top (90) and the bottom (270) of the ring
            // both land on 90 and one comparison serves for both.
            const float u = deg - 180.0f * std::floor(deg / 180.0f);
            if (std::fabs(u - 90.0f) > limit) continue;
            const float w = deg * kDeg;
            const float sx = x + segRadius[i] * std::cos(w) - cx;
            if (std::fabs(sx) >= reach) continue;
            const float sy = y + segRadius[i] * std::sin(w);
            const float half = std::sqrt(reach * reach - sx * sx);
            out.push_back({sy - half, sy + half});
        }
        break;
    }
    }
}

bool Hazard::Hits(double t, float cx, float cy, float r, float m) const {
    // Kept between calls to save an allocation in the planner's inner loops. It must be cleared
    // each time because Blocked only appends.
    thread_local std::vector<Span> spans;
    spans.clear();
    Blocked(t, cx, r, m, spans);
    for (const Span& s : spans)
        if (cy >= s.lo && cy <= s.hi) return true;
    return false;
}

float ChaserModel::Step(float chaserY, float charY, float dt) const {
    const BigRedGuyController* c = ctl.Get();
    // With no controller, or a chaser that is not moving, the height stays as given. Otherwise the
    // controller's present falling-back state is used for every predicted step, however far ahead
    // the caller goes.
    if (!c || !moving) return chaserY;
    return c->NextY(chaserY, charY, dt, c->fallingBack());
}

// The kind must be set before the call, as it selects what is read. With `first` set the fixed
// parts (place, lane, box, ring) are stored; later calls rely on them and renew only the motion.
void HazardModel::Read(Hazard& h, engine::GameObject& g, MainGameManager& gm, bool first) {
    const engine::Vec3 p = g.position();
    if (first) {
        h.obj = &g;
        h.y = p.y;
        h.x = p.x;
        h.lane = gm.StoryLaneAt(p.y);
    }
    switch (h.kind) {
    case Hazard::Kind::Enemy: {
        auto* se = g.GetComponent<StoryEnemyController>();
        if (first) {
            if (auto* col = g.GetComponent<engine::Collider2D>()) {
                float cx = 0;
                HalfExtents(*col, h.hw, h.hh, cx);
            }
            // Ordered so that xa is the smaller x whichever way the patrol was set up; the facing
            // test below depends on it.
            h.sweep.xa = std::min(se->fromPoint().x, se->toPoint().x);
            h.sweep.xb = std::max(se->fromPoint().x, se->toPoint().x);
            h.sweep.leg = se->moveTime();
        }
        // Facing right (half a turn about y) is running towards the larger x.
        const bool right = std::fabs(std::fmod(std::fabs(g.localEulerAngles().y), 360.0f) - 180.0f) < 90.0f;
        const float span = h.sweep.xb - h.sweep.xa;
        const float share = span > 0 ? std::clamp((p.x - h.sweep.xa) / span, 0.0f, 1.0f) : 0.0f;
        // Position alone does not tell the direction, so facing picks the half of the cycle. A
        // quarter of the way along with leg = 2, the phase is 0.5 going right and 3.5 going left,
        // and XAt(0) gives the same x for both.
        h.sweep.phase = right ? share * h.sweep.leg : (2.0f - share) * h.sweep.leg;
        if (!se->patrolling()) h.alive = false; // falling
        break;
    }
    case Hazard::Kind::Bumper: {
        if (first) {
            if (auto* col = g.GetComponent<engine::Collider2D>()) {
                float cx = 0;
                HalfExtents(*col, h.hw, h.hh, cx);
            }
            gm.BumperSweepX(h.sweep.xa, h.sweep.xb);
        }
        const engine::tween::Tween* tw = nullptr;
        for (const auto& t : gm.bumperTweens())
            if (t && t->target() == &g) tw = t.get();
        // Without a running tween there is no motion to predict, so the bumper is dropped for
        // good.
        if (!tw || !tw->IsActive()) {
            h.alive = false;
            break;
        }
        // The sweep's own clock: a bumper that started at the left end is at phase `elapsed`,
        // one that started at the right end half a cycle further on.
        h.sweep.leg = tw->Duration() / 2;
        const double cycle = 2.0 * h.sweep.leg;
        PingPong fromLeft = h.sweep, fromRight = h.sweep;
        fromLeft.phase = cycle > 0 ? std::fmod(static_cast<double>(tw->Elapsed()), cycle) : 0;
        fromRight.phase = cycle > 0 ? std::fmod(static_cast<double>(tw->Elapsed()) + h.sweep.leg, cycle) : 0;
        // The tween does not say which end it started from, so both guesses are compared with the
        // real x. Sweeping 0 to 10 with leg = 2 and 0.5 s elapsed, they give 2.5 and 7.5, and the
        // nearer one is kept.
        h.sweep = std::fabs(fromLeft.XAt(0) - p.x) <= std::fabs(fromRight.XAt(0) - p.x) ? fromLeft : fromRight;
        break;
    }
    case Hazard::Kind::Barrier: {
        auto* anim = g.GetComponent<engine::Animator>();
        auto* ctl = anim ? dynamic_cast<content::LaserShockAnimController*>(anim->controller()) : nullptr;
        if (first) {
            // The beam is a tagged child, and its collider's centre replaces the x taken from the
            // parent object.
            for (engine::GameObject* ch : g.children())
                if (ch->CompareTag(Constants::kTagShark))
                    if (auto* col = ch->GetComponent<engine::Collider2D>()) HalfExtents(*col, h.hw, h.hh, h.x);
            h.clock = 0; // built during the frame just played: its clock starts with the next one
        } else {
            // The animator ticked once in the last frame, at the speed it had before it.
            h.clock += static_cast<float>(_lastDt * h.animSpeed);
        }
        h.fire = anim->GetFloat(kFireTime);
        h.offset = anim->GetFloat(kOffset);
        h.off = anim->GetFloat(kOffTime);
        // Must stay after the clock update above, which needs the speed the previous frame was
        // played at.
        h.animSpeed = anim->speed;
        h.seenState = ctl ? ctl->state() : -1;
        // Compares the predicted clock with the controller's real state, where 1 counts as on. A
        // disagreement is only counted; the clock is not corrected.
        if (h.seenState >= 0 &&
            content::LaserShockAnimController::IsOnAt(h.fire, h.offset, h.off, h.clock) != (h.seenState == 1))
            ++_clockMismatches;
        break;
    }
    case Hazard::Kind::Circle: {
        auto* anim = g.GetComponent<engine::Animator>();
        auto* ctl = anim ? dynamic_cast<content::CircleAnimController*>(anim->controller()) : nullptr;
        if (first) {
            for (engine::GameObject* ch : g.children()) {
                if (!ch->CompareTag(Constants::kTagShark)) continue;
                auto* col = ch->GetComponent<engine::Collider2D>();
                if (!col || col->shape != engine::Collider2D::Shape::Circle) continue;
                engine::Vec2 c;
                float r = 0;
                col->WorldCircle(c, r);
                const engine::Vec3 lp = ch->localPosition();
                // The local position leaves out the ring's own rotation, which `angle` adds later,
                // while the radius is measured in world units so that scaling is included.
                h.segAngles.push_back(std::atan2(lp.y, lp.x) / kDeg);
                h.segRadius.push_back(std::hypot(c.x - p.x, c.y - p.y));
                h.segR = r;
            }
            // An empty ring has no smallest element to dereference, hence the zero.
            h.segRadiusMin = h.segRadius.empty() ? 0.0f : *std::min_element(h.segRadius.begin(), h.segRadius.end());
        }
        h.angle = ctl ? ctl->angle() : g.localEulerAngles().z;
        const float speed = anim->GetFloat(kSpeed);
        const float turnsPerSec =
            (std::isfinite(speed) ? speed : 0.0f) / content::CircleAnimController::kSecondsPerTurn;
        // A speed equal to kSecondsPerTurn is one turn a second, 360 degrees. With the clockwise
        // flag set and the animator at half speed that becomes -180. A speed that is not finite
        // was already taken as standing still.
        h.degPerSec = (anim->GetBool(kClockwize) ? -1.0f : 1.0f) * turnsPerSec * 360.0f * anim->speed;
        break;
    }
    }
}

void HazardModel::Refresh(engine::Engine& e, MainGameManager& gm) {
    // Set before any Read, since barriers advance their clocks by it.
    _lastDt = e.time.deltaTime;
    for (Hazard& h : _hazards) h.seen = false;
    if (engine::GameObject* box = gm.obstaclesContainer()) {
        for (engine::GameObject* g : box->children()) {
            if (g->isDestroyed()) continue;
            auto it = _index.find(g);
            // The index is keyed by address, which a new object may reuse, so the stored reference
            // has to agree too. If it does not, the object is registered afresh and the old entry
            // dies below as unseen.
            if (it != _index.end() && _hazards[it->second].obj.Get() == g) {
                Hazard& h = _hazards[it->second];
                h.seen = true;
                // A hazard marked dead is not read again, so it never comes back to life.
                if (h.alive) Read(h, *g, gm, false);
                continue;
            }
            Hazard h;
            // An enemy whose controller is disabled does not count as one and goes on to the other
            // tests.
            if (auto* se = g->GetComponent<StoryEnemyController>(); se && se->enabled()) {
                h.kind = Hazard::Kind::Enemy;
            } else if (g->GetComponent<BumperController>()) {
                h.kind = Hazard::Kind::Bumper;
            } else if (g->GetComponent<LaserShockController>()) {
                h.kind = Hazard::Kind::Barrier;
            } else if (auto* anim = g->GetComponent<engine::Animator>();
                       anim && dynamic_cast<content::CircleAnimController*>(anim->controller())) {
                h.kind = Hazard::Kind::Circle;
            } else {
                continue; // coins
            }
            h.seen = true;
            Read(h, *g, gm, true);
            // Taken before the push, so the size is the new entry's slot. Entries are never
            // erased, which keeps slots valid here and in the bot's lists that run parallel to
            // this one. A push may move the storage, though, so pointers from Near do not outlast
            // a Refresh.
            _index[g] = _hazards.size();
            _hazards.push_back(std::move(h));
        }
    }
    // Whatever was not met in this pass has left the container; with no container at all, that is
    // every hazard.
    for (Hazard& h : _hazards)
        if (!h.seen || !h.obj) h.alive = false;

    _chaser.ctl = gm.bigRedGuy();
    if (BigRedGuyController* c = _chaser.ctl.Get()) {
        engine::GameObject& g = c->gameObject();
        _chaser.y = g.position().y;
        if (auto* col = g.GetComponent<engine::Collider2D>()) {
            engine::Vec2 lo, hi;
            col->WorldBounds(lo, hi);
            _chaser.hh = hi.y - _chaser.y; // its collider hangs far below: only the top matters
        }
        _chaser.moving = c->canMove;
    }
}

// Replaces the contents of `out` with pointers into `all`, which hold only while that vector is
// unchanged. An envelope that just touches the range counts as meeting it.
void NearIn(const std::vector<Hazard>& all, float lo, float hi, float r, std::vector<const Hazard*>& out) {
    out.clear();
    for (const Hazard& h : all)
        if (h.alive && h.EnvelopeHi(r) >= lo && h.EnvelopeLo(r) <= hi) out.push_back(&h);
}

void HazardModel::Near(float lo, float hi, float r, std::vector<const Hazard*>& out) const {
    NearIn(_hazards, lo, hi, r, out);
}

} // namespace levelcheck
