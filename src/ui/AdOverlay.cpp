#include "ui/AdOverlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Renderers.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr std::array<const char*, 8> kCharacters = {"char_Lunex", "char_Bolt", "char_Mochi", "char_Nova",
                                                    "char_Pip",   "char_Rex",  "char_Royal", "char_Zig"};

// Sizes in world units at scale 1, matching the art's view boxes.
constexpr float kClipSize = 8.4f;    // ad_screen
constexpr float kClipCentreY = 1.2f; // above the view's centre, leaving room for the bar
constexpr float kGroundTop = -2.7f;  // top of the clip's ground, from the clip's centre
constexpr float kCornerInset = 1.3f; // centre of the corner buttons from the view's edges
constexpr float kBarWidth = 1.0f;    // ad_bar
constexpr float kDigitScale = 0.75f;
constexpr float kDigitOffset = 0.27f; // from the badge's centre when two digits show

constexpr Color kBarBack{0.2f, 0.2f, 0.4f, 1};
constexpr Color kBarFill{1.0f, 0.784f, 0.239f, 1};

engine::SpriteRenderer* Renderer(const engine::Ref<engine::GameObject>& go) {
    return go ? go->GetComponent<engine::SpriteRenderer>() : nullptr;
}

void Show(const engine::Ref<engine::GameObject>& go, bool on) {
    if (auto* r = Renderer(go)) r->SetEnabled(on);
}

} // namespace

AdOverlay* AdOverlay::Create(engine::Engine& e) {
    engine::GameObject* root = e.CreateObject("AdOverlay");
    root->MarkDontDestroyOnLoad();
    auto* o = root->AddComponent<AdOverlay>();

    o->_panel = o->AddPart(root, "Panel", "ad_panel", 0, Color(1, 1, 1, 0.95f));
    engine::GameObject* clip = e.CreateObject("Clip", root);
    o->_clip = clip;
    o->_screen = o->AddPart(clip, "Screen", "ad_screen", 1);
    // Two friends at the sides, the star of the clip in the middle, coins bobbing above.
    auto bouncer = [&](const char* name, const char* sprite, int order, Vec2 base, float height, float period,
                       float phase, float scale, bool spins) {
        Bouncer b;
        b.go = o->AddPart(clip, name, sprite, order);
        b.base = base;
        b.height = height;
        b.period = period;
        b.phase = phase;
        b.scale = scale;
        b.spins = spins;
        o->_bouncers.push_back(b);
    };
    bouncer("FriendLeft", "char_Bolt", 3, {-2.7f, kGroundTop + 0.6f}, 1.3f, 0.7f, 0.30f, 1.2f, false);
    bouncer("FriendRight", "char_Nova", 3, {2.7f, kGroundTop + 0.6f}, 1.3f, 0.7f, 0.65f, 1.2f, false);
    bouncer("Star", "char_Lunex", 4, {0, kGroundTop + 0.95f}, 2.3f, 0.9f, 0.0f, 1.9f, false);
    for (int i = 0; i < 5; ++i)
        bouncer("Coin", "coin", 2, {-3.0f + 1.5f * static_cast<float>(i), 2.2f}, 0.5f, 1.2f,
                0.2f * static_cast<float>(i), 1.0f, true);

    o->_barBack = o->AddPart(root, "BarBack", "ad_bar", 5, kBarBack);
    o->_barFill = o->AddPart(root, "BarFill", "ad_bar", 6, kBarFill);
    o->_prize = o->AddPart(root, "Prize", "coin", 5);
    o->_badge = o->AddPart(root, "Countdown", "ad_badge", 7);
    o->_tens = o->AddPart(root, "Tens", "digit_0", 8);
    o->_ones = o->AddPart(root, "Ones", "digit_0", 8);
    o->_check = o->AddPart(root, "Watched", "ad_check", 7);
    o->_close = o->AddPart(root, "Close", "ad_close", 9);
    for (auto* d : {o->_tens.Get(), o->_ones.Get()}) d->SetLocalScale({kDigitScale, kDigitScale, 1});

    root->SetActive(false);
    return o;
}

engine::GameObject* AdOverlay::AddPart(engine::GameObject* parent, const std::string& name, const std::string& sprite,
                                       int order, Color color) {
    engine::GameObject* go = gameObject().engine().CreateObject(name, parent);
    auto* r = go->AddComponent<engine::SpriteRenderer>();
    r->SetSprite(sprite);
    r->sortingLayer = kSortingLayer;
    r->sortingOrder = order;
    r->color = color;
    return go;
}

platform::AdPresenter AdOverlay::Presenter() {
    engine::Ref<AdOverlay> self(this);
    return [self](const platform::AdInfo&, platform::AdPlayback playback) {
        AdOverlay* o = self.Get();
        return o && o->Play(std::move(playback));
    };
}

bool AdOverlay::Play(platform::AdPlayback playback) {
    if (_playing || _closing || gameObject().isDestroyed()) return false;
    _playback = std::move(playback);
    _playing = true;
    _completed = false;
    _elapsed = 0;
    _pressed = false;
    _back = false;

    // A different cast for every video; purely a look, so from the effects' random stream.
    auto& fx = gameObject().engine().effectsRandom;
    const int n = static_cast<int>(kCharacters.size());
    const int star = fx.Range(0, n);
    const int left = (star + 1 + fx.Range(0, n - 1)) % n;
    int right = (star + 1 + fx.Range(0, n - 1)) % n;
    if (right == left) right = (right + 1) % n == star ? (right + 2) % n : (right + 1) % n;
    const int cast[3] = {left, right, star};
    for (int i = 0; i < 3 && i < static_cast<int>(_bouncers.size()); ++i)
        if (auto* r = Renderer(_bouncers[static_cast<size_t>(i)].go))
            r->SetSprite(kCharacters[static_cast<size_t>(cast[i])]);

    gameObject().SetActive(true);
    Layout();
    Animate();
    return true;
}

void AdOverlay::Close() {
    if (_playing) gameObject().SetActive(false); // OnDisable ends the video
}

float AdOverlay::remainingSeconds() const { return std::max(0.0f, videoSeconds - _elapsed); }

Vec2 AdOverlay::closeButtonCentre() const { return _close ? _close->position().xy() : Vec2{}; }

Vec2 AdOverlay::closeButtonHalfSize() const {
    auto* r = Renderer(_close);
    return r ? r->WorldHalfExtents() : Vec2{};
}

void AdOverlay::OnEnable() {
    _frameToken = engine().onFrameBegin.Subscribe([this] { TakeInput(); });
}

void AdOverlay::OnDisable() {
    engine().onFrameBegin.Unsubscribe(_frameToken);
    if (!_playing) return;
    // Switched off or destroyed with a video on screen: it closes, with the reward only if
    // the clip had already run to its end.
    _playing = false;
    platform::AdPlayback playback = std::exchange(_playback, {});
    _closing = true;
    if (playback.closed) playback.closed();
    _closing = false;
}

// Runs before every component's Update, so the press never reaches the field underneath.
void AdOverlay::TakeInput() {
    if (!_playing) return;
    bool back = false;
    if (engine().input.TakeForOverlay(_pressPos, back)) _pressed = true;
    if (back) _back = true;
}

bool AdOverlay::HitsClose(Vec2 screenPoint) const {
    const engine::Camera* cam = gameObject().engine().mainCamera();
    if (!cam || !_close) return false;
    const Vec2 p = cam->ScreenToWorld(screenPoint);
    const Vec2 c = closeButtonCentre();
    const Vec2 h = closeButtonHalfSize();
    return std::fabs(p.x - c.x) <= h.x && std::fabs(p.y - c.y) <= h.y;
}

void AdOverlay::Update() {
    if (!_playing) return;
    const bool pressedClose = _pressed && HitsClose(_pressPos);
    _pressed = false;
    if (pressedClose || std::exchange(_back, false)) {
        Close();
        return;
    }
    _elapsed += engine().time.unscaledDeltaTime;
    if (!_completed && _elapsed >= videoSeconds) {
        _completed = true;
        if (_playback.completed) _playback.completed();
        if (!_playing) return; // closed from inside the reward
    }
    if (_completed && autoCloseSeconds >= 0 && _elapsed >= videoSeconds + autoCloseSeconds) {
        Close();
        return;
    }
    Animate();
}

// After everything else has moved, so the overlay sits on the camera's final place.
void AdOverlay::LateUpdate() {
    if (_playing) Layout();
}

void AdOverlay::Layout() {
    const engine::Camera* cam = gameObject().engine().mainCamera();
    const Vec3 at = cam ? cam->gameObject().position() : Vec3{};
    const float halfH = cam ? cam->orthographicSize : 9.6f;
    const float halfW = cam ? cam->HalfWidth() : 5.4f;
    gameObject().SetPosition({at.x, at.y, gameObject().position().z});

    // Over the whole view with a margin, so a shake of the camera never shows an edge.
    if (_panel) _panel->SetLocalScale({2 * halfW + 2, 2 * halfH + 2, 1});

    // The clip shrinks on a screen narrower than the reference one.
    const float k = std::min(1.0f, (2 * halfW - 1.2f) / kClipSize);
    if (_clip) {
        _clip->SetLocalPosition({0, kClipCentreY, 0});
        _clip->SetLocalScale({k, k, 1});
    }
    const float barY = kClipCentreY - kClipSize * 0.5f * k - 0.55f;
    const float barW = kClipSize * k;
    if (_barBack) {
        _barBack->SetLocalPosition({0, barY, 0});
        _barBack->SetLocalScale({barW / kBarWidth, 1.8f, 1});
    }
    const Vec2 topLeft{-halfW + kCornerInset, halfH - kCornerInset};
    const Vec2 topRight{halfW - kCornerInset, halfH - kCornerInset};
    for (auto* go : {_badge.Get(), _check.Get()})
        if (go) go->SetLocalPosition({topLeft.x, topLeft.y, 0});
    if (_close) _close->SetLocalPosition({topRight.x, topRight.y, 0});
    if (_prize) _prize->SetLocalPosition({0, barY - 1.9f, 0});
    _barY = barY;
    _barWidth = barW;
    _badgeAt = topLeft;
}

void AdOverlay::Animate() {
    const float t = _elapsed;
    for (auto& b : _bouncers) {
        if (!b.go) continue;
        const float u = std::fmod(t / b.period + b.phase, 1.0f);
        const float y = b.base.y + b.height * 4 * u * (1 - u);
        float sx = b.scale, sy = b.scale;
        if (b.spins) {
            sx *= std::max(0.15f, std::fabs(std::cos(2 * engine::kPi * (t / 0.9f + b.phase))));
        } else {
            // Squashed for a moment as it lands and takes off.
            const float nearGround = std::max(0.0f, 1 - std::min(u, 1 - u) / 0.12f);
            sy *= 1 - 0.2f * nearGround;
            sx *= 1 + 0.12f * nearGround;
        }
        const float lift = (b.scale - sy) * 0.5f; // keep the feet on the ground while squashed
        b.go->SetLocalPosition({b.base.x, y - lift, 0});
        b.go->SetLocalScale({sx, sy, 1});
    }

    const float p = videoSeconds > 0 ? engine::Clamp01(_elapsed / videoSeconds) : 1.0f;
    if (_barFill) {
        auto* r = Renderer(_barFill);
        if (r) r->SetEnabled(p > 0);
        _barFill->SetLocalPosition({-_barWidth * 0.5f + _barWidth * p * 0.5f, _barY, 0});
        _barFill->SetLocalScale({std::max(0.001f, _barWidth * p / kBarWidth), 1.4f, 1});
    }
    // The prize waiting under the bar beats gently, and grows once it is earned.
    if (_prize) {
        const float beat = 1 + 0.08f * std::sin(2 * engine::kPi * t / 0.8f);
        const float size = (_completed ? 2.6f : 2.0f) * beat;
        _prize->SetLocalScale({size, size, 1});
    }
    ShowCountdown();
}

void AdOverlay::ShowCountdown() {
    Show(_badge, !_completed);
    Show(_check, _completed);
    const int secs = static_cast<int>(std::ceil(remainingSeconds()));
    const bool two = !_completed && secs >= 10;
    Show(_tens, two);
    Show(_ones, !_completed);
    if (_completed) return;
    auto digit = [](int d) { return std::string("digit_") + static_cast<char>('0' + d); };
    if (auto* r = Renderer(_ones)) r->SetSprite(digit(secs % 10));
    if (auto* r = Renderer(_tens)) r->SetSprite(digit((secs / 10) % 10));
    if (_ones) _ones->SetLocalPosition({_badgeAt.x + (two ? kDigitOffset : 0), _badgeAt.y, 0});
    if (_tens) _tens->SetLocalPosition({_badgeAt.x - kDigitOffset, _badgeAt.y, 0});
}
