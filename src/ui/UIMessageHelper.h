// Relays events placed on animation clips as named messages to other objects (see
// MessageReceiver): one for the clip's start, one for its end, and a list of further ones
// picked by index. Empty targets, empty names and indexes past the list send nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/Object.h"

class UIMessageHelper : public engine::Component {
public:
    std::string onAnimationCompleteMessage; // sent at the clip's end
    engine::Ref<engine::GameObject> onAnimationCompleteTarget;
    std::string onAnimationStartedMessage; // sent at the clip's start
    engine::Ref<engine::GameObject> onAnimationStartedTarget;
    std::vector<std::string> anotherMessages; // sent by AnotherMessage(index)
    engine::Ref<engine::GameObject> anotherMessageTarget;

    bool WantsUpdate() const override { return false; }

    void OnAnimationStarted();
    void OnAnimationComplete();
    void AnotherMessage(int messageIndex);
};
