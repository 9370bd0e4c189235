/*
 * Moves the level hazards by code and assembles the objects that carry them. On a tick the laser
 * and circle controllers read their parameters from the Animator, advance a clock or angle of
 * their own and write the result to the object: colliders and sprites for the laser, rotation for
 * the circle. The chaser's squash is started by a trigger in OnParameter and played out by its
 * ticks. The Build functions keep the root inactive while parts and fields are put in, give it a
 * new controller so that no two objects share state, and activate it last.
 */
#include "content/HazardAnimControllers.h"

#include <algorithm>
#include <cmath>

#include "core/Constants.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Particles.h"
#include "engine/Physics2D.h"
#include "engine/Renderers.h"
#include "engine/SimMath.h"
#include "engine/ui/DrawAhead.h"
#include "gameplay/BGBlockController.h"
#include "gameplay/BigRedGuyController.h"
#include "gameplay/BumperController.h"
#include "gameplay/LaserShockController.h"

namespace content {

namespace {
// The names are hashed once at start-up; ticks look parameters up by these numbers, and
// OnParameter compares the id it is given with kTouch.
const int kOffTime = engine::Animator::StringToHash(Constants::kAnimOffTime);
const int kOffset = engine::Animator::StringToHash(Constants::kAnimOffset);
const int kFireTime = engine::Animator::StringToHash(Constants::kAnimFireTime);
const int kAngleStart = engine::Animator::StringToHash(Constants::kAnimAngleStart);
const int kClockwize = engine::Animator::StringToHash(Constants::kAnimClockwize);
const int kSpeed = engine::Animator::StringToHash(Constants::kAnimSpeed);
const int kTouch = engine::Animator::StringToHash(Constants::kAnimTouch);

// NaN, infinity and negative values become 0, so the cycle length built from two of these is
// finite and never negative.
float Duration(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }
} // namespace

// ---- laser barrier ----------------------------------------------------------------------------

bool LaserShockAnimController::IsOnAt(float fireTime, float offset, float offTime, double t) {
    // With fire 2, off 3 and offset 1 the cycle is 5. At t = 0 the position is -1, wrapped to 4,
    // so off; at t = 1 it is 0, so on; at t = 3 it is 2, so off again. A fire time of 0 is never
    // on.
    const double fire = Duration(fireTime), off = Duration(offTime);
    const double cycle = fire + off;
    if (cycle <= 0) return false;
    const double delay = std::isfinite(offset) ? offset : 0.0;
    double pos = std::fmod(t - delay, cycle);
    // fmod keeps the sign of its first operand, so times before the offset come out negative and
    // are moved up by one cycle.
    if (pos < 0) pos += cycle;
    return pos < fire;
}

// Walks the whole subtree and changes only objects with the tag, but goes on into the children of
// untagged ones too, so a beam may hang at any depth.
void LaserShockAnimController::Apply(engine::GameObject& go, bool on) const {
    if (go.CompareTag(Constants::kTagShark)) {
        for (auto* c : go.GetComponents<engine::Collider2D>()) c->SetEnabled(on);
        for (auto* s : go.GetComponents<engine::SpriteRenderer>()) s->sprite = on ? _onSprite : _offSprite;
    }
    for (auto* ch : go.children()) Apply(*ch, on);
}

void LaserShockAnimController::Tick(engine::Animator& anim, float dt) {
    _t += dt;
    // The timings are read anew on each tick, so a change takes effect without restarting the
    // clock. Only the state at the end of the tick counts: a dt longer than a phase can step right
    // over it.
    const bool on = IsOnAt(anim.GetFloat(kFireTime), anim.GetFloat(kOffset), anim.GetFloat(kOffTime), _t);
    const int now = on ? 1 : 0;
    // The subtree is walked only on a switch. A tagged part added in between keeps its own state
    // until the next one.
    if (now == _state) return;
    const bool first = _state < 0;
    _state = now;
    engine::GameObject& go = anim.gameObject();
    Apply(go, on);
    // The first tick must still apply the state, since _state was -1, but it is not a switch to be
    // heard.
    if (first) return;
    if (auto* lc = go.GetComponent<LaserShockController>()) {
        if (on) lc->PlayOnSound();
        else lc->PlayOffSound();
    }
}

// ---- rotating circle --------------------------------------------------------------------------

void CircleAnimController::Tick(engine::Animator& anim, float dt) {
    float speed = anim.GetFloat(kSpeed);
    // A NaN let into _turns would stay there for good, because each tick adds to the last value.
    if (!std::isfinite(speed)) speed = 0;
    const double dir = anim.GetBool(kClockwize) ? -1.0 : 1.0;
    // Only the fraction of a turn is kept, so precision does not fade over a long run. At speed 1
    // a dt of 0.03 adds 0.01 turn, or 3.6 degrees.
    _turns = std::fmod(_turns + dir * speed * dt / kSecondsPerTurn, 1.0);
    float start = anim.GetFloat(kAngleStart);
    if (!std::isfinite(start)) start = 0;
    // The start angle is added here and not stored in _turns, so changing it moves the circle at
    // once. Start 0.25 after half a turn clockwise gives -90 degrees, brought to 270 below.
    double a = std::fmod((start + _turns) * 360.0, 360.0);
    if (a < 0) a += 360.0;
    _angle = static_cast<float>(a);
    engine::GameObject& go = anim.gameObject();
    engine::Vec3 e = go.localEulerAngles();
    e.z = _angle;
    go.SetLocalEulerAngles(e);
}

// ---- chaser -----------------------------------------------------------------------------------

void BigRedGuyAnimController::OnParameter(engine::Animator& anim, int id) {
    // The id is tested first so that other parameters are left alone, and consuming the trigger
    // lets the next touch fire again. A touch during a squash starts its 0.2 seconds over.
    if (id == kTouch && anim.ConsumeTrigger(kTouch)) _squash = 0.2f;
}

void BigRedGuyAnimController::Tick(engine::Animator& anim, float dt) {
    engine::GameObject& go = anim.gameObject();
    // Read at the first tick, so a scale set after building is respected. Since -1 means not read
    // yet, the y scale must not be negative.
    if (_baseScaleY < 0) _baseScaleY = go.localScale().y;
    _squash = std::max(0.0f, _squash - dt);
    engine::Vec3 s = go.localScale();
    // The sine is 0 at both ends of the 0.2 seconds and 1 in the middle, so with 0.1 left the
    // height is 0.88 of the base. Working from the base keeps squashes from adding up, and also
    // overwrites a y scale set elsewhere later.
    s.y = _baseScaleY * (1 - 0.12f * engine::Sin(_squash / 0.2f * 3.14159265f));
    go.SetLocalScale(s);
}

// ---- templates --------------------------------------------------------------------------------

engine::GameObject* BuildLaserShock(engine::Engine& e) {
    engine::GameObject* g = e.CreateObject("LaserShock");
    g->SetActive(false);
    auto* aud = g->AddComponent<engine::AudioSource>();
    engine::GameObject* beam = e.CreateObject("Beam", g);
    beam->SetTag(Constants::kTagShark);
    auto* spr = beam->AddComponent<engine::SpriteRenderer>();
    // The beam is built in its off state, dim and with its collider disabled, so it cannot hit
    // anything before the first tick decides.
    spr->sprite = "laser_off";
    spr->size = {kLaserBeamWidth, kLaserBeamHeight};
    spr->sortingOrder = 5;
    auto* col = beam->AddComponent<engine::BoxCollider2D>();
    // The collider is lower than the picture, 0.3 against 0.5, so brushing the beam's edge is not
    // a hit.
    col->size = {kLaserBeamWidth, kLaserBeamHeight * 0.6f};
    col->SetEnabled(false);
    // Fitted to the corridor like the background blocks: the beam is stretched across it.
    g->AddComponent<BGBlockController>()->_lineSpriteRenderers.emplace_back(spr);
    auto* lc = g->AddComponent<LaserShockController>();
    lc->_aud = aud;
    lc->_renderer = spr;
    lc->_onSound = "laser_on";
    lc->_offSound = "laser_off";
    auto* anim = g->AddComponent<engine::Animator>();
    anim->SetController(std::make_unique<LaserShockAnimController>());
    g->SetActive(true);
    return g;
}

engine::GameObject* BuildBumper(engine::Engine& e) {
    engine::GameObject* g = e.CreateObject("Bumper");
    g->SetActive(false);
    g->SetTag(Constants::kTagBumper);
    auto* spr = g->AddComponent<engine::SpriteRenderer>();
    spr->sprite = "bumper";
    spr->size = {kBumperWidth, kBumperHeight};
    spr->sortingOrder = 5;
    auto* col = g->AddComponent<engine::BoxCollider2D>();
    // Slightly smaller than the picture: 2.85 by 0.72 against 3.0 by 0.9.
    col->size = {kBumperWidth * 0.95f, kBumperHeight * 0.8f};
    auto* bc = g->AddComponent<BumperController>();
    auto burst = [&](const char* name, float x) {
        engine::GameObject* b = e.CreateObject(name, g);
        b->SetLocalPosition({x, 0, 0});
        auto* p = b->AddComponent<engine::ParticleBurst>();
        p->settings.count = 8;
        p->settings.color = {1.0f, 0.31f, 0.64f, 1};
        p->settings.gravity = 0;
        return p;
    };
    // The bursts sit at x = -1.5 and 1.5, the bumper's side edges, and move with it as children.
    bc->_bounceLeft = burst("BounceLeft", -kBumperWidth / 2);
    bc->_bounceRight = burst("BounceRight", kBumperWidth / 2);
    g->SetActive(true);
    return g;
}

// Kinds below 0 count as 0 and above 2 as 2, the same clamping BuildCircle uses for the sprite, so
// picture and colliders agree.
int CircleHoles(int kind) { return kind <= 0 ? 1 : kind == 1 ? 2 : 4; }

engine::GameObject* BuildCircle(engine::Engine& e, int kind) {
    const int holes = CircleHoles(kind);
    static const char* kSprites[] = {"circle_1hole", "circle_2hole", "circle_4hole"};
    engine::GameObject* g = e.CreateObject("Circle");
    g->SetActive(false);
    auto* spr = g->AddComponent<engine::SpriteRenderer>();
    spr->sprite = kSprites[std::clamp(kind, 0, 2)];
    const float outer = 2 * (kCircleRadius + kCircleRingRadius);
    spr->size = {outer, outer};
    spr->sortingOrder = 5;
    // Round colliders along the ring, about one ring thickness apart, skipping the holes.
    const float step = 10; // degrees
    // Centres 10 degrees apart on a radius of 1.5 are about 0.26 apart, less than a segment's
    // diameter of 0.44, so neighbours overlap and leave no gap.
    for (float a = 0; a < 360; a += step) {
        bool inHole = false;
        for (int h = 0; h < holes; ++h) {
            float diff = std::fmod(std::fabs(a + step / 2 - (90 + h * 360.0f / holes)), 360.0f);
            // Takes the shorter way round. With four holes the last is centred at 360, and the
            // segment at 5 degrees is 355 away one way but 5 the other, so it is in the hole.
            diff = std::min(diff, 360 - diff);
            // With one hole at 90 the centres 65 to 115 are skipped, six segments; the one at 55
            // is exactly 35 away and stays.
            if (diff < kCircleHoleDegrees / 2) inHole = true;
        }
        if (inHole) continue;
        const float rad = (a + step / 2) * 3.14159265f / 180;
        engine::GameObject* seg = e.CreateObject("Segment", g);
        seg->SetTag(Constants::kTagShark);
        seg->SetLocalPosition({kCircleRadius * engine::Cos(rad), kCircleRadius * engine::Sin(rad), 0});
        auto* c = seg->AddComponent<engine::CircleCollider2D>();
        c->radius = kCircleRingRadius;
    }
    auto* anim = g->AddComponent<engine::Animator>();
    anim->SetController(std::make_unique<CircleAnimController>());
    g->SetActive(true);
    return g;
}

engine::GameObject* BuildBigRedGuy(engine::Engine& e) {
    engine::GameObject* g = e.CreateObject("BigRedGuy");
    g->SetActive(false);
    g->SetTag(Constants::kTagBigRedGuy);
    // It comes on a second or so into the level, at the width of the view: its art (the body
    // is a screenful) is made while the level starts, not in the frame it shows.
    g->AddComponent<engine::ui::DrawAhead>();
    auto* spr = g->AddComponent<engine::SpriteRenderer>();
    spr->sprite = "big_red_guy";
    spr->size = {kChaserWidth, kChaserHeight};
    spr->sortingOrder = 20;
    // The body fills the view below the face, so no field shows under the chaser wherever the
    // camera lags; it covers the face's lower edge so no seam shows between the two.
    engine::GameObject* body = e.CreateObject("Body", g);
    // The body's centre comes to -7.9, so it spans -14.1 to -1.7 and overlaps the face, whose
    // lower edge is at -2, by 0.3.
    body->SetLocalPosition({0, -kChaserHeight / 2 - kChaserBodyHeight / 2 + 0.3f, 0});
    auto* bodySpr = body->AddComponent<engine::SpriteRenderer>();
    bodySpr->sprite = "big_red_guy_body";
    bodySpr->size = {kChaserWidth, kChaserBodyHeight};
    bodySpr->sortingOrder = 21; // over the face's lower outline
    // The collider reaches from the top of the face down to the body's end: a character that
    // comes within the chaser's contact distance, or that is anywhere below it, touches it.
    auto* col = g->AddComponent<engine::BoxCollider2D>();
    const float bottom = -kChaserHeight / 2 - kChaserBodyHeight + 0.3f;
    // Top 1.9 and bottom -14.1 give a height of 16 and a centre at -6.1. Size and offset must
    // change together, or the top edge moves.
    col->size = {kChaserWidth, kChaserReachUp - bottom};
    col->offset = {0, (kChaserReachUp + bottom) / 2};
    auto* anim = g->AddComponent<engine::Animator>();
    anim->SetController(std::make_unique<BigRedGuyAnimController>());
    auto* brg = g->AddComponent<BigRedGuyController>();
    brg->_anim = anim;
    // This is 1.8, just under the collider's top at 1.9, so at the contact distance the character
    // already overlaps the collider.
    brg->_contactDistance = kChaserReachUp - 0.1f;
    g->SetActive(true);
    return g;
}

} // namespace content
