/*
 * Checks that settings read through RemoteTunables come from an engine::RemoteSettings store when
 * it holds a usable value, and from built-in defaults otherwise. Tables pair a key with a pointer
 * to its reader, so the default checks and the key checks walk the same rows. The usual path is to
 * fill a fresh store, build a RemoteTunables over its address, read, and compare the result. The
 * array and range tests also look at the lines passed to the optional log function, including
 * parts of their wording.
 */
#include "core/RemoteTunables.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/Constants.h"
#include "engine/storage/RemoteSettings.h"

namespace {

// The leading -1 is accepted in the first place only: the cases below refuse [-1, 25, -1] and [-1,
// 0, 25] and expect this whole table instead. A change to the built-in table has to be repeated
// here.
const std::vector<int> kGiftDefault{-1, 75, 75, 50, 50, 50, 25, 25, 25, 25, 25};
const std::vector<int> kHoursDefault{24, 48, 72, 168};

struct IntTunable {
    const char* key;
    // Pointer to a const member function, called as (t.*c.read)(). The parentheses are needed
    // because a call binds tighter than the .* operator.
    int (RemoteTunables::*read)() const;
    int expectedDefault;
};

const std::vector<IntTunable> kIntTunables = {
    {"LowPriceTier", &RemoteTunables::LowPriceTier, 100},
    {"HighPriceTier", &RemoteTunables::HighPriceTier, 500},
    {"TimeToGift", &RemoteTunables::TimeToGift, 14400},
    {"VideosForOpenChar", &RemoteTunables::VideosForOpenChar, 8},
    {"CoinsForVideo", &RemoteTunables::CoinsForVideo, 50},
    {"GameToShowEndGameChest", &RemoteTunables::GameToShowEndGameChest, 3},
    {"MaxVideosPerDay", &RemoteTunables::MaxVideosPerDay, 30000},
    {"CoinsForRevive", &RemoteTunables::CoinsForRevive, 100},
    {"SubscriptionCoins", &RemoteTunables::SubscriptionCoins, 500},
};

struct StringTunable {
    const char* key;
    std::string (RemoteTunables::*read)() const;
    std::string expectedDefault;
};

// The key column cannot be derived from the method name: ShareURL is read from ShareURLAndroid.
// The {0} in the share text is compared literally, so the reader has to return it unfilled.
const std::vector<StringTunable> kStringTunables = {
    {"ShareString", &RemoteTunables::ShareString, "I've got {0} score in TumboLunex, can you beat it? #tumbolunex"},
    {"ShareURLAndroid", &RemoteTunables::ShareURL, ""},
    {"PrivacyURL", &RemoteTunables::PrivacyURL, "https://tumbolunex.example/tmp/privacy_and_terms/privacy.html"},
    {"TermsURL", &RemoteTunables::TermsURL, "https://tumbolunex.example/tmp/privacy_and_terms/terms.html"},
};

// EXPECT rather than ASSERT lets one run list every wrong default, and the streamed key tells
// which row it came from.
void ExpectAllDefaults(const RemoteTunables& t) {
    for (const auto& c : kIntTunables) EXPECT_EQ((t.*c.read)(), c.expectedDefault) << c.key;
    for (const auto& c : kStringTunables) EXPECT_EQ((t.*c.read)(), c.expectedDefault) << c.key;
    EXPECT_EQ(t.GiftValues(), kGiftDefault);
    EXPECT_EQ(t.NotificationHours(), kHoursDefault);
}

TEST(RemoteTunablesDefaults, NoServiceGivesEveryDefault) { ExpectAllDefaults(RemoteTunables()); }

TEST(RemoteTunablesDefaults, EmptyServiceGivesEveryDefault) {
    engine::RemoteSettings service;
    ExpectAllDefaults(RemoteTunables(&service));
}

// Each property must read its own key.
TEST(RemoteTunablesRemote, EachPropertyReadsItsKey) {
    // The store holds just this row's key, so a reader that looked up another key would find
    // nothing and return its default. No default in the table is 7, so such a mix-up cannot pass.
    for (const auto& c : kIntTunables) {
        engine::RemoteSettings service;
        service.Set(c.key, 7);
        EXPECT_EQ((RemoteTunables(&service).*c.read)(), 7) << c.key;
    }
    for (const auto& c : kStringTunables) {
        engine::RemoteSettings service;
        service.Set(c.key, "remote text");
        EXPECT_EQ((RemoteTunables(&service).*c.read)(), "remote text") << c.key;
    }
}

// Only the other platform's key is set, so the reader has to end at its default instead of falling
// back on that key.
TEST(RemoteTunablesRemote, ShareURLIgnoresTheOtherPlatformKey) {
    engine::RemoteSettings service;
    service.Set(Constants::kShareURLIOSParseKey, "https://ios.example");
    EXPECT_EQ(RemoteTunables(&service).ShareURL(), "");
}

TEST(RemoteTunablesRemote, ReadsAreNotCached) {
    engine::RemoteSettings service;
    // The view is built over an empty store and the later Set calls must show through it. A copy
    // taken at construction would still give 14400 after the change to 60.
    const RemoteTunables t(&service);
    EXPECT_EQ(t.TimeToGift(), 14400);
    service.Set("TimeToGift", 60);
    EXPECT_EQ(t.TimeToGift(), 60);
    service.Set("NotificationHours", "[2]");
    EXPECT_EQ(t.NotificationHours(), std::vector<int>{2});
}

// ---- Array settings ---------------------------------------------------------------------------

struct ArrayCase {
    const char* label;
    // Held as JSON so that a row can supply either text, which the reader has to parse, or an
    // array, number or null as the value itself.
    nlohmann::json remote;
    std::vector<int> expected;
};

TEST(RemoteTunablesArrays, ValidJsonArraysAreTakenElementByElement) {
    // Fractions are cut towards zero, so -2.9 becomes -2 where rounding down would give -3.
    // NotificationHours is used because it accepts an empty list, which GiftValues turns down.
    const std::vector<ArrayCase> cases = {
        {"one element", "[1]", {1}},
        {"empty array", "[]", {}},
        {"spaced text", " [24, 48, 72, 168] ", {24, 48, 72, 168}},
        {"negative", "[-1, 5]", {-1, 5}},
        {"fractions truncate", "[1.9, -2.9]", {1, -2}},
        {"a JSON array rather than text", nlohmann::json::array({5, 6}), {5, 6}},
    };
    for (const auto& c : cases) {
        engine::RemoteSettings service;
        service.Set("NotificationHours", c.remote);
        int lines = 0;
        const RemoteTunables t(&service, [&](const std::string&) { ++lines; });
        EXPECT_EQ(t.NotificationHours(), c.expected) << c.label;
        // A cut fraction still counts as a valid value, so it must not be logged either.
        EXPECT_EQ(lines, 0) << c.label;
    }
}

TEST(RemoteTunablesArrays, AnythingElseGivesTheDefaultAndOneLogLine) {
    // The expected column is unused here, since each row is compared with kGiftDefault. One bad
    // element discards the whole array: [1, "2"] does not yield {1}. A number that does not fit an
    // int, such as 3000000000, is refused in the same way, while 5000000 fits and is merely
    // lowered to 1000000 in a later test.
    const std::vector<ArrayCase> cases = {
        {"not JSON", "24, 48", {}},
        {"empty text", "", {}},
        {"JSON object", R"({"a": 1})", {}},
        {"JSON number", "5", {}},
        {"text element", R"([1, "2"])", {}},
        {"bool element", "[true]", {}},
        {"null element", "[null]", {}},
        {"nested array", "[[1]]", {}},
        {"beyond int", "[3000000000]", {}},
        {"below int", "[-3000000000]", {}},
        {"null value", nullptr, {}},
        {"bare number value", 12, {}},
        // A prize table must keep its shape: a first entry, then positive coin amounts.
        {"no entries", "[]", {}},
        {"a prize of nothing", "[-1, 0, 25]", {}},
        {"a character slot after the first", "[-1, 25, -1]", {}},
        {"no coin prize at all", "[-1]", {}},
    };
    for (const auto& c : cases) {
        engine::RemoteSettings service;
        service.Set("GiftValues", c.remote);
        std::vector<std::string> lines;
        const RemoteTunables t(&service, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(t.GiftValues(), kGiftDefault) << c.label;
        // This has to be an ASSERT, because lines[0] below would read past the end of an empty
        // vector.
        ASSERT_EQ(lines.size(), 1u) << c.label;
        EXPECT_NE(lines[0].find("GiftValues"), std::string::npos) << c.label;
    }
}

// The view gets no log function, so reporting the bad text has to be skipped without disturbing
// the fallback.
TEST(RemoteTunablesArrays, BadValueWithoutALogFunctionStillFallsBack) {
    engine::RemoteSettings service;
    service.Set("NotificationHours", "oops");
    EXPECT_EQ(RemoteTunables(&service).NotificationHours(), kHoursDefault);
}

// ---- Ranges ------------------------------------------------------------------------------------

TEST(RemoteTunablesRanges, ValuesOutsideTheirRangeAreClampedWithOneLineNamingTheKey) {
    struct Case {
        const char* key;
        nlohmann::json remote;
        // Returning JSON lets int and vector readers share one table and one comparison.
        std::function<nlohmann::json(const RemoteTunables&)> read;
        nlohmann::json expected;
        const char* line; // part of the one log line; nullptr: no line
    };
    // A value past a bound moves to that bound: -5 coins become 0 and 2000000000 becomes 1000000.
    // Text is converted first, so "-100" also ends at 0. In [-5, 10, 20] just the first entry is
    // raised to -1, whereas an empty prize table has no shape to repair and gives the default.
    // NotificationHours keeps -1 and 0 without a line.
    const std::vector<Case> cases = {
        {"CoinsForVideo", -5, [](const RemoteTunables& t) { return t.CoinsForVideo(); }, 0, "-5 is outside 0..1000000"},
        {"LowPriceTier", 2000000000, [](const RemoteTunables& t) { return t.LowPriceTier(); }, 1000000,
         "outside 0..1000000"},
        {"CoinsForRevive", "-100", [](const RemoteTunables& t) { return t.CoinsForRevive(); }, 0, "using 0"},
        {"VideosForOpenChar", 0, [](const RemoteTunables& t) { return t.VideosForOpenChar(); }, 1, "outside 1..1000"},
        {"GameToShowEndGameChest", -3, [](const RemoteTunables& t) { return t.GameToShowEndGameChest(); }, 0,
         "outside 0..1000"},
        {"TimeToGift", 99999999, [](const RemoteTunables& t) { return t.TimeToGift(); }, 2592000, "outside 0..2592000"},
        {"TimeToGift", 60, [](const RemoteTunables& t) { return t.TimeToGift(); }, 60, nullptr},
        {"GiftValues", "[-5, 10, 20]", [](const RemoteTunables& t) { return t.GiftValues(); },
         nlohmann::json::array({-1, 10, 20}), "-5 is outside -1..1000000"},
        {"GiftValues", "[]", [](const RemoteTunables& t) { return t.GiftValues(); }, kGiftDefault, "holds 0 values"},
        {"NotificationHours", "[-1, 0]", [](const RemoteTunables& t) { return t.NotificationHours(); },
         nlohmann::json::array({-1, 0}), nullptr},
    };
    for (const auto& c : cases) {
        // Some keys occur in two rows, so the trace needs the value as well to identify the row.
        SCOPED_TRACE(std::string(c.key) + " = " + c.remote.dump());
        engine::RemoteSettings service;
        service.Set(c.key, c.remote);
        std::vector<std::string> lines;
        const RemoteTunables t(&service, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(c.read(t), c.expected);
        if (!c.line) {
            // The streamed lines.front() is evaluated only when the check fails, which is when a
            // line exists.
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.key), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    }
}

TEST(RemoteTunablesRanges, APrizeTableOfTheRightShapeIsKept) {
    // The leading -1 is optional, but a coin prize is not: [40] is kept although [-1] alone was
    // refused above.
    const std::vector<ArrayCase> kept = {
        {"coins only", "[30, 30]", {30, 30}},
        {"one coin prize", "[40]", {40}},
        {"a huge prize is held", "[-1, 5000000]", {-1, 1000000}},
    };
    for (const auto& c : kept) {
        engine::RemoteSettings service;
        service.Set("GiftValues", c.remote);
        EXPECT_EQ(RemoteTunables(&service).GiftValues(), c.expected) << c.label;
    }
}

// ---- Shared constants --------------------------------------------------------------------------

TEST(ConstantsText, ChestPhraseUsesTheTypographicApostrophe) {
    // The three escaped bytes are the UTF-8 form of U+2019. A hex escape takes in as many hex
    // digits as follow it, and this one ends because s is not a hex digit.
    EXPECT_EQ(std::string(Constants::kChestPhrases[1]), "Prize Chest awaits! Check what\xE2\x80\x99s inside!");
}

} // namespace
