// A coin: the two that wait at the gates of the endless mode, and every coin placed in a level.
// In the endless mode the coin catches the character itself and tells the game manager; in the
// level mode the character handles the contact.
#pragma once

#include <string>

#include "engine/Animator.h"
#include "engine/Event.h"
#include "engine/Object.h"

class StatePersister;
class CoinController;

class CoinController : public engine::Component {
public:
    engine::Event<CoinController*, const std::string&> OnCoinCatched;

    void Show();
    void Hide();
    void Catched();
    bool activeAndVisible() const { return _activeAndVisible; }

    void Awake() override;
    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    bool WantsUpdate() const override { return false; }

private:
    engine::Ref<engine::Animator> _anim;
    bool _activeAndVisible = false; // the coin can be caught
    engine::Ref<StatePersister> _sp;
};
