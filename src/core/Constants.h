// The game's shared constants: remote setting keys with their compiled defaults (k…ParseKey /
// k…DefaultValue pairs), object tags, animator parameter names, trusted-clock stamp names and
// phrase lists. Header only; everything is constexpr so it is usable from static initialisers.
#pragma once

#include <array>
#include <cstddef>

// A string literal built at compile time from pieces, so that a host lives in one constant
// and the page addresses are formed from it.
template <std::size_t N>
struct ConstText {
    char chars[N]{};
};

template <std::size_t A, std::size_t B>
constexpr ConstText<A + B - 1> JoinText(const char (&a)[A], const char (&b)[B]) {
    ConstText<A + B - 1> out;
    for (std::size_t i = 0; i + 1 < A; ++i) out.chars[i] = a[i];
    for (std::size_t i = 0; i < B; ++i) out.chars[A - 1 + i] = b[i];
    return out;
}

class Constants {
public:
    // ---- Hosts -------------------------------------------------------------------------
    static constexpr char kMakerSiteHost[] = "https://tumbolunex.example";
    static constexpr char kMakerSocialPage[] = "https://social.example/tumbolunex";
    static constexpr char kPrivacyPagePath[] = "/tmp/privacy_and_terms/privacy.html";
    static constexpr char kTermsPagePath[] = "/tmp/privacy_and_terms/terms.html";
    static constexpr auto kPrivacyPageURL = JoinText(kMakerSiteHost, kPrivacyPagePath);
    static constexpr auto kTermsPageURL = JoinText(kMakerSiteHost, kTermsPagePath);

    // ---- Remote tunables read by the state store ----------------------------------------
    static constexpr const char* kShareStringParseKey = "ShareString";
    // {0} is replaced by the score.
    static constexpr const char* kShareStringDefaultValue =
        "I've got {0} score in TumboLunex, can you beat it? #tumbolunex";

    // The Android build reads the Android key; the other one is kept for the iOS build.
    static constexpr const char* kShareURLAndroidParseKey = "ShareURLAndroid";
    static constexpr const char* kShareURLAndroidDefaultValue = "";
    static constexpr const char* kShareURLIOSParseKey = "ShareURLIOS";
    static constexpr const char* kShareURLIOSDefaultValue = "";

    static constexpr const char* kPrivacyURLParseKey = "PrivacyURL";
    static constexpr const char* kPrivacyURLDefaultValue = kPrivacyPageURL.chars;
    static constexpr const char* kTermsURLParseKey = "TermsURL";
    static constexpr const char* kTermsURLDefaultValue = kTermsPageURL.chars;

    static constexpr const char* kLowPriceTierParseKey = "LowPriceTier";
    static constexpr int kLowPriceTierDefaultValue = 100; // coins
    static constexpr const char* kHighPriceTierParseKey = "HighPriceTier";
    static constexpr int kHighPriceTierDefaultValue = 500; // coins
    static constexpr const char* kTimeToGiftParseKey = "TimeToGift";
    static constexpr int kTimeToGiftDefaultValue = 14400; // seconds (4 h)
    static constexpr const char* kVideosForOpenCharParseKey = "VideosForOpenChar";
    static constexpr int kVideosForOpenCharDefaultValue = 8;
    static constexpr const char* kCoinsForVideoParseKey = "CoinsForVideo";
    static constexpr int kCoinsForVideoDefaultValue = 50;
    static constexpr const char* kGameToShowEndGameChestParseKey = "GameToShowEndGameChest";
    static constexpr int kGameToShowEndGameChestDefaultValue = 3; // runs
    static constexpr const char* kMaxVideosPerDayParseKey = "MaxVideosPerDay";
    static constexpr int kMaxVideosPerDayDefaultValue = 30000;
    static constexpr const char* kCoinsForReviveParseKey = "CoinsForRevive";
    static constexpr int kCoinsForReviveDefaultValue = 100;
    static constexpr const char* kSubscriptionCoinsParseKey = "SubscriptionCoins";
    static constexpr int kSubscriptionCoinsDefaultValue = 500;

    // Array settings: the remote value is JSON text such as [24, 48, 72, 168].
    static constexpr const char* kGiftValuesParseKey = "GiftValues";
    // -1 is the gift draw's special entry, the rest are coin amounts.
    static constexpr std::array<int, 11> kGiftValuesDefaultValue{-1, 75, 75, 50, 50, 50, 25, 25, 25, 25, 25};
    static constexpr const char* kNotificationHoursParseKey = "NotificationHours";
    static constexpr std::array<int, 4> kNotificationHoursDefaultValue{24, 48, 72, 168}; // hours

    // ---- Settings read through RSettings ------------------------------------------------
    static constexpr const char* kLinkTermsParseKey = "LinkTerms";
    static constexpr const char* kLinkTermsDefaultValue = kTermsPageURL.chars;
    static constexpr const char* kLinkPrivacyParseKey = "LinkPrivacy";
    static constexpr const char* kLinkPrivacyDefaultValue = kPrivacyPageURL.chars;
    static constexpr const char* kLinkFacebookParseKey = "FacebookPage";
    static constexpr const char* kLinkFacebookDefaultValue = kMakerSocialPage;

    // Trusted clock: whether to ask network time at all, and the blank-separated NTP host lists.
    static constexpr const char* kUseServerTimeParseKey = "UseServerTime";
    static constexpr bool kUseServerTimeDefaultValue = true;
    static constexpr const char* kNtpServersIParseKey = "NtpServersI";
    static constexpr const char* kNtpServersIDefaultValue =
        "0.pool.ntp.org 1.pool.ntp.org 2.pool.ntp.org 3.pool.ntp.org";
    static constexpr const char* kNtpServersAParseKey = "NtpServersA";
    static constexpr const char* kNtpServersADefaultValue =
        "0.pool.ntp.org 1.pool.ntp.org 2.pool.ntp.org 3.pool.ntp.org time.nist.gov 0.europe.pool.ntp.org";

    // Stamp names of the trusted clock.
    static constexpr const char* kTMLocalFreeGiftKey = "LocalFreeGiftKey";
    static constexpr const char* kTMCheckSubcriptionLastTimeKey = "CheckSubcriptionLastTime";

    // ---- Object tags ---------------------------------------------------------------------
    static constexpr const char* kTagPlayer = "Player";
    static constexpr const char* kTagShark = "Shark"; // the only tag that kills
    static constexpr const char* kTagFinish = "Finish";
    static constexpr const char* kTagCoin = "Coin";
    static constexpr const char* kTagBumper = "Bumper";
    static constexpr const char* kTagBigRedGuy = "BigRedGuy"; // the chaser
    static constexpr const char* kTagGatesUp = "GatesUp";
    static constexpr const char* kTagGatesDown = "GatesDown";

    // ---- Animator parameter names ------------------------------------------------------------
    // Character: ints CharAction (-1, 0, 1) and CharNumber (row of the table), trigger Reset.
    static constexpr const char* kAnimCharAction = "CharAction";
    static constexpr const char* kAnimCharNumber = "CharNumber";
    static constexpr const char* kAnimReset = "Reset";
    // Coin triggers Up/Down/Catch; gate bools Down/Show and trigger Touch; bumper trigger Touch.
    static constexpr const char* kAnimUp = "Up";
    static constexpr const char* kAnimDown = "Down";
    static constexpr const char* kAnimCatch = "Catch";
    static constexpr const char* kAnimShow = "Show";
    static constexpr const char* kAnimTouch = "Touch";
    // Enemy trigger.
    static constexpr const char* kAnimFall = "Fall";
    // Finish block trigger.
    static constexpr const char* kAnimFinish = "Finish";
    // Laser barrier floats.
    static constexpr const char* kAnimOffTime = "OffTime";
    static constexpr const char* kAnimOffset = "Offset";
    static constexpr const char* kAnimFireTime = "FireTime";
    // Rotating circle: floats AngleStart and Speed, bool Clockwize.
    static constexpr const char* kAnimAngleStart = "AngleStart";
    static constexpr const char* kAnimClockwize = "Clockwize";
    static constexpr const char* kAnimSpeed = "Speed";

    // ---- Level pack ------------------------------------------------------------------------
    static constexpr int kNumberOfLanesInSegment = 10;

    // ---- Phrase lists (one is drawn at random) -------------------------------------------------
    static constexpr std::array<const char*, 7> kVictoryPhrases{"Top Notch!", "Well done!", "Good job!", "You rock!",
                                                                "Cool!",      "Awesome!",   "Great!"};
    static constexpr std::array<const char*, 5> kDefeatPhrases{"Alack!", "Aww!", "Oops!", "Ouch!", "Try again!"};
    static constexpr std::array<const char*, 3> kReturnPhrases{
        "Hit the score with TumboLunex!", "How long can you hold out?", "Are you ready to challenge?"};
    // The apostrophe is U+2019 (typographic), written as UTF-8.
    static constexpr std::array<const char*, 2> kChestPhrases{"Chest is available! Come and get your prize!",
                                                              "Prize Chest awaits! Check what\u2019s inside!"};
};
