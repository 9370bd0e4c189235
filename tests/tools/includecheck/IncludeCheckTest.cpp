/*
 * Writes small source trees into temporary folders, runs the include checker over them and
 * compares its findings with expected messages. The two table-driven tests of Check share one
 * layer table, and Messages turns the findings into plain strings that a case can list. The last
 * test writes layer files instead and holds ReadLayers to the errors it throws and the layers it
 * returns. Each case has its own Tree, which owns its folder, so no files pass from one case to
 * the next.
 */
#include "includecheck/IncludeCheck.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A small source tree written for one case, removed afterwards.
class Tree {
public:
    explicit Tree(const std::map<std::string, std::string>& files) {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string, and
        // it holds the real folder name only after the call succeeds.
        std::string pattern = ::testing::TempDir() + "tl-includes-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        for (const auto& [name, text] : files) {
            // An ofstream does not create folders, so the parents have to exist before the file is
            // opened.
            fs::create_directories((root / name).parent_path());
            // The stream is a temporary and closes at the end of the statement, so the text is on
            // disk before the checker reads it.
            std::ofstream(root / name) << text;
        }
    }
    ~Tree() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor, which would end the whole test program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

// engine at the bottom, core on it, game on core; tools sideways on engine only.
const std::vector<includecheck::Layer> kLayers = {
    {"base", {"engine/Math.h"}, {}, false}, {"engine", {"engine"}, {"base"}, true},
    {"core", {"core"}, {"engine"}, false},  {"tools", {"tools"}, {"engine"}, false},
    {"game", {"game"}, {"core"}, false},
};

std::vector<std::string> Messages(const std::vector<includecheck::Finding>& findings) {
    std::vector<std::string> out;
    for (const auto& f : findings) out.push_back(f.file + ":" + std::to_string(f.line) + ": " + f.message);
    return out;
}

} // namespace

// The first case also shows that "below" reaches through several layers: game lists only core, yet
// may include engine/Math.h of layer base, by way of core and engine. An include that belongs to
// no layer, such as third/party.h, gives no finding.
TEST(IncludeCheck, FindsIncludesThatClimbOrReachSidewaysAndAcceptsTheRest) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> expected; // "file:line: message" prefixes, in order
    };
    const std::vector<Case> cases = {
        {"downward includes, own folder, beside the file, system headers",
         {{"engine/Math.h", ""},
          {"engine/Object.h", "#include \"engine/Math.h\"\n"},
          {"core/Store.h", "#include <string>\n#include \"engine/Object.h\"\n"},
          {"core/Store.cpp", "#include \"core/Store.h\"\n#include \"Store.h\"\n"},
          {"game/Run.cpp", "#include \"core/Store.h\"\n#include \"engine/Math.h\"\n#include \"third/party.h\"\n"}},
         {}},
        {"a core source that includes the game climbs",
         {{"core/Store.cpp", "// the store\n#include \"core/Store.h\"\n  #  include \"game/Run.h\"\n"},
          {"core/Store.h", ""},
          {"game/Run.h", ""}},
         {"core/Store.cpp:3: layer core includes \"game/Run.h\" of layer game, which is not below it"}},
        {"a header counts as much as a source",
         {{"engine/Object.h", "#include \"core/Store.h\"\n"}, {"core/Store.h", ""}},
         {"engine/Object.h:1: layer engine includes \"core/Store.h\" of layer core"}},
        {"a layer beside, not below, is out of reach",
         {{"tools/Dump.cpp", "#include \"core/Store.h\"\n"}, {"core/Store.h", ""}},
         {"tools/Dump.cpp:1: layer tools includes \"core/Store.h\" of layer core"}},
        {"a header claimed on its own keeps its folder's layer out",
         {{"engine/Math.h", "#include \"engine/Object.h\"\n"}, {"engine/Object.h", ""}},
         {"engine/Math.h:1: layer base includes \"engine/Object.h\" of layer engine"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree(c.files);
        const auto found = Messages(includecheck::Check(tree.root, kLayers));
        // The sizes must match before the loop indexes both lists. On a mismatch the first finding
        // is printed as a hint.
        ASSERT_EQ(found.size(), c.expected.size()) << (found.empty() ? "" : found.front());
        // rfind with position 0 matches only at the start, so an expected text may stop early, as
        // those ending in "of layer core" do.
        for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].rfind(c.expected[i], 0), 0u) << found[i];
    }
}

// A header and a source with the same stem count as one component. Scene.cpp includes Story.h and
// Story.cpp includes Scene.h, which closes a loop although neither header includes anything. Only
// engine is marked as a knot in kLayers, so the same kind of loop there is accepted.
TEST(IncludeCheck, FindsCyclesBetweenComponentsButNotInsideAKnotLayer) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"two sources that include each other's headers",
         {{"game/Scene.h", ""},
          {"game/Scene.cpp", "#include \"game/Scene.h\"\n#include \"game/Story.h\"\n"},
          {"game/Story.h", ""},
          {"game/Story.cpp", "#include \"game/Story.h\"\n#include \"game/Scene.h\"\n"}},
         {":0: include cycle: game/Scene -> game/Story -> game/Scene"}},
        {"a longer loop is reported once, as one path",
         {{"game/A.h", "#include \"game/B.h\"\n"},
          {"game/B.h", "#include \"game/C.h\"\n"},
          {"game/C.h", ""},
          {"game/C.cpp", "#include \"game/C.h\"\n#include \"game/A.h\"\n"}},
         {":0: include cycle: game/A -> game/B -> game/C -> game/A"}},
        {"a shared header breaks the loop",
         {{"game/Scene.cpp", "#include \"game/Templates.h\"\n#include \"game/Story.h\"\n"},
          {"game/Story.cpp", "#include \"game/Templates.h\"\n"},
          {"game/Templates.h", ""},
          {"game/Story.h", ""}},
         {}},
        {"the engine's object model may loop within itself",
         {{"engine/Object.cpp", "#include \"engine/Engine.h\"\n"},
          {"engine/Engine.h", "#include \"engine/Object.h\"\n"},
          {"engine/Object.h", ""}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree(c.files);
        const auto found = Messages(includecheck::Check(tree.root, kLayers));
        // Whole lists are compared here, so the component a cycle starts from and the number of
        // reports are fixed too.
        EXPECT_EQ(found, c.expected);
    }
}

TEST(IncludeCheck, LayerFileErrorsNameTheLineAndWhatIsWrong) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected; // suffix of "FILE:LINE: ..."
    };
    const std::vector<Case> cases = {
        {"no colon", "engine engine\n", ":1: expected `name: folders | layers below`"},
        {"built on a layer given later", "# bottom first\ncore: core | engine\nengine: engine\n",
         ":2: layer core is built on engine, which is not a layer given above it"},
        {"two names", "a b: x\n", ":1: expected one layer name, optionally followed by `knot`"},
        {"no folder", "engine: | \n", ":1: layer engine has no folder"},
        {"given twice", "engine: engine\nengine: other\n", ":2: layer engine is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree(std::map<std::string, std::string>{{"layers.txt", c.text}});
        try {
            includecheck::ReadLayers(tree.root / "layers.txt");
            // This records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& ex) {
            const std::string what = ex.what();
            // The folder name differs on each run, so the path is checked as a prefix and the rest
            // of the message is searched for separately.
            EXPECT_EQ(what.rfind((tree.root / "layers.txt").string(), 0), 0u) << what;
            EXPECT_NE(what.find(c.expected), std::string::npos) << what;
        }
    }
    // The accepted file uses the whole syntax at once: a knot mark, two folders, a layer below and
    // a trailing comment. That deps holds just "base" shows that the comment's words are dropped.
    Tree good(std::map<std::string, std::string>{
        {"layers.txt", "base: engine/Math.h\nengine knot: engine engine/ui | base  # the object model\n"}});
    const auto layers = includecheck::ReadLayers(good.root / "layers.txt");
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1].name, "engine");
    EXPECT_TRUE(layers[1].knot);
    EXPECT_EQ(layers[1].dirs, (std::vector<std::string>{"engine", "engine/ui"}));
    EXPECT_EQ(layers[1].deps, (std::vector<std::string>{"base"}));
}
