/*
 * Checks the NTP client in layers: first the pure packet functions on byte vectors, then the
 * parsing of server entries, then whole exchanges over loopback sockets. The packet tests edit
 * replies built by NtpResponder::GoodReply and need no network. The exchange tests start a
 * responder, set its time or faulty reply before asking, and read the outcome from the result's
 * ok, error and time. Most go through the one-call query; two drive a client with a resolver of
 * their own by Begin, then Poll and Wait until a result appears.
 */
#include "platform/Ntp.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/NtpResponder.h"

namespace {

using tltest::NtpResponder;

// In Unix time this is 1704067200, and 1704067200 + 2208988800 = 3913056000. It is above 2^31, so
// its top bit is set and it counts as the first NTP era.
constexpr std::uint32_t k2024 = 3913056000u; // 2024-01-01 00:00:00 UTC in NTP seconds

TEST(NtpPacket, RequestIsAVersion3ClientPacketCarryingItsTransmitTime) {
    const auto p = platform::NtpRequest(0x0102030405060708u);
    ASSERT_EQ(p.size(), 48u);
    // 0x1B is 00 011 011 in bits: leap indicator 0, version 3, mode 3 (client).
    EXPECT_EQ(p[0], 0x1B);
    for (std::size_t i = 1; i < 40; ++i) EXPECT_EQ(p[i], 0) << "byte " << i;
    // The transmit time fills bytes 40 to 47, highest byte first, so byte 40 holds 0x01 and byte
    // 47 holds 0x08.
    for (std::size_t i = 40; i < 48; ++i) EXPECT_EQ(p[i], i - 39) << "byte " << i << ": big-endian";
    // Random each time, so that a reply to another request cannot pass for the answer.
    const std::uint64_t a = platform::NtpRandomTransmit(), b = platform::NtpRandomTransmit();
    EXPECT_NE(a, b);
    // The transmit time comes back as the reply's origin time. A zero would match a reply whose
    // origin field was simply left blank.
    EXPECT_NE(a, 0u);
}

TEST(NtpPacket, TransmitTimeReadsBigEndianSecondsAndFraction) {
    struct Case {
        const char* label;
        std::uint32_t seconds, fraction;
        std::uint64_t ms; // since 1900
    };
    // The fraction counts in units of 2^-32 s: 0x80000000 is 500 ms, and 0xFFFFFFFF is 999.99 ms
    // and must give 999. Seconds with the top bit clear get 2^32 added, so 16 means 16 seconds
    // into the second era, not 16 seconds after 1900.
    const std::vector<Case> cases = {
        {"whole second", k2024, 0, std::uint64_t{k2024} * 1000},
        {"half a second", k2024, 0x80000000u, std::uint64_t{k2024} * 1000 + 500},
        {"fraction truncated, never rounded up", k2024, 0xFFFFFFFFu, std::uint64_t{k2024} * 1000 + 999},
        {"byte order of the seconds", 0x01020304u, 0, (std::uint64_t{0x01020304u} + (std::uint64_t{1} << 32)) * 1000},
        {"top bit clear is the era after 2036", 16, 0, ((std::uint64_t{1} << 32) + 16) * 1000},
        {"last second of the first era", 0xFFFFFFFFu, 0, std::uint64_t{0xFFFFFFFFu} * 1000},
    };
    for (const auto& c : cases) {
        const auto reply = NtpResponder::GoodReply(c.seconds, c.fraction);
        EXPECT_EQ(platform::NtpTransmitMilliseconds(reply), c.ms) << c.label;
    }
}

// Each case spoils one property of a good reply, so the fault returned can only come from that
// property. The accepted neighbours (stratum 1 and 15, leap indicator 1, 1970 itself) pin down
// where each limit lies.
TEST(NtpReplyValidation, RefusesWhatACarefulClientRefuses) {
    using F = platform::NtpReplyFault;
    struct Case {
        const char* label;
        std::vector<std::uint8_t> reply;
        bool fromServer;
        F expected;
    };
    // Overwrites one byte of a good reply. Byte 0 packs leap, version and mode: 0xDC is 11 011
    // 100, leap 3 in a server reply (mode 4), and 0x5C is the same with leap 1. Byte 1 is the
    // stratum.
    auto with = [](std::size_t at, std::uint8_t v) {
        auto p = NtpResponder::GoodReply(k2024, 0);
        p[at] = v;
        return p;
    };
    auto longer = NtpResponder::GoodReply(k2024, 0);
    longer.resize(68, 0xAB); // key id and digest after the header
    auto shorter = NtpResponder::GoodReply(k2024, 0);
    shorter.resize(47);
    // Zero transmit time needs a fault of its own: its top bit is clear, so read as a time it
    // would land in 2036 and pass the 1970 check. 0x80000000 has the top bit set, stays in the
    // first era and falls before second 2208988800, which is 1970.
    const std::vector<Case> cases = {
        {"good reply", NtpResponder::GoodReply(k2024, 0), true, F::None},
        {"longer reply with a digest", longer, true, F::None},
        {"47 bytes", shorter, true, F::Length},
        {"empty", {}, true, F::Length},
        {"from another address or port", NtpResponder::GoodReply(k2024, 0), false, F::Source},
        {"mode 3 (our own request echoed)", with(0, 0x1B), true, F::Mode},
        {"mode 5 (broadcast)", with(0, 0x1D), true, F::Mode},
        {"leap indicator 3", with(0, 0xDC), true, F::Leap},
        {"leap indicator 1 is fine", with(0, 0x5C), true, F::None},
        {"stratum 0 (kiss of death)", with(1, 0), true, F::Stratum},
        {"stratum 16 (unsynchronised)", with(1, 16), true, F::Stratum},
        {"stratum 1", with(1, 1), true, F::None},
        {"stratum 15", with(1, 15), true, F::None},
        {"zero transmit time", NtpResponder::GoodReply(0, 0), true, F::ZeroTransmit},
        {"1968, before 1970", NtpResponder::GoodReply(0x80000000u, 0), true, F::BeforeUnix},
        {"one second before 1970", NtpResponder::GoodReply(2208988799u, 0), true, F::BeforeUnix},
        {"1970 itself", NtpResponder::GoodReply(2208988800u, 0), true, F::None},
        {"2040, in the next era", NtpResponder::GoodReply(0x07000000u, 0), true, F::None},
    };
    // The expected origin is 0 throughout the table, which matches because GoodReply leaves the
    // origin bytes zero.
    for (const auto& c : cases)
        EXPECT_EQ(platform::CheckNtpReply(c.reply, c.fromServer, 0), c.expected)
            << c.label << ": " << platform::NtpReplyFaultText(platform::CheckNtpReply(c.reply, c.fromServer, 0));
    // The origin time must be the request's own transmit time, to the last bit.
    auto answer = NtpResponder::GoodReply(k2024, 0);
    // Bytes 24 to 31 are the origin time, so these two set its highest and lowest byte and give
    // 0x1200000000000034. The mismatches below differ in one end each, which catches a comparison
    // of only half the field.
    answer[24] = 0x12;
    answer[31] = 0x34;
    EXPECT_EQ(platform::CheckNtpReply(answer, true, 0x1200000000000034u), F::None);
    EXPECT_EQ(platform::CheckNtpReply(answer, true, 0x1200000000000035u), F::Origin);
    EXPECT_EQ(platform::CheckNtpReply(answer, true, 0x1300000000000034u), F::Origin);
    // An expected origin of 0 is no wildcard: it is compared like any other value.
    EXPECT_EQ(platform::CheckNtpReply(answer, true, 0), F::Origin);
}

TEST(NtpServerEntry, TakesAHostAndAnOptionalPort) {
    struct Case {
        const char* entry;
        std::optional<std::pair<std::string, std::uint16_t>> expected;
    };
    // Without a port the entry gets 123. A single colon splits host from port, while several
    // colons without brackets are accepted only as a complete IPv6 literal, so "host:1:2" fails
    // and "::1" passes. Ports must be plain digits from 1 to 65535.
    const std::vector<Case> cases = {
        {"pool.ntp.org", {{"pool.ntp.org", 123}}},
        {"127.0.0.1:4123", {{"127.0.0.1", 4123}}},
        {"host:65535", {{"host", 65535}}},
        {"", std::nullopt},
        {":123", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:12a", std::nullopt},
        {"host:-1", std::nullopt},
        {"host:1:2", std::nullopt},
        // IPv6: as it is without a port, in brackets with or without one.
        {"::1", {{"::1", 123}}},
        {"2001:db8::5", {{"2001:db8::5", 123}}},
        {"[::1]", {{"::1", 123}}},
        {"[::1]:4123", {{"::1", 4123}}},
        {"[::1]:", std::nullopt},
        {"[::1]4123", std::nullopt},
        {"[::1", std::nullopt},
        {"[host]:123", std::nullopt},
        {"[]:123", std::nullopt},
        {"::1:zz:", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = platform::ParseNtpServer(c.entry);
        // An assertion rather than an expectation: past it both sides are known to hold a value or
        // both to be empty, so reading c.expected below is allowed whenever got is set.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.entry;
        if (got) {
            EXPECT_EQ(got->host, c.expected->first) << c.entry;
            EXPECT_EQ(got->port, c.expected->second) << c.entry;
        }
    }
}

TEST(NtpExchange, ReadsTheServersTransmitTime) {
    NtpResponder server;
    // The odd 123 ms makes the fraction matter. Truncated to 2^-32 units and back to milliseconds,
    // it comes out as 122, hence the tolerance of one.
    const std::int64_t t = 1704067200123; // 2024-01-01 00:00:00.123 UTC
    server.SetFixedTime(t);
    const auto r = platform::QueryNtpServer(server.Address());
    ASSERT_TRUE(r.ok) << r.error;
    // The fraction holds the milliseconds to within one (it is truncated both ways).
    EXPECT_NEAR(static_cast<double>(r.unixMilliseconds), static_cast<double>(t), 1.0);
    EXPECT_EQ(server.Requests(), 1);
}

TEST(NtpExchange, ServersAreAskedOverIPv6Too) {
    NtpResponder server(NtpResponder::Mode::Answer, NtpResponder::Family::V6);
    server.SetFixedTime(1704067200000);
    // By the literal in brackets, and by a name whose (only) address is IPv6.
    auto sixOnly = [](const std::string& host, platform::NtpPeer& peer, std::string& error) {
        // The bracketed literal would be refused here, so that entry can succeed only if the
        // client reads the address without asking this resolver.
        if (host != "time6.example") {
            error = "unknown";
            return false;
        }
        // Fills the peer's generic address storage as an IPv6 one and sets the length to match. No
        // port is set, so the exchange reaches the responder only if the client adds the port from
        // the entry.
        auto* a = reinterpret_cast<sockaddr_in6*>(&peer.address);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        peer.length = sizeof *a;
        return true;
    };
    for (const std::string& entry : {server.Address(), "time6.example:" + std::to_string(server.Port())}) {
        platform::NtpClient client(sixOnly);
        client.Begin(entry);
        std::optional<platform::NtpResult> r;
        while (!(r = client.Poll())) client.Wait();
        ASSERT_TRUE(r->ok) << entry << ": " << r->error;
        EXPECT_NEAR(static_cast<double>(r->unixMilliseconds), 1704067200000.0, 1.0) << entry;
    }
    EXPECT_EQ(server.Requests(), 2);
}

// A name server that never answers holds up nobody: the lookup runs on a thread of its own,
// and the exchange gives the name up at its deadline.
TEST(NtpExchange, ANameThatNeverResolvesIsGivenUpWithoutBlocking) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> asked{0};
    platform::NtpClient client(
        [released, &asked](const std::string&, platform::NtpPeer&, std::string& error) {
            // Counted before the wait, so the count is already made while the lookup hangs. The
            // future is captured by value, the counter by reference, so the counter has to outlive
            // the lookup.
            ++asked;
            released.wait(); // a name server that never answers
            error = "released";
            return false;
        },
        50);
    // If the lookup ran on the calling thread the test would hang in this call, as nothing sets
    // the promise until the last line.
    client.Begin("time.example:123");
    EXPECT_FALSE(client.Poll()) << "the lookup is still under way";
    std::optional<platform::NtpResult> r;
    while (!(r = client.Poll())) client.Wait();
    EXPECT_FALSE(r->ok);
    EXPECT_NE(r->error.find("no address for time.example:123 within 50 ms"), std::string::npos) << r->error;
    EXPECT_EQ(asked.load(), 1);
    // Lets the lookup out of its wait before the client, declared last and so destroyed first,
    // goes away.
    release.set_value();
}

TEST(NtpExchange, AServerThatCannotBeUsedFails) {
    struct Case {
        const char* label;
        NtpResponder::Mode mode;
        std::vector<std::uint8_t> reply;
        const char* errorPart;
    };
    auto stratum0 = NtpResponder::GoodReply(k2024, 0);
    stratum0[1] = 0;
    // The short reply is filled with 0x1C, a valid server first byte, so only its length is wrong;
    // the zero reply has the full 48 bytes and fails on its mode. A reply from a foreign port is
    // reported as no reply at all, while one with the wrong origin is named as such.
    const std::vector<Case> cases = {
        {"short reply", NtpResponder::Mode::Malformed, std::vector<std::uint8_t>(20, 0x1C), "shorter"},
        {"all-zero reply", NtpResponder::Mode::Malformed, std::vector<std::uint8_t>(48, 0), "server mode"},
        {"stratum 0", NtpResponder::Mode::Malformed, stratum0, "stratum"},
        {"silent", NtpResponder::Mode::Silent, {}, "no reply"},
        {"reply from another port", NtpResponder::Mode::FromOtherPort, {}, "no reply"},
        {"reply to another request", NtpResponder::Mode::WrongOrigin, {}, "origin time"},
    };
    for (const auto& c : cases) {
        NtpResponder server(c.mode);
        server.SetReply(c.reply);
        const auto r = platform::QueryNtpServer(server.Address(), 100);
        EXPECT_FALSE(r.ok) << c.label;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.label << ": " << r.error;
        // One request for each query: a bad or absent reply is not followed by a second attempt.
        EXPECT_EQ(server.Requests(), 1) << c.label;
    }
}

TEST(NtpExchange, NothingListeningOrABadEntryFails) {
    std::uint16_t closedPort = 0;
    { // a port that was just free: nothing listens there now
        // Binds a port only to learn a free number; leaving the block destroys the responder and
        // gives the port up.
        NtpResponder gone(NtpResponder::Mode::Silent);
        closedPort = gone.Port();
    }
    // The first entry is well formed and fails in the exchange; the other two are refused by the
    // entry parser. Either way the caller gets a reason.
    for (const std::string& entry :
         {"127.0.0.1:" + std::to_string(closedPort), std::string("127.0.0.1:0"), std::string("")}) {
        const auto r = platform::QueryNtpServer(entry, 100);
        EXPECT_FALSE(r.ok) << entry;
        EXPECT_FALSE(r.error.empty()) << entry;
    }
}

} // namespace
