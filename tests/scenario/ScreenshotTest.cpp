// The main moments of an endless run, drawn by the game's renderer, against reference images
// kept per renderer.
//
// Drawing the same moment again gives the very same pixels (one random source, fixed frame
// time, the same renderer), so the check is tight: a picture passes only when almost no pixel
// differs noticeably. The smallest sprite of the field, a coin, covers a few hundred pixels at
// the references' size, so one missing sprite fails (ScreenshotCheck.OneErasedCoinFails shows
// it). After a deliberate change of the look or of the gameplay, write new references with
// scripts/update-references.sh (TL_UPDATE_REFERENCES=1) and look at every picture before
// committing it.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

namespace fs = std::filesystem;

using tltest::GameBinary;

struct Image {
    SDL_Surface* s = nullptr;
    explicit Image(const std::string& path) {
        if (SDL_Surface* raw = IMG_Load(path.c_str())) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Image() {
        if (s) SDL_FreeSurface(s);
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    const Uint8* Row(int y) const { return static_cast<const Uint8*>(s->pixels) + y * s->pitch; }
};

struct Difference {
    double meanAbs = 0;  // per channel, 0..255
    double badShare = 0; // share of pixels off by more than kNoticeable in some channel
};

constexpr int kNoticeable = 16;         // channel difference a player could see
constexpr double kMaxBadShare = 0.0002; // of the pixels: 46 of a 360x640 picture
constexpr double kMaxMeanAbs = 0.25;    // per channel

Difference Compare(const Image& a, const Image& b) {
    Difference d;
    long long sum = 0, bad = 0;
    for (int y = 0; y < a.s->h; ++y) {
        const Uint8* pa = a.Row(y);
        const Uint8* pb = b.Row(y);
        for (int x = 0; x < a.s->w; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(pa[x * 4 + c] - pb[x * 4 + c]);
                sum += diff;
                worst = std::max(worst, diff);
            }
            if (worst > kNoticeable) ++bad;
        }
    }
    const double pixels = static_cast<double>(a.s->w) * a.s->h;
    d.meanAbs = static_cast<double>(sum) / (pixels * 3);
    d.badShare = static_cast<double>(bad) / pixels;
    return d;
}

// The pictures of a failed check stay in the folder for a look.
class ScreenshotTest : public tltest::ScratchDirTest {
protected:
    ScreenshotTest()
        : ScratchDirTest(/*keepOnFailure=*/true) {}
};

TEST_F(ScreenshotTest, MainMomentsMatchTheReferences) {
    // Seed 7 with no taps: the character bounces between the gates catching coins while
    // enemies cross, until one catches it at 3.7 s; the bang and the shake follow.
    // The start screen of a first launch (logo, Play, the notice), and the revive offer after a
    // barrier on lane 2 of a level of the player's own. Then, in a player's second launch, the
    // coins window, the prize of the free gift's chest, and the skin shop on both pages with a
    // closed and an open character shown.
    struct Moment {
        const char* name;
        float at;
        const char* args = "--start pong";
        const char* pack = nullptr;
        const char* script = nullptr; // a later launch, played from this script
    };
    const Moment moments[] = {
        {"run_start", 0.5f},
        {"mid_run", 3.0f},
        {"death", 3.8f},
        {"first_start", 1.0f, ""},
        {"revive", 4.5f, "--start story", R"([[[{},{},{"type":"LaserShock","speed":0.01,"offtime":1000},{},{}]]])"},
        {"coins_window", 1.6f, "", nullptr, "1.0 press CoinsButton\n"},
        {"chest_prize", 2.9f, "", nullptr, "1.0 press GiftButton\n1.5 press ContinueButton\n"},
        {"skin_shop", 1.6f, "", nullptr, "1.0 press SkinBtnTr\n1.3 press ShopUnit5\n"}, // a closed character, page 0
        {"skin_shop_page", 2.8f, "", nullptr, "1.0 press SkinBtnTr\n1.3 press ShopUnit7\n"}, // an open one on page 1
    };
    const std::string refDir = std::string(TL_SOURCE_DIR) + "/tests/reference/software";
    const bool update = std::getenv("TL_UPDATE_REFERENCES") != nullptr;
    for (const auto& m : moments) {
        SCOPED_TRACE(m.name);
        const std::string shot = dir + "/" + m.name + ".png";
        const std::string data = dir + "/data-" + m.name;
        if (m.pack) {
            fs::create_directories(data);
            std::ofstream(data + "/levelPack.txt") << m.pack;
        }
        std::string script;
        if (m.script) {
            ASSERT_EQ(std::system(
                          (GameBinary() + " --headless --seed 7 --run-for 0.5 --data-dir " + data + " >/dev/null 2>&1")
                              .c_str()),
                      0);
            script = " --script " + dir + "/" + m.name + ".txt";
            std::ofstream(dir + "/" + m.name + ".txt") << m.script;
        }
        const std::string cmd = GameBinary() + " --headless --seed 7 " + m.args + script + " --data-dir " + data +
                                " --screenshot " + shot + " --at " + std::to_string(m.at) +
                                " --size 360x640 >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        const std::string ref = refDir + "/" + m.name + ".png";
        if (update) {
            fs::create_directories(refDir);
            fs::copy_file(shot, ref, fs::copy_options::overwrite_existing);
            continue;
        }
        Image got(shot), want(ref);
        ASSERT_NE(got.s, nullptr) << shot;
        ASSERT_NE(want.s, nullptr) << "no reference " << ref << " (TL_UPDATE_REFERENCES=1 writes it)";
        ASSERT_EQ(got.s->w, want.s->w);
        ASSERT_EQ(got.s->h, want.s->h);
        const Difference d = Compare(got, want);
        EXPECT_LE(d.meanAbs, kMaxMeanAbs) << "the picture left in " << shot;
        EXPECT_LE(d.badShare, kMaxBadShare) << "the picture left in " << shot;
    }
}

// The check must notice a sprite that is not drawn: the mid-run reference with its coin painted
// over by the lane stripe beside it fails, the reference itself passes.
TEST(ScreenshotCheck, OneErasedCoinFails) {
    const std::string ref = std::string(TL_SOURCE_DIR) + "/tests/reference/software/mid_run.png";
    Image original(ref), erased(ref);
    ASSERT_NE(original.s, nullptr) << ref;
    // The coin's gold (#FFC83D and its shades): the only gold on the field at that moment.
    int x0 = erased.s->w, y0 = erased.s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < erased.s->h; ++y)
        for (int x = 0; x < erased.s->w; ++x) {
            const Uint8* p = erased.Row(y) + x * 4;
            if (p[0] > 200 && p[1] > 150 && p[1] < 230 && p[2] < 120) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
    ASSERT_GE(x1, x0) << "no coin in the reference";
    ASSERT_LT(x1 - x0, 40) << "more gold than one coin";
    // Paint the coin's box, with a margin for its outline, with the row's colour left of it.
    x0 = std::max(0, x0 - 4), x1 = std::min(erased.s->w - 1, x1 + 4);
    y0 = std::max(0, y0 - 4), y1 = std::min(erased.s->h - 1, y1 + 4);
    ASSERT_GT(x0, 0);
    for (int y = y0; y <= y1; ++y) {
        Uint8* row = static_cast<Uint8*>(erased.s->pixels) + y * erased.s->pitch;
        for (int x = x0; x <= x1; ++x)
            for (int c = 0; c < 4; ++c) row[x * 4 + c] = row[(x0 - 1) * 4 + c];
    }
    const Difference same = Compare(original, original);
    EXPECT_EQ(same.meanAbs, 0);
    const Difference d = Compare(erased, original);
    EXPECT_TRUE(d.badShare > kMaxBadShare || d.meanAbs > kMaxMeanAbs)
        << "a missing coin passes: " << d.badShare * 100 << " % of the pixels off, mean " << d.meanAbs;
}

TEST_F(ScreenshotTest, TheFieldIsNotEmpty) {
    // Independent of the references: the frame shows the indigo field and bright art on it.
    const std::string shot = dir + "/start.png";
    const std::string cmd = GameBinary() + " --headless --seed 4 --start pong --data-dir " + dir +
                            "/data --screenshot " + shot + " --at 0.5 --size 180x320 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Image img(shot);
    ASSERT_NE(img.s, nullptr);
    EXPECT_EQ(img.s->w, 180);
    EXPECT_EQ(img.s->h, 320);
    int indigo = 0, bright = 0;
    for (int y = 0; y < img.s->h; ++y)
        for (int x = 0; x < img.s->w; ++x) {
            const Uint8* p = img.Row(y) + x * 4;
            if (p[2] > p[0] + 20 && p[2] > 50 && p[0] < 70) ++indigo;
            if (p[0] + p[1] + p[2] > 500) ++bright;
        }
    const int total = img.s->w * img.s->h;
    EXPECT_GT(indigo, total / 2) << "the background";
    EXPECT_GT(bright, 30) << "gates, coin, character";
}

} // namespace
