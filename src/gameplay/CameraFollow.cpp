/*
 * Moves the camera towards the player object once per frame and holds it inside the bounds. The
 * player is looked up by tag in Awake and again in Start if still unset. Without one, TrackPlayer
 * returns before the two margin checks, which use the reference unchecked.
 */
#include "gameplay/CameraFollow.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

void CameraFollow::FindPlayerIfMissing() {
    if (m_Player) return;
    const auto players = engine().FindGameObjectsWithTag(kPlayerTag);
    if (!players.empty()) m_Player = players.front();
}

void CameraFollow::Awake() {
    FindPlayerIfMissing();
    _newPos = {0, 0, gameObject().position().z};
}

// The scene may tag the character only after the camera is made.
void CameraFollow::Start() { FindPlayerIfMissing(); }

void CameraFollow::LateUpdate() { TrackPlayer(); }

bool CameraFollow::CheckXMargin() const {
    return std::fabs(gameObject().position().x - m_Player->position().x) > xMargin;
}

bool CameraFollow::CheckYMargin(bool& up) const {
    const float gap = m_Player->position().y - gameObject().position().y;
    up = gap >= 0;
    return std::fabs(gap) > (up ? yMarginUp : yMarginDown);
}

void CameraFollow::TrackPlayer() {
    engine::GameObject* player = m_Player.Get();
    if (!player) return;
    engine::GameObject& cam = gameObject();
    const engine::Vec3 here = cam.position();
    const engine::Vec3 target = player->position();

    if (_trackAlways) {
        cam.SetPosition({target.x, target.y, here.z});
        return;
    }

    const float dt = engine().time.deltaTime;
    float x = here.x;
    float y = here.y;
    // The share is held to 1 so that a long frame lands on the target and not past it: rate 8 over
    // 0.02 s closes 16% of the gap, over 0.2 s it would be 1.6.
    if (CheckXMargin()) x = engine::Lerp(x, target.x, engine::Clamp01(xSmooth * dt));
    bool up = false;
    if (CheckYMargin(up)) y = engine::Lerp(y, target.y, engine::Clamp01((up ? ySmoothUp : ySmoothDown) * dt));

    // The bounds are sorted first because std::clamp is undefined when the lower one is above the
    // upper one.
    x = std::clamp(x, std::min(minXAndY.x, maxXAndY.x), std::max(minXAndY.x, maxXAndY.x));
    y = std::clamp(y, std::min(minXAndY.y, maxXAndY.y), std::max(minXAndY.y, maxXAndY.y));

    _newPos.x = x;
    _newPos.y = y;
    cam.SetPosition(_newPos);
}
