// The start screen on the real scene: the first start, the play lock, the end-of-game node of
// each mode and result, the back key, sharing and the settings panel.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "content/GameScene.h"
#include "core/Constants.h"
#include "core/StatePersister.h"
#include "engine/Audio.h"
#include "engine/storage/RemoteSettings.h"
#include "engine/ui/UiSystem.h"
#include "frontend/ShopUIManager.h"
#include "frontend/StartUIController.h"
#include "gameplay/MainGameManager.h"
#include "platform/Haptics.h"
#include "platform/ShareSheet.h"
#include "services/GameCenterManager.h"
#include "services/SoundManager.h"
#include "support/GameFixture.h"

namespace {

constexpr float kDt = 1.0f / 60;

// Passed to Build by the test that needs the haptics switch. Only the answer of Supported matters,
// so the two effects do nothing. Without such an object the scene gets a null pointer and the
// settings panel drops that switch.
class RumblePad : public platform::Haptics {
public:
    bool Supported() const override { return true; }
    void LightImpact() override {}
    void WarningPulse() override {}
};

// Each test calls Build first, because ui and gm stay null until then. The tests then drive the
// scene through named buttons or direct controller calls, let time pass with Seconds, and read the
// outcome from the objects, the stored state and the two counters.
class StartScreenTest : public tltest::EngineFixture {
protected:
    // Prepares the data folder, builds the scene, sets the start flags and replaces sharing and
    // encoding, all before the single frame at the end. The flags have to be in place by that
    // frame, since it brings up the start screen the tests look at.
    void Build(bool firstStart = false, platform::Haptics* haptics = nullptr) {
        e.persistentDataPath = dir.path;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the scene is built.
        std::ofstream(dir / "levelPack.txt") << R"([[[{"type":"Coin"}]]])";
        scene = content::BuildGameScene(e, haptics);
        ui = scene.ui;
        scene.sp->SetFirstStart(firstStart); // the store marks the very first start when it starts
        scene.sp->SetTutorialFinished(true);
        ui->shareSheet = &sheet;
        // Any non-empty result counts as a picture here. The counter lets a test tell a fresh
        // encode from a reused file.
        ui->encodeJpeg = [this](const std::string&) {
            ++encoded;
            return std::vector<unsigned char>{0xFF, 0xD8, 0xFF, 0xD9};
        };
        gm = scene.gm;
        gm->onLevelBuilt.Subscribe([this](int, int, int) { ++levelsStarted; });
        Frames(1, kDt);
    }
    // Rounds to the nearest whole frame: 1.1 s gives 66 frames and 0.5 s gives 30. Without the
    // added half, a quotient that lands just under a whole number would lose a frame in the cast.
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f), kDt); }
    // The first live object with this name decides, and it counts as active only if its parents
    // are too. An unknown name also gives false, so a misspelt name would slip through an
    // EXPECT_FALSE.
    bool Active(const std::string& name) const {
        for (const auto& o : e.objects())
            if (o->name() == name && !o->isDestroyed()) return o->activeInHierarchy();
        return false;
    }
    // Presses by object name through the UI system, which can refuse, unlike a direct call to the
    // controller's handler. The reason for a refusal is kept in lastWhy; a later success does not
    // clear it.
    bool Press(const std::string& name) {
        std::string why;
        const bool ok = engine::ui::Press(e, name, &why);
        if (!ok) lastWhy = why;
        return ok;
    }
    std::string lastWhy;
    // A label that is not wired up reads as "?", so the comparison fails with a readable message
    // instead of following a null reference.
    std::string Text(const engine::Ref<engine::ui::Text>& t) const { return t ? t->text : "?"; }
    // The sound manager's first source plays the music.
    engine::AudioSource* MusicSource() const {
        return scene.sound->gameObject().GetComponents<engine::AudioSource>().at(0);
    }

    content::GameScene scene;
    StartUIController* ui = nullptr;
    MainGameManager* gm = nullptr;
    platform::ClipboardShareSheet sheet;
    int encoded = 0;
    int levelsStarted = 0;
};

TEST_F(StartScreenTest, TheFirstStartShowsOnlyPlayAndTheNotice) {
    Build(/*firstStart=*/true);
    EXPECT_TRUE(Active("GDPRText"));
    EXPECT_TRUE(Active("PlayButton"));
    for (const char* hidden :
         {"PlayPongButton", "GiftButton", "SkinBtnTr", "CoinsButton", "GCButton", "SettingsButton", "LevelText"})
        EXPECT_FALSE(Active(hidden)) << hidden;
    EXPECT_FALSE(scene.sp->firstStartDontShowUI);
    EXPECT_EQ(Text(ui->_playText), "PLAY");

    // The first run's end brings the buttons back; the level label and endless come with ShowUI.
    scene.sp->gameType = GameType::Story;
    // The game type is set first because it selects which result node is shown; false means the
    // run was lost.
    ui->ShowEndGameNode(false);
    // This still holds although firstStartDontShowUI was already cleared above, so the two flags
    // cannot replace each other.
    EXPECT_TRUE(scene.sp->WasFirstStart());
    EXPECT_FALSE(Active("GDPRText"));
    for (const char* shown : {"GiftButton", "SkinBtnTr", "CoinsButton", "GCButton", "SettingsButton"})
        EXPECT_TRUE(Active(shown)) << shown;
    ui->ShowUI();
    Seconds(0.5f);
    EXPECT_TRUE(Active("LevelText"));
    EXPECT_TRUE(Active("PlayPongButton"));
}

TEST_F(StartScreenTest, ThePlayLockLetsOneRunStartUntilTheMenuIsBack) {
    Build();
    Seconds(1.1f);
    ASSERT_TRUE(Press("PlayButton"));
    EXPECT_FALSE(Press("PlayButton")) << "the Play button is no longer interactable";
    // Direct calls skip the button's interactable check, so only the lock itself can stop these
    // two.
    ui->PlayButtonPressed(); // a second tap that got through anyway
    ui->PongButtonPressed();
    EXPECT_TRUE(ui->playLocked());
    Seconds(1.5f);
    // One level built, one match counted and a type that is still Story show that neither the
    // second tap nor the endless button got through.
    EXPECT_EQ(levelsStarted, 1);
    EXPECT_EQ(scene.sp->gameType, GameType::Story);
    EXPECT_EQ(scene.sp->MatchesCount(), 1);

    ui->ShowUI();
    // Brackets the one-second lock: still held after 0.9 s, released by 1.1 s in total.
    Seconds(0.9f);
    EXPECT_TRUE(ui->playLocked());
    Seconds(0.2f);
    EXPECT_FALSE(ui->playLocked());
    EXPECT_TRUE(ui->_playButton->interactable());
}

// While the play lock holds after a run, neither play button takes a press (it would click and
// do nothing); once it lets go, the first press starts the run.
TEST_F(StartScreenTest, NoPlayButtonTakesAPressThatTheLockWouldLose) {
    Build();
    Seconds(1.1f);
    ASSERT_TRUE(Press("PlayPongButton")) << lastWhy; // an endless run, which takes the lock
    Seconds(0.5f);
    ASSERT_EQ(scene.sp->gameState, GameState::GameRunning);
    scene.sp->gameState = GameState::GameStartScreen; // the run is over (as its end leaves it)
    ui->ShowUI(); // and the menu is back: the lock holds for a second more
    for (const float step : {0.1f, 0.4f, 0.4f}) { // 0.1, 0.5 and 0.9 s after the menu came back
        Seconds(step);
        ASSERT_TRUE(ui->playLocked());
        for (const char* b : {"PlayPongButton", "PlayButton"})
            EXPECT_FALSE(Press(b)) << b << " looks ready (and clicks) while the lock holds";
    }
    Seconds(0.3f);
    ASSERT_FALSE(ui->playLocked());
    ASSERT_TRUE(Press("PlayPongButton")) << lastWhy;
    Seconds(0.1f);
    EXPECT_EQ(scene.sp->gameType, GameType::Pong);
    EXPECT_EQ(scene.sp->gameState, GameState::GameRunning) << "the first press after the lock starts the run";
}

TEST_F(StartScreenTest, TheEndOfGameNodeShowsEachResult) {
    Build();
    std::vector<std::pair<std::string, int64_t>> reports;
    scene.boards->OnReported.Subscribe([&reports](const std::string& b, int64_t v) { reports.emplace_back(b, v); });
    // The label may hold any phrase of the list, in capitals, so each phrase is upper-cased before
    // comparing. The cast to unsigned char is needed because toupper is undefined for negative
    // char values.
    auto inPhrases = [](const std::string& shown, const auto& phrases) {
        for (const char* p : phrases) {
            std::string up = p;
            for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (up == shown) return true;
        }
        return false;
    };

    scene.sp->gameType = GameType::Story;
    ui->ShowEndGameNode(true);
    EXPECT_TRUE(Active("VectoryStoryNode"));
    EXPECT_FALSE(Active("DefeatStoryNode"));
    EXPECT_FALSE(Active("ScorePongNode"));
    EXPECT_TRUE(inPhrases(Text(ui->_victoryText), Constants::kVictoryPhrases)) << Text(ui->_victoryText);
    EXPECT_EQ(Text(ui->_playText), "PLAY");
    EXPECT_EQ(ui->_endGameNodeImage->color, ui->_endGameNodeVictoryColor);

    // Called on top of the victory with no reset between, so it must also switch the earlier node
    // off.
    ui->ShowEndGameNode(false);
    EXPECT_FALSE(Active("VectoryStoryNode"));
    EXPECT_TRUE(Active("DefeatStoryNode"));
    EXPECT_TRUE(inPhrases(Text(ui->_defeatText), Constants::kDefeatPhrases)) << Text(ui->_defeatText);
    EXPECT_EQ(Text(ui->_playText), "REPLAY");
    EXPECT_EQ(ui->_endGameNodeImage->color, ui->_endGameNodeDefeatColor);

    // Endless: a new best is stored, marked and reported; an equal score is not a record.
    scene.sp->gameType = GameType::Pong;
    // The best is 4 and the run scored 6, so 6 becomes the new best and goes to both labels.
    scene.sp->SetBestScore(4);
    gm->currentScore = 6;
    ui->ShowEndGameNode(false);
    EXPECT_TRUE(Active("ScorePongNode"));
    EXPECT_FALSE(Active("DefeatStoryNode"));
    EXPECT_TRUE(Active("ScoreBackBestLabel"));
    EXPECT_EQ(scene.sp->BestScore(), 6);
    EXPECT_EQ(Text(ui->scoreCurBackText), "6");
    EXPECT_EQ(Text(ui->scoreBestBackText), "6");
    // The text is left over from the story defeat above, so this check depends on the order of the
    // calls.
    EXPECT_EQ(Text(ui->_playText), "REPLAY") << "an endless result leaves the label";
    bool coinsBoard = false;
    // Reports may come for several boards, so the loop looks for one matching pair and does not
    // rely on count or order.
    for (const auto& [b, v] : reports) coinsBoard |= b == "COINS_LEADERBOARD" && v == 6;
    EXPECT_TRUE(coinsBoard);

    // The score is still 6 and the best is now 6 as well. With the old reports cleared, any entry
    // would come from this second call.
    reports.clear();
    ui->ShowEndGameNode(false);
    EXPECT_FALSE(Active("ScoreBackBestLabel"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(StartScreenTest, TheBackKeyClosesOneWindowAtATime) {
    Build();
    Seconds(1);
    ASSERT_TRUE(Press("SettingsButton")) << lastWhy;
    ui->_skinsShopNode = e.CreateObject("SkinsShop"); // the shop's window arrives with the economy
    ui->OpenSkins();
    // Each push is followed by one frame, so each stands for one key press: the first closes the
    // settings, the second the shop.
    e.input.keysDown.push_back("escape");
    Frames(1, kDt);
    EXPECT_FALSE(Active("SettingsPopupNode"));
    EXPECT_TRUE(Active("SkinsShop"));
    e.input.keysDown.push_back("escape");
    Frames(1, kDt);
    EXPECT_FALSE(Active("SkinsShop"));
}

TEST_F(StartScreenTest, SharingFillsInTheScoreAndWritesThePictureOnce) {
    Build();
    // The text repeats {0} and adds another placeholder and percent signs, to show that it is
    // never run through a formatter.
    e.remote().Set(Constants::kShareStringParseKey, "{0} points! {0}? %s {1} %n");
    gm->currentScore = 12;
    ui->ShareButtonPressed();
    ui->ShareButtonPressed();
    ASSERT_EQ(sheet.shareCount(), 2u);
    ASSERT_NE(sheet.last(), nullptr);
    EXPECT_EQ(sheet.last()->text, "12 points! 12? %s {1} %n") << "only {0} is replaced, nothing is a format";
    EXPECT_EQ(sheet.last()->imagePath, dir / "icon.jpg");
    EXPECT_EQ(sheet.last()->chooserTitle, "Select sharing app");
    EXPECT_EQ(encoded, 1) << "a second share reuses the picture";
    EXPECT_TRUE(std::filesystem::exists(dir / "icon.jpg"));
}

TEST_F(StartScreenTest, AShareWithoutAPictureIsNotOpened) {
    Build();
    // Replaces the encoder after Build, which installs its own. An empty result means no picture,
    // so neither a file nor a share may follow.
    ui->encodeJpeg = [](const std::string&) { return std::vector<unsigned char>{}; };
    ui->ShareButtonPressed();
    EXPECT_EQ(sheet.last(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "icon.jpg"));
}

TEST_F(StartScreenTest, SettingsSwitchesFlipTheStoredValuesAndTheirIcons) {
    RumblePad pad;
    Build(false, &pad);
    Seconds(1);
    ASSERT_TRUE(Press("SettingsButton"));
    EXPECT_TRUE(Active("HapticsButton"));
    EXPECT_EQ(ui->soundIcon->sprite, ui->settingsIcons[0]);
    EXPECT_EQ(ui->musicIcon->sprite, ui->settingsIcons[2]);
    EXPECT_EQ(ui->notifIcon->sprite, ui->settingsIcons[4]);
    EXPECT_EQ(ui->hapticsIcon->sprite, ui->settingsIcons[7]) << "haptics start off";

    // One row per switch: its button, the getter of the stored value, the icon index expected
    // after a single press, and the image that shows it.
    struct Case {
        const char* button;
        bool (StatePersister::*value)() const;
        int icon;
        const engine::Ref<engine::ui::Image> StartUIController::*image;
    };
    // Icons come in on/off pairs, so sound goes from 0 to 1 and notifications from 4 to 5, while
    // haptics start off and go from 7 to 6.
    const Case cases[] = {
        {"SoundButton", &StatePersister::SoundEnabled, 1, &StartUIController::soundIcon},
        {"NotifButton", &StatePersister::NotificationsEnabledByUser, 5, &StartUIController::notifIcon},
        {"HapticsButton", &StatePersister::HapticsEnabled, 6, &StartUIController::hapticsIcon},
    };
    for (const Case& c : cases) {
        const bool before = (scene.sp->*c.value)();
        ASSERT_TRUE(Press(c.button)) << c.button;
        EXPECT_NE((scene.sp->*c.value)(), before) << c.button;
        EXPECT_EQ((ui->*c.image)->sprite, ui->settingsIcons[static_cast<size_t>(c.icon)]) << c.button;
        // Off and on read at a glance: the word at the row's end, and a dimmed icon when off.
        const engine::ui::Text& state = *ui->settingsStates[static_cast<size_t>(c.icon / 2)];
        EXPECT_EQ(state.text, before ? "OFF" : "ON") << c.button;
        EXPECT_EQ(state.color, before ? StartUIController::kSwitchOff : StartUIController::kSwitchOn) << c.button;
        EXPECT_EQ((ui->*c.image)->color.a < 1, before) << c.button << ": dimmed when off";
    }
    // Music stops at once and starts again.
    scene.sound->PlayMusic();
    // Music is tested apart from the table because its switch also acts on the playing source. It
    // was started just before, so that the stop can be seen.
    ASSERT_TRUE(Press("MusicButton"));
    EXPECT_FALSE(scene.sp->MusicEnabled());
    EXPECT_FALSE(MusicSource()->isPlaying());
    ASSERT_TRUE(Press("MusicButton"));
    EXPECT_TRUE(MusicSource()->isPlaying());

    ASSERT_TRUE(Press("SettingsCloseButton"));
    EXPECT_FALSE(Active("SettingsPopupNode"));
}

TEST_F(StartScreenTest, TheShopsOwnSettingsFlipTheSwitchesButLeaveTheMusicAlone) {
    Build();
    engine::GameObject* holder = e.CreateObject("ShopSettings");
    auto* shop = holder->AddComponent<ShopUIManager>();
    shop->settingsCanvas = e.CreateObject("ShopSettingsCanvas");
    shop->soundSettingsIcon = e.CreateObject("ShopSound")->AddComponent<engine::ui::Image>();
    shop->musicSettingsIcon = e.CreateObject("ShopMusic")->AddComponent<engine::ui::Image>();
    shop->soundEnabledIcon = "s_on";
    shop->soundDisabledIcon = "s_off";
    shop->musicEnabledIcon = "m_on";
    shop->musicDisabledIcon = "m_off";
    shop->SettingsButtonPressed();
    EXPECT_FALSE(shop->settingsCanvas->activeSelf());
    // Started before the press, so the last check can tell that only the stored value and the icon
    // changed.
    scene.sound->PlayMusic();
    shop->MusicButtonPressed();
    shop->SoundButtonPressed();
    EXPECT_FALSE(scene.sp->MusicEnabled());
    EXPECT_FALSE(scene.sp->SoundEnabled());
    EXPECT_EQ(shop->soundSettingsIcon->sprite, "s_off");
    EXPECT_EQ(shop->musicSettingsIcon->sprite, "m_off");
    EXPECT_TRUE(MusicSource()->isPlaying()) << "this panel does not stop the music";
}

TEST_F(StartScreenTest, WithoutHapticsThePanelLosesItsSwitchAndShrinks) {
    Build();
    EXPECT_FALSE(ui->hapticsSupported);
    // Reads the button's own flag, so the result does not depend on whether the panel around it is
    // open.
    EXPECT_FALSE(ui->_hapticsButton->activeSelf());
    EXPECT_FLOAT_EQ(ui->_settingsBG->sizeDelta.y, 859);
    EXPECT_FLOAT_EQ(ui->_settingsButContainer->sizeDelta.y, 657);
    EXPECT_FLOAT_EQ(ui->_settingsBG->sizeDelta.x, 900) << "widths kept";
}

TEST_F(StartScreenTest, TheLevelLabelCountsFromOneAndTheDebugButtonsStopAtZero) {
    Build();
    EXPECT_EQ(Text(ui->_levelText), "LEVEL 1");
    // The stored level counts from zero: at 0 the minus changes nothing, and two pluses reach 2,
    // shown as LEVEL 3. The handlers are called directly because their buttons are hidden.
    ui->DebugMinusLevel();
    EXPECT_EQ(scene.sp->CurrentLevel(), 0);
    ui->DebugPlusLevel();
    ui->DebugPlusLevel();
    EXPECT_EQ(Text(ui->_levelText), "LEVEL 3");
    EXPECT_FALSE(Active("DebugPlusLevelButton")) << "hidden outside development builds";
}

} // namespace
