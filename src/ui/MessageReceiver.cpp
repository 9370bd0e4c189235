#include "ui/MessageReceiver.h"

#include <vector>

#include "engine/Engine.h"

bool MessageReceiver::HandleMessage(const std::string& message) {
    auto it = handlers.find(message);
    if (it == handlers.end()) return false;
    // The function may rebind names on this receiver: run a copy.
    const std::function<void()> fn = it->second;
    if (fn) fn();
    return true;
}

bool DeliverMessage(engine::GameObject& target, const std::string& message) {
    if (target.isDestroyed()) return false;
    // A handler may add components or destroy things: walk weak handles taken up front.
    std::vector<engine::Ref<engine::Component>> comps;
    for (const auto& c : target.components())
        if (dynamic_cast<IMessageHandler*>(c.get())) comps.emplace_back(c.get());
    bool answered = false;
    for (const auto& ref : comps) {
        engine::Component* c = ref.Get();
        if (!c) continue;
        if (dynamic_cast<IMessageHandler*>(c)->HandleMessage(message)) answered = true;
    }
    if (!answered)
        target.engine().log.Warning("[Message] '" + message + "' sent to '" + target.name() + "' has no receiver");
    return answered;
}
