#include "core/RemoteTunables.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/Constants.h"
#include "engine/storage/RemoteSettings.h"

namespace {

const std::vector<int> kGiftDefault{-1, 75, 75, 50, 50, 50, 25, 25, 25, 25, 25};
const std::vector<int> kHoursDefault{24, 48, 72, 168};

struct IntTunable {
    const char* key;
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

const std::vector<StringTunable> kStringTunables = {
    {"ShareString", &RemoteTunables::ShareString, "I've got {0} score in TumboLunex, can you beat it? #tumbolunex"},
    {"ShareURLAndroid", &RemoteTunables::ShareURL, ""},
    {"PrivacyURL", &RemoteTunables::PrivacyURL, "https://tumbolunex.example/tmp/privacy_and_terms/privacy.html"},
    {"TermsURL", &RemoteTunables::TermsURL, "https://tumbolunex.example/tmp/privacy_and_terms/terms.html"},
};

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

TEST(RemoteTunablesRemote, ShareURLIgnoresTheOtherPlatformKey) {
    engine::RemoteSettings service;
    service.Set(Constants::kShareURLIOSParseKey, "https://ios.example");
    EXPECT_EQ(RemoteTunables(&service).ShareURL(), "");
}

TEST(RemoteTunablesRemote, ReadsAreNotCached) {
    engine::RemoteSettings service;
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
    nlohmann::json remote;
    std::vector<int> expected;
};

TEST(RemoteTunablesArrays, ValidJsonArraysAreTakenElementByElement) {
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
        EXPECT_EQ(lines, 0) << c.label;
    }
}

TEST(RemoteTunablesArrays, AnythingElseGivesTheDefaultAndOneLogLine) {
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
        ASSERT_EQ(lines.size(), 1u) << c.label;
        EXPECT_NE(lines[0].find("GiftValues"), std::string::npos) << c.label;
    }
}

TEST(RemoteTunablesArrays, BadValueWithoutALogFunctionStillFallsBack) {
    engine::RemoteSettings service;
    service.Set("NotificationHours", "oops");
    EXPECT_EQ(RemoteTunables(&service).NotificationHours(), kHoursDefault);
}

// ---- Ranges ------------------------------------------------------------------------------------

TEST(RemoteTunablesRanges, CoinAmountsPricesAndCountsAreHeldToTheirRanges) {
    struct Case {
        const char* key;
        int (RemoteTunables::*read)() const;
        int remote, expected;
    };
    const Case cases[] = {
        {"CoinsForRevive", &RemoteTunables::CoinsForRevive, -1000, 0},   // a negative price would hand coins out
        {"LowPriceTier", &RemoteTunables::LowPriceTier, -5, 0},
        {"HighPriceTier", &RemoteTunables::HighPriceTier, 2000000000, 1000000},
        {"CoinsForVideo", &RemoteTunables::CoinsForVideo, 2000000000, 100000},
        {"SubscriptionCoins", &RemoteTunables::SubscriptionCoins, -1, 0},
        {"MaxVideosPerDay", &RemoteTunables::MaxVideosPerDay, -3, 0},
        {"VideosForOpenChar", &RemoteTunables::VideosForOpenChar, 0, 1},
        {"TimeToGift", &RemoteTunables::TimeToGift, -60, 1},
        {"GameToShowEndGameChest", &RemoteTunables::GameToShowEndGameChest, -3, 0},
        {"CoinsForVideo", &RemoteTunables::CoinsForVideo, 100000, 100000}, // the end itself is fine
    };
    for (const Case& c : cases) {
        engine::RemoteSettings service;
        service.Set(c.key, c.remote);
        std::vector<std::string> lines;
        const RemoteTunables t(&service, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ((t.*c.read)(), c.expected) << c.key << " " << c.remote;
        const bool held = c.remote != c.expected;
        ASSERT_EQ(lines.size(), held ? 1u : 0u) << c.key << " " << c.remote;
        if (held) {
            EXPECT_NE(lines[0].find(c.key), std::string::npos);
        }
    }
}

TEST(RemoteTunablesRanges, APrizeTableOfTheRightShapeIsKept) {
    const std::vector<ArrayCase> kept = {
        {"coins only", "[30, 30]", {30, 30}},
        {"one coin prize", "[40]", {40}},
        {"a huge prize is held", "[-1, 5000000]", {-1, 100000}},
    };
    for (const auto& c : kept) {
        engine::RemoteSettings service;
        service.Set("GiftValues", c.remote);
        EXPECT_EQ(RemoteTunables(&service).GiftValues(), c.expected) << c.label;
    }
}

// ---- Shared constants --------------------------------------------------------------------------

TEST(ConstantsText, ChestPhraseUsesTheTypographicApostrophe) {
    EXPECT_EQ(std::string(Constants::kChestPhrases[1]), "Prize Chest awaits! Check what\xE2\x80\x99s inside!");
}

} // namespace
