// The boards screen as a player sees it: opened from the leaderboard wrapper over a running
// field, drawn by the game's renderer. TL_KEEP_BOARDS_SCREENSHOT=FILE keeps the picture.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/Desktop.h"
#include "app/Session.h"
#include "gameplay/MainGameManager.h"
#include "services/GameCenterManager.h"
#include "ui/BoardsOverlay.h"

namespace {

// Averages red, green and blue over the whole picture, from 0 to 255, or gives -1 if the file
// cannot be loaded. A single pixel of 30, 60, 90 gives 180 / 3 = 60.
double MeanBrightness(const std::string& png) {
    SDL_Surface* raw = IMG_Load(png.c_str());
    if (!raw) return -1;
    // RGBA32 puts the bytes in the order red, green, blue, alpha on every machine, so offsets 0 to
    // 2 below are the colours and alpha is left out.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    double sum = 0;
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, since a row may be padded beyond its w * 4 bytes.
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) sum += row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2];
    }
    const double mean = sum / (3.0 * s->w * s->h);
    SDL_FreeSurface(s);
    return mean;
}

TEST(BoardsOverlayShot, OpensOverTheFieldWithTheScores) {
    std::string dir = ::testing::TempDir() + "tl-boards-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so `dir` must be a string that can be
    // changed.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    app::Options o;
    o.headless = true;
    o.seed = 3;
    o.dataDir = dir;
    o.echoLog = false;
    app::Session session;
    ASSERT_EQ(session.Setup(o), 0);
    for (int i = 0; i < 3; ++i) session.Frame();
    session.scene().gm->StartPongMode();
    for (int i = 0; i < 30; ++i) session.Frame();
    engine::Engine& e = session.engine();
    GameCenterManager* boards = session.scene().boards;
    boards->ReportScore("SCORE_LEADERBOARD_SCORE", 42);
    boards->ReportScore("SCORE_LEADERBOARD", 7);

    std::string error;
    const std::string before = dir + "/field.png", after = dir + "/boards.png";
    // Taken before the overlay is opened, at the same size as the second picture, so the two means
    // can be compared.
    ASSERT_TRUE(app::WriteScreenshot(e, before, 270, 480, error)) << error;
    boards->ShowLeaderboard();
    session.Frame();
    ASSERT_NE(BoardsOverlay::Find(e), nullptr);
    ASSERT_TRUE(app::WriteScreenshot(e, after, 270, 480, error)) << error;
    if (const char* keep = std::getenv("TL_KEEP_BOARDS_SCREENSHOT")) {
        std::filesystem::copy_file(after, keep, std::filesystem::copy_options::overwrite_existing);
    }
    const double field = MeanBrightness(before), shown = MeanBrightness(after);
    // Rules out the -1 of an unreadable picture, which would differ from any real mean and let the
    // next check pass for nothing.
    ASSERT_GE(field, 0);
    EXPECT_NE(shown, field) << "the overlay changes the picture";

    // A tap closes it.
    e.input.pointerDown = true;
    session.Frame();
    session.Frame();
    EXPECT_EQ(BoardsOverlay::Find(e), nullptr);
    // With an error code remove_all does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
