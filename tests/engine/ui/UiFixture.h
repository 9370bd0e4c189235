// A fresh engine with one canvas on the 1080 x 1920 reference screen (one canvas unit to the
// pixel), and helpers to put elements on it and to touch them.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace tltest {

class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        e.log.echoToStderr = false;
        canvas = MakeCanvas("Canvas", 0);
    }

    engine::ui::Canvas* MakeCanvas(const std::string& name, int order) {
        engine::GameObject* go = e.CreateObject(name);
        auto* c = go->AddComponent<engine::ui::Canvas>();
        c->sortingOrder = order;
        return c;
    }

    // A pointed element of `size` whose centre is `pos` from the parent's centre.
    engine::ui::RectTransform* Element(const std::string& name, engine::GameObject* parent, engine::Vec2 pos,
                                       engine::Vec2 size) {
        engine::GameObject* go = e.CreateObject(name, parent ? parent : &canvas->gameObject());
        auto* rt = go->AddComponent<engine::ui::RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    engine::ui::Image* ImageAt(const std::string& name, engine::GameObject* parent, engine::Vec2 pos,
                               engine::Vec2 size = {200, 200}) {
        return Element(name, parent, pos, size)->gameObject().AddComponent<engine::ui::Image>();
    }
    // A button that counts its clicks.
    engine::ui::Button* ButtonAt(const std::string& name, engine::Vec2 pos, int* clicks) {
        engine::ui::Image* img = ImageAt(name, nullptr, pos);
        auto* b = img->gameObject().AddComponent<engine::ui::Button>();
        if (clicks) b->onClick.Subscribe([clicks] { ++*clicks; });
        return b;
    }

    // The view point (0..1) of a canvas point relative to the screen's centre.
    static engine::Vec2 View(engine::Vec2 fromCentre) {
        return {0.5f + fromCentre.x / 1080, 0.5f + fromCentre.y / 1920};
    }

    // One frame with a tap (press and release in the frame) at a point from the screen's centre.
    void Tap(engine::Vec2 fromCentre) {
        e.input.pointerDown = true;
        e.input.pointerPos = View(fromCentre);
        Step();
    }
    void Step() { e.Step(1.0f / 60); }

    engine::Engine e;
    engine::ui::Canvas* canvas = nullptr;
};

} // namespace tltest
