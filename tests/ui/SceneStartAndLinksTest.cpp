// The start scene's loader, clickable links in interface texts and the sprite-digit score.
#include <gtest/gtest.h>

#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/GameFixture.h"
#include "ui/BitmapText.h"
#include "ui/NextSceneLoader.h"
#include "ui/ScoreController.h"
#include "ui/TextLinkHandle.h"

namespace {

constexpr float kDt = 1.0f / 60;

class SceneStartTest : public tltest::EngineFixture {
protected:
    void SetUp() override {
        // The builder runs when the scene is switched to, so the counter tells both whether and
        // how often that happened.
        e.RegisterScene("Game", [this](engine::Engine& en) {
            en.CreateObject("GameRoot");
            ++built;
        });
        keeper = e.CreateObject("Keeper");
        keeper->MarkDontDestroyOnLoad();
        loader = e.CreateObject("Loader")->AddComponent<NextSceneLoader>();
        // Set before any frame has run. A test may still change it after SetUp, as the one with
        // the unknown scene does.
        loader->sceneToLoad = "Game";
    }
    int built = 0;
    engine::GameObject* keeper = nullptr;
    NextSceneLoader* loader = nullptr;
};

TEST_F(SceneStartTest, SwitchesToTheGameSceneOnceItIsReady) {
    e.Step(kDt);
    EXPECT_EQ(e.targetFrameRate, 60);
    EXPECT_FALSE(e.multiTouchEnabled);
    ASSERT_NE(loader->sceneLoading, nullptr);
    EXPECT_FALSE(loader->sceneLoading->allowSceneActivation) << "held back until the loader lets it go";
    // Starts at 1 for the step already made above. The limit of 20 ends the loop if the switch
    // never comes, so the test fails instead of hanging.
    int frames = 1;
    while (!built && frames < 20) {
        e.Step(kDt);
        ++frames;
    }
    EXPECT_EQ(built, 1);
    EXPECT_LE(frames, 4) << "a scene with nothing to load switches within a few frames";
    EXPECT_NE(e.Find("GameRoot"), nullptr);
    EXPECT_EQ(e.Find("Loader"), nullptr) << "the start scene is gone";
    EXPECT_NE(e.Find("Keeper"), nullptr) << "what survives loads stays";
}

TEST_F(SceneStartTest, TheEnginesSplashHoldsTheSwitch) {
    e.splashScreenShowing = true;
    // Thirty frames are far more than the four that suffice without a splash, so the splash alone
    // can be what holds the scene back.
    for (int i = 0; i < 30; ++i) e.Step(kDt);
    EXPECT_EQ(built, 0);
    e.splashScreenShowing = false;
    for (int i = 0; i < 3; ++i) e.Step(kDt);
    EXPECT_EQ(built, 1);
}

TEST_F(SceneStartTest, AnUnknownSceneLoadsNothing) {
    loader->sceneToLoad = "Nowhere";
    for (int i = 0; i < 10; ++i) e.Step(kDt);
    EXPECT_EQ(built, 0);
    EXPECT_EQ(loader->sceneLoading, nullptr);
    EXPECT_TRUE(Logged("Scene 'Nowhere' is not known"));
}

// ---- links -------------------------------------------------------------------------------------

class TextLinkTest : public tltest::EngineFixture {
protected:
    void SetUp() override {
        engine::GameObject* canvas = e.CreateObject("Canvas");
        canvas->AddComponent<engine::ui::Canvas>();
        engine::GameObject* g = e.CreateObject("Notice", canvas);
        auto* rt = g->AddComponent<engine::ui::RectTransform>();
        // The box lies centred on the screen, so it covers 40 to 1040 across and 860 to 1060 in
        // height. A tap at height 960 is on the line of text and one at 1500 is outside.
        rt->sizeDelta = {1000, 200};
        text = g->AddComponent<engine::ui::Text>();
        text->fontSize = 60;
        // CharX counts along a single line from the left edge, so it depends on this and on the
        // left alignment.
        text->wrap = false;
        text->align = engine::ui::Text::Align::Left;
        text->text = R"(See <link="policy">Privacy</link> and <link="terms">Terms</link>)";
        links = g->AddComponent<TextLinkHandle>();
        links->onLinkClick().Subscribe([this](const std::string& id, const std::string& t, int index) {
            // Joined into one string, so a single comparison covers id, text and index, and the
            // size of the list gives the number of clicks.
            clicks.push_back(id + "|" + t + "|" + std::to_string(index));
        });
    }
    // A tap at a canvas point of the 1080 x 1920 screen.
    void TapAt(float x, float y) {
        e.input.pointerDown = true;
        // The pointer position is a fraction of the screen, not a pixel.
        e.input.pointerPos = {x / 1080, y / 1920};
        e.Step(kDt);
    }
    // The canvas point of the middle of the n-th character of the visible text.
    float CharX(int n) const {
        const float left = 540 - 500;
        // Each character is taken as 0.55 of the font size wide, 33 pixels at size 60. Tags are
        // not counted: character 6, inside Privacy, has its middle at 40 + 6.5 * 33 = 254.5.
        return left + (static_cast<float>(n) + 0.5f) * 0.55f * 60;
    }
    engine::ui::Text* text = nullptr;
    TextLinkHandle* links = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(TextLinkTest, APressOnALinkReportsItsIdTextAndIndex) {
    // "See Privacy and Terms": Privacy starts at character 4, Terms at 16.
    TapAt(CharX(6), 960);
    TapAt(CharX(18), 960);
    TapAt(CharX(1), 960);  // plain text
    TapAt(CharX(6), 1500); // outside the text
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0], "policy|Privacy|0");
    EXPECT_EQ(clicks[1], "terms|Terms|1");
}

TEST_F(TextLinkTest, ATextWithoutLinksRaisesNothing) {
    text->SetText("No links here");
    // Character 3 is the first letter of "links", so the tap does hit the text and only the lack
    // of a link keeps it silent.
    TapAt(CharX(3), 960);
    EXPECT_TRUE(clicks.empty());
}

// ---- score -------------------------------------------------------------------------------------

class ScoreTest : public tltest::EngineFixture {
protected:
    void SetUp() override {
        engine::GameObject* g = e.CreateObject("Score");
        // Added before the controller, which shows its score through it.
        g->AddComponent<BitmapText>()->fontPrefix = "digit_";
        score = g->AddComponent<ScoreController>();
        // Start runs here, so the tests begin with a wired display and a score of 0.
        e.Step(kDt);
    }
    float ScaleX() const { return score->gameObject().localScale().x; }
    ScoreController* score = nullptr;
};

TEST_F(ScoreTest, AHigherScorePopsTheDisplayAndALowerOneDoesNot) {
    score->SetScore(3);
    EXPECT_TRUE(score->popping());
    for (int i = 0; i < 30; ++i) e.Step(kDt);
    EXPECT_FALSE(score->popping());
    EXPECT_FLOAT_EQ(ScaleX(), 1);

    score->SetScore(5);
    EXPECT_EQ(score->gameObject().GetComponent<BitmapText>()->Text(), "5");
    // A short step stops partway through the growth, before the scale has come back to 1.
    e.Step(0.03f);
    EXPECT_GT(ScaleX(), 1.05f) << "growing towards 1.1";
    // The first pop has left the scale above 1 at this point. The new one must still end at 1 and
    // not at the scale it found.
    score->SetScore(6); // a new pop replaces the running one
    for (int i = 0; i < 30; ++i) e.Step(kDt);
    EXPECT_FLOAT_EQ(ScaleX(), 1);

    score->ResetScore();
    EXPECT_FALSE(score->popping());
    EXPECT_EQ(score->Score(), 0);
    EXPECT_EQ(score->gameObject().GetComponent<BitmapText>()->Text(), "0");
    // The score is already 0 after the reset, and an equal score does not pop either.
    score->SetScore(0);
    EXPECT_FALSE(score->popping());
}

} // namespace
