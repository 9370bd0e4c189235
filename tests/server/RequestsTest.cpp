/*
 * Checks the parts that need neither a server nor a database: the request parsers, the name rules,
 * the board names, the choice of client address and the rate limit. The parsers fill a struct
 * passed by reference and report a refusal as text naming the field, which the tests search for a
 * fragment. Board names and the rate limit take the time as an argument, so nothing here sleeps or
 * reads the clock.
 */
#include <gtest/gtest.h>

#include "Boards.h"
#include "HttpFront.h"
#include "Names.h"
#include "RateLimit.h"
#include "Requests.h"
#include "server/support/Players.h"

namespace {

using namespace scores;

TEST(ScoresRequests, ASubmissionIsReadWhole) {
    scores_test::TestPlayer p;
    RunSubmission s;
    ASSERT_EQ(ParseSubmission(p.RunBody("replay-bytes", 42, 7), s), "");
    EXPECT_EQ(s.key, p.Key());
    EXPECT_EQ(s.mode, RunMode::Endless);
    EXPECT_EQ(s.run, 7u);
    EXPECT_EQ(s.score, 42);
    EXPECT_EQ(s.replay, "replay-bytes");
    // The signed message is rebuilt from the parsed fields, so a field read wrongly would break
    // the signature as well.
    EXPECT_TRUE(SignatureValid(s.key, RunMessage(s), s.signature));
    // Parses into the same struct on purpose of the checks below: mode and day must replace what
    // the endless run left there.
    ASSERT_EQ(ParseSubmission(p.RunBody("r", 1, 8, "2027-01-02"), s), "");
    EXPECT_EQ(s.mode, RunMode::Daily);
    EXPECT_EQ(s.day, "2027-01-02");
}

TEST(ScoresRequests, AMalformedSubmissionIsRefusedNamingTheField) {
    scores_test::TestPlayer p;
    const auto good = nlohmann::json::parse(p.RunBody("replay", 5, 1));
    // Changes a single field of a good submission, so the refusal can only be about that field. A
    // discarded value stands for leaving the field out, since null would be a value of its own.
    const auto with = [&](const char* field, nlohmann::json value) {
        auto j = good;
        if (value.is_discarded())
            j.erase(field);
        else
            j[field] = value;
        return j.dump();
    };
    const nlohmann::json gone = nlohmann::json::value_t::discarded;
    struct Case {
        std::string body;
        const char* error; // a part of the refusal
    };
    // Some values pass one check to reach another: 66 times 'a' is proper hex but over the 64
    // digits of a key, and 64 times 'z' has the right length but no hex digits.
    // 18446744073709551615 is the largest unsigned 64-bit number, so the limit for a run lies
    // below that type's range. 400000 times 'A' is well-formed base64 and fails on length alone.
    const Case cases[] = {
        {"", "not JSON"},
        {"{\"key\":", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {"\"text\"", "not a JSON object"},
        {std::string(100000, '['), "not JSON"},
        {with("key", gone), "field 'key': missing"},
        {with("key", 12), "field 'key': not a string"},
        {with("key", "abcd"), "field 'key': not hex"},
        {with("key", std::string(66, 'a')), "field 'key': too long"},
        {with("key", std::string(64, 'z')), "field 'key': not hex"},
        {with("mode", "story"), "field 'mode'"},
        {with("run", -1), "field 'run': negative"},
        {with("run", 1.5), "field 'run': not a whole number"},
        {with("run", "1"), "field 'run': not a whole number"},
        {with("run", 18446744073709551615ull), "field 'run': too large"},
        {with("score", gone), "field 'score': missing"},
        {with("score", -3), "field 'score': negative"},
        {with("day", "2027-01-02"), "field 'day': only a daily run"},
        {with("replay", "###"), "field 'replay': not base64"},
        {with("replay", ""), "field 'replay': empty"},
        {with("replay", std::string(400000, 'A')), "field 'replay': too long"},
        {with("signature", gone), "field 'signature': missing"},
        {with("signature", std::string(128, 'g')), "field 'signature': not hex"},
    };
    for (const Case& c : cases) {
        RunSubmission s;
        const std::string e = ParseSubmission(c.body, s);
        // Only the first 80 characters are printed, as some bodies are hundreds of thousands long.
        EXPECT_NE(e.find(c.error), std::string::npos) << c.body.substr(0, 80) << " gave: " << e;
    }
    auto daily = nlohmann::json::parse(p.RunBody("r", 1, 2, "2027-01-02"));
    // 2027 is no leap year, so it has no 29 February; 2028 is one, but still has no 30th. The
    // others have a month 13, a two-digit year and a letter among the digits.
    for (const char* day : {"2027-02-29", "2027-13-01", "27-01-02", "2027-01-2x", "2028-02-30"}) {
        daily["day"] = day;
        RunSubmission s;
        EXPECT_NE(ParseSubmission(daily.dump(), s).find("field 'day'"), std::string::npos) << day;
    }
}

TEST(ScoresRequests, KeyedRequestsNeedKeyChallengeAndSignature) {
    scores_test::TestPlayer p;
    const std::string challenge = RandomChallenge();
    KeyedRequest r;
    ASSERT_EQ(ParseRename(p.RenameBody(challenge, "Mia"), r), "");
    EXPECT_EQ(r.name, "Mia");
    EXPECT_EQ(r.challenge, challenge);
    auto j = nlohmann::json::parse(p.RegisterBody(challenge));
    // Proper hex but too short, so the length of a challenge is checked and not only its digits.
    j["challenge"] = "00";
    EXPECT_NE(ParseRegister(j.dump(), r).find("field 'challenge'"), std::string::npos);
    EXPECT_NE(ParseRename(p.RegisterBody(challenge), r).find("field 'name': missing"), std::string::npos);
    EXPECT_NE(ParseDelete("{}", r).find("field 'key': missing"), std::string::npos);
}

TEST(ScoresNames, GeneratedNamesPassAndChosenOnesAreChecked) {
    const NameRules rules;
    // Names are random, so one sample would prove little. A generated name has to pass the rules
    // that chosen names are held to: "Lunex-" is 6 characters and 4 more follow.
    for (int i = 0; i < 20; ++i) {
        const std::string n = GeneratedName();
        EXPECT_EQ(n.rfind("Lunex-", 0), 0u);
        EXPECT_EQ(n.size(), 10u);
        EXPECT_EQ(rules.Check(n), "") << n;
    }
    struct Case {
        const char* name;
        bool allowed;
    };
    // "ab" is too short at 2 characters and the run from a to q too long at 17. Digits are read as
    // letters ("4dm1n") and separators skipped ("F.u.c.k"). Words are also found inside longer
    // ones, so the harmless "Scunthorpe" and "Grape" are refused; matching whole words only would
    // let "xxSH1Txx" through.
    for (const Case& c : {Case{"Mia", true}, Case{"Tom_the.2nd", true}, Case{"Ana Lu", true}, Case{"ab", false},
                          Case{"abcdefghijklmnopq", false}, Case{" Mia", false}, Case{"Mia-", false},
                          Case{"Ana  Lu", false}, Case{"Mi<script>", false}, Case{"Zoë", false}, Case{"Admin", false},
                          Case{"4dm1n", false}, Case{"F.u.c.k", false}, Case{"xxSH1Txx", false},
                          Case{"Scunthorpe", false}, Case{"Grape", false}})
        EXPECT_EQ(rules.Check(c.name).empty(), c.allowed) << c.name;
    // A list given here replaces the built-in one instead of adding to it, which is why "Admin"
    // passes.
    const NameRules custom({"lemon"});
    EXPECT_NE(custom.Check("L3mon-Pie"), "");
    EXPECT_EQ(custom.Check("Admin"), "");
}

TEST(ScoresBoards, BoardNamesFollowTheUtcCalendar) {
    const std::time_t t = 1798848000; // 2027-01-02 00:00:00 UTC, a Saturday of ISO week 2026-W53
    EXPECT_EQ(UtcDay(t), "2027-01-02");
    EXPECT_EQ(UtcDay(t - 1), "2027-01-01");
    EXPECT_EQ(IsoWeek(t), "2026-W53");
    // Two days on is Monday 4 January, which ISO 8601 always puts in week 1. The Saturday before
    // belongs to the week whose Thursday is 31 December 2026, hence to the old year.
    EXPECT_EQ(IsoWeek(t + 2 * 86400), "2027-W01");
    struct Case {
        const char* path;
        const char* board;
    };
    // A bare "week" or "daily" takes its period from t, while a period in the path is used as
    // given once it is found to exist. Week 54 and 32 December do not, so they name no board.
    for (const Case& c : {Case{"endless", "endless"}, Case{"week", "week:2026-W53"}, Case{"daily", "daily:2027-01-02"},
                          Case{"week/2027-W05", "week:2027-W05"}, Case{"daily/2026-12-31", "daily:2026-12-31"},
                          Case{"week/2027-W54", ""}, Case{"daily/2026-12-32", ""}, Case{"monthly", ""},
                          Case{"daily/../x", ""}})
        EXPECT_EQ(BoardFromPath(c.path, t), c.board) << c.path;
}

TEST(ScoresAddresses, AForwardedAddressIsBelievedOnlyFromATrustedProxy) {
    const std::vector<std::string> proxies = {"10.0.0.1", "10.0.0.2"};
    struct Case {
        const char* peer;
        const char* forwarded;
        const char* client;
    };
    for (const Case& c : {
             Case{"203.0.113.9", "", "203.0.113.9"},
             Case{"203.0.113.9", "1.2.3.4", "203.0.113.9"},           // not a proxy: its header is ignored
             Case{"10.0.0.1", "198.51.100.7", "198.51.100.7"},
             Case{"10.0.0.1", "6.6.6.6, 198.51.100.7", "198.51.100.7"}, // what the client wrote itself is skipped
             Case{"10.0.0.1", "198.51.100.7, 10.0.0.2", "198.51.100.7"}, // through two proxies of ours
             Case{"10.0.0.1", "10.0.0.2", "10.0.0.2"},
             Case{"10.0.0.1", " , ", "10.0.0.1"},
         })
        EXPECT_EQ(HttpFront::ClientAddress(c.peer, c.forwarded, proxies), c.client) << c.peer << " / " << c.forwarded;
}

TEST(ScoresRateLimit, ABucketEmptiesAndRefillsPerKey) {
    // Holds 3 and gains 1 per second. After three takes at t0 the bucket is empty, and a whole one
    // is 1 second away, which is the wait reported.
    RateLimit limit(3, 1.0);
    const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    int wait = 0;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.Take("a", &wait, t0));
    EXPECT_FALSE(limit.Take("a", &wait, t0));
    EXPECT_EQ(wait, 1);
    EXPECT_TRUE(limit.Take("b", &wait, t0)); // another key has its own
    EXPECT_TRUE(limit.Take("a", &wait, t0 + std::chrono::milliseconds(1000)));
    // The take at 1000 ms used the one just gained, so 100 ms later there is only a tenth of the
    // next.
    EXPECT_FALSE(limit.Take("a", &wait, t0 + std::chrono::milliseconds(1100)));
}

} // namespace
