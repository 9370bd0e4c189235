/*
 * Runs one endless coroutine that steps an index through the frame names and writes the current
 * name to the renderer or image. PlayAnim prepares the picture, count and start index that the
 * coroutine reads, and starts it only when none is running.
 */
#include "ui/ImageAnimScript.h"

#include "engine/Engine.h"

void ImageAnimScript::MakeWaits() {
    _frameWait = animSpeed;
    _restWait = animDelay;
    _waitsMade = true;
}

void ImageAnimScript::Start() {
    MakeWaits();
    if (autoPlay) PlayAnim();
}

void ImageAnimScript::OnEnable() {
    if (autoPlay) PlayAnim();
}

void ImageAnimScript::OnDisable() {
    // Switching the object off stops its routines; switching only this component off does not.
    if (!gameObject().activeInHierarchy()) _routineRunning = false;
}

void ImageAnimScript::PlayAnim() {
    if (!_waitsMade) MakeWaits(); // the first showing plays before Start
    if (type == Type::Sprite && !mainSpr) mainSpr = gameObject().GetComponent<engine::SpriteRenderer>();
    if (type == Type::Image && !mainImg) mainImg = gameObject().GetComponent<engine::ui::Image>();
    spritesCount = static_cast<int>(animSprites.size());
    if (randomSpr) spriteIndex = engine().effectsRandom.Range(0, spritesCount - 2);
    if (_routineRunning || spritesCount == 0) return;
    _routineRunning = true;
    StartCoroutine(AnimRoutine());
}

void ImageAnimScript::SetSpr() {
    // The list may have become shorter since PlayAnim counted it.
    if (spriteIndex < 0 || spriteIndex >= static_cast<int>(animSprites.size())) return;
    const std::string& frame = animSprites[static_cast<size_t>(spriteIndex)];
    if (type == Type::Image) {
        if (auto* img = mainImg.Get()) img->sprite = frame;
    } else if (auto* spr = mainSpr.Get()) {
        spr->sprite = frame;
    }
}

engine::Routine ImageAnimScript::AnimRoutine() {
    for (;;) {
        // The index moves before it is drawn: a play starting at index 2 of 5 frames shows 3 and
        // 4, rests on 0, then goes on with 1.
        if (spriteIndex + 1 < spritesCount) {
            ++spriteIndex;
            SetSpr();
            co_await engine::WaitForSeconds(_frameWait);
            // Index and count are read again after each wait, so a PlayAnim call made meanwhile
            // takes effect at the next step.
            while (spriteIndex < spritesCount - 1) {
                ++spriteIndex;
                SetSpr();
                co_await engine::WaitForSeconds(_frameWait);
            }
        }
        spriteIndex = 0;
        SetSpr();
        co_await engine::WaitForSeconds(_restWait);
    }
}
