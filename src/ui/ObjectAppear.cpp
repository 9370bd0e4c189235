/*
 * Moves an object between its resting place and a target computed from the camera's view.
 * AnimateAppearNow computes the target, makes the jumps and starts a tween, whose end is delivered
 * as a message that comes back through HandleMessage to OnAnimationgComplete. From there
 * whatToEnable is switched on, either directly or after the hop. Moves are tweens targeted at this
 * object and hops are targeted at the inner picture, so stopping one kind leaves the other
 * running.
 */
#include "ui/ObjectAppear.h"

#include "engine/Engine.h"
#include "engine/tween/TweenManager.h"

namespace {
constexpr const char* kArrivedMessage = "OnAnimationgComplete";
constexpr const char* kHopDoneMessage = "DisableAnimatingFlag";
constexpr const char* kHopId = "ObjectAppearHop"; // tween name of the inner picture's hop
constexpr float kHopHeight = 0.2f;                // world units
constexpr float kHopHalfTime = 0.1f;              // seconds up, and again down
} // namespace

void ObjectAppear::Awake() {
    // The camera is picked once, here; a later change of cameraToPos has no effect on _camera.
    _camera = cameraToPos ? cameraToPos : engine::Ref<engine::Camera>(engine().mainCamera());
    _defPos = gameObject().position();
}

engine::Vec3 ObjectAppear::CalculateNewPos() {
    const engine::Vec3 cur = gameObject().position();
    engine::Vec3 p = cur;
    // Without a camera the target is the current position. With one, size 5 and aspect 1.5 give a
    // view 15 wide and 10 tall, so the landscape point is used.
    if (engine::Camera* cam = _camera.Get()) {
        // A square view counts as tall.
        const bool wide = 2 * cam->orthographicSize * cam->aspect > 2 * cam->orthographicSize;
        const engine::Vec2 w = cam->ScreenToWorld(wide ? normPosInLanscape : normPosInPortrait);
        p = {w.x, w.y, cur.z};
    }
    // The locks come last so that they override the camera's result; z is the object's own in any
    // case.
    if (lockX) p.x = cur.x;
    if (lockY) p.y = cur.y;
    _newPos = p;
    return p;
}

void ObjectAppear::StopMoves() { engine().tweens().KillByTarget(&gameObject()); }

void ObjectAppear::PerformJumpIfNeeded() {
    engine::GameObject& go = gameObject();
    if (jumpXBeforeY) {
        engine::Vec3 p = go.position();
        p.x = _newPos.x;
        go.SetPosition(p);
    }
    if (jumpYBeforeX) {
        engine::Vec3 p = go.position();
        p.y = _newPos.y;
        go.SetPosition(p);
    }
}

void ObjectAppear::AnimateAppearNow() {
    StopMoves();
    CalculateNewPos();
    // The jump reads _newPos, so the target has to be computed first. With both jumps set the
    // object is at its target at once, yet arrival is still announced only after timeToMove.
    PerformJumpIfNeeded();
    engine::GameObject* go = &gameObject();
    auto move = engine().tweens().To<engine::Vec3>([go] { return go->position(); },
                                                   [go](engine::Vec3 p) { go->SetPosition(p); }, _newPos, timeToMove);
    move->SetTarget(go);
    // The hop setting wins over easeBackOut when both are set.
    if (easeBackOutInnerSpr) move->SetEase(engine::tween::Ease::Linear);
    else if (easeBackOut) move->SetEase(engine::tween::Ease::OutBack);
    // The tween dies with the object, so `go` is alive whenever this runs.
    move->OnComplete([go] { DeliverMessage(*go, kArrivedMessage); });
}

void ObjectAppear::AnimateDisappearNow() {
    StopMoves();
    engine::GameObject* go = &gameObject();
    const engine::Vec3 cur = go->position();
    // An axis that jumped on the way in stays put on the way out: with jumpXBeforeY, rest (0, -6)
    // and current place (2, 3), the object slides to (2, -6).
    const engine::Vec3 to{jumpXBeforeY ? cur.x : _defPos.x, jumpYBeforeX ? cur.y : _defPos.y, _defPos.z};
    engine()
        .tweens()
        .To<engine::Vec3>([go] { return go->position(); }, [go](engine::Vec3 p) { go->SetPosition(p); }, to, timeToMove)
        ->SetTarget(go);
}

void ObjectAppear::StopAnimatingNow() {
    StopMoves();
    // _newPos holds a target only after CalculateNewPos has run, so an appearance should have been
    // started before. The completion is then called directly, without a message, so other handlers
    // on the object do not hear it.
    gameObject().SetPosition(_newPos);
    OnAnimationgComplete();
}

void ObjectAppear::OnAnimationgComplete() {
    engine::GameObject* inner = innerSprite.Get();
    if (!easeBackOutInnerSpr || !inner) {
        EnableScripts();
        return;
    }
    HopInnerSprite(*inner);
}

void ObjectAppear::HopInnerSprite(engine::GameObject& inner) {
    auto& tw = engine().tweens();
    // The resting place is recorded only when no hop is running. With rest at y 1, a hop restarted
    // at 1.15 goes back to 1 first and peaks at 1.2 again.
    if (tw.IsTweening(kHopId, &inner)) {
        tw.KillById(kHopId, &inner);
        inner.SetLocalPosition(_innerRest);
    } else {
        _innerRest = inner.localPosition();
    }
    engine::GameObject* in = &inner;
    auto get = [in] { return in->localPosition(); };
    auto set = [in](engine::Vec3 p) { in->SetLocalPosition(p); };
    tw.To<engine::Vec3>(get, set, _innerRest + engine::Vec3{0, kHopHeight, 0}, kHopHalfTime)
        ->SetEase(engine::tween::Ease::OutQuad)
        .SetId(kHopId)
        .SetTarget(in);
    const engine::Ref<ObjectAppear> self(this);
    // Both halves are created now; the delay equals the time of the rise, so the fall begins as
    // the rise ends and the hop takes 0.2 s. The shared id lets one kill reach both.
    tw.To<engine::Vec3>(get, set, _innerRest, kHopHalfTime)
        ->SetEase(engine::tween::Ease::InQuad)
        .SetDelay(kHopHalfTime)
        .SetId(kHopId)
        .SetTarget(in)
        .OnComplete([self] {
            if (self) self->HandleMessage(kHopDoneMessage);
        });
}

void ObjectAppear::DisableAnimatingFlag() { EnableScripts(); }

void ObjectAppear::EnableScripts() {
    // Empty entries are skipped. Nothing here switches the components off again when the object
    // disappears.
    for (const auto& c : whatToEnable)
        if (engine::Component* comp = c.Get()) comp->SetEnabled(true);
}

bool ObjectAppear::HandleMessage(const std::string& message) {
    if (message == kArrivedMessage) {
        OnAnimationgComplete();
        return true;
    }
    if (message == kHopDoneMessage) {
        DisableAnimatingFlag();
        return true;
    }
    return false;
}
