// The difficulty curve as a picture: timing bits per level, drawn on an SDL surface and saved
// with SDL2_image. Axis labels are drawn with a tiny built-in digit font, so no font is needed.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/MainGameManager.h"
#include "levelcheck/LevelCheck.h"

namespace levelcheck {

namespace {

constexpr int kW = 1200, kH = 600;
constexpr int kLeft = 70, kRight = 30, kTop = 30, kBottom = 60;

// 3 x 5 digits, one row of three bits per line, top first.
constexpr unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

struct Canvas {
    SDL_Surface* s;
    Uint32 Rgb(Uint8 r, Uint8 g, Uint8 b) const { return SDL_MapRGBA(s->format, r, g, b, 255); }
    void Rect(int x, int y, int w, int h, Uint32 c) {
        SDL_Rect rc{x, y, w, h};
        SDL_FillRect(s, &rc, c);
    }
    void Line(float x0, float y0, float x1, float y1, int thick, Uint32 c) {
        const int n = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))));
        for (int i = 0; i <= n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            Rect(static_cast<int>(std::lround(x0 + (x1 - x0) * t)) - thick / 2, static_cast<int>(std::lround(y0 + (y1 - y0) * t)) - thick / 2,
                 thick, thick, c);
        }
    }
    // Digits `text` with their top left at (x, y), `px` pixels a font dot.
    void Text(const std::string& text, int x, int y, int px, Uint32 c) {
        for (char ch : text) {
            if (ch >= '0' && ch <= '9') {
                const auto& g = kDigits[ch - '0'];
                for (int row = 0; row < 5; ++row)
                    for (int col = 0; col < 3; ++col)
                        if (g[row] & (4 >> col)) Rect(x + col * px, y + row * px, px, px, c);
            }
            x += 4 * px;
        }
    }
    static int TextWidth(const std::string& text, int px) { return static_cast<int>(text.size()) * 4 * px - px; }
};

} // namespace

bool WritePlot(const std::vector<LevelReport>& reports, const std::string& path, std::string& error) {
    std::vector<const LevelReport*> rows;
    for (const auto& r : reports)
        if (!r.tutorial) rows.push_back(&r);
    if (rows.empty()) {
        error = "no levels to plot";
        return false;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    Canvas c{s};
    c.Rect(0, 0, kW, kH, c.Rgb(0x22, 0x22, 0x4A));
    const int pw = kW - kLeft - kRight, ph = kH - kTop - kBottom;
    double top = 0;
    for (const auto* r : rows) top = std::max(top, r->bits);
    const int stepBits = top <= 10 ? 1 : top <= 25 ? 5 : top <= 100 ? 10 : 50;
    const double yMax = std::max(1.0, std::ceil(top / stepBits) * stepBits);
    const int first = rows.front()->index, last = rows.back()->index;
    const double span = std::max(1, last - first);
    auto X = [&](int level) { return static_cast<float>(kLeft + (level - first) / span * pw); };
    auto Y = [&](double bits) { return static_cast<float>(kTop + ph - bits / yMax * ph); };

    const Uint32 grid = c.Rgb(0x3A, 0x3A, 0x6E), axis = c.Rgb(0xFF, 0xFF, 0xFF);
    for (int b = 0; b <= static_cast<int>(yMax); b += stepBits) {
        const int y = static_cast<int>(Y(b));
        c.Rect(kLeft, y, pw, 1, grid);
        const std::string t = std::to_string(b);
        c.Text(t, kLeft - 10 - Canvas::TextWidth(t, 3), y - 7, 3, axis);
    }
    const int labelEvery = last - first > 30 ? 5 : 1;
    for (int l = first; l <= last; ++l) {
        const int x = static_cast<int>(X(l));
        c.Rect(x, kTop + ph, 1, 6, axis);
        if ((l - first) % labelEvery == 0) {
            const std::string t = std::to_string(l);
            c.Text(t, x - Canvas::TextWidth(t, 3) / 2, kTop + ph + 12, 3, axis);
        }
    }
    c.Rect(kLeft, kTop, 2, ph, axis);
    c.Rect(kLeft, kTop + ph, pw, 2, axis);
    // The replayed cycle (from level 19 on) on a lighter band.
    if (last >= MainGameManager::kReplayFromLevel && first <= MainGameManager::kReplayFromLevel) {
        const int x = static_cast<int>(X(MainGameManager::kReplayFromLevel));
        c.Rect(x, kTop, 2, ph, c.Rgb(0x8E, 0x5B, 0xFF));
    }

    const Uint32 curve = c.Rgb(0x3D, 0xF5, 0xFF), failed = c.Rgb(0xE2, 0x38, 0x3F), pass = c.Rgb(0xFF, 0xC8, 0x3D);
    for (size_t i = 1; i < rows.size(); ++i)
        c.Line(X(rows[i - 1]->index), Y(rows[i - 1]->bits), X(rows[i]->index), Y(rows[i]->bits), 3, curve);
    for (const auto* r : rows) {
        const bool ok = r->passed == r->runs;
        c.Rect(static_cast<int>(X(r->index)) - 5, static_cast<int>(Y(r->bits)) - 5, 11, 11, ok ? pass : failed);
    }
    const int rc = IMG_SavePNG(s, path.c_str());
    if (rc != 0) error = IMG_GetError();
    SDL_FreeSurface(s);
    return rc == 0;
}

} // namespace levelcheck
