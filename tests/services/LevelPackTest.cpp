/*
 * Checks how level packs are read, from the text of a single cell up to the file shipped with the
 * game. The first tests call the parser directly and compare its messages, which lead to the
 * faulty level, segment and cell. The fixture tests write a built-in pack and override files into
 * a temporary folder, then start a manager that chooses between them. Files therefore have to be
 * in place before the manager is made. The last test reads the real pack from the source tree.
 */
#include "services/LevelPack.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "core/Toolbox.h"
#include "services/LevelsDBManager.h"
#include "support/GameFixture.h"

namespace {

// A pack is either returned with the error left empty, or refused with one message. Places count
// from zero, and an empty level still counts: in the row that begins with an empty level, the bad
// speed is reported in level 1.
TEST(LevelPack, NamesTheFaultyPlace) {
    struct Case {
        const char* text;
        const char* error; // empty: the pack is sound
    };
    // Type names are matched exactly, so "Coin" passes and "coin" does not. Empty objects and null
    // are accepted as cells, but text in a cell's place is not.
    const Case cases[] = {
        {R"([[[{"type":"Coin"},{},null,{"type":"LaserShock","speed":0.5,"offset":2,"offtime":0.5}]]])", ""},
        {R"([[[{"type":"4"},{"type":""},{"type":"Circle4hole","cw":true,"speed":1}]]])", ""},
        {R"([[[{},{},{},{},{},{},{},{},{},{},{"type":"Nonsense"}]]])", ""}, // past the tenth cell: not read
        {R"([[[{},{},{},{},{},{},{},{},{},{"type":"Nonsense"}]]])",
         "pack.txt: level 0, segment 0, cell 9: \"type\" is \"Nonsense\", not a kind of obstacle"}, // the last read
        {R"({"levels":[]})", "pack.txt: a level pack must be an array of levels, not object"},
        {R"([[[{}]],{"a":1}])", "pack.txt: level 1: a level must be an array of segments, not object"},
        {R"([[[{}],7]])", "pack.txt: level 0, segment 1: a segment must be an array of cells, not number"},
        {R"([[[{},{"type":"Dragon"}]]])",
         "pack.txt: level 0, segment 0, cell 1: \"type\" is \"Dragon\", not a kind of obstacle"},
        {R"([[[{"type":"coin"}]]])",
         "pack.txt: level 0, segment 0, cell 0: \"type\" is \"coin\", not a kind of obstacle"},
        {R"([[[{"type":"10"}]]])", "pack.txt: level 0, segment 0, cell 0: \"type\" is \"10\", not a kind of obstacle"},
        {R"([[],[[{},{},{"type":"Bumper","speed":"fast"}]]])",
         "pack.txt: level 1, segment 0, cell 2: \"speed\" must be a number, not string"},
        {R"([[[{"type":"Circle1hole","cw":1}]]])",
         "pack.txt: level 0, segment 0, cell 0: \"cw\" must be true or false, not number"},
        {R"([[[{"type":3}]]])", "pack.txt: level 0, segment 0, cell 0: \"type\" must be text, not number"},
        {R"([[["Coin"]]])", "pack.txt: level 0, segment 0, cell 0: a cell must be an object, not string"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, because a sound pack is checked for leaving it empty.
        std::string error;
        const auto pack = levels::ParsePack(c.text, "pack.txt", error);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(pack.has_value(), std::string(c.error).empty()) << c.text;
    }
    std::string error;
    EXPECT_FALSE(levels::ParsePack("[[[{]]]", "pack.txt", error));
    // Compares only the start, since the rest of the message is the JSON parser's own wording.
    EXPECT_EQ(error.rfind("pack.txt: not JSON", 0), 0u) << error;
    // Numbers out of a double's range are refused with their place; out of a float's, clamped.
    EXPECT_FALSE(levels::ParsePack("[[[{\"speed\":-1e400}]]]", "pack.txt", error));
    EXPECT_EQ(error.rfind("pack.txt: not JSON (line 1, column ", 0), 0u) << error;
    // 1e300 fits a double but is far above the largest float, about 3.4e38, so it passes the
    // parser and is clamped on conversion. -1e400 above fits neither and is refused while parsing.
    EXPECT_EQ(levels::ReadCell(nlohmann::json::parse(R"({"speed":1e300})")).speed, std::numeric_limits<float>::max());
}

TEST(LevelPack, CellsReadMissingValuesAsZero) {
    const auto cell = levels::ReadCell(nlohmann::json::parse(R"({"type":"LaserShock","offset":0.5})"));
    EXPECT_EQ(cell.type, ObstaclesType::LaserShock);
    EXPECT_EQ(cell.speed, 0);
    // One half is exact in binary, so comparing for equality works here.
    EXPECT_EQ(cell.offset, 0.5f);
    EXPECT_FALSE(cell.cw);
    // A null cell reads like an empty object, which matches the null that the parser accepts in a
    // pack.
    EXPECT_EQ(levels::ReadCell(nlohmann::json()).type, ObstaclesType::Empty);
}

// Keeps the player's data folder and the resource folder apart under the temporary one: overrides
// go into the first, the built-in pack into the second.
class LevelsDBManagerTest : public tltest::EngineFixture {
protected:
    void SetUp() override {
        e.persistentDataPath = dir / "data";
        e.resourcePath = dir / "res";
        std::filesystem::create_directories(e.persistentDataPath);
        std::filesystem::create_directories(e.resourcePath + "/Levels");
        // Two levels, a count the good override below does not share, so numberOfLevels alone
        // tells which pack was loaded.
        Write(e.resourcePath + "/Levels/levelPack.txt", R"([[[{"type":"Coin"}]],[[{}]]])");
    }
    // Replaces any earlier content, and the file is closed when the statement ends, ready for the
    // manager to read. Binary mode keeps the bytes as given.
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Runs one frame so that the manager has started and chosen its pack before the test looks at
    // it.
    LevelsDBManager& Make() {
        auto* m = e.CreateObject("Levels")->AddComponent<LevelsDBManager>();
        Frames(1);
        return *m;
    }
};

// Indexes outside the pack, on either side, give null and not the nearest level. The manager must
// also have entered itself in the Toolbox by the end of its first frame.
TEST_F(LevelsDBManagerTest, TheBuiltInPackServesWithoutAnOverride) {
    LevelsDBManager& m = Make();
    EXPECT_EQ(m.numberOfLevels, 2);
    EXPECT_EQ(Toolbox::Instance()->levelsDbManager.Get(), &m);
    ASSERT_NE(m.GetLevel(0), nullptr);
    EXPECT_EQ((*m.GetLevel(0))[0][0]["type"], "Coin");
    EXPECT_EQ(m.GetLevel(2), nullptr);
    EXPECT_EQ(m.GetLevel(-1), nullptr);
    // The pack's own node: a change stays.
    (*m.GetLevel(0))[0][0]["type"] = "LaserShock";
    EXPECT_EQ((*m.GetLevel(0))[0][0]["type"], "LaserShock");
}

// An override replaces the built-in pack as a whole or not at all. The good one has 3 levels; each
// bad one must end at the built-in 2, with the reason in the log.
TEST_F(LevelsDBManagerTest, AGoodOverrideWinsABrokenOrEmptyOneFallsBack) {
    struct Case {
        const char* overrideText; // null: no file
        int levels;
        const char* logged;
    };
    // In the overflow row, column 31 is the last digit of 1e400, counted from 1: the parser
    // notices the overflow once it has read the whole number.
    const Case cases[] = {
        {R"([[[{}]],[[{}]],[[{}]]])", 3, ""},
        {R"([[[{"type":"Dragon"}]]])", 2,
         "level 0, segment 0, cell 0: \"type\" is \"Dragon\", not a kind of obstacle; using the built-in pack instead"},
        {"not json", 2, "not JSON"},
        // A number no double holds was an uncaught exception at every start.
        {R"([[[{"type":"Coin","speed":1e400}]]])", 2,
         "levelPack.txt: not JSON (line 1, column 31: number overflow parsing '1e400'); using the built-in pack "
         "instead"},
        // With no level in it Play could start nothing: as broken as a bad one.
        {"", 2, "levelPack.txt is empty; using the built-in pack instead"},
        {" \n", 2, "levelPack.txt is empty; using the built-in pack instead"},
        {"[]", 2, "levelPack.txt holds no level; using the built-in pack instead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overrideText);
        Write(e.persistentDataPath + "/levelPack.txt", c.overrideText);
        // Makes sure the message found below comes from this case's start and not from an earlier
        // one.
        log.clear();
        LevelsDBManager& m = Make();
        EXPECT_EQ(m.numberOfLevels, c.levels);
        if (*c.logged) {
            EXPECT_TRUE(Logged(c.logged));
        }
        e.Destroy(&m.gameObject());
        Frames(1);
    }
}

// Level index 0 is read from level1.txt and index 1 from level2.txt, so the message about
// level2.txt speaks of level 1. Such a file holds a single level, an array of segments with one
// bracket less than a pack.
TEST_F(LevelsDBManagerTest, PerLevelFilesAreReadByIndexFromOne) {
    Write(e.persistentDataPath + "/level1.txt", R"([[{"type":"Bumper","speed":2}]])");
    Write(e.persistentDataPath + "/level2.txt", R"([[{"type":"Bumper","speed":"x"}]])");
    LevelsDBManager& m = Make();
    // Switched on after the start-up frame, so it takes effect when GetLevel is called.
    m._loadLevelsWOPack = true;
    ASSERT_NE(m.GetLevel(0), nullptr);
    EXPECT_EQ((*m.GetLevel(0))[0][0]["type"], "Bumper");
    EXPECT_EQ(m.GetLevel(1), nullptr) << "a broken file is not used";
    EXPECT_TRUE(Logged("level2.txt: level 1, segment 0, cell 0: \"speed\" must be a number"));
    // Index 5 would need level6.txt, which was not written: a missing file gives null as a broken
    // one does.
    EXPECT_EQ(m.GetLevel(5), nullptr);
}

// Parses the real file through the same function as the manager's packs, so a typing error in the
// data fails here with its exact place.
TEST(LevelPackShipped, TheBuiltInPackIsSoundAndLongEnoughToReplay) {
    std::ifstream in(std::string(TL_SOURCE_DIR) + "/assets/Levels/levelPack.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    const auto pack = levels::ParsePack(ss.str(), "levelPack.txt", error);
    ASSERT_TRUE(pack) << error;
    EXPECT_GE(pack->size(), 21u) << "the replay past the end needs 21 levels";
    // The tutorial puts its barrier on lane 4 of the first level: a cell object must be there.
    EXPECT_TRUE((*pack)[0][0][4].is_object());
}

} // namespace
