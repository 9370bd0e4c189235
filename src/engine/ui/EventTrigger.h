// Pointer callbacks set from code on any interface element (a panel that closes when tapped
// outside its window, a text whose links open pages).
#pragma once

#include <functional>
#include <vector>

#include "engine/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

class EventTrigger : public Component, public IPointerHandler {
public:
    using Callback = std::function<void(const PointerEventData&)>;
    std::vector<Callback> onDown, onUp, onEnter, onExit, onClick;

    bool WantsUpdate() const override { return false; }

    void OnPointerDown(const PointerEventData& d) override { Run(onDown, d); }
    void OnPointerUp(const PointerEventData& d) override { Run(onUp, d); }
    void OnPointerEnter(const PointerEventData& d) override { Run(onEnter, d); }
    void OnPointerExit(const PointerEventData& d) override { Run(onExit, d); }
    void OnPointerClick(const PointerEventData& d) override { Run(onClick, d); }

private:
    // A callback may add or remove callbacks: run a copy.
    static void Run(std::vector<Callback> list, const PointerEventData& d) {
        for (auto& f : list)
            if (f) f(d);
    }
};

} // namespace engine::ui
