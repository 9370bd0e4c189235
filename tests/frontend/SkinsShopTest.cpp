// The skin shop on the real scene: the two filling passes, the refresh with and without the
// badge of affordable characters, the one action button of every kind of row, buying at, below
// and above the price, videos toward a character, selecting, the chest characters marked on
// closing, paging by press and by flick, the character waiting under the menu, and the faults it
// must ride out (a stored row past the table, a cell whose way of getting it has no label for).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/GameScene.h"
#include "core/StatePersister.h"
#include "engine/Renderers.h"
#include "engine/Sprites.h"
#include "engine/storage/PrefsKey.h"
#include "engine/storage/PrefsStore.h"
#include "engine/storage/RemoteSettings.h"
#include "engine/ui/UiSystem.h"
#include "frontend/ScrollControllerNew.h"
#include "frontend/ShopUnit.h"
#include "frontend/SkinsShopController.h"
#include "frontend/StartUIController.h"
#include "gameplay/CharController.h"
#include "platform/LocalAdNetwork.h"
#include "services/AdsManager.h"
#include "services/SoundManager.h"
#include "support/GameFixture.h"

namespace {

// Fixed step of one sixtieth of a second. Seconds() divides by it, so 1.2 s comes to 72 steps, and
// results don't depend on how fast the machine runs.
constexpr float kDt = 1.0f / 60;
// Rows of the table the tests lean on.
constexpr int kLunex = 0, kBolt = 1, kPip = 2, kMochi = 3, kRex = 4, kNova = 5, kRoyal = 7, kCubo = 9, kRandom = 15;

// One launch of the game scene on a fresh engine and data folder; a test with a table of cases
// makes one per case.
struct World {
    World()
        : key(engine::PrefsKey::Random()) {
        e.log.echoToStderr = false;
        // The key stays in the World because OnDisk() needs the same path and the same key to read
        // this file a second time.
        e.prefs().Open(dir / "prefs.dat", key);
        e.sprites().LoadFolder(std::string(TL_SOURCE_DIR) + "/assets/art");
    }
    // Order matters here: the engine is declared last, so it is destroyed first, while the folder
    // object and the key still exist.
    tltest::TempDir dir;
    engine::PrefsKey key;
    engine::Engine e;
};

class SkinsShopTest : public ::testing::Test {
protected:
    ~SkinsShopTest() override { world.reset(); } // the scene goes first: its last events come here
    // A later launch (not the first), so that the skin button is there.
    void Build(int coins = 0, int current = 0, bool videos = true, engine::Vec2 screen = {}) {
        world.reset();
        world = std::make_unique<World>();
        ops.clear();
        sounds.clear();
        engine::Engine& e = world->e;
        if (screen.x > 0) e.input.screenSize = screen;
        e.persistentDataPath = world->dir.path;
        std::ofstream(world->dir / "levelPack.txt") << R"([[[{"type":"Coin"}]]])";
        scene = content::BuildGameScene(e, nullptr);
        ui = scene.ui;
        sp = scene.sp;
        sp->SetFirstStart(false);
        sp->SetTotalCoins(coins);
        sp->SetCurrentCharIndex(current);
        if (AdsManager* ads = AdsManager::Instance())
            if (auto* net = ads->localNetwork())
                net->fill = videos ? platform::AdFill::Always : platform::AdFill::Never;
        shop = ui->_skinsShopNode->GetComponent<SkinsShopController>();
        shop->onShopEvent.Subscribe([this](const SkinsShopController::ShopEvent& ev) { ops.push_back(ev.op); });
        scene.sound->onPlayed.Subscribe([this](const std::string& op) { sounds.push_back(op); });
        Seconds(1.2f); // the menu is up and a video has loaded
    }
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) world->e.Step(dt);
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f), kDt); }
    void Open() {
        ASSERT_TRUE(engine::ui::Press(world->e, "SkinBtnTr"));
        Frames(1, kDt);
    }
    bool Press(const std::string& name) {
        const bool ok = engine::ui::Press(world->e, name);
        Frames(1, kDt);
        return ok;
    }
    // What a fresh launch would read from the file right now.
    engine::PrefsStore OnDisk() const {
        engine::PrefsStore s;
        s.Open(world->dir / "prefs.dat", world->key);
        return s;
    }
    engine::RemoteSettings& Remote() { return world->e.remote(); }
    bool Active(const engine::Ref<engine::GameObject>& g) const { return g && g->activeInHierarchy(); }
    // The one action button shown ("" when none, "many" when more than one).
    std::string ShownButton() const {
        const std::pair<const char*, engine::Ref<engine::GameObject>> all[] = {
            {"BuyButton", shop->_buyButton},           {"BuyForVideosButton", shop->_buyForVideosButton},
            {"SelectButton", shop->_selectButton},     {"SelectedButton", shop->_selectedButton},
            {"NoVideosButton", shop->_noVideosButton}, {"GetFromChestButton", shop->_getFromChestButton}};
        std::string shown;
        for (const auto& [name, g] : all)
            if (Active(g)) shown = shown.empty() ? name : "many";
        return shown;
    }
    std::vector<int> Rows(const std::vector<engine::Ref<ShopUnit>>& cells) const {
        std::vector<int> rows;
        for (const auto& c : cells) rows.push_back(c->globalIndex);
        return rows;
    }
    // A finger dragged across the cells' page from `x0` to `x1` (view fractions) over `frames`.
    void DragPages(float x0, float x1, int frames) {
        engine::Engine& e = world->e;
        const float y = 400.0f / 1920;
        e.input.pointerDown = e.input.pointerHeld = true;
        e.input.pointerPos = {x0, y};
        Frames(1, kDt);
        for (int i = 1; i <= frames; ++i) {
            e.input.pointerHeld = i < frames;
            e.input.pointerUp = i == frames;
            e.input.pointerPos = {x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(frames), y};
            Frames(1, kDt);
        }
    }
    float Position() const { return shop->_scrollRect->horizontalNormalizedPosition(); }

    std::unique_ptr<World> world;
    content::GameScene scene;
    // Plain pointers into the current world's scene. Build() replaces them, so a copy taken before
    // a Build() must not be used after it.
    StartUIController* ui = nullptr;
    StatePersister* sp = nullptr;
    SkinsShopController* shop = nullptr;
    // Declared after `world`, so by default these would be destroyed before it. That is why the
    // destructor resets the world by hand.
    std::vector<std::string> ops, sounds;
};

TEST_F(SkinsShopTest, TheRandomCharacterTakesTheFirstCellAndEveryOtherRowFollowsInOrder) {
    const struct {
        int current; // stored played row
        int shown;   // the row the shop shows and marks as played
    } cases[] = {{kLunex, kLunex}, {kCubo, kCubo}, {kRandom, kRandom}, {99, kLunex} /* past the table */};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        Build(0, c.current);
        Open();
        // Row 15 takes position 0 and pushes the others along by one: row 0 sits at position 1,
        // row 6 at position 7, and row 7 starts the second page.
        EXPECT_EQ(Rows(shop->_charUnitsBlock0), (std::vector<int>{kRandom, 0, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(Rows(shop->_charUnitsBlock1), (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 14}));
        EXPECT_EQ(shop->shownRow(), c.shown);
        for (const auto& cell : shop->_charUnitsBlock1) EXPECT_EQ(cell->shopGroup, 1);
        ShopUnit* played = shop->UnitForRow(c.shown);
        ASSERT_NE(played, nullptr);
        EXPECT_TRUE(played->Current() && played->Selected());
        // Cells are named after their row, not their position. The other tests rely on this when
        // they press "ShopUnit" plus a row number.
        EXPECT_EQ(played->gameObject().name(), "ShopUnit" + std::to_string(c.shown));
        EXPECT_EQ(shop->UnitForRow(kRex)->howToget, HowToGet::FromChest);
        EXPECT_TRUE(shop->UnitForRow(kLunex)->Opened());
        EXPECT_FALSE(shop->UnitForRow(kBolt)->Opened());
        EXPECT_EQ(ShownButton(), "SelectedButton");
    }
}

TEST_F(SkinsShopTest, RowsBeyondTheCellsGetNoneAndTheShopStillWorks) {
    Build();
    // Cutting the second page from 8 cells to 5 leaves 13 cells for 16 rows. Row 15 and rows 0 to
    // 6 fill the first page, rows 7 to 11 the second, and rows 12 to 14 go without.
    shop->_charUnitsBlock1.resize(5); // three cells fewer than rows
    Open();
    EXPECT_EQ(Rows(shop->_charUnitsBlock1), (std::vector<int>{7, 8, 9, 10, 11}));
    EXPECT_EQ(shop->UnitForRow(12), nullptr);
    // Row 11 sits in the last cell left, so this shows that the cells next to the gap still
    // respond.
    EXPECT_TRUE(Press("ShopUnit11"));
    EXPECT_EQ(shop->shownRow(), 11);
}

TEST_F(SkinsShopTest, EveryKindOfRowShowsExactlyItsOneButton) {
    struct Case {
        const char* what;
        int row;
        bool videos;    // a rewarded video can be had
        bool dayUsedUp; // today's videos are used up
        const char* button;
        const char* text; // on the buy or video button
    };
    const Case cases[] = {
        {"the played one", kLunex, true, false, "SelectedButton", ""},
        {"an open one (the subscription's)", kRoyal, true, false, "SelectButton", ""},
        {"for coins, low tier", kBolt, true, false, "BuyButton", "100"},
        {"for coins, high tier", kPip, true, false, "BuyButton", "500"},
        {"for videos", kMochi, true, false, "BuyForVideosButton", "8"},
        {"for videos, none to be had", kMochi, false, false, "NoVideosButton", ""},
        {"for videos, the day's used up", kMochi, true, true, "NoVideosButton", ""},
        {"from chests", kNova, true, false, "GetFromChestButton", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(0, 0, c.videos);
        // With a limit of 1, one counted video uses up the day. An ad can still be had in this
        // case, so the daily limit alone must bring up the "no videos" button.
        if (c.dayUsedUp) {
            Remote().Set("MaxVideosPerDay", 1);
            sp->IncreaseTodayVideosCounter();
        }
        Open();
        ASSERT_TRUE(Press("ShopUnit" + std::to_string(c.row)));
        EXPECT_EQ(ShownButton(), c.button);
        // The text is compared just for the two buttons that carry a number; the empty strings in
        // the other rows of the table are not checked.
        if (std::string(c.button) == "BuyButton") {
            EXPECT_EQ(shop->_buyButtonText->text, c.text);
        }
        if (std::string(c.button) == "BuyForVideosButton") {
            EXPECT_EQ(shop->_buyForVideoButtonText->text, c.text);
        }
        EXPECT_EQ(sp->CurrentCharIndex(), 0) << "pressing a cell only shows it";
    }
}

TEST_F(SkinsShopTest, CellBadgesShowOnlyWhenTheSkinButtonShowedOneAndGoWithTheFirstPress) {
    for (const bool buttonShowedIt : {true, false}) {
        SCOPED_TRACE(buttonShowedIt);
        Build(150); // enough for Bolt (100) and Cubo (100, page 1), not for Pip (500)
        // Set by hand after the menu has run its frames, so it overrides whatever the menu decided
        // by itself from the 150 coins.
        ui->_showingKlichnikForCoins = buttonShowedIt;
        Open();
        EXPECT_EQ(shop->UnitForRow(kBolt)->klichnikShown(), buttonShowedIt);
        EXPECT_FALSE(shop->UnitForRow(kPip)->klichnikShown());
        EXPECT_FALSE(shop->UnitForRow(kLunex)->klichnikShown()) << "open from the start";
        EXPECT_FALSE(shop->UnitForRow(kCubo)->klichnikShown()) << "page 1 has no badges";
        // Opening the shop hands the flag over: the stored state remembers that the badge was
        // shown, and the menu's own flag is cleared.
        EXPECT_EQ(sp->KlichnikShowedForCoins(), buttonShowedIt);
        EXPECT_FALSE(ui->_showingKlichnikForCoins);
        // Rex comes from chests, so pressing him spends nothing. Bolt is still affordable with 150
        // coins, and his badge can only have gone because of the refresh.
        ASSERT_TRUE(Press("ShopUnit" + std::to_string(kRex)));
        EXPECT_FALSE(shop->UnitForRow(kBolt)->klichnikShown()) << "the refresh after a press marks none";
    }
}

TEST_F(SkinsShopTest, BuyingTakesExactlyThePriceOrOpensTheCoinsWindow) {
    const struct {
        int row;
        int coins;
        bool bought;
        int left;
    } cases[] = {{kBolt, 100, true, 0},
                 {kBolt, 99, false, 99},
                 {kBolt, 250, true, 150},
                 {kPip, 499, false, 499},
                 {kPip, 500, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " with " + std::to_string(c.coins));
        Build(c.coins);
        Open();
        ASSERT_TRUE(Press("ShopUnit" + std::to_string(c.row)));
        const engine::Color ink = ui->_skinsShopNode->GetComponent<SkinsShopController>()->_buyButtonText->color;
        EXPECT_EQ(ink == SkinsShopController::kPriceTooDear, !c.bought) << "a price above the balance reads so";
        ASSERT_TRUE(Press("BuyButton"));
        EXPECT_EQ(sp->TotalCoins(), c.left);
        EXPECT_EQ(sp->IfCharOpened(sp->chars[static_cast<size_t>(c.row)].name), c.bought);
        EXPECT_EQ(sp->CurrentCharIndex(), c.bought ? c.row : 0);
        EXPECT_TRUE(Active(ui->_skinsShopNode)) << "the shop stays open";
        EXPECT_EQ(Active(ui->_coinsShopNode), !c.bought);
        if (!c.bought) continue;
        EXPECT_EQ(ShownButton(), "SelectedButton");
        EXPECT_EQ(ui->skinBtnIcon->sprite, sp->chars[static_cast<size_t>(c.row)].shopSprite);
        // Kept on disk at once, the character and the coins together.
        engine::PrefsStore disk = OnDisk();
        EXPECT_EQ(disk.GetInt("TotalScore", -1), c.left);
        EXPECT_TRUE(disk.GetBool(sp->chars[static_cast<size_t>(c.row)].name, false));
        Seconds(1.1f);
        EXPECT_EQ(ui->allCoinsText->text, std::to_string(c.left)) << "the counter counted down";
    }
}

TEST_F(SkinsShopTest, VideosOpenAVideoCharacterWithoutSelectingItOrUsingTheDaysVideos) {
    Build();
    // Lowers the number of videos needed from the 8 seen in the button test to 2, so the count
    // goes 2, 1, open.
    Remote().Set("VideosForOpenChar", 2);
    Open();
    ASSERT_TRUE(Press("ShopUnit" + std::to_string(kMochi)));
    EXPECT_EQ(shop->_buyForVideoButtonText->text, "2");
    // The viewing result is passed in directly, with no ad played. A video closed early must leave
    // the count at 2.
    shop->OnVideoViewed(false); // closed early
    EXPECT_EQ(sp->GetVideosForCharIndex(kMochi), 2);
    shop->OnVideoViewed(true);
    EXPECT_EQ(shop->_buyForVideoButtonText->text, "1");
    EXPECT_EQ(ShownButton(), "BuyForVideosButton");
    // The stored number is how many videos are still needed, not how many were watched.
    EXPECT_EQ(OnDisk().GetInt("MochiVideos", -1), 1) << "each watched video is kept at once";
    shop->OnVideoViewed(true);
    EXPECT_TRUE(sp->IfCharOpened("Mochi"));
    // Unlike a purchase with coins, the last video opens the character but leaves the first one
    // played, so the button offers to select it.
    EXPECT_EQ(ShownButton(), "SelectButton");
    EXPECT_EQ(sp->CurrentCharIndex(), 0);
    EXPECT_EQ(sp->VideosShowedToday(), 0);
    EXPECT_TRUE(shop->UnitForRow(kMochi)->Opened());
}

TEST_F(SkinsShopTest, SelectingPlaysTheCharacterAndClosesTheShop) {
    Build();
    Open();
    ASSERT_TRUE(Press("ShopUnit" + std::to_string(kRoyal)));
    ASSERT_TRUE(Press("SelectButton"));
    EXPECT_EQ(sp->CurrentCharIndex(), kRoyal);
    // Selecting closes the shop, whereas buying leaves it open.
    EXPECT_FALSE(Active(ui->_skinsShopNode));
    EXPECT_EQ(ui->skinBtnIcon->sprite, "char_Royal_shop");
    EXPECT_EQ(ui->mainSkinImg->sprite, "char_Royal_shop");
    // Reopened, the played character is marked and still shown.
    Open();
    EXPECT_EQ(shop->shownRow(), kRoyal);
    EXPECT_EQ(ShownButton(), "SelectedButton");
    EXPECT_TRUE(shop->UnitForRow(kRoyal)->Current());
    EXPECT_FALSE(shop->UnitForRow(kLunex)->Current());
}

// The character standing on the field under the menu is the one the next run plays: on a new
// launch with another character played, and at once when the shop selects or buys one.
TEST_F(SkinsShopTest, TheCharacterWaitingUnderTheMenuWearsTheOneChosenToPlay) {
    const struct {
        const char* what;
        int coins, current;
        std::vector<std::string> presses;
        const char* look;
    } cases[] = {
        {"a launch with Bolt played", 0, kBolt, {}, "char_Bolt"},
        {"Royal selected", 0, kLunex, {"ShopUnit" + std::to_string(kRoyal), "SelectButton"}, "char_Royal"},
        {"Cubo bought", 100, kLunex, {"ShopUnit" + std::to_string(kCubo), "BuyButton"}, "char_Cubo"},
    };
    for (const auto& c : cases) {
        Build(c.coins, c.current);
        if (!c.presses.empty()) Open();
        for (const auto& p : c.presses) ASSERT_TRUE(Press(p)) << c.what << ": " << p;
        Seconds(0.5f);
        // Guards the check below: the character must still be waiting under the menu, not already
        // in a run.
        ASSERT_EQ(sp->gameState, GameState::GameStartScreen) << c.what;
        auto* look = scene.character->gameObject().GetComponentInChildren<engine::SpriteRenderer>();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->sprite, c.look) << c.what;
    }
}

TEST_F(SkinsShopTest, ClosingMarksEveryOpenCharacterButTheFirstAndClearsTheChestBadge) {
    Build();
    sp->OpenChar("Rex"); // won from a chest
    sp->SetMustShowKlichnikForChar(true);
    Open();
    // Checked before closing, to show that opening the shop does not mark the character; the mark
    // comes with the close button.
    EXPECT_FALSE(sp->IfChestCharTapped(kRex));
    ASSERT_TRUE(Press("SkinsCloseButton"));
    EXPECT_TRUE(sp->IfChestCharTapped(kRex));
    EXPECT_TRUE(sp->IfChestCharTapped(kRoyal)) << "open by the subscription";
    EXPECT_FALSE(sp->IfChestCharTapped(kLunex)) << "the first row is left alone";
    EXPECT_FALSE(sp->IfChestCharTapped(kNova)) << "still closed";
    EXPECT_FALSE(sp->MustShowKlichnikForChar());
    EXPECT_FALSE(ui->skinNotifNode->activeSelf());
}

TEST_F(SkinsShopTest, PressingAChestCharacterMarksItTappedAndPlaysItsVoice) {
    Build();
    Open();
    // Drops the sounds made while opening, so the front of the list is the first sound caused by
    // the press.
    sounds.clear();
    ASSERT_TRUE(Press("ShopUnit" + std::to_string(kNova)));
    // Nova is still closed here. Pressing the cell is enough to mark her, while closing the shop
    // marks just the characters that are open.
    EXPECT_TRUE(sp->IfChestCharTapped(kNova));
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.front(), "PlayCharSound");
    EXPECT_EQ(shop->_selectedCharName->text, "NOVA");
    EXPECT_EQ(shop->_bigIcon->overrideSprite, "char_Nova_big");
    EXPECT_EQ(shop->_bigIcon->material, engine::ui::Look::BlackAndWhite) << "closed";
    EXPECT_EQ(shop->_carousel->GetNearestToCenterCharIndex(), kNova) << "the carousel follows the press";
    ASSERT_TRUE(Press("ShopUnit" + std::to_string(kRoyal)));
    EXPECT_EQ(shop->_bigIcon->material, engine::ui::Look::Normal) << "open";
}

TEST_F(SkinsShopTest, PagesTurnByPressWithAnOvershootAndByAFlick) {
    Build();
    Open();
    Frames(2, kDt);
    ASSERT_TRUE(Press("ShopUnit" + std::to_string(kCubo))); // on page 1
    // The peak is sampled frame by frame because the overshoot happens on the way; the final
    // position alone would look the same without it.
    float highest = 0;
    for (int i = 0; i < 60; ++i) {
        Frames(1, kDt);
        highest = std::max(highest, Position());
    }
    EXPECT_GT(highest, 1.0f) << "an out-back ease goes past the page and back";
    EXPECT_NEAR(Position(), 1.0f, 1e-4f) << "and lands on it after a second";
    EXPECT_EQ(shop->currentGroupIndex(), 1);

    struct Flick {
        const char* what;
        float from, to;
        int frames;
        int page; // the page shown afterwards
    };
    // These run one after another on the same shop, so their order matters. Starting from page 1
    // the pages go 0, 0, 0, 1, 1, and each "does nothing" case needs the one before it to have
    // reached the edge. The slow drag covers 0.05 of the view in 60 frames, against 0.4 in 6 for a
    // flick.
    const Flick flicks[] = {
        {"a flick to the right shows the previous page", 0.3f, 0.7f, 6, 0},
        {"a flick to the right on the first page does nothing", 0.3f, 0.7f, 6, 0},
        {"a slow drag settles back", 0.6f, 0.55f, 60, 0},
        {"a flick to the left shows the next page", 0.7f, 0.3f, 6, 1},
        {"a flick to the left on the last page does nothing", 0.7f, 0.3f, 6, 1},
    };
    for (const Flick& f : flicks) {
        sounds.clear();
        const int before = shop->currentGroupIndex();
        DragPages(f.from, f.to, f.frames);
        // Gives the page time to come to rest before its position is compared with the page
        // number.
        Seconds(1.2f);
        EXPECT_EQ(shop->currentGroupIndex(), f.page) << f.what;
        EXPECT_NEAR(Position(), static_cast<float>(f.page), 1e-3f) << f.what;
        // The list was cleared before the drag, so a slider sound found here belongs to this
        // flick. It is expected exactly when the page number changed.
        const bool slid = std::find(sounds.begin(), sounds.end(), "PlaySliderSound") != sounds.end();
        EXPECT_EQ(slid, before != f.page) << f.what << ": the slider sound with a new page";
        EXPECT_EQ(shop->shownRow(), kCubo) << "a drag over the cells presses none";
    }
}

// The menu has no backdrop, so the character waiting on the field would peek out beside the
// gift button; it is off while the start screen shows its bottom row and back with the run,
// unless it died.
TEST_F(SkinsShopTest, TheFieldsCharacterIsHiddenUnderTheStartScreenAndShowsInTheRun) {
    Build();
    auto* look = scene.character->gameObject().GetComponentInChildren<engine::SpriteRenderer>();
    ASSERT_NE(look, nullptr);
    ASSERT_EQ(sp->gameState, GameState::GameStartScreen);
    engine::GameObject* gift = ui->_giftButton.Get();
    ASSERT_NE(gift, nullptr);
    gift->SetActive(false); // as on the very first start
    Frames(2, kDt);
    EXPECT_TRUE(look->enabled()) << "the very first start has no bottom row to peek under";
    gift->SetActive(true);
    Frames(2, kDt);
    EXPECT_FALSE(look->enabled()) << "under the start screen with its bottom row";
    ASSERT_TRUE(Press("PlayButton"));
    for (int i = 0; i < 600 && sp->gameState != GameState::GameRunning; ++i) Frames(1, kDt);
    ASSERT_EQ(sp->gameState, GameState::GameRunning);
    Seconds(1.0f);
    EXPECT_TRUE(look->enabled()) << "in the run";
    scene.character->DieAndHideChar();
    sp->gameState = GameState::GameDead;
    Frames(2, kDt);
    EXPECT_FALSE(look->enabled()) << "a dead character stays hidden";
}

// The pictures of the carousel as drawn, scale included: no two may cover one another, at
// rest, all through a drag and a spin, and after the snap, on every shape of screen the game
// shows (a window wider than 9:16 shows the game in a 9:16 strip).
TEST_F(SkinsShopTest, CarouselNeighboursNeverOverlap) {
    const struct {
        const char* shape;
        engine::Vec2 screen;
    } shapes[] = {
        {"9:21", {411, 960}},     {"9:21 small", {360, 840}}, {"443x960", {443, 960}},
        {"390x844", {390, 844}}, {"9:16 (a 16:9 window)", {608, 1080}},
    };
    for (const auto& sh : shapes) {
        Build(0, kLunex, true, sh.screen);
        Open();
        Frames(2, kDt);
        const engine::Vec2 px = world->e.input.screenSize;
        std::string worst;
        auto check = [&](const char* when) {
            const auto& icons = shop->_carouselIcons;
            for (size_t i = 0; i < icons.size(); ++i) {
                for (size_t j = i + 1; j < icons.size(); ++j) {
                    const engine::ui::DrawnRect a = icons[i]->gameObject().GetComponent<engine::ui::RectTransform>()->Drawn(px);
                    const engine::ui::DrawnRect b = icons[j]->gameObject().GetComponent<engine::ui::RectTransform>()->Drawn(px);
                    const float overlapX = (a.size.x + b.size.x) / 2 - std::fabs(a.centre.x - b.centre.x);
                    const float overlapY = (a.size.y + b.size.y) / 2 - std::fabs(a.centre.y - b.centre.y);
                    if (overlapX > 0.5f && overlapY > 0.5f && worst.empty())
                        worst = std::string(when) + ": pictures " + std::to_string(i) + " and " + std::to_string(j) +
                                " overlap by " + std::to_string(overlapX) + " units";
                }
            }
        };
        check("at rest");
        ScrollControllerNew* c = shop->_carousel.Get();
        ASSERT_NE(c, nullptr);
        engine::ui::PointerEventData d;
        c->OnBeginDrag(d);
        for (int i = 0; i < 80 && worst.empty(); ++i) { // a slow drag to the left, a frame at a time
            d.delta = {-7, 0};
            c->OnDrag(d);
            Frames(1, kDt);
            check("dragging");
        }
        d.delta = {60, 0}; // and a flick back to the right that spins
        c->OnDrag(d);
        c->OnEndDrag(d);
        for (int i = 0; i < 240 && worst.empty(); ++i) {
            Frames(1, kDt);
            check("spinning");
        }
        EXPECT_EQ(c->scrollState(), ScrollControllerNew::ScrollState::Nothing) << sh.shape << ": the spin ended";
        check("after the snap");
        EXPECT_EQ(worst, "") << sh.shape;
    }
}

// Needs no scene: a bare engine with one object carrying the image and the unit is enough, with
// the label and its chest sprite wired up by hand.
TEST(ShopUnitTest, AWayOfGettingWithoutALabelIsLoggedAndShowsNone) {
    engine::Engine e;
    e.log.echoToStderr = false;
    std::vector<std::string> lines;
    e.log.onLine.Subscribe([&](engine::LogLevel, const std::string& l) { lines.push_back(l); });
    engine::GameObject* cell = e.CreateObject("Cell");
    auto* label = cell->AddComponent<engine::ui::Image>();
    auto* unit = cell->AddComponent<ShopUnit>();
    unit->_labelImage = label;
    unit->_chestSprite = "label_chest";
    const struct {
        HowToGet how;
        bool shown;
        const char* sprite;
    } cases[] = {{HowToGet::FromChest, true, "label_chest"},
                 {HowToGet::ForCoins, false, ""},
                 {static_cast<HowToGet>(7), false, ""}};
    for (const auto& c : cases) {
        // The first case leaves "label_chest" behind. Clearing it keeps that sprite from being
        // mistaken for the result of a later case.
        label->overrideSprite.clear();
        unit->howToget = c.how;
        unit->UpdateUnit();
        EXPECT_EQ(label->enabled(), c.shown);
        EXPECT_EQ(label->overrideSprite, c.sprite);
    }
    // Calling back() on an empty vector is undefined, hence the fatal check first. The value 7
    // must stay the last case, since its message is looked for in the last logged line.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("unknown way of getting (7)"), std::string::npos);
}

} // namespace
