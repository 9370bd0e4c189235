#include "engine/SvgCheck.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

bool NumberStart(std::string_view s, std::size_t i) {
    const char c = s[i];
    if ((c >= '0' && c <= '9') || c == '.') return true;
    if ((c == '-' || c == '+') && i + 1 < s.size()) return (s[i + 1] >= '0' && s[i + 1] <= '9') || s[i + 1] == '.';
    return false;
}

// The number starting at `i` (as the SVG grammar reads it: "1.5.5" is 1.5 then .5), moving `i`
// past it. Infinite or unreadable magnitudes read as a huge value, never as nothing.
double ReadNumber(std::string_view s, std::size_t& i) {
    const std::size_t start = i;
    if (s[i] == '-' || s[i] == '+') ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            i = j;
        }
    }
    char buffer[64];
    const std::size_t n = i - start;
    if (n == 0) {
        ++i;
        return 0;
    }
    if (n >= sizeof buffer) return 1e30;
    std::memcpy(buffer, s.data() + start, n);
    buffer[n] = '\0';
    const double v = std::strtod(buffer, nullptr);
    return std::isfinite(v) ? std::fabs(v) : 1e30;
}

// The attributes whose numbers are coordinates or sizes of what is drawn.
bool GeometryAttribute(std::string_view name) {
    static constexpr const char* kNames[] = {"d",  "points", "x",  "y",  "width", "height", "r", "rx",
                                             "ry", "cx",     "cy", "x1", "y1",    "x2",     "y2"};
    for (const char* k : kNames)
        if (name == k) return true;
    return false;
}

struct Tally {
    std::size_t elements = 0;
    int depth = 0, deepest = 0;
    std::size_t numbers = 0;
    double magnitude = 0;   // sum of the coordinates' magnitudes
    double finestDash = -1; // the smallest positive sum of a dash array; -1 when none
};

void CountNumbers(std::string_view value, Tally& t) {
    for (std::size_t i = 0; i < value.size();) {
        if (!NumberStart(value, i)) {
            ++i;
            continue;
        }
        t.magnitude += ReadNumber(value, i);
        ++t.numbers;
    }
}

// Every dash array in the text, whichever way it is written (an attribute, a style, a style
// sheet): its values up to the end of the declaration.
void FindDashes(std::string_view svg, Tally& t) {
    static constexpr std::string_view kName = "stroke-dasharray";
    for (std::size_t at = svg.find(kName); at != std::string_view::npos; at = svg.find(kName, at + 1)) {
        std::size_t i = at + kName.size();
        while (i < svg.size() && (svg[i] == ' ' || svg[i] == '\t' || svg[i] == '\n' || svg[i] == '\r')) ++i;
        if (i >= svg.size() || (svg[i] != '=' && svg[i] != ':')) continue;
        ++i;
        double sum = 0;
        int values = 0;
        for (; i < svg.size(); ++i) {
            const char c = svg[i];
            if (c == ';' || c == '>' || c == '}' || c == '<') break;
            if ((c == '"' || c == '\'') && values > 0) break;
            if (NumberStart(svg, i)) {
                sum += ReadNumber(svg, i);
                ++values;
                --i;
            }
        }
        // A sum the rasteriser reads as nothing draws the stroke solid.
        if (values > 0 && sum > 1e-6 && (t.finestDash < 0 || sum < t.finestDash)) t.finestDash = sum;
    }
}

bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

} // namespace

bool CheckSvgCost(std::string_view svg, std::string* why, const SvgLimits& limits) {
    if (svg.size() > limits.bytes)
        return Fail(why, std::to_string(svg.size()) + " bytes, more than " + std::to_string(limits.bytes));
    Tally t;
    for (std::size_t i = 0; i < svg.size(); ++i) {
        if (svg[i] != '<') continue;
        if (svg.compare(i, 4, "<!--") == 0) {
            const std::size_t end = svg.find("-->", i + 4);
            if (end == std::string_view::npos) break;
            i = end + 2;
            continue;
        }
        if (i + 1 < svg.size() && (svg[i + 1] == '?' || svg[i + 1] == '!')) continue;
        if (i + 1 < svg.size() && svg[i + 1] == '/') {
            --t.depth;
            continue;
        }
        ++t.elements;
        if (++t.depth > t.deepest) t.deepest = t.depth;
        // The start tag's attributes, up to its end; "/>" closes it at once.
        std::size_t j = i + 1;
        while (j < svg.size() && svg[j] != '>') {
            if (svg[j] == '"' || svg[j] == '\'') {
                const char quote = svg[j];
                const std::size_t end = svg.find(quote, j + 1);
                if (end == std::string_view::npos) {
                    j = svg.size();
                    break;
                }
                // The attribute's name is the word before the '='.
                std::size_t k = j;
                while (k > i && (svg[k - 1] == ' ' || svg[k - 1] == '=' || svg[k - 1] == '\t' || svg[k - 1] == '\n'))
                    --k;
                std::size_t n = k;
                while (n > i && svg[n - 1] != ' ' && svg[n - 1] != '\t' && svg[n - 1] != '\n' && svg[n - 1] != '\r')
                    --n;
                if (GeometryAttribute(svg.substr(n, k - n))) CountNumbers(svg.substr(j + 1, end - j - 1), t);
                j = end + 1;
                continue;
            }
            ++j;
        }
        if (j > i && j < svg.size() && svg[j - 1] == '/') --t.depth;
        i = j;
        if (t.elements > limits.elements)
            return Fail(why, "more than " + std::to_string(limits.elements) + " elements");
        if (t.deepest > limits.depth)
            return Fail(why, "elements nested more than " + std::to_string(limits.depth) + " deep");
        if (t.numbers > limits.numbers)
            return Fail(why, "more than " + std::to_string(limits.numbers) + " coordinates");
    }
    FindDashes(svg, t);
    if (t.finestDash > 0) {
        // Every path, however it turns, is no longer than a few times its coordinates' sum.
        const double length = 8 * t.magnitude;
        const double dashes = length / t.finestDash;
        if (!(dashes <= limits.dashes))
            return Fail(why, "a stroke dash array of " + std::to_string(t.finestDash) + " in art some " +
                                 std::to_string(static_cast<long long>(std::fmin(length, 9e18))) + " long: more than " +
                                 std::to_string(static_cast<long long>(limits.dashes)) + " dashes");
    }
    return true;
}

const std::string& PlainSvgShape() {
    static const std::string shape = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" )"
                                     R"(preserveAspectRatio="none"><rect x="4" y="4" width="92" height="92" )"
                                     R"(rx="16" fill="#8a8aa0" fill-opacity="0.8"/></svg>)";
    return shape;
}

} // namespace engine
