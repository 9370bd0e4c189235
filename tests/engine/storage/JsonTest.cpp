// The forgiving JSON reader that loaders walk: missing parts read as defaults, errors say where.
#include "engine/storage/Json.h"

#include <climits>
#include <limits>

#include <gtest/gtest.h>

#include "engine/storage/TempFolder.h"

namespace engine {
namespace {

// Parses text a test expects to be valid. A parse error is recorded as a non-fatal failure that
// shows the parser's message, and the node is still returned, so the calling test runs on with
// whatever the parse gave.
JsonNode Doc(std::string_view text) {
    std::string error;
    JsonNode n = JsonNode::Parse(text, &error);
    EXPECT_TRUE(error.empty()) << error;
    return n;
}

TEST(JsonTest, WhatIsNotThereReadsAsEmptyDefaults) {
    // The root holds an array, a string and a number, so the table can apply the wrong kind of
    // access to each of them as well as ask for names and indexes that are not there.
    const JsonNode doc = Doc(R"({"levels": [{"speed": 3}], "name": "pack", "n": 5})");
    const struct {
        const char* what;
        JsonNode node;
        // The path is the one asked for, even where nothing exists: names are joined with dots and
        // indexes attach without one, so nope, deeper, 2, x reads "nope.deeper[2].x". An index at
        // the root has nothing before it, giving "[0]".
        const char* path;
    } cases[] = {
        {"missing member", doc["nope"], "nope"},
        {"deep below a missing member", doc["nope"]["deeper"][2]["x"], "nope.deeper[2].x"},
        {"index past the end", doc["levels"][1], "levels[1]"},
        {"negative index", doc["levels"][-1], "levels[-1]"},
        {"member of an array", doc["levels"]["speed"], "levels.speed"},
        {"index into an object", doc[0], "[0]"},
        {"member of a number", doc["n"]["x"], "n.x"},
        {"member of a string", doc["name"]["x"], "name.x"},
        {"member of the empty node", JsonNode()["a"], "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.node.IsMissing());
        EXPECT_TRUE(c.node.IsNull());
        EXPECT_FALSE(c.node.IsArray() || c.node.IsObject() || c.node.IsNumber() || c.node.IsString() ||
                     c.node.IsBool());
        EXPECT_EQ(c.node.AsInt(), 0);
        EXPECT_EQ(c.node.AsFloat(), 0.0f);
        EXPECT_FALSE(c.node.AsBool());
        EXPECT_EQ(c.node.AsString(), "");
        EXPECT_EQ(c.node.Count(), 0u);
        EXPECT_TRUE(c.node.Keys().empty());
        // Equal iterators mean a range-for over a missing list runs zero times, so a loop needs no
        // check first.
        EXPECT_TRUE(c.node.begin() == c.node.end());
        EXPECT_EQ(c.node.Path(), c.path);
    }
    EXPECT_EQ(doc["levels"][0]["speed"].AsInt(), 3);
    EXPECT_EQ(doc["levels"][0]["speed"].Path(), "levels[0].speed");
    // A missing node also answers true to IsNull, as the loop above checks, so only IsMissing
    // tells an absent member from one written as null.
    EXPECT_FALSE(Doc("{\"a\": null}")["a"].IsMissing()) << "null is there, just null";
    EXPECT_TRUE(Doc("{\"a\": null}")["a"].IsNull());
}

// Numbers turn into ints by dropping the fraction towards zero (3.9 gives 3, -3.9 gives -3) and
// stop at INT_MAX or INT_MIN when out of range. 1e300 likewise stops at the largest finite float.
// Kinds do not cross over: 7 is not true, true is not 1, and the string "12" reads as 0. AsString
// does give text for numbers and bools, and keeps all the digits of 18446744073709551615, which a
// float could not.
TEST(JsonTest, ScalarsConvertAsDocumented) {
    const struct {
        const char* json;
        int asInt;
        float asFloat;
        bool asBool;
        const char* asString;
    } cases[] = {
        {"7", 7, 7.0f, false, "7"},
        {"3.9", 3, 3.9f, false, "3.9"},
        {"-3.9", -3, -3.9f, false, "-3.9"},
        {"1e20", INT_MAX, 1e20f, false, "1e+20"},
        {"-1e20", INT_MIN, -1e20f, false, "-1e+20"},
        {"18446744073709551615", INT_MAX, 1.8446744e19f, false, "18446744073709551615"},
        {"-9223372036854775808", INT_MIN, -9.223372e18f, false, "-9223372036854775808"},
        {"1e300", INT_MAX, std::numeric_limits<float>::max(), false, "1e+300"},
        {"-1e300", INT_MIN, -std::numeric_limits<float>::max(), false, "-1e+300"},
        {"true", 0, 0.0f, true, "true"},
        {"false", 0, 0.0f, false, "false"},
        {"\"12\"", 0, 0.0f, false, "12"},
        {"\"true\"", 0, 0.0f, false, "true"},
        {"null", 0, 0.0f, false, ""},
        {"[1]", 0, 0.0f, false, ""},
        {"{\"a\": 1}", 0, 0.0f, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const JsonNode n = Doc(c.json);
        EXPECT_EQ(n.AsInt(), c.asInt);
        EXPECT_FLOAT_EQ(n.AsFloat(), c.asFloat);
        EXPECT_EQ(n.AsBool(), c.asBool);
        EXPECT_EQ(n.AsString(), c.asString);
    }
}

TEST(JsonTest, ArraysIterateInOrderAndObjectsListTheirKeys) {
    const JsonNode doc = Doc(R"({"list": [3, 1, 2], "obj": {"b": 1, "a": 2}})");
    std::vector<int> seen;
    std::vector<std::string> paths;
    for (const JsonNode e : doc["list"]) {
        seen.push_back(e.AsInt());
        paths.push_back(e.Path());
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(paths, (std::vector<std::string>{"list[0]", "list[1]", "list[2]"}));
    EXPECT_EQ(doc["list"].Count(), 3u);
    // The document writes "b" before "a", so this pins sorted keys rather than the order in the
    // text.
    EXPECT_EQ(doc["obj"].Keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(doc["obj"].Count(), 2u);
    // Count gives 2 for this object although iterating it yields nothing; its members are reached
    // through Keys.
    EXPECT_TRUE(doc["obj"].begin() == doc["obj"].end()) << "an object is not an array";
}

// The node and the iterator are both taken from a document that is destroyed at the closing brace,
// so each must keep the parsed data alive by itself. The value 4.5 is exact in binary, which
// allows plain equality.
TEST(JsonTest, ANodeOutlivesTheDocumentItCameFrom) {
    JsonNode speed;
    JsonNode::Iterator it;
    {
        const JsonNode doc = Doc(R"({"levels": [{"speed": 4.5}]})");
        speed = doc["levels"][0]["speed"];
        it = doc["levels"].begin();
    }
    EXPECT_EQ(speed.AsFloat(), 4.5f);
    EXPECT_EQ((*it)["speed"].AsFloat(), 4.5f);
}

TEST(JsonTest, AParseErrorSaysWhereAndWhat) {
    const struct {
        const char* what;
        // A std::string with an explicit length, because a C string would end at the NUL byte that
        // some cases are about. The 13 below is 8 bytes of JSON, the NUL and 4 bytes of junk,
        // which puts the NUL at column 9.
        std::string text;
        const char* where;
        const char* says;
    } cases[] = {
        {"empty text", "", "line 1, column 1: ", "unexpected end of input"},
        {"missing value", "{\n  \"a\": ,\n}", "line 2, column 8: ", "unexpected ','"},
        {"trailing comma", "[1,\n2,\n]", "line 3, column 1: ", "unexpected ']'"},
        {"text after the document", "{} x", "line 1, column 4: ", "expected end of input"},
        {"a NUL byte and junk after the document", std::string("{\"a\": 1}\0junk", 13),
         "line 1, column 9: ", "NUL byte"},
        {"a NUL byte after a newline", std::string("{}\n\0", 4), "line 2, column 1: ", "NUL byte"},
        {"a NUL byte inside a string", std::string("[\"a\0b\"]", 7), "line 1, column 4: ", "NUL byte"},
        {"unterminated string", "{\"a\": \"abc", "line 1, column 11: ", "missing closing quote"},
        {"nested too deep", std::string(300, '['), "line 1, column 257: ", "nested deeper than 256 levels"},
        {"brackets inside a string do not count", "[\"[[[[\"," + std::string(299, '['),
         "line 1, column 264: ", "nested deeper"},
    };
    // Lines and columns count from 1, and an unexpected end is reported one past the last byte:
    // ten characters of unterminated string give column 11. In the last case the first bracket is
    // level 1 and the prefix is 8 characters long, so level 257 is the 256th bracket after it, at
    // column 264. Counting the four quoted brackets would have moved that to 260.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const JsonNode n = JsonNode::Parse(c.text, &error);
        EXPECT_TRUE(n.IsMissing());
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test; the description may stand anywhere in the rest.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Exactly 256 levels are still accepted, the other side of the limit that the 300 brackets
    // cross.
    std::string ok(256, '[');
    ok += std::string(256, ']');
    std::string error;
    EXPECT_TRUE(JsonNode::Parse(ok, &error).IsArray()) << error;
}

TEST(JsonTest, ParseFileNamesTheFileInItsErrors) {
    test::TempFolder dir;
    test::WriteBytes(dir / "good.json", R"({"a": [1, 2]})");
    test::WriteBytes(dir / "bad.json", "{\n  \"a\": [1, 2,]\n}");
    ::mkdir((dir / "folder.json").c_str(), 0700);
    const struct {
        std::string path;
        std::string error; // the start of the error; "" for success
    } cases[] = {
        {dir / "good.json", ""},
        {dir / "bad.json", dir / "bad.json:2:14: "},
        {dir / "none.json", dir / "none.json: no such file"},
        {dir / "folder.json", dir / "folder.json: is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        const JsonNode n = JsonNode::ParseFile(c.path, &error);
        if (c.error.empty()) {
            EXPECT_EQ(n["a"][1].AsInt(), 2);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_TRUE(n.IsMissing());
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}

} // namespace
} // namespace engine
