/*
 * Drives the interface through its input state and checks which objects react and in what order.
 * Tests place images and buttons by their offset from the screen centre, set pointer fields or
 * call Tap, and let Step run a frame that turns the input into events. EventTrigger callbacks
 * append to one list shared by all listened objects, so the order between objects is checked as
 * well as the order within one. Raycasts and presses by name are also called directly, without any
 * pointer input.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/EventTrigger.h"
#include "engine/ui/UiFixture.h"

namespace {

using engine::GameObject;
using engine::Vec2;
using namespace engine::ui;

// Adds an event recorder and a hit query to the shared interface fixture.
class PointerTest : public tltest::UiFixture {
protected:
    // Records what the pointer tells an object, as "Name:event".
    EventTrigger* Listen(GameObject& go) {
        auto* t = go.AddComponent<EventTrigger>();
        // Copied into the callbacks, so recording an event does not need to go back to the object
        // for its name.
        const std::string n = go.name();
        t->onDown.push_back([this, n](const PointerEventData&) { heard.push_back(n + ":down"); });
        t->onUp.push_back([this, n](const PointerEventData&) { heard.push_back(n + ":up"); });
        t->onEnter.push_back([this, n](const PointerEventData&) { heard.push_back(n + ":enter"); });
        t->onExit.push_back([this, n](const PointerEventData&) { heard.push_back(n + ":exit"); });
        t->onClick.push_back([this, n](const PointerEventData&) { heard.push_back(n + ":click"); });
        return t;
    }
    // Takes an offset from the screen centre and returns the name of the object hit, or an empty
    // string when there is none.
    std::string HitAt(Vec2 fromCentre) {
        GameObject* g = Ui(e).Raycast(View(fromCentre));
        return g ? g->name() : "";
    }
    std::vector<std::string> heard;
};

TEST_F(PointerTest, TheTopMostTargetUnderThePointerIsHit) {
    Canvas* top = MakeCanvas("Top", 5);
    ImageAt("Back", nullptr, {0, 0}, {1000, 1000});
    ImageAt("Front", nullptr, {0, 0}, {400, 400});
    ImageAt("Popup", &top->gameObject(), {300, 0}, {200, 200}); // above the first canvas
    ImageAt("Label", nullptr, {-300, 0})->raycastTarget = false;
    ImageAt("Hidden", nullptr, {0, 300})->gameObject().SetActive(false);
    ImageAt("Off", nullptr, {0, -300})->SetEnabled(false);
    ImageAt("Child", e.Find("Back"), {-300, 300}, {100, 100});
    auto* tx = Element("Caption", nullptr, {300, -300}, {200, 100})->gameObject().AddComponent<engine::ui::Text>();
    tx->text = "hi";
    tx->raycastTarget = true;
    ImageAt("OnTheLowerCanvas", nullptr, {300, 0}, {200, 200}); // later sibling, but below Top

    struct Case {
        Vec2 at;
        const char* hit;
    };
    // Sizes are centred on their position: Front reaches 200 from the middle and Back 500. So
    // (150, -150) is still on Front, while 520 lies just outside Back. Popup spans 200 to 400 in
    // x, where Back and OnTheLowerCanvas also lie.
    const Case cases[] = {
        {{0, 0}, "Front"},                             // a later sibling is on top
        {{150, -150}, "Front"},   {{300, 0}, "Popup"}, // a higher canvas first, whatever the hierarchy
        {{-300, 0}, "Back"},                           // not a ray target: seen through
        {{0, 300}, "Back"},                            // inactive object
        {{0, -300}, "Back"},                           // disabled image
        {{-300, 300}, "Child"},                        // children draw over their parent
        {{300, -300}, "Caption"},                      // a text that takes rays
        {{520, 0}, ""},                                // outside everything
    };
    for (const auto& c : cases) EXPECT_EQ(HitAt(c.at), c.hit) << c.at.x << "," << c.at.y;

    // The same point as the Popup case: without the upper canvas, the later sibling on the lower
    // one wins over Back.
    top->SetEnabled(false);
    EXPECT_EQ(HitAt({300, 0}), "OnTheLowerCanvas") << "a disabled canvas is not there";
}

TEST_F(PointerTest, ATapEntersPressesReleasesClicksAndExitsTheHandlerAboveTheHit) {
    engine::ui::Image* panel = ImageAt("Panel", nullptr, {0, 0}, {600, 600});
    ImageAt("Icon", &panel->gameObject(), {0, 0}, {100, 100}); // no handler: the press goes up
    Listen(panel->gameObject());
    Tap({0, 0});
    // Enter comes before down and exit follows the click, all within one tap. The events carry the
    // panel's name although the icon is what lies under the pointer.
    EXPECT_EQ(heard, (std::vector<std::string>{"Panel:enter", "Panel:down", "Panel:up", "Panel:click", "Panel:exit"}));
    heard.clear();
    Step();
    // The panel reaches 300 from the centre, so this tap misses it.
    Tap({500, 0});
    EXPECT_TRUE(heard.empty()) << "nothing without a press on it";
}

TEST_F(PointerTest, AHeldPressClicksOnlyWhenReleasedOnWhatItPressed) {
    Listen(ImageAt("A", nullptr, {-200, 0})->gameObject());
    Listen(ImageAt("B", nullptr, {200, 0})->gameObject());
    // Sets the whole pointer state for one frame, so that a press can be spread over several
    // frames and moved or lost between them.
    auto hold = [&](Vec2 at, bool down, bool held, bool up) {
        e.input.pointerPos = View(at);
        e.input.pointerDown = down;
        e.input.pointerHeld = held;
        e.input.pointerUp = up;
        Step();
    };
    hold({-200, 0}, true, true, false);
    // Holding still adds no events: enter and down are reported once for the press.
    hold({-200, 0}, false, true, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"A:enter", "A:down"}));
    hold({200, 0}, false, true, false); // dragged over to B
    hold({200, 0}, false, false, true); // and released there
    // The release goes to A, which took the press, even though the pointer is over B. B sees the
    // pointer come and go but gets neither up nor click, and A gets no click because the release
    // was elsewhere.
    EXPECT_EQ(heard, (std::vector<std::string>{"A:enter", "A:down", "A:exit", "B:enter", "A:up", "B:exit"}));

    heard.clear();
    hold({-200, 0}, true, true, false);
    hold({-200, 0}, false, false, true);
    EXPECT_EQ(heard, (std::vector<std::string>{"A:enter", "A:down", "A:up", "A:click", "A:exit"}));

    heard.clear();
    hold({-200, 0}, true, true, false);
    hold({-200, 0}, false, false, false); // the backend lost the pointer: no release, no click
    // The press is still closed with up and exit, so A is not left believing it is held, but
    // without a real release there is no click.
    EXPECT_EQ(heard, (std::vector<std::string>{"A:enter", "A:down", "A:up", "A:exit"}));
}

// Reads, during Update, whether the frame's press was taken by the interface.
struct OverUiProbe : engine::Component {
    void Update() override { seen = engine().input.pointerOverUi; }
    bool seen = false;
};

TEST_F(PointerTest, APressOnTheInterfaceIsMarkedForTheGameBeforeItsUpdate) {
    auto* probe = e.CreateObject("Probe")->AddComponent<OverUiProbe>();
    ImageAt("Panel", nullptr, {0, 0});
    Step();
    Tap({0, 0});
    // The probe reads the flag inside Update, so it is true only if the interface handled the
    // press earlier in the same frame.
    EXPECT_TRUE(probe->seen);
    Tap({400, 0});
    EXPECT_FALSE(probe->seen) << "a press on the field";
    EXPECT_FALSE(e.input.pointerOverUi) << "cleared with the frame";
}

TEST_F(PointerTest, ButtonsClickTintAndIgnoreThePointerWhenNotInteractable) {
    int clicks = 0;
    Button* b = ButtonAt("Play", {0, 0}, &clicks);
    std::vector<std::pair<std::string, bool>> changes;
    Ui(e).onInteractableChanged.Subscribe([&](GameObject& g, bool on) { changes.emplace_back(g.name(), on); });
    Step();
    auto* img = b->gameObject().GetComponent<engine::ui::Image>();

    e.input.pointerDown = e.input.pointerHeld = true;
    e.input.pointerPos = View({0, 0});
    Step();
    EXPECT_TRUE(b->isPressed());
    // The image is drawn white when idle, so the red channel shows the tint factor directly.
    EXPECT_FLOAT_EQ(img->DrawnColor().r, 0.8f) << "pressed tint";
    e.input.pointerHeld = false;
    e.input.pointerUp = true;
    Step();
    EXPECT_EQ(clicks, 1);
    // The tint belongs to the pressed state only; the release brings back plain white.
    EXPECT_EQ(img->DrawnColor(), (engine::Color{1, 1, 1, 1}));

    b->SetInteractable(false);
    b->SetInteractable(false); // no change, no event
    EXPECT_FLOAT_EQ(img->DrawnColor().a, 0.5f) << "dimmed";
    Tap({0, 0});
    EXPECT_EQ(clicks, 1) << "a button that is not interactable ignores taps";
    b->SetInteractable(true);
    Tap({0, 0});
    EXPECT_EQ(clicks, 2);
    // Two entries for three calls: the repeated `false` is not reported.
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, bool>>{{"Play", false}, {"Play", true}}));
}

TEST_F(PointerTest, PressByNameClicksOnlyAnActiveInteractableButton) {
    int play = 0, shop = 0;
    ButtonAt("Play", {0, 0}, &play);
    ButtonAt("Shop", {0, 400}, &shop)->gameObject().SetActive(false);
    ButtonAt("Locked", {0, -400}, nullptr)->SetInteractable(false);
    // It covers Play completely, so a pointer tap there would hit the cover instead.
    ImageAt("Cover", nullptr, {0, 0}, {800, 800}); // a press by name does not care what is on top
    Step();
    struct Case {
        const char* name;
        bool ok;
        const char* why;
    };
    // Cover exists but has no button, and it gives the same message as a name that is not in the
    // scene at all.
    const Case cases[] = {
        {"Play", true, ""},
        {"Shop", false, "button 'Shop' is not active"},
        {"Locked", false, "button 'Locked' is not interactable"},
        {"Cover", false, "no button named 'Cover'"},
        {"Nothing", false, "no button named 'Nothing'"},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that the successful case proves the reason is cleared and not just
        // left alone.
        std::string why = "stale";
        EXPECT_EQ(Press(e, c.name, &why), c.ok) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
    EXPECT_EQ(play, 1);
    EXPECT_EQ(shop, 0);
}

TEST_F(PointerTest, ADestroyingClickBetweenFramesIsSafe) {
    int clicks = 0;
    Button* b = ButtonAt("Close", {0, 0}, &clicks);
    // Unloading the scene from inside the click destroys the button, its object and the listener
    // while the press is still being delivered.
    b->onClick.Subscribe([this] { e.UnloadScene(); });
    Listen(b->gameObject());
    Step();
    // The press runs to its end within this call, with no Step in between, and still reports
    // success.
    EXPECT_TRUE(Press(e, "Close"));
    EXPECT_EQ(clicks, 1);
    // The list stops at up: click and exit would have to be delivered to a listener that no longer
    // exists.
    EXPECT_EQ(heard, (std::vector<std::string>{"Close:enter", "Close:down", "Close:up"}))
        << "no calls to what the click destroyed";
    EXPECT_EQ(e.Find("Close"), nullptr) << "gone once the press is over";
}

} // namespace
