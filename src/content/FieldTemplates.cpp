/*
 * Makes the field's enemies, coins and death bangs in code: each builder creates a new object,
 * adds and sets up its components and returns it for the caller to place. Enemies and coins are
 * built inactive and switched on last, so their components go live with their fields already set.
 * A bang needs no further care: BangPop drives its size and fade, and DestroyOverTime ends it.
 */
#include "content/FieldTemplates.h"

#include <algorithm>
#include <memory>

#include "content/AnimControllers.h"
#include "core/Constants.h"
#include "engine/Animator.h"
#include "engine/Particles.h"
#include "engine/Physics2D.h"
#include "engine/Renderers.h"
#include "engine/SortingLayers.h"
#include "gameplay/CoinController.h"
#include "gameplay/PongEnemyController.h"
#include "gameplay/StoryEnemyController.h"
#include "ui/DestroyOverTime.h"

namespace content {

namespace {

struct EnemyKind {
    const char* sprite;
    float width;  // world units
    float height; // world units
};
// The index is the enemy kind, so the order of the rows must stay in step with the callers'
// numbers.
constexpr EnemyKind kEnemyKinds[] = {
    {"enemy_small", 1.3f, 0.9f},
    {"enemy_medium", 1.8f, 1.0f},
    {"enemy_big", 2.4f, 1.1f},
};

} // namespace

engine::GameObject* BuildEnemy(engine::Engine& e, int kind) {
    // `kind` indexes the table directly and must be 0, 1 or 2.
    const EnemyKind& k = kEnemyKinds[kind];
    engine::GameObject* g = e.CreateObject("Enemy");
    g->SetActive(false);
    g->SetTag(Constants::kTagShark);
    auto* spr = g->AddComponent<engine::SpriteRenderer>();
    spr->sprite = k.sprite;
    spr->size = {k.width, k.height};
    auto* col = g->AddComponent<engine::BoxCollider2D>();
    // The hit box is smaller than the picture, so a brush with its edge does not count: the small
    // enemy is drawn 1.3 x 0.9 but hit within 1.105 x 0.72.
    col->size = {k.width * 0.85f, k.height * 0.8f};
    auto* anim = g->AddComponent<engine::Animator>();
    anim->SetController(std::make_unique<EnemyAnimController>());
    auto* pong = g->AddComponent<PongEnemyController>();
    pong->SetEnabled(false); // the mode that spawns it switches it on
    engine::GameObject* trail = e.CreateObject("Trail", g);
    auto* tr = trail->AddComponent<engine::TrailRenderer>();
    tr->startColor = {1.0f, 0.42f, 0.36f, 0.5f};
    tr->endColor = {1.0f, 0.42f, 0.36f, 0};
    tr->width = k.height * 0.5f;
    pong->_trail = trail;
    // Both controllers get the same trail object, so whichever is switched on can drive it.
    auto* story = g->AddComponent<StoryEnemyController>();
    story->SetEnabled(false);
    story->_trail = trail;
    g->SetActive(true);
    return g;
}

namespace {

// The bang pops out, holds and fades; its sparks fly at the first frame.
class BangPop : public engine::Component {
public:
    void Start() override {
        // Waiting for Start lets the caller place the bang before its sparks leave it.
        if (auto* p = gameObject().GetComponent<engine::ParticleBurst>()) p->Emit();
    }
    void Update() override {
        _t += engine().time.deltaTime;
        const float grow = std::min(1.0f, _t / 0.12f);
        // Grows from 0.5 to 1.15 in the first 0.12 seconds, then settles back to 1.0 by 0.22 and
        // stays there. The picture is opaque until 0.45, half faded at 0.575 and gone at 0.7, just
        // when BuildBang's timer removes the object; change the two together.
        const float scale = 0.5f + 0.65f * grow - 0.15f * std::max(0.0f, std::min(1.0f, (_t - 0.12f) / 0.1f));
        gameObject().SetLocalScale({scale, scale, 1});
        if (auto* spr = gameObject().GetComponent<engine::SpriteRenderer>())
            spr->color.a = 1 - std::max(0.0f, std::min(1.0f, (_t - 0.45f) / 0.25f));
    }

private:
    float _t = 0;
};

} // namespace

engine::GameObject* BuildCoin(engine::Engine& e, engine::GameObject* parent) {
    engine::GameObject* g = e.CreateObject("Coin", parent);
    g->SetActive(false);
    g->SetTag(Constants::kTagCoin);
    auto* spr = g->AddComponent<engine::SpriteRenderer>();
    spr->sprite = "coin";
    spr->size = {0.8f, 0.8f};
    spr->sortingOrder = 20;
    auto* col = g->AddComponent<engine::CircleCollider2D>();
    // Half of the 0.8 sprite, so the hit circle fills the coin.
    col->radius = 0.4f;
    auto* anim = g->AddComponent<engine::Animator>();
    anim->SetController(std::make_unique<CoinAnimController>());
    auto* sparks = g->AddComponent<engine::ParticleBurst>();
    sparks->settings.count = 12;
    sparks->settings.minSpeed = 2.5f;
    sparks->settings.maxSpeed = 6;
    sparks->settings.minSize = 0.18f;
    sparks->settings.maxSize = 0.36f;
    sparks->settings.gravity = -2;
    sparks->settings.color = {1.0f, 0.84f, 0.3f, 1};
    sparks->settings.colorVariation = {0, 0.1f, 0.2f, 0};
    g->AddComponent<CoinController>();
    g->SetActive(true);
    return g;
}

engine::GameObject* BuildBang(engine::Engine& e) {
    engine::GameObject* g = e.CreateObject("Bang");
    auto* spr = g->AddComponent<engine::SpriteRenderer>();
    spr->sprite = "bang";
    spr->size = {2.4f, 2.4f};
    spr->sortingOrder = 100;
    spr->sortingLayer = engine::kLayerEffects;
    auto* sparks = g->AddComponent<engine::ParticleBurst>();
    sparks->settings.count = 18;
    sparks->settings.minSpeed = 4;
    sparks->settings.maxSpeed = 11;
    sparks->settings.color = {1.0f, 0.72f, 0.25f, 1};
    sparks->settings.colorVariation = {0, 0.2f, 0.15f, 0};
    g->AddComponent<BangPop>();
    g->AddComponent<DestroyOverTime>()->time = 0.7f; // the bang removes itself once it has played
    return g;
}

} // namespace content
