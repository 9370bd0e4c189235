// The full-screen player of the local ad network's videos: a dark panel over the whole view with
// a short clip (one of the characters bouncing among coins), a progress bar, a countdown in the
// top left corner and a close button in the top right. The reward is earned only when the clip
// has run to its end; closing it earlier earns nothing. Once it has ended, a tick replaces the
// countdown and the overlay closes itself after `autoCloseSeconds` (or when the player closes it).
//
// The game's clock stands still while a video plays, so everything here runs on real time.
// While it plays the overlay takes the pointer: it reads the frame's press (and Escape, the
// back key, which closes it like the button) at the start of the frame and clears them, so
// nothing underneath reacts to a tap on the video. Its object survives scene loads; if it goes
// away or is switched off mid-clip, the video counts as closed early.
#pragma once

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SortingLayers.h"
#include "platform/LocalAdNetwork.h"

namespace engine {
class Engine;
class SpriteRenderer;
} // namespace engine

class AdOverlay : public engine::Component {
public:
    static constexpr int kSortingLayer = engine::kLayerOverlay; // over every canvas

    float videoSeconds = 6;     // real seconds the clip lasts
    float autoCloseSeconds = 2; // real seconds the end stays up before closing; < 0 waits for the player

    // Builds the overlay's objects (hidden until a video plays) and returns its component.
    static AdOverlay* Create(engine::Engine& engine);

    // Plays a video on this overlay; the function fails once the overlay is gone.
    platform::AdPresenter Presenter();
    // False when a video is already playing.
    bool Play(platform::AdPlayback playback);
    // What the close button does: ends the video; the reward stands only if it ran to its end.
    void Close();

    bool playing() const { return _playing; }
    bool watchedToEnd() const { return _completed; }
    float remainingSeconds() const;
    // The close button's world rectangle: centre and half size (the part that takes a tap).
    engine::Vec2 closeButtonCentre() const;
    engine::Vec2 closeButtonHalfSize() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    struct Bouncer {
        engine::Ref<engine::GameObject> go;
        engine::Vec2 base; // resting point, world units from the overlay's centre
        float height = 0;  // world units of the jump
        float period = 1;  // seconds per bounce
        float phase = 0;   // share of a bounce, 0..1
        float scale = 1;
        bool spins = false; // a coin turning about its vertical axis
    };
    engine::GameObject* AddPart(engine::GameObject* parent, const std::string& name, const std::string& sprite,
                                int order, engine::Color color = {});
    void TakeInput();
    bool HitsClose(engine::Vec2 screenPoint) const;
    void Layout();
    void Animate();
    void ShowCountdown();

    platform::AdPlayback _playback;
    bool _playing = false;
    bool _completed = false;
    float _elapsed = 0;     // real seconds since the video started
    bool _pressed = false;  // a press was taken this frame
    engine::Vec2 _pressPos; // where, 0..1 from the bottom left of the screen
    bool _back = false;     // Escape was pressed this frame
    bool _closing = false;  // inside the closed report; a new video waits for the next call
    engine::Event<>::Token _frameToken = 0;

    engine::Ref<engine::GameObject> _panel, _clip, _screen, _barBack, _barFill, _prize, _badge, _check, _close;
    engine::Ref<engine::GameObject> _tens, _ones;
    float _barY = 0;       // world units from the overlay's centre
    float _barWidth = 0;   // world units
    engine::Vec2 _badgeAt; // centre of the countdown, from the overlay's centre
    std::vector<Bouncer> _bouncers;
};
