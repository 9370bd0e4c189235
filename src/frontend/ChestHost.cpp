/*
 * Two stateless helpers: one formats a countdown, the other locates an element on the canvas.
 */
#include "frontend/ChestHost.h"

#include <cstdio>

#include "engine/ui/RectTransform.h"

std::string ChestHost::CountdownText(int t) {
    if (t < 0) t = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t / 3600, (t % 3600) / 60, t % 60);
    return buf;
}

engine::Vec2 ChestHost::CanvasPosition(const engine::GameObject& element) {
    // An element without a RectTransform takes its nearest ancestor's centre.
    for (const engine::GameObject* g = &element; g; g = g->parent())
        if (const auto* rt = g->GetComponent<engine::ui::RectTransform>()) return rt->WorldRect().Center();
    return {};
}
