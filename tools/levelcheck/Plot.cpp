// The difficulty along the pack as a picture, drawn on an SDL surface and saved with
// SDL2_image: four panels over the levels, the perfect bot's figures in cyan beside the human
// hands' in gold - taps made, the tightest timing window passed, the human hands' wins, and the
// timing bits of the level. Levels that break a rule are marked red; the replayed cycle's start
// is the purple line. Labels use a tiny built-in font, so no font file is needed.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "gameplay/MainGameManager.h"
#include "levelcheck/LevelCheck.h"

namespace levelcheck {

namespace {

// Draws level reports onto one in-memory SDL surface and saves it as a PNG, without opening a
// window. WritePlot drops the tutorial rows, fixes a horizontal scale shared by the whole picture,
// then has its panel lambda scale and draw each stacked chart by itself. Everything visible, text
// included, ends up as filled rectangles through Canvas::Rect. Within a panel the drawing order
// matters, since later rectangles cover earlier ones. The sizes here add up to a picture of 1200
// by 1008 pixels.
constexpr int kW = 1200, kPanelH = 200, kPanels = 4;
constexpr int kLeft = 80, kRight = 30, kTop = 20, kGap = 46, kBottom = 50;
constexpr int kH = kTop + kPanels * kPanelH + (kPanels - 1) * kGap + kBottom;

// 3 x 5 glyphs, one row of three bits per line, top first.
constexpr unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
// Same row format as the digits, with 4 as the left dot, 2 the middle and 1 the right: the T is 7,
// 2, 2, 2, 2, a full bar over a centred stem.
constexpr unsigned char kLetters[26][5] = {
    {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},
    {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2}, {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7},
    {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2}, {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5},
    {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2}, {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5},
    {5, 5, 2, 2, 2}, {7, 1, 2, 4, 7},
};
constexpr unsigned char kDot[5] = {0, 0, 0, 0, 2};

// Borrows the surface and never frees it; WritePlot does that. SDL clips fills to the surface, so
// shapes reaching past an edge are cut off there.
struct Canvas {
    SDL_Surface* s;
    Uint32 Rgb(Uint8 r, Uint8 g, Uint8 b) const { return SDL_MapRGBA(s->format, r, g, b, 255); }
    void Rect(int x, int y, int w, int h, Uint32 c) {
        SDL_Rect rc{x, y, w, h};
        SDL_FillRect(s, &rc, c);
    }
    void Line(float x0, float y0, float x1, float y1, int thick, Uint32 c) {
        // The longer axis sets the number of steps, so neighbouring stamps lie at most about a
        // pixel apart and leave no gaps. The minimum of 1 avoids dividing by zero when both ends
        // coincide.
        const int n = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))));
        for (int i = 0; i <= n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            Rect(static_cast<int>(std::lround(x0 + (x1 - x0) * t)) - thick / 2,
                 static_cast<int>(std::lround(y0 + (y1 - y0) * t)) - thick / 2, thick, thick, c);
        }
    }
    // `text` (digits, capitals, '.', blanks) with its top left at (x, y), `px` pixels a dot.
    void Text(const std::string& text, int x, int y, int px, Uint32 c) {
        for (char ch : text) {
            const unsigned char* g = nullptr;
            if (ch >= '0' && ch <= '9') g = kDigits[ch - '0'];
            else if (ch >= 'A' && ch <= 'Z') g = kLetters[ch - 'A'];
            else if (ch == '.') g = kDot;
            if (g)
                for (int row = 0; row < 5; ++row)
                    for (int col = 0; col < 3; ++col)
                        if (g[row] & (4 >> col)) Rect(x + col * px, y + row * px, px, px, c);
            // Three columns plus one empty one. A character without a glyph draws nothing but
            // still advances, so it shows as a blank.
            x += 4 * px;
        }
    }
    // Leaves out the empty column after the last character: "10" at 2 pixels a dot is 2 * 8 - 2 =
    // 14 wide.
    static int TextWidth(const std::string& text, int px) { return static_cast<int>(text.size()) * 4 * px - px; }
};

std::string Number(double v, double step) {
    if (step >= 1) return std::to_string(static_cast<int>(std::lround(v)));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// A grid step that gives four or five lines up to `top`.
double NiceStep(double top) {
    // The lower bound keeps log10 away from zero. For a top of 10, raw is 2.5 and mag 1, so the
    // first multiple that reaches it is 5.
    const double raw = std::max(top, 1e-6) / 4;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * mag >= raw) return m * mag;
    // Reached only if rounding in log10 or pow leaves even 10 * mag just below raw.
    return 10 * mag;
}

} // namespace

// Expects `reports` in ascending level order, because the first and last rows set the horizontal
// scale. `error` is written only when the result is false.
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
    const Uint32 grid = c.Rgb(0x3A, 0x3A, 0x6E), axis = c.Rgb(0xFF, 0xFF, 0xFF), cycle = c.Rgb(0x8E, 0x5B, 0xFF);
    const Uint32 perfect = c.Rgb(0x3D, 0xF5, 0xFF), human = c.Rgb(0xFF, 0xC8, 0x3D), broken = c.Rgb(0xE2, 0x38, 0x3F);
    const int pw = kW - kLeft - kRight;
    const int first = rows.front()->index, last = rows.back()->index;
    // At least 1, so a single level does not divide by zero; it is then drawn at the left edge.
    const double span = std::max(1, last - first);
    auto X = [&](int level) { return static_cast<float>(kLeft + (level - first) / span * pw); };

    using Value = std::function<double(const LevelReport&)>;
    struct Series {
        Value value;
        Uint32 color;
    };
    // One panel: its title, the series drawn in it, and a floor for the top of its scale.
    auto panel = [&](int k, const std::string& title, const std::vector<Series>& series, double minTop) {
        const int top = kTop + k * (kPanelH + kGap), bottom = top + kPanelH;
        double hi = minTop;
        for (const auto* r : rows)
            for (const Series& se : series) hi = std::max(hi, se.value(*r));
        const double step = NiceStep(hi);
        // Rounds the top up to a whole step: 12 with step 5 gives 15. The small subtraction stops
        // a value already on a step from gaining an extra one through rounding.
        const double yMax = std::ceil(hi / step - 1e-9) * step;
        auto Y = [&](double v) { return static_cast<float>(bottom - std::clamp(v, 0.0, yMax) / yMax * kPanelH); };
        // The tolerance keeps the top line when repeated adding of a fractional step overshoots
        // yMax slightly.
        for (double v = 0; v <= yMax + 1e-9; v += step) {
            const int y = static_cast<int>(Y(v));
            c.Rect(kLeft, y, pw, 1, grid);
            const std::string t = Number(v, step);
            c.Text(t, kLeft - 10 - Canvas::TextWidth(t, 2), y - 5, 2, axis);
        }
        c.Text(title, kLeft + 8, top - 14, 2, axis);
        // Outside the plotted range X would put this line beyond the panel, so it is skipped.
        if (last >= MainGameManager::kReplayFromLevel && first <= MainGameManager::kReplayFromLevel)
            c.Rect(static_cast<int>(X(MainGameManager::kReplayFromLevel)), top, 2, kPanelH, cycle);
        // Each series draws its lines before its markers, so the markers stay visible. Lines join
        // neighbouring rows, bridging any level that is absent. Where two series coincide, the
        // later one covers the earlier.
        for (const Series& se : series) {
            for (size_t i = 1; i < rows.size(); ++i)
                c.Line(X(rows[i - 1]->index), Y(se.value(*rows[i - 1])), X(rows[i]->index), Y(se.value(*rows[i])), 2,
                       se.color);
            for (const auto* r : rows)
                c.Rect(static_cast<int>(X(r->index)) - 3, static_cast<int>(Y(se.value(*r))) - 3, 7, 7,
                       r->problems.empty() ? se.color : broken);
        }
        c.Rect(kLeft, top, 2, kPanelH, axis);
        c.Rect(kLeft, bottom, pw, 2, axis);
        for (const auto* r : rows) c.Rect(static_cast<int>(X(r->index)), bottom, 1, 5, axis);
    };
    // The -1 for no hazard passed is drawn on the baseline, just like a window of zero.
    auto slack = [](const HandsFigures& f) { return f.minSlack >= 0 ? static_cast<double>(f.minSlack) : 0.0; };
    panel(0, "TAPS",
          {{[](const LevelReport& r) { return r.bot.meanTaps; }, perfect},
           {[](const LevelReport& r) { return r.human.meanTaps; }, human}},
          10);
    panel(1, "TIGHTEST WINDOW S",
          {{[&](const LevelReport& r) { return slack(r.bot); }, perfect},
           {[&](const LevelReport& r) { return slack(r.human); }, human}},
          0.2);
    // Scaled to ten runs whatever the number of seeds: 7 of 20 plots as 3.5. No runs plots as 0.
    panel(2, "WINS IN 10",
          {{[](const LevelReport& r) { return r.bot.runs ? 10.0 * r.bot.passed / r.bot.runs : 0.0; }, perfect},
           {[](const LevelReport& r) { return r.human.runs ? 10.0 * r.human.passed / r.human.runs : 0.0; }, human}},
          10);
    panel(3, "TIMING BITS", {{[](const LevelReport& r) { return r.bits; }, perfect}}, 1);
    // The legend and the level numbers along the bottom.
    c.Text("PERFECT", kW - kRight - Canvas::TextWidth("PERFECT  HUMAN", 2), 4, 2, perfect);
    // Both words are right-aligned using the width of the whole legend, so this one lands two
    // blanks after the first.
    c.Text("HUMAN", kW - kRight - Canvas::TextWidth("HUMAN", 2), 4, 2, human);
    // Counted from the first plotted level: levels 1 to 40 are labelled 1, 6, 11 and so on.
    const int labelEvery = last - first > 30 ? 5 : 1;
    const int axisY = kTop + (kPanels - 1) * (kPanelH + kGap) + kPanelH;
    for (int l = first; l <= last; ++l)
        if ((l - first) % labelEvery == 0) {
            const std::string t = std::to_string(l);
            c.Text(t, static_cast<int>(X(l)) - Canvas::TextWidth(t, 3) / 2, axisY + 12, 3, axis);
        }
    c.Text("LEVEL", kLeft + pw / 2 - Canvas::TextWidth("LEVEL", 2) / 2, axisY + 34, 2, axis);
    const int rc = IMG_SavePNG(s, path.c_str());
    if (rc != 0) error = IMG_GetError();
    // Freed whether or not the save worked, after the error text has been copied.
    SDL_FreeSurface(s);
    return rc == 0;
}

} // namespace levelcheck
