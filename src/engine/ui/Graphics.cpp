#include "engine/ui/Graphics.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

void Walk(const GameObject& go, const GameObject& root, std::vector<Graphic>& out) {
    if (go.isDestroyed() || !go.activeSelf()) return;
    if (&go != &root && go.GetComponent<Canvas>()) return;
    if (auto* rt = go.GetComponent<RectTransform>()) {
        for (const auto& c : go.components()) {
            if ((dynamic_cast<Image*>(c.get()) || dynamic_cast<Text*>(c.get())) && c->isActiveAndEnabled())
                out.push_back({c.get(), rt});
        }
    }
    for (const GameObject* ch : go.children()) Walk(*ch, root, out);
}

} // namespace

std::vector<Canvas*> CanvasesInDrawOrder(Engine& e) {
    std::vector<Canvas*> all = e.FindObjectsOfType<Canvas>();
    std::erase_if(all, [](Canvas* c) { return !c->isActiveAndEnabled(); });
    std::stable_sort(all.begin(), all.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return all;
}

void CollectGraphics(Canvas& canvas, std::vector<Graphic>& out) {
    const GameObject& root = canvas.gameObject();
    if (!root.activeInHierarchy()) return;
    Walk(root, root, out);
}

} // namespace engine::ui
