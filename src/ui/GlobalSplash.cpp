/*
 * Fades and parks the full-screen cover from a single value, mat.close. The transition methods
 * place the picture, kill the running tween and then set or tween that value; LateUpdate copies it
 * to the alpha of the picture and its children and to the children's scale. A finished opening
 * moves the picture back to openPos.
 */
#include "ui/GlobalSplash.h"

#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace {
// Used for a picture without a RectTransform: an openPos.x of -3000 becomes -30 units, well
// outside the 9.6 units on either side of the centre.
constexpr float kCanvasPixelsPerUnit = 100; // the reference canvas over the 19.2-unit view

struct SharedSplash {
    engine::Ref<GlobalSplash> instance;
};
} // namespace

GlobalSplash* GlobalSplash::Instance() {
    Toolbox* tb = Toolbox::Instance();
    return tb ? tb->Slot<SharedSplash>().instance.Get() : nullptr;
}

void GlobalSplash::Awake() {
    auto& shared = Toolbox::Instance()->Slot<SharedSplash>();
    // The first cover to wake becomes the shared one; a later one leaves it in place but still
    // opens itself.
    if (!shared.instance) {
        shared.instance = this;
        gameObject().MarkDontDestroyOnLoad();
    }
    JustOpen();
}

void GlobalSplash::SetAnchored(engine::Vec2 p) {
    _anchored = p;
    engine::GameObject* s = splash.Get();
    if (!s) return;
    if (auto* rt = s->GetComponent<engine::ui::RectTransform>()) rt->anchoredPosition = p;
    else s->SetLocalPosition({p.x / kCanvasPixelsPerUnit, p.y / kCanvasPixelsPerUnit, 0});
}

// Both transitions tag their tween with the address of mat, so killing by it keeps an older tween
// from writing over the new value.
void GlobalSplash::KillTweens() { engine().tweens().KillByTarget(&mat, false); }

void GlobalSplash::JustOpen() {
    SetAnchored({openPos.x, openPos.y});
    KillTweens();
    mat.close = 0;
}

void GlobalSplash::JustClose() {
    SetAnchored({0, 0});
    KillTweens();
    mat.close = 1;
}

void GlobalSplash::CloseSplash(float time) {
    onTransition.Raise("close");
    SetAnchored({0, 0});
    KillTweens();
    SplashMaterial* m = &mat;
    engine().tweens().To<float>([m] { return m->close; }, [m](float v) { m->close = v; }, 1.0f, time)->SetTarget(&mat);
}

void GlobalSplash::OpenSplash(float time) {
    onTransition.Raise("open");
    SetAnchored({0, 0});
    KillTweens();
    SplashMaterial* m = &mat;
    engine()
        .tweens()
        .To<float>([m] { return m->close; }, [m](float v) { m->close = v; }, 0.0f, time)
        ->SetTarget(&mat)
        .OnComplete([this] {
            // Parked only at the end, since the fade would otherwise play off screen.
            SetAnchored({openPos.x, openPos.y});
        });
}

void GlobalSplash::LateUpdate() {
    engine::GameObject* s = splash.Get();
    if (!s) return;
    // The cover fades in and grows a little as it closes.
    const float k = mat.close;
    for (auto* r : s->GetComponents<engine::SpriteRenderer>()) r->color.a = k;
    for (auto* img : s->GetComponents<engine::ui::Image>()) img->color.a = k;
    for (auto* child : s->children()) {
        for (auto* img : child->GetComponents<engine::ui::Image>()) img->color.a = k;
        // The mark grows a little as the cover closes.
        const float scale = 0.8f + 0.2f * k;
        child->SetLocalScale({scale, scale, 1});
    }
}
