// The service locator: one reference to each long-lived manager. Each manager writes itself
// here when it is created; the locator itself does nothing on creation.
#pragma once

#include "core/Singleton.h"

class StatePersister;
class SoundManager;
class LevelsDBManager;
class GameCenterManager;

class Toolbox : public Singleton<Toolbox> {
public:
    static const char* FullTypeName() { return "Toolbox"; }
    bool WantsUpdate() const override { return false; }

    engine::Ref<StatePersister> statePersister;
    engine::Ref<SoundManager> soundManager;
    engine::Ref<LevelsDBManager> levelsDbManager;
    engine::Ref<GameCenterManager> gameCenterManager;
};
