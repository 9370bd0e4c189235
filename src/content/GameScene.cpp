/*
 * Assembles the whole game in one pass and returns pointers to its main parts. The order follows
 * the dependencies: managers and services first, then the camera and background, the endless
 * field, the character and the start screen, and last the game manager, which is handed nearly all
 * of them. Objects whose components need settings are mostly made switched off, filled in and then
 * switched on, so their start-up code finds its fields set. Enemies, bangs and background tiles
 * are passed on as factories that make an object when called. The score travels by event: a hidden
 * label takes the text and a small component passes it on to the digit glyphs.
 */
#include "content/GameScene.h"

#include "content/AnimControllers.h"

#include "content/CharacterTable.h"
#include "content/FieldTemplates.h"
#include "content/GameUi.h"
#include "content/StartScreen.h"
#include "content/StoryScene.h"
#include "core/Constants.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Particles.h"
#include "engine/Physics2D.h"
#include "engine/Renderers.h"
#include "engine/SortingLayers.h"
#include "engine/ui/DrawAhead.h"
#include "frontend/StartUIController.h"
#include "gameplay/CharController.h"
#include "gameplay/CoinController.h"
#include "gameplay/GatesController.h"
#include "gameplay/MainGameManager.h"
#include "gameplay/PongEnemyController.h"
#include "gameplay/ProgressBarController.h"
#include "gameplay/StoryEnemyController.h"
#include "platform/Haptics.h"
#include "platform/LocalBoards.h"
#include "services/APLNotifications.h"
#include "services/GameCenterManager.h"
#include "services/GetDeeplink.h"
#include "services/LevelsDBManager.h"
#include "services/SoundManager.h"
#include "ui/BitmapText.h"
#include "ui/CameraResizer.h"
#include "ui/DestroyOverTime.h"
#include "ui/TiledSprite.h"
#include "ui/TouchMultitapDetector.h"
#include <cmath>

namespace content {

namespace {

using engine::Vec3;

// Draws the score label's text with the digit glyphs.
class ScoreDigits : public engine::Component {
public:
    engine::Ref<BitmapText> digits;
    void OnEnable() override {
        // The engine reports text changes for labels in general, so the handler keeps only those
        // of its own object. That is why this component must sit on the same object as the label
        // it mirrors.
        _token = engine().onTextChanged.Subscribe([this](engine::GameObject& g, const std::string& text) {
            if (&g == &gameObject() && digits) digits->SetText(text);
        });
    }
    // The handler captures `this`, so it must be gone before the component is. The token from
    // OnEnable names the subscription to drop.
    void OnDisable() override { engine().onTextChanged.Unsubscribe(_token); }
    // All the work is done in the event handler, so no per-frame call is needed.
    bool WantsUpdate() const override { return false; }

private:
    int _token = 0;
};

// An empty marker object; a null parent puts it at the top level, where switching a container off
// does not affect it.
engine::GameObject* Point(engine::Engine& e, const char* name, Vec3 p, engine::GameObject* parent) {
    engine::GameObject* g = e.CreateObject(name, parent);
    g->SetPosition(p);
    return g;
}

// Fields holding a list have several variants of one sound, the others a single clip. It must run
// while the manager is still switched off, so that start-up sees the names.
void FillSounds(SoundManager& sm) {
    sm.roarSounds = {"roar_1", "roar_2"};
    sm.changeDirSoundNode = "change_dir";
    sm.bounceSounds = {"bounce_1", "bounce_2"};
    sm.buttonSoundNode = "button";
    sm.splishSoundNode = "bang";
    sm.popupSoundNode = "popup";
    sm.sliderSoundNode = "slider";
    sm.logoSoundNode = "logo";
    sm.coinSoundNode = "coin";
    sm.chestSoundNode = "chest";
    sm.scoresSoundNode = "scores";
    sm.newRecordNode = "new_record";
    sm.victoryNode = "victory";
    sm.defeatNode = "defeat";
    sm.finishNode = "finish";
    sm.reviveNode = "revive";
    sm.counterNode = "counter";
    sm.electricOnSound = "laser_on";
    sm.electricOffSound = "laser_off";
    sm.lunexSounds = {"lunex_1", "lunex_2"};
    sm.musicClip = "music";
}

} // namespace

// `haptics` goes to both the start screen and the game manager, `analytics` only to the deep link
// object. Both pointers are passed on as they are, so the caller keeps their objects alive as long
// as the scene.
GameScene BuildGameScene(engine::Engine& e, platform::Haptics* haptics, platform::Analytics* analytics) {
    using L = FieldLayout;
    GameScene scene;

    // Long-lived managers first: everything after them reads the locator. The store reaches the
    // system's notifications through it.
    Toolbox::Instance()->notifications = &APLNotifications::Service();
    engine::GameObject* managers = e.CreateObject("Managers");
    // Off until the character table is in place: the persister must not start with an empty table.
    managers->SetActive(false);
    scene.sp = managers->AddComponent<StatePersister>();
    scene.sp->chars = BuildCharacterTable();
    scene.levels = managers->AddComponent<LevelsDBManager>();
    managers->SetActive(true);

    engine::GameObject* soundObj = e.CreateObject("SoundManager");
    soundObj->SetActive(false);
    // Two components of the same type can be told apart only by their order, so music has to stay
    // first and effects second.
    soundObj->AddComponent<engine::AudioSource>(); // music
    soundObj->AddComponent<engine::AudioSource>(); // effects
    scene.sound = soundObj->AddComponent<SoundManager>();
    FillSounds(*scene.sound);
    // Set before the object is switched on, since a flag about starting would come too late
    // afterwards.
    scene.sound->playMusicOnStart = true;
    soundObj->SetActive(true);

    engine::GameObject* boardsObj = e.CreateObject("GameCenterManager");
    boardsObj->SetActive(false);
    scene.boards = boardsObj->AddComponent<GameCenterManager>();
    // Without a data folder there is nowhere to keep local boards, so the manager is switched on
    // without any.
    if (!e.persistentDataPath.empty()) {
        // The log callback holds the engine by reference, so the boards must not outlive it.
        auto boards =
            std::make_shared<platform::LocalBoards>(platform::LocalBoards::ConfigFrom(e.remote(), e.persistentDataPath),
                                                    [&e](const std::string& line) { e.log.Info(line); });
        // The boards are loaded and given the engine's writer before they are handed over, so the
        // manager never receives them half set up.
        boards->Load();
        boards->SetWriter(&e.writer());
        scene.boards->UseBoards(std::move(boards));
    }
    boardsObj->SetActive(true);

    engine::GameObject* links = e.CreateObject("GetDeeplink");
    links->SetActive(false);
    links->AddComponent<GetDeeplink>()->analytics = analytics;
    links->SetActive(true);

    // The field the camera must show: its full width, 10.8, on every screen, so that nothing
    // the corridor's walls hold is cut off. The reference screen (9:16) sees 19.2 of its height;
    // narrower ones, down to the tallest phones (9:21), see more of it above and below; wider
    // ones get a 9:16 column.
    engine::GameObject* frame = e.CreateObject("FieldFrame");
    auto* frameSpr = frame->AddComponent<engine::SpriteRenderer>();
    frameSpr->sprite = "bg_tile";
    // The height is that of a 9:21 screen at full field width: 10.8 * 21 / 9 = 25.2 units, against
    // 19.2 on the 9:16 reference.
    frameSpr->size = {10.8f, 10.8f * 21.0f / 9.0f};
    frameSpr->color.a = 0; // a measure, never drawn

    engine::GameObject* camObj = e.CreateObject("Main Camera");
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->background = {0.133f, 0.133f, 0.29f, 1}; // #22224A
    camObj->SetPosition({0, 0, -10});
    e.SetMainCamera(cam);
    // The resizer measures the view against the frame sprite, so the frame has to exist by now and
    // stay in the scene although it is invisible.
    camObj->AddComponent<CameraResizer>()->refSizeSprite = frameSpr;
    BuildSplash(e);

    // The field's background, tiled over the whole view.
    engine::GameObject* bg = e.CreateObject("Background");
    bg->SetActive(false);
    auto* tiles = bg->AddComponent<TiledSprite>();
    tiles->columns = 1;
    tiles->rows = 5; // one spare row: the grid is moved half a lane so that lanes sit in stripes
    // Set while the object is off, so the tile factory, columns and rows are known by the time the
    // grid is switched on.
    tiles->tileTemplate = [](engine::Engine& en) {
        engine::GameObject* t = en.CreateObject("Tile");
        auto* spr = t->AddComponent<engine::SpriteRenderer>();
        spr->sprite = "bg_tile";
        // The tile height of 2.4 is repeated in the offset below; changing one without the other
        // would move the lanes off their stripes.
        spr->size = {10.8f, 2.4f};
        spr->sortingLayer = engine::kLayerBackground;
        return t;
    };
    bg->SetActive(true);
    // Shifts the grid to match the lanes: -6 / 2.4 is -2.5, floored to -3, which leaves -6 + 7.2 =
    // 1.2, and less a quarter of a tile gives y = 0.6. Floor matters because the lane is below
    // zero: rounding towards zero would give -1.8, a whole tile lower.
    bg->SetPosition({0, L::kLaneBottomY - 2.4f * std::floor(L::kLaneBottomY / 2.4f) - 0.6f, 0});

    // The endless field.
    engine::GameObject* pong = e.CreateObject("PongContainer");
    pong->SetActive(false);
    // Switched on when an endless run starts: its gates and coins are rasterised ahead, on the
    // start screen, not on the run's first frame.
    pong->AddComponent<engine::ui::DrawAhead>();
    engine::GameObject* story = e.CreateObject("StoryContainer");
    // Both mode containers start off, so neither field is live behind the start screen.
    story->SetActive(false);

    auto makeGate = [&](const char* name, const char* tag, float y, GatesSide side) {
        engine::GameObject* g = e.CreateObject(name, pong);
        g->SetTag(tag);
        g->SetPosition({0, y, 0});
        auto* spr = g->AddComponent<engine::SpriteRenderer>();
        spr->sprite = side == GatesSide::Up ? "gate_up" : "gate_down";
        spr->size = {10.8f, 0.9f};
        // The gate starts fully transparent, with its sprite and collider already in place.
        spr->color.a = 0;
        auto* col = g->AddComponent<engine::BoxCollider2D>();
        // The hit box is thinner than the 0.9 high art: the upper gate, centred at 7.6, is hit
        // between 7.3 and 7.9.
        col->size = {10.8f, 0.6f};
        auto* anim = g->AddComponent<engine::Animator>();
        // Each gate gets an animation controller of its own, so one gate can play while the other
        // rests.
        anim->SetController(std::make_unique<GateAnimController>());
        auto* gate = g->AddComponent<GatesController>();
        gate->_gatesSide = side;
        gate->_gatesAnimator = anim;
        return gate;
    };
    GatesController* gatesUp = makeGate("GatesUp", Constants::kTagGatesUp, L::kGateUpY, GatesSide::Up);
    GatesController* gatesDown = makeGate("GatesDown", Constants::kTagGatesDown, L::kGateDownY, GatesSide::Down);

    auto makeCoin = [&](const char* name, float y) {
        // Both coins come from the shared template, so each is renamed and placed here. The result
        // relies on the template carrying a CoinController.
        engine::GameObject* g = BuildCoin(e, pong);
        g->SetName(name);
        g->SetPosition({0, y, 0});
        return g->GetComponent<CoinController>();
    };
    CoinController* coinUp = makeCoin("CoinUpController", L::kCoinUpY);
    CoinController* coinDown = makeCoin("CoinDownController", L::kCoinDownY);

    engine::GameObject* scoreObj = e.CreateObject("ScoreText", pong);
    scoreObj->SetPosition({0, L::kScoreY, 0});
    scoreObj->SetActive(false);
    auto* scoreText = scoreObj->AddComponent<engine::TextLabel>();
    scoreText->fontSize = 1.6f;
    // The label still has to hold the text, as its change event is what feeds the digits; drawing
    // it too would show the score twice.
    scoreText->visible = false; // drawn by its digits
    auto* digits = scoreObj->AddComponent<BitmapText>();
    digits->fontPrefix = "digit_";
    digits->defaultText = "0";
    digits->xAlign = XAlignment::Center;
    digits->spacing = 0.02f;
    digits->scale = 0.9f;
    // Goes on the label's own object, because ScoreDigits ignores text changes from any other.
    scoreObj->AddComponent<ScoreDigits>()->digits = digits;

    // The view reaches 5.4 units to each side, so spawn points at 6.6 lie 1.2 beyond its edge.
    // They have no parent and so stay active while the endless field is off.
    engine::GameObject* upLeft = Point(e, "UpLeftSpawnPoint", {-L::kSpawnX, L::kLaneTopY, 0}, nullptr);
    engine::GameObject* downLeft = Point(e, "DownLeftSpawnPoint", {-L::kSpawnX, L::kLaneBottomY, 0}, nullptr);
    engine::GameObject* upRight = Point(e, "UpRightSpawnPoint", {L::kSpawnX, L::kLaneTopY, 0}, nullptr);
    engine::GameObject* downRight = Point(e, "DownRightSpawnPoint", {L::kSpawnX, L::kLaneBottomY, 0}, nullptr);

    // The character.
    engine::GameObject* start = Point(e, "StartPosition", {0, L::kCharStartY, 0}, nullptr);
    engine::GameObject* ch = e.CreateObject("CharController");
    ch->SetActive(false);
    ch->SetTag(Constants::kTagPlayer);
    // The look squashes and pops on a child of its own, so the hit circle keeps its size.
    engine::GameObject* look = e.CreateObject("Look", ch);
    auto* spr = look->AddComponent<engine::SpriteRenderer>();
    // The first row of the table is the look to begin with, so the table must not be empty.
    spr->sprite = "char_" + scene.sp->chars.front().name;
    spr->size = {1.0f, 1.0f};
    spr->sortingOrder = 30;
    auto* col = ch->AddComponent<engine::CircleCollider2D>();
    col->radius = 0.4f;
    auto* anim = ch->AddComponent<engine::Animator>();
    std::vector<std::string> looks;
    // Keeps the table's order, so a look's index is its row number, and uses the same "char_"
    // prefix as the first sprite above.
    for (const auto& row : scene.sp->chars) looks.push_back("char_" + row.name);
    anim->SetController(std::make_unique<CharAnimController>(std::move(looks)));
    auto* trail = ch->AddComponent<engine::TrailRenderer>();
    trail->width = 0.6f;
    trail->time = 0.3f;
    scene.character = ch->AddComponent<CharController>();
    scene.character->_trail = trail;
    scene.character->_startPosition = start;
    scene.character->_anim = anim;
    scene.character->_spr = spr;
    // The character is live before the game manager exists, and its link to the menu's bottom row
    // is set only at the end, so its start-up code cannot count on either.
    ch->SetActive(true);

    // The start screen, on its own canvas above the field's interface.
    StartUIController* uiController = BuildStartScreen(e);
    uiController->haptics = haptics;

    engine::GameObject* gmObj = e.CreateObject("MainGameManager");
    // Stays off through the long list of links below, up to the progress bar, revive popup and
    // pause card, which are made later.
    gmObj->SetActive(false);
    auto* gm = gmObj->AddComponent<MainGameManager>();
    gm->_charController = scene.character;
    gm->_uiController = uiController;
    gm->_pongContainer = pong;
    gm->_storyContainer = story;
    gm->_scoreText = scoreText;
    gm->_coinUpController = coinUp;
    gm->_coinDownController = coinDown;
    gm->_gatesUp = gatesUp;
    gm->_gatesDown = gatesDown;
    // `k` is captured by value, so the three factories keep their own kinds 0, 1 and 2 after the
    // loop variable is gone.
    for (int k = 0; k < 3; ++k) gm->_enemyTemplates.push_back([k](engine::Engine& en) { return BuildEnemy(en, k); });
    gm->bangTemplate = [](engine::Engine& en) { return BuildBang(en); };
    gm->_upLeftSpawnPoint = upLeft;
    gm->_downLeftSpawnPoint = downLeft;
    gm->_upRightSpawnPoint = upRight;
    gm->_downRightSpawnPoint = downRight;
    gm->_haptics = haptics;
    BuildStoryField(e, *gm, *story, *camObj, *ch);
    // Development builds: three quick taps write where the game stands to the log.
    auto* multitap = e.CreateObject("TouchMultitapDetector")->AddComponent<TouchMultitapDetector>();
    // Refs let the tap handler notice that the manager or the persister has been destroyed, in
    // which case it does nothing. The engine is captured by plain reference and must outlive the
    // subscription.
    engine::Ref<MainGameManager> gmRef = gm;
    multitap->onTrippleTap.Subscribe([gmRef, sp = engine::Ref<StatePersister>(scene.sp), &e] {
        if (!gmRef || !sp) return;
        e.log.Info("[Debug] state " + std::string(GameStateName(sp->gameState)) + ", level " +
                   std::to_string(sp->CurrentLevel()) + ", progress " + std::to_string(gmRef->progress()) + ", coins " +
                   std::to_string(sp->TotalCoins()));
    });
    // The revive popup needs the start screen and the pause card needs the manager, so this canvas
    // is filled only once both exist.
    engine::GameObject* canvas = BuildUiCanvas(e, "UICanvas", 0);
    gm->_progressBar = BuildProgressBar(e, *canvas);
    gm->_revivePopup = BuildRevivePopup(e, *canvas, uiController);
    gm->_pauseCard = BuildPauseCard(e, *canvas, gm);
    // From here on the manager runs, so any new field of it must be set above this line.
    gmObj->SetActive(true);
    // The start screen and the manager refer to each other. This second half of the link is set
    // before the screen is switched on, so the screen can reach the manager from its first call.
    uiController->_mainGameManager = gm;
    scene.character->_menuBottomRow = uiController->_giftButton;
    uiController->gameObject().SetActive(true);
    scene.gm = gm;
    scene.ui = uiController;
    return scene;
}

} // namespace content
