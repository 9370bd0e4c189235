// The full-screen overlays as a player meets them: the leaderboards opened over the start menu and
// a rewarded video played over the revive offer. Each must cover every canvas of the interface
// (the picture does not change when the interface underneath is taken away) and take the press
// while it shows, so no button under it reacts, and a headless run pictured at any shape lays it
// out for that shape.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/Desktop.h"
#include "app/Session.h"
#include "core/StatePersister.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/MainGameManager.h"
#include "services/GameCenterManager.h"
#include "support/GameRun.h"
#include "ui/AdOverlay.h"
#include "ui/BoardsOverlay.h"

namespace {

// The share of pixels that differ by more than `tolerance` in some channel.
double ShareDiffering(const std::string& a, const std::string& b, int tolerance) {
    SDL_Surface* ra = IMG_Load(a.c_str());
    SDL_Surface* rb = IMG_Load(b.c_str());
    if (!ra || !rb) return -1;
    SDL_Surface* sa = SDL_ConvertSurfaceFormat(ra, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* sb = SDL_ConvertSurfaceFormat(rb, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(ra);
    SDL_FreeSurface(rb);
    long differing = 0;
    for (int y = 0; y < sa->h; ++y) {
        const Uint8* pa = static_cast<const Uint8*>(sa->pixels) + y * sa->pitch;
        const Uint8* pb = static_cast<const Uint8*>(sb->pixels) + y * sb->pitch;
        for (int x = 0; x < sa->w * 4; x += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(pa[x + c] - pb[x + c]) > tolerance) {
                    ++differing;
                    break;
                }
    }
    const double share = static_cast<double>(differing) / (sa->w * sa->h);
    SDL_FreeSurface(sa);
    SDL_FreeSurface(sb);
    return share;
}

class FullScreenOverlayTest : public ::testing::Test {
protected:
    FullScreenOverlayTest() {
        dir = ::testing::TempDir() + "tl-overlay-XXXXXX";
        if (!::mkdtemp(dir.data())) ADD_FAILURE() << "mkdtemp failed";
    }
    ~FullScreenOverlayTest() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Start() {
        app::Options o;
        o.headless = true;
        o.seed = 5;
        o.dataDir = dir;
        o.echoLog = false;
        ASSERT_EQ(session.Setup(o), 0);
    }
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i) session.Frame();
    }
    // The picture now, and the same frame drawn with every canvas of the interface switched off.
    void ExpectCoversTheInterface(const char* what) {
        engine::Engine& e = session.engine();
        std::string error;
        const std::string shown = dir + "/shown.png", bare = dir + "/bare.png";
        ASSERT_TRUE(app::WriteScreenshot(e, shown, 270, 480, error)) << error;
        std::vector<engine::GameObject*> hidden;
        for (auto* c : e.FindObjectsOfType<engine::ui::Canvas>()) {
            hidden.push_back(&c->gameObject());
            c->gameObject().SetActive(false);
        }
        ASSERT_FALSE(hidden.empty());
        ASSERT_TRUE(app::WriteScreenshot(e, bare, 270, 480, error)) << error;
        for (auto* g : hidden) g->SetActive(true);
        if (const char* keep = std::getenv("TL_KEEP_OVERLAY_SHOTS")) {
            std::filesystem::copy_file(shown, std::string(keep) + what + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // The panels let a few per cent of what is under them through; the buttons, texts and
        // popups of the interface would stand out far more than that if they were drawn on top.
        EXPECT_LT(ShareDiffering(shown, bare, 40), 0.01) << what << ": the interface shows through";
    }
    // A tap at a point of the screen (0..1 from the bottom left).
    void TapAt(float x, float y) {
        engine::Engine& e = session.engine();
        e.input.pointerPos = {x, y};
        e.input.pointerDown = true;
        session.Frame();
    }

    std::string dir;
    app::Session session;
};

TEST_F(FullScreenOverlayTest, TheBoardsCoverTheMenuAndTakeTheTapThatClosesThem) {
    Start();
    Seconds(0.5f);
    StatePersister* sp = session.scene().sp;
    ASSERT_EQ(sp->gameState, GameState::GameStartScreen);
    session.scene().boards->ShowLeaderboard();
    session.Frame();
    ASSERT_NE(BoardsOverlay::Find(session.engine()), nullptr);
    ExpectCoversTheInterface("boards");

    TapAt(0.5f, 0.344f); // where the Play button is under the boards
    Seconds(3);          // a level would be running by now
    EXPECT_EQ(BoardsOverlay::Find(session.engine()), nullptr) << "the tap closes the boards";
    EXPECT_EQ(sp->gameState, GameState::GameStartScreen) << "and does not reach the Play button";
}

TEST_F(FullScreenOverlayTest, TheVideoCoversTheReviveOfferAndTakesThePress) {
    // A barrier that stays on stands on lane 2: the character dies 2.6 s after launch.
    std::ofstream(dir + "/levelPack.txt") << R"([[[{},{},{"type":"LaserShock","speed":0.01,"offtime":1000},{},{}]]])";
    Start();
    Seconds(0.5f);
    StatePersister* sp = session.scene().sp;
    session.scene().gm->StartStoryMode();
    Seconds(4);
    ASSERT_EQ(sp->gameState, GameState::GameDead);
    ASSERT_TRUE(session.scene().gm->_revivePopup->activeSelf());
    ASSERT_TRUE(engine::ui::Press(session.engine(), "VideoContinueButton"));
    Seconds(0.5f);
    AdOverlay* ad = session.engine().FindObjectOfType<AdOverlay>();
    ASSERT_NE(ad, nullptr);
    ASSERT_TRUE(ad->playing());
    ExpectCoversTheInterface("video");

    const int coins = sp->TotalCoins();
    TapAt(0.5f, 0.3f); // on the offer's buttons under the video
    EXPECT_TRUE(ad->playing());
    EXPECT_TRUE(session.scene().gm->_revivePopup->activeSelf());
    EXPECT_EQ(sp->TotalCoins(), coins);
}

// A headless run pictured at another shape than the reference screen plays in that shape, as a
// window of that size does: the video laid out while it plays covers the whole view the picture
// shows, from its top row to its bottom row, instead of a 9:16 view's worth of it in the middle.
class HeadlessShapeTest : public tltest::ScratchDirTest {};

TEST_F(HeadlessShapeTest, AVideoCoversTheWholeViewOfEveryShape) {
    const std::string data = dir + "/data";
    std::filesystem::create_directories(data);
    // A barrier that stays on stands on lane 2: the run ends at once and the revive is offered.
    std::ofstream(data + "/levelPack.txt") << R"([[[{},{},{"type":"LaserShock","speed":0.01,"offtime":1000},{},{}]]])";
    std::ofstream(dir + "/script.txt") << "4.5 press VideoContinueButton\n";
    struct Shape {
        int w, h;
    };
    for (const Shape s : {Shape{320, 960}, Shape{443, 960}, Shape{720, 960}}) {
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        const std::string shot = dir + "/video-" + size + ".png";
        const std::string cmd = tltest::GameBinary() + " --headless --seed 5 --start story --data-dir " + data +
                                " --script " + dir + "/script.txt --size " + size + " --screenshot " + shot +
                                " --at 6 --trace " + dir + "/trace.jsonl >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        bool playing = false;
        for (const auto& a : tltest::Events(tltest::ReadTrace(dir + "/trace.jsonl"), "ad"))
            playing |= a["op"] == "show";
        ASSERT_TRUE(playing) << size << ": a video plays at the picture's moment";

        SDL_Surface* raw = IMG_Load(shot.c_str());
        ASSERT_NE(raw, nullptr) << shot;
        SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        auto pixel = [img](int x, int y) { return static_cast<const Uint8*>(img->pixels) + y * img->pitch + x * 4; };
        // The view is the whole window up to 9:16 and a 9:16 column in the middle of a wider one.
        const int viewW = std::min(s.w, static_cast<int>(std::lround(s.h * 9.0 / 16.0)));
        const int x0 = (s.w - viewW) / 2;
        const Uint8* panel = pixel(x0 + 2, s.h / 2); // beside the clip: the video's own backdrop
        int uncovered = 0;
        for (const int y : {1, s.h / 40, s.h - s.h / 40, s.h - 2})
            for (int x = x0 + 1; x < x0 + viewW - 1; ++x) {
                const Uint8* p = pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(p[c] - panel[c]) > 24) {
                        ++uncovered;
                        break;
                    }
            }
        SDL_FreeSurface(img);
        EXPECT_EQ(uncovered, 0) << size << ": pixels along the top and bottom edges not under the video";
    }
}

} // namespace
