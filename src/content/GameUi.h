// The interface of the game scene that the runs need: the canvas over the field, the level
// progress bar at the top, the revive offer and the curtain. Laid out on the 1080 x 1920
// reference canvas; object names follow the fields that refer to them.
#pragma once

#include "engine/Engine.h"
#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

class MainGameManager;
class ProgressBarController;
class StartUIController;

namespace content {

// The interface's colours.
namespace uicolor {
inline constexpr engine::Color kWhite{1, 1, 1, 1};
inline constexpr engine::Color kInk{0.106f, 0.106f, 0.184f, 1}; // the outlines' dark
inline constexpr engine::Color kPanel{0.16f, 0.16f, 0.36f, 1};
inline constexpr engine::Color kDim{0.1f, 0.1f, 0.22f, 1};
inline constexpr engine::Color kCyan{0.24f, 0.96f, 1.0f, 1};
inline constexpr engine::Color kGold{1.0f, 0.78f, 0.24f, 1};
inline constexpr engine::Color kGreen{0.35f, 0.85f, 0.45f, 1};
inline constexpr engine::Color kPurple{0.56f, 0.36f, 1.0f, 1};
inline constexpr engine::Color kRed{0.89f, 0.22f, 0.25f, 1};
inline constexpr engine::Color kSky{0.24f, 0.62f, 0.95f, 1};
inline constexpr engine::Color kCoral{1.0f, 0.42f, 0.36f, 1};
inline constexpr engine::Color kDimmer{0.05f, 0.05f, 0.12f, 0.72f}; // over the screen behind a popup
} // namespace uicolor

// The canvas everything of the interface hangs under.
engine::GameObject* BuildUiCanvas(engine::Engine& e, const char* name, int sortingOrder);

// A pointed element of `size` canvas units, its centre `pos` from its anchor.
engine::ui::RectTransform* UiElement(engine::Engine& e, const char* name, engine::GameObject* parent,
                                     engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size);
// An element stretched over its parent.
engine::ui::RectTransform* UiStretch(engine::Engine& e, const char* name, engine::GameObject* parent);
// A picture on an element (no sprite: a plain rectangle of the colour).
engine::ui::Image* UiImage(engine::ui::RectTransform* rt, const std::string& sprite, engine::Color color,
                           bool raycast = false);
// A pointed element with a text on it.
engine::ui::Text* UiText(engine::Engine& e, const char* name, engine::GameObject* parent, engine::Vec2 anchor,
                         engine::Vec2 pos, engine::Vec2 size, float fontSize, const std::string& text,
                         engine::Color color = {1, 1, 1, 1}, const char* font = "display");

// The level's progress bar along the top of the screen (starts inactive).
ProgressBarController* BuildProgressBar(engine::Engine& e, engine::GameObject& canvas);
// The revive offer (starts inactive); returns the popup's object.
engine::GameObject* BuildRevivePopup(engine::Engine& e, engine::GameObject& canvas, StartUIController* ui);
// The card of a run the player paused (starts closed): its button lets the run go on after the count.
engine::GameObject* BuildPauseCard(engine::Engine& e, engine::GameObject& canvas, MainGameManager* gm);
// The curtain: a picture over the whole screen on its own top canvas, driven by GlobalSplash.
void BuildSplash(engine::Engine& e);

} // namespace content
