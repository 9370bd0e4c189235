// Remote settings as the game reads them: a bad source means defaults everywhere, and values
// convert between the types the game asks for.
#include "engine/storage/RemoteSettings.h"

#include <sys/stat.h>

#include <climits>

#include <gtest/gtest.h>

#include "engine/storage/TempFolder.h"

namespace engine {
namespace {

using test::LogLines;
using test::TempFolder;

// Drives RemoteSettings along its two ways in, files through LoadFile and text through
// ApplyJsonText, then reads the result back with HasKey and the typed getters. The file cases
// build their sources in a TempFolder and check the log line as well as the values. The conversion
// table puts one value at a time under a single key and reads it as int, float and string. The
// last test stores a value with Set, past the parser, to reach text that is not UTF-8.
TEST(RemoteSettingsTest, AnUnusableSourceMeansEveryKeyReadsItsDefault) {
    TempFolder dir;
    const struct {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* logSays;
    } cases[] = {
        {"no file", [](const std::string&) {}, "no such file"},
        {"empty file", [](const std::string& path) { test::WriteBytes(path, ""); }, "not valid JSON (line 1, column 1"},
        {"malformed JSON", [](const std::string& path) { test::WriteBytes(path, "{\n \"speed\": 3,\n}"); },
         "not valid JSON (line 3, column 1"},
        {"an array, not an object", [](const std::string& path) { test::WriteBytes(path, "[1, 2]"); },
         "the top level is not a JSON object"},
        {"a NUL byte and junk after the settings",
         [](const std::string& path) { test::WriteBytes(path, std::string("{\"speed\": 3}\0\x01junk", 18)); },
         "not valid JSON (line 1, column 13: a NUL byte"},
        {"a folder", [](const std::string& path) { ::mkdir(path.c_str(), 0700); }, "is not a regular file"},
        {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case name becomes the file name, so the cases can share one folder without meeting
        // each other's files.
        const std::string path = dir / (std::string(c.what) + ".json");
        c.make(path);
        RemoteSettings settings;
        // Without these earlier values the checks below would pass on an empty object; with them,
        // a failed load has to drop what was there.
        ASSERT_TRUE(settings.ApplyJsonText(R"({"speed": 3, "name": "x"})")); // left from before

        LogLines log;
        EXPECT_FALSE(settings.LoadFile(path, log.Fn()));
        // Has wants all four fragments in the same line, so a message split over two lines would
        // fail.
        EXPECT_TRUE(log.Has({"Remote settings", path, c.logSays, "using defaults"})) << log.All();
        EXPECT_FALSE(settings.HasKey("speed"));
        EXPECT_EQ(settings.GetInt("speed", 9), 9);
        EXPECT_EQ(settings.GetFloat("speed", 9.5f), 9.5f);
        EXPECT_EQ(settings.GetString("name", "dflt"), "dflt");
    }
}

TEST(RemoteSettingsTest, AGoodFileIsReadAndCounted) {
    TempFolder dir;
    test::WriteBytes(dir / "remote.json", R"({"speed": 3, "name": "x"})");
    RemoteSettings settings;
    LogLines log;
    ASSERT_TRUE(settings.LoadFile(dir / "remote.json", log.Fn()));
    // The count is of top-level keys, here speed and name.
    EXPECT_TRUE(log.Has({"2 values from", dir / "remote.json"})) << log.All();
    EXPECT_EQ(settings.GetInt("speed", 0), 3);
    EXPECT_EQ(settings.GetString("name"), "x");
}

TEST(RemoteSettingsTest, ValuesConvertToWhatTheGameAsksFor) {
    constexpr int kInt = -7; // the defaults, chosen so that no conversion gives them
    constexpr float kFloat = -7.5f;
    const char* kText = "dflt";
    const struct {
        const char* json;
        // Fractions are cut toward zero (-3.9 gives -3), while a number outside int, such as
        // 2147483648, gives the default instead of wrapping.
        int asInt;
        // 1e300 and the text 1e39 are beyond the largest float, about 3.4e38, so they read as the
        // default and not as infinity.
        float asFloat;
        // Strings come back untouched, spaces included, and arrays and objects as compact JSON;
        // only null falls back to the default.
        std::string asString;
    } cases[] = {
        {"5", 5, 5.0f, "5"},
        {"-2147483648", INT_MIN, -2147483648.0f, "-2147483648"},
        {"2147483648", kInt, 2147483648.0f, "2147483648"},
        {"18446744073709551615", kInt, 1.8446744e19f, "18446744073709551615"},
        {"3.9", 3, 3.9f, "3.9"},
        {"-3.9", -3, -3.9f, "-3.9"},
        {"1e10", kInt, 1e10f, "10000000000.0"},
        {"1e300", kInt, kFloat, "1e+300"},
        {"true", 1, 1.0f, "true"},
        {"false", 0, 0.0f, "false"},
        {"\"42\"", 42, 42.0f, "42"},
        {"\" +42 \"", 42, 42.0f, " +42 "},
        {"\"-5\"", -5, -5.0f, "-5"},
        {"\"3.5\"", 3, 3.5f, "3.5"},
        {"\"1e3\"", 1000, 1000.0f, "1e3"},
        {"\".5\"", 0, 0.5f, ".5"},
        {"\"2147483648\"", kInt, 2147483648.0f, "2147483648"},
        {"\"1e39\"", kInt, kFloat, "1e39"},
        {"\"+-5\"", kInt, kFloat, "+-5"},
        {"\"0x10\"", kInt, kFloat, "0x10"},
        {"\"inf\"", kInt, kFloat, "inf"},
        {"\"nan\"", kInt, kFloat, "nan"},
        {"\"3 apples\"", kInt, kFloat, "3 apples"},
        {"\"\"", kInt, kFloat, ""},
        {"null", kInt, kFloat, kText},
        {"[1, 2]", kInt, kFloat, "[1,2]"},
        {"{\"a\": 1}", kInt, kFloat, "{\"a\":1}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        RemoteSettings settings;
        std::string error;
        // The row is pasted in as raw JSON, so its own quotes decide between the number 42 and the
        // string "42".
        ASSERT_TRUE(settings.ApplyJsonText(std::string("{\"k\": ") + c.json + "}", &error)) << error;
        // Holds for null too: the key counts as present although the getters return their
        // defaults.
        EXPECT_TRUE(settings.HasKey("k"));
        EXPECT_EQ(settings.GetInt("k", kInt), c.asInt);
        EXPECT_FLOAT_EQ(settings.GetFloat("k", kFloat), c.asFloat);
        EXPECT_EQ(settings.GetString("k", kText), c.asString);
    }
}

TEST(RemoteSettingsTest, ATextThatIsNotUtf8ReadsWithoutThrowing) {
    RemoteSettings settings;
    // The byte 0xFF never occurs in UTF-8, and nlohmann's dump throws on such text unless told to
    // replace or ignore it.
    settings.Set("list", nlohmann::json::array({"ok", "bad \xFF"}));
    std::string text;
    EXPECT_NO_THROW(text = settings.GetString("list"));
    // rfind from position 0 is a prefix test; what stands in for the bad byte is left open.
    EXPECT_EQ(text.rfind("[\"ok\",\"bad ", 0), 0u) << text;
}

} // namespace
} // namespace engine
