/*
 * Pins down how RSettings answers a read: the service's value first, then the defaults, which are
 * kept by type and consulted in an order that depends on the type asked for. The table tests clear
 * the defaults, let a row register its own under one shared key and compare the result. Later
 * tests put values into the service, split lists at blanks and expect exceptions for text that is
 * not a number. The last ones cover the built-in links, and reads with no engine or with a second
 * one.
 */
#include "core/RSettings.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/storage/RemoteSettings.h"

namespace {

// The engine's remote settings are the service; its default tables start empty with it.
class RSettingsTest : public ::testing::Test {
protected:
    // Must stay above _service, because members are initialised in declaration order and the
    // reference is taken from this engine. GoogleTest builds a new fixture for each test, so
    // service values do not carry over.
    engine::Engine _engine;
    engine::RemoteSettings& _service = _engine.remote();
};

using Setup = std::function<void()>;

// ---- Defaults when the service has no such key ----------------------------------------------

struct IntCase {
    const char* label;
    // Run after the defaults are cleared, so a row sees just what it registers itself.
    Setup setup;
    int expected;
};

// An int default is used as it is, a float is cut toward zero or held at the int limit, and a
// string is parsed.
TEST_F(RSettingsTest, GetIntDefaultComesFromTheTablesInOrder) {
    const std::vector<IntCase> cases = {
        {"int", [] { RSettings::SetDefault("k", 7); }, 7},
        {"true stored as 1", [] { RSettings::SetDefault("k", true); }, 1},
        {"float truncated toward zero", [] { RSettings::SetDefault("k", 2.9f); }, 2},
        {"negative float truncated toward zero", [] { RSettings::SetDefault("k", -2.9f); }, -2},
        {"huge float saturates", [] { RSettings::SetDefault("k", 1e20f); }, 2147483647},
        {"string parsed", [] { RSettings::SetDefault("k", "42"); }, 42},
        {"string with blanks and sign", [] { RSettings::SetDefault("k", std::string(" -5 ")); }, -5},
        {"string with plus sign", [] { RSettings::SetDefault("k", "+8"); }, 8},
        {"int wins over string",
         [] {
             // The string is registered last and still loses, so it is not the latest registration
             // that decides between types.
             RSettings::SetDefault("k", 3);
             RSettings::SetDefault("k", "9");
         },
         3},
        {"float wins over string",
         [] {
             // The float table comes before the string one: 4.5 is cut to 4 and the "9" is not
             // used.
             RSettings::SetDefault("k", 4.5);
             RSettings::SetDefault("k", "9");
         },
         4},
        {"int wins over float",
         [] {
             // Here the winner is registered last. Together with the int and string row, this
             // rules out both "first wins" and "last wins" and leaves the type to decide.
             RSettings::SetDefault("k", 4.5);
             RSettings::SetDefault("k", 6);
         },
         6},
        {"nothing registered", [] {}, 0},
        {"later registration replaces",
         [] {
             // Within one type the later value does replace the earlier one.
             RSettings::SetDefault("k", 1);
             RSettings::SetDefault("k", 2);
         },
         2},
    };
    for (const auto& c : cases) {
        // All rows use the key "k". Without this the 1 left by the bool row would outrank the 2.9
        // of the next row, and the read would give 1 instead of 2.
        RSettings::ResetForTests();
        c.setup();
        EXPECT_EQ(RSettings::GetInt("k"), c.expected) << c.label;
    }
}

struct BoolCase {
    const char* label;
    Setup setup;
    bool expected;
};

TEST_F(RSettingsTest, GetBoolDefaultComesFromTheTablesInOrder) {
    const std::vector<BoolCase> cases = {
        {"Yes followed by a blank", [] { RSettings::SetDefault("k", "Yes "); }, true},
        {"digit 0", [] { RSettings::SetDefault("k", "0"); }, false},
        {"TRUE in capitals", [] { RSettings::SetDefault("k", "TRUE"); }, true},
        {"boolean literal False", [] { RSettings::SetDefault("k", " False"); }, false},
        {"number 2", [] { RSettings::SetDefault("k", "2"); }, true},
        {"bool false", [] { RSettings::SetDefault("k", false); }, false},
        {"int -1", [] { RSettings::SetDefault("k", -1); }, true},
        {"float below one truncates to false", [] { RSettings::SetDefault("k", 0.5f); }, false},
        {"float 1.5", [] { RSettings::SetDefault("k", 1.5f); }, true},
        {"int wins over string",
         [] {
             // The int 0 settles the answer, although the string alone would read as true.
             RSettings::SetDefault("k", 0);
             RSettings::SetDefault("k", "yes");
         },
         false},
        {"nothing registered", [] {}, false},
    };
    for (const auto& c : cases) {
        RSettings::ResetForTests();
        c.setup();
        EXPECT_EQ(RSettings::GetBool("k"), c.expected) << c.label;
    }
}

struct FloatCase {
    const char* label;
    Setup setup;
    float expected;
};

// Reads that ask for a float look at the float table before the int one, the reverse of GetInt.
TEST_F(RSettingsTest, GetFloatDefaultComesFromTheTablesInOrder) {
    const std::vector<FloatCase> cases = {
        {"float", [] { RSettings::SetDefault("k", 1.25f); }, 1.25f},
        {"double stored as float", [] { RSettings::SetDefault("k", 0.1); }, 0.1f},
        {"int", [] { RSettings::SetDefault("k", 3); }, 3.0f},
        {"string", [] { RSettings::SetDefault("k", "2.5"); }, 2.5f},
        {"string with exponent", [] { RSettings::SetDefault("k", "1e3"); }, 1000.0f},
        {"string without leading digit", [] { RSettings::SetDefault("k", "-.5"); }, -0.5f},
        {"float wins over int",
         [] {
             // With both registered the answer is 0.75; GetInt on the same two defaults would take
             // the 3.
             RSettings::SetDefault("k", 3);
             RSettings::SetDefault("k", 0.75f);
         },
         0.75f},
        {"nothing registered", [] {}, 0.0f},
    };
    for (const auto& c : cases) {
        RSettings::ResetForTests();
        c.setup();
        // Compares within a few units in the last place, so a parsed decimal need not match the
        // literal bit for bit.
        EXPECT_FLOAT_EQ(RSettings::GetFloat("k"), c.expected) << c.label;
    }
}

struct StringCase {
    const char* label;
    Setup setup;
    std::string expected;
};

// Numbers are turned into text here. The float 0.1f must come out as "0.1", not with the extra
// digits that show once it is widened to a double.
TEST_F(RSettingsTest, GetStringDefaultComesFromTheTablesInOrder) {
    const std::vector<StringCase> cases = {
        {"string", [] { RSettings::SetDefault("k", "x y"); }, "x y"},
        {"int written in decimal", [] { RSettings::SetDefault("k", -12); }, "-12"},
        {"bool written as 1", [] { RSettings::SetDefault("k", true); }, "1"},
        {"float written shortest", [] { RSettings::SetDefault("k", 0.1f); }, "0.1"},
        {"int wins over float",
         [] {
             // The int goes before the float, as in GetInt, so the text is "2" and not "0.5".
             RSettings::SetDefault("k", 0.5f);
             RSettings::SetDefault("k", 2);
         },
         "2"},
        {"nothing registered", [] {}, ""},
    };
    for (const auto& c : cases) {
        RSettings::ResetForTests();
        c.setup();
        EXPECT_EQ(RSettings::GetString("k"), c.expected) << c.label;
    }
}

// ---- The service's value wins over the default ----------------------------------------------

TEST_F(RSettingsTest, RemoteValueReplacesTheDefault) {
    RSettings::SetDefault("UseServerTime", true);
    RSettings::SetDefault("n", 1);
    RSettings::SetDefault("f", 1.0f);
    RSettings::SetDefault("s", "local");
    // The number 0 overrides a default registered as true, so the service's value need not have
    // the default's type.
    _service.Set("UseServerTime", 0);
    _service.Set("n", 5);
    _service.Set("f", 2.5);
    _service.Set("s", "remote");

    EXPECT_FALSE(RSettings::GetBool("UseServerTime"));
    EXPECT_EQ(RSettings::GetInt("n"), 5);
    EXPECT_FLOAT_EQ(RSettings::GetFloat("f"), 2.5f);
    EXPECT_EQ(RSettings::GetString("s"), "remote");
}

TEST_F(RSettingsTest, ReadsAreNotCached) {
    RSettings::SetDefault("n", 1);
    // This first read matters: if it stored its answer, the read after the service changes would
    // still give 1.
    EXPECT_EQ(RSettings::GetInt("n"), 1);
    _service.Set("n", 9);
    EXPECT_EQ(RSettings::GetInt("n"), 9);
}

// Uses plain TEST, not the fixture, so that no engine exists while it runs.
TEST(RSettingsWithoutEngine, EveryReadIsItsDefault) {
    // The fixture is not there to give a fresh start, so the defaults are cleared by hand.
    RSettings::ResetForTests();
    RSettings::SetDefault("n", 4);
    RSettings::SetDefault("list", "a b");
    EXPECT_EQ(RSettings::GetInt("n"), 4);
    EXPECT_TRUE(RSettings::GetBool("n"));
    EXPECT_EQ(RSettings::GetString("list", 1, false), "b");
    EXPECT_EQ(RSettings::GetStringsArray("list"), (std::vector<std::string>{"a", "b"}));
}

// A string literal must land in the string table, not be taken as a bool.
TEST_F(RSettingsTest, StringLiteralDefaultIsAString) {
    // The language prefers turning a literal's pointer into a bool over building a std::string, so
    // without an overload for literals this would register as true.
    RSettings::SetDefault("k", "7 8");
    EXPECT_EQ(RSettings::GetString("k"), "7 8");
    EXPECT_EQ(RSettings::GetInt("k", 1, false), 8);
}

// ---- Blank-separated lists ------------------------------------------------------------------

struct PieceCase {
    const char* list;
    // May lie outside the list: a negative index reads the first piece, whatever the flag says.
    int index;
    // Matters just for an index past the end: index 5 of "a b c" gives "c" when true and an empty
    // text when false.
    bool returnLastForIndexOut;
    const char* expected;
};

TEST_F(RSettingsTest, IndexedStringReadsOnePiece) {
    // Every blank separates, so "a  b" has three pieces: index 1 is the empty one between the
    // blanks and index 2 is "b".
    const std::vector<PieceCase> cases = {
        {"a b c", 5, true, "c"},  {"a b c", 5, false, ""},   {"a b c", -1, false, "a"}, {"a b c", -1, true, "a"},
        {"a b c", 1, false, "b"}, {"a b c", 2, false, "c"},  {"a b c", 3, false, ""},   {"a b c", 3, true, "c"},
        {"a  b", 1, false, ""},   {"a  b", 2, false, "b"},   {" a", 0, false, ""},      {"a ", 1, false, ""},
        {"", 0, true, ""},        {"solo", 4, true, "solo"},
    };
    for (const auto& c : cases) {
        _service.Set("list", c.list);
        EXPECT_EQ(RSettings::GetString("list", c.index, c.returnLastForIndexOut), c.expected)
            << '"' << c.list << "\" index " << c.index << " last " << c.returnLastForIndexOut;
    }
}

TEST_F(RSettingsTest, IndexedNumericReadsParseThePiece) {
    _service.Set("list", "10 -20 30");
    EXPECT_EQ(RSettings::GetInt("list", 1, false), -20);
    // An index past the end without the flag gives 0 and does not throw, unlike a piece that
    // exists but is no number.
    EXPECT_EQ(RSettings::GetInt("list", 7, false), 0);
    EXPECT_EQ(RSettings::GetInt("list", 7, true), 30);

    _service.Set("list", "0.5 1.5");
    // A negative index reads the first piece here too, so -3 gives 0.5.
    EXPECT_FLOAT_EQ(RSettings::GetFloat("list", -3, false), 0.5f);
    EXPECT_FLOAT_EQ(RSettings::GetFloat("list", 9, true), 1.5f);
    EXPECT_FLOAT_EQ(RSettings::GetFloat("list", 9, false), 0.0f);

    _service.Set("list", "");
    EXPECT_EQ(RSettings::GetInt("list", 0, true), 0);
    EXPECT_FLOAT_EQ(RSettings::GetFloat("list", 0, true), 0.0f);
}

TEST_F(RSettingsTest, ListFallsBackToTheStringDefaultOnly) {
    RSettings::SetDefault("list", 5); // an int default is not a list default
    EXPECT_EQ(RSettings::GetString("list", 0, true), "");
    EXPECT_FALSE(RSettings::GetStringsArray("list").has_value());

    // The int 5 is still registered under this key and would win a plain read, yet the list read
    // skips it and finds "x".
    RSettings::SetDefault("list", "x y");
    EXPECT_EQ(RSettings::GetString("list", 0, true), "x");
    _service.Set("list", "p q r");
    EXPECT_EQ(RSettings::GetString("list", 2, false), "r");
}

// The array uses the same splitting as the indexed reads, so the position of a piece here is its
// index there.
TEST_F(RSettingsTest, StringsArraySplitsAtEverySingleBlank) {
    _service.Set("list", "a  b");
    EXPECT_EQ(RSettings::GetStringsArray("list"), (std::vector<std::string>{"a", "", "b"}));
    _service.Set("list", "one");
    EXPECT_EQ(RSettings::GetStringsArray("list"), (std::vector<std::string>{"one"}));
    _service.Set("list", "");
    EXPECT_FALSE(RSettings::GetStringsArray("list").has_value());
    // A key that nobody set gives no value at all, which callers can tell apart from a list.
    EXPECT_FALSE(RSettings::GetStringsArray("missing").has_value());
}

// ---- Format errors ---------------------------------------------------------------------------

struct BadCase {
    const char* label;
    // Registers and reads in one go, so the whole row runs inside the try block.
    std::function<void()> read;
    // The text the exception must carry; for a list this is the failing piece, not the whole list.
    const char* offending;
};

// Text is parsed strictly, where numeric defaults are converted leniently: the string "1.5" throws
// for an int although the float 2.9 is cut to 2.
TEST_F(RSettingsTest, NonNumbersThrowAFormatErrorNamingKeyAndText) {
    const std::vector<BadCase> cases = {
        {"int of a word",
         [] {
             RSettings::SetDefault("k", "abc");
             RSettings::GetInt("k");
         },
         "abc"},
        {"int out of range",
         [] {
             // Beyond the int limit of 2147483647. As text it throws, whereas a float default that
             // is too large is held at the limit.
             RSettings::SetDefault("k", "99999999999");
             RSettings::GetInt("k");
         },
         "99999999999"},
        {"int of a fraction",
         [] {
             RSettings::SetDefault("k", "1.5");
             RSettings::GetInt("k");
         },
         "1.5"},
        {"int of an empty text",
         [] {
             RSettings::SetDefault("k", "");
             RSettings::GetInt("k");
         },
         ""},
        {"int with two signs",
         [] {
             RSettings::SetDefault("k", "+-1");
             RSettings::GetInt("k");
         },
         "+-1"},
        {"bool of no",
         [] {
             // Not every word for false is known: "False" and "0" are read, "no" is an error.
             RSettings::SetDefault("k", "no");
             RSettings::GetBool("k");
         },
         "no"},
        {"float with a comma",
         [] {
             RSettings::SetDefault("k", "1,5");
             RSettings::GetFloat("k");
         },
         "1,5"},
        {"float infinity",
         [] {
             // The C library's strtof would accept this and the hexadecimal row below, so a parser
             // built on it alone would not pass.
             RSettings::SetDefault("k", "inf");
             RSettings::GetFloat("k");
         },
         "inf"},
        {"float beyond range",
         [] {
             // Fits a double but not a float, whose limit is about 3.4e38, so the range has to be
             // checked for the narrower type.
             RSettings::SetDefault("k", "1e60");
             RSettings::GetFloat("k");
         },
         "1e60"},
        {"float hex",
         [] {
             RSettings::SetDefault("k", "0x10");
             RSettings::GetFloat("k");
         },
         "0x10"},
        {"list element",
         [] {
             // Pieces are parsed when asked for: index 1 is "x", and the valid numbers around it
             // do not help.
             RSettings::SetDefault("k", "1 x 3");
             RSettings::GetInt("k", 1, false);
         },
         "x"},
        {"empty middle piece",
         [] {
             RSettings::SetDefault("k", "1  3");
             RSettings::GetFloat("k", 1, false);
         },
         ""},
    };
    for (const auto& c : cases) {
        RSettings::ResetForTests();
        try {
            c.read();
            // Reached when the read returned normally. It records a failure without ending the
            // test, so the remaining rows still run.
            ADD_FAILURE() << c.label << ": no exception";
        } catch (const RSettingsFormatError& e) {
            EXPECT_EQ(e.Key(), "k") << c.label;
            EXPECT_EQ(e.Text(), c.offending) << c.label;
            // The message has to show the key in quotes, so that a log line tells which setting is
            // malformed.
            EXPECT_NE(std::string(e.what()).find("\"k\""), std::string::npos) << c.label;
        }
    }
}

// ---- Built-in defaults ------------------------------------------------------------------------

TEST_F(RSettingsTest, InitializeRegistersTheLinkPages) {
    // Initialize is not called here; the links must be in place by the first read.
    EXPECT_EQ(RSettings::GetString(RSettings::LinkTerms),
              "https://tumbolunex.example/tmp/privacy_and_terms/terms.html");
    EXPECT_EQ(RSettings::GetString(RSettings::LinkPrivacy),
              "https://tumbolunex.example/tmp/privacy_and_terms/privacy.html");
    EXPECT_EQ(RSettings::GetString(RSettings::LinkFacebook), Constants::kMakerSocialPage);

    // Set by its literal name and read through the constant, which also fixes the key text that
    // the service has to use.
    _service.Set("LinkTerms", "https://elsewhere.example/terms");
    EXPECT_EQ(RSettings::GetString(RSettings::LinkTerms), "https://elsewhere.example/terms");
}

TEST_F(RSettingsTest, InitializeKeepsALinkTheGameRegisteredFirst) {
    RSettings::SetDefault(RSettings::LinkPrivacy, "mine");
    // Called twice to show that neither the first nor a repeated call overwrites a link that is
    // already registered.
    RSettings::Initialize();
    RSettings::Initialize();
    EXPECT_EQ(RSettings::GetString(RSettings::LinkPrivacy), "mine");
}

TEST_F(RSettingsTest, ResetForgetsDefaults) {
    RSettings::SetDefault("k", 3);
    RSettings::ResetForTests();
    EXPECT_EQ(RSettings::GetInt("k"), 0);
    // The built-in links come back on the next read.
    EXPECT_FALSE(RSettings::GetString(RSettings::LinkTerms).empty());
}

// Defaults registered while one engine runs are not the next engine's, and each engine reads its
// own settings.
TEST(RSettingsEngines, DefaultsAndValuesBelongToTheirEngine) {
    {
        // The inner block destroys this engine before the next one is made, which is what the
        // checks after it depend on.
        engine::Engine first;
        RSettings::SetDefault("k", 3);
        first.remote().Set("n", 5);
        EXPECT_EQ(RSettings::GetInt("k"), 3);
        EXPECT_EQ(RSettings::GetInt("n"), 5);
        EXPECT_EQ(RSettings::Service(), &first.remote());
    }
    // The pointer must be cleared when the engine goes, or later reads would reach into a
    // destroyed object.
    EXPECT_EQ(RSettings::Service(), nullptr);
    engine::Engine second;
    EXPECT_EQ(RSettings::GetInt("k"), 0);
    // The 5 was set in the first engine's service and must not show up through the second.
    EXPECT_EQ(RSettings::GetInt("n"), 0);
}

// The clock's server lists must split into clean host names.
TEST_F(RSettingsTest, NtpDefaultListsHoldFourAndSixHosts) {
    RSettings::SetDefault(Constants::kNtpServersIParseKey, Constants::kNtpServersIDefaultValue);
    RSettings::SetDefault(Constants::kNtpServersAParseKey, Constants::kNtpServersADefaultValue);
    RSettings::SetDefault(Constants::kUseServerTimeParseKey, Constants::kUseServerTimeDefaultValue);
    const auto ios = RSettings::GetStringsArray(Constants::kNtpServersIParseKey);
    const auto android = RSettings::GetStringsArray(Constants::kNtpServersAParseKey);
    // Fatal, because both optionals are dereferenced below and that is undefined when they hold
    // nothing.
    ASSERT_TRUE(ios && android);
    // Since every blank splits, a doubled, leading or trailing blank in a default would raise the
    // count and leave an empty host, which the loop below catches.
    EXPECT_EQ(ios->size(), 4u);
    EXPECT_EQ(android->size(), 6u);
    // Goes over pointers to the two lists, so neither is copied.
    for (const auto* list : {&*ios, &*android})
        for (const auto& host : *list) EXPECT_FALSE(host.empty());
    EXPECT_TRUE(RSettings::GetBool(Constants::kUseServerTimeParseKey));
}

} // namespace
