// Named messages between scene objects.
//
// Animation events, tween completions and a few helpers call an operation by its name on
// another object ("ScaleDownNow", "OnAnimationgComplete"), without knowing which component
// answers it. DeliverMessage hands the name to every component of the object that implements
// IMessageHandler; each one answers the names it knows and ignores the rest. Scene code that
// wants to react to a name without writing a component puts a MessageReceiver on the object
// and binds the name to a function.
//
// A message that no component answers is written to the log as a warning, so a typo in scene
// data shows up. Components hear messages whether they are enabled or not, and on inactive
// objects too (a tween that finishes while its object is hidden still lands its message);
// destroyed objects hear nothing.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/Object.h"

class IMessageHandler {
public:
    // True when this component has an operation of that name (and has run it).
    virtual bool HandleMessage(const std::string& message) = 0;
    virtual ~IMessageHandler() = default;
};

// Binds message names to functions on its object.
class MessageReceiver : public engine::Component, public IMessageHandler {
public:
    std::map<std::string, std::function<void()>> handlers; // message name -> what it runs

    void On(const std::string& message, std::function<void()> fn) { handlers[message] = std::move(fn); }

    bool WantsUpdate() const override { return false; }
    bool HandleMessage(const std::string& message) override;
};

// Delivers `message` to every handler on `target`; false (and a warning in the log) when none
// answered it.
bool DeliverMessage(engine::GameObject& target, const std::string& message);
