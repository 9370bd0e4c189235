// Art is measured before the rasteriser sees it: what could make it work for ever (a stroke
// dashed finer than its paths can count, or far more points, elements or nesting than any art
// of ours) is refused, and everything the game ships passes.
#include "engine/SvgCheck.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace engine {
namespace {

// The root element adds a level of its own: 60 groups passed as the body are 61 deep in the
// document, and 70 are 71.
std::string Svg(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)" + body + "</svg>";
}

// Builds the oversized cases from one short piece. An n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(SvgCheckTest, EveryShippedPieceOfArtPasses) {
    int checked = 0;
    // The iterator throws when the folder is missing, so the test then fails here and never
    // reaches the count below.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TL_SOURCE_DIR) + "/assets")) {
        if (entry.path().extension() != ".svg") continue;
        // Binary mode hands the check the file's bytes as they are, with no line-ending
        // translation to change the size.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        // EXPECT and not ASSERT, so one refused file does not hide the others.
        EXPECT_TRUE(CheckSvgCost(text.str(), &why)) << entry.path() << ": " << why;
        ++checked;
    }
    // With no .svg found the loop would check nothing and still pass.
    EXPECT_GT(checked, 20) << "the art folder was found";
}

TEST(SvgCheckTest, ArtThatCouldCostWithoutEndIsRefused) {
    // The tag is left open so that each case can add its dash and close it. The outline is about
    // 251 units long: "5 3" repeats some 31 times round it, a lone 0.05 (dash and gap alike) about
    // 2,500 times, and the 0.00001 pair over 12 million times.
    const std::string circle = R"(<circle cx="50" cy="50" r="40" fill="none" stroke="#000" )";
    const struct {
        const char* what;
        std::string svg;
        const char* why; // part of the reason; "" when it passes
    } cases[] = {
        {"a dashed circle", Svg(circle + R"(stroke-dasharray="5 3"/>)"), ""},
        {"a fine but countable dash", Svg(circle + R"(stroke-dasharray="0.05"/>)"), ""},
        {"a dash array that draws solid", Svg(circle + R"(stroke-dasharray="0 0"/>)"), ""},
        {"no dash at all", Svg(circle + R"(stroke-dasharray="none"/>)"), ""},
        {"tiny dashes as an attribute", Svg(circle + R"(stroke-dasharray="0.00001 0.00001"/>)"), "dash"},
        {"tiny dashes in a style", Svg(circle + R"(style="stroke-width:2;stroke-dasharray : 1e-6,1e-6"/>)"), "dash"},
        {"tiny dashes in a style sheet on a group",
         Svg(R"(<style>.d{stroke-dasharray:0.00001}</style><g class="d">)" + circle + "/></g>"), "dash"},
        {"fine dashes on a path with huge coordinates",
         Svg(R"(<path d="M0 0L1e9 0" stroke="#000" stroke-dasharray="1"/>)"), "dash"},
        {"a coordinate past a float", Svg(R"(<path d="M0 0L1e400 0" stroke="#000" stroke-dasharray="1"/>)"), "dash"},
        {"compact path numbers still count", Svg(R"(<path d="M-5.5.5l1e6-1e6" stroke="#000" stroke-dasharray="0.5"/>)"),
         "dash"},
        {"far too many elements", Svg(Repeat(R"(<rect width="1" height="1"/>)", 20001)), "elements"},
        {"nested too deep", Svg(Repeat("<g>", 70) + Repeat("</g>", 70)), "nested"},
        {"deep but within the bound", Svg(Repeat("<g>", 60) + Repeat("</g>", 60)), ""},
        {"far too many points", Svg("<polyline points=\"" + Repeat("1,2 ", 200001) + "\"/>"), "coordinates"},
        {"too large a file", Svg("<!--" + std::string(5u << 20, 'x') + "-->"), "bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const bool ok = CheckSvgCost(c.svg, &why);
        // An empty expected reason means the art must pass, so the verdict has to equal that
        // emptiness.
        EXPECT_EQ(ok, std::string(c.why).empty()) << why;
        if (!ok) {
            // If art that should pass is refused, the search for "" succeeds at 0, and only the
            // check above fails.
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}

TEST(SvgCheckTest, ThePlainShapePasses) {
    std::string why;
    EXPECT_TRUE(CheckSvgCost(PlainSvgShape(), &why)) << why;
}

} // namespace
} // namespace engine
