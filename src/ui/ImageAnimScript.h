// Frame animation of a picture: steps through `animSprites` one frame every `animSpeed`
// seconds, rests `animDelay` seconds on the first frame, and goes round again, on a sprite
// renderer or on an interface image. With `randomSpr` each play starts from a random frame, so
// that several copies side by side do not blink in step.
//
// The frame routine never ends by itself; it stops when its object is switched off or
// destroyed. Only one runs at a time: playing while one runs re-reads the picture and the
// frames (and draws a new start frame) and lets the running one carry on, so the Start and
// OnEnable of the first showing do not step the frames twice as fast. A play that finds the
// index on the last frame goes to the rest on frame 0 instead of stepping past the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Renderers.h"
#include "engine/Routine.h"
#include "engine/ui/Image.h"

class ImageAnimScript : public engine::Component {
public:
    enum class Type {
        Sprite = 0, // draws on a SpriteRenderer
        Image = 1,  // draws on an interface Image
    };

    Type type = Type::Sprite;
    float animSpeed = 0.02f;                     // seconds per frame
    float animDelay = 1;                         // seconds of rest on the first frame
    std::vector<std::string> animSprites;        // art names of the frames, at least two
    bool autoPlay = true;                        // play on Start and whenever shown
    bool randomSpr = true;                       // start each play from a random frame
    engine::Ref<engine::SpriteRenderer> mainSpr; // drawn on with Type::Sprite; this object's when empty
    engine::Ref<engine::ui::Image> mainImg;      // drawn on with Type::Image; this object's when empty
    int spritesCount = 0;                        // frames in animSprites, counted on play
    int spriteIndex = 0;                         // frame shown

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsUpdate() const override { return false; }

    void PlayAnim();
    bool playing() const { return _routineRunning; }

private:
    void MakeWaits();
    void SetSpr();
    engine::Routine AnimRoutine();

    // The two waits, fixed when they are made (at Start, or at the first play if earlier).
    float _frameWait = 0; // seconds, from animSpeed
    float _restWait = 0;  // seconds, from animDelay
    bool _waitsMade = false;
    bool _routineRunning = false; // a frame routine of this component is alive
};
