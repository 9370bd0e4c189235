// A minimal SNTP client: one 48-byte request over UDP (IPv4 or IPv6), one reply, and the checks
// a careful client makes before it believes the reply.
//
// NtpClient never blocks: a host name is resolved on a thread of its own with a deadline (an
// address literal needs no lookup), the request is sent on a non-blocking socket, and each Poll
// only looks whether the reply is there. The game's frame loop polls it once a frame, so a name
// server or a time server that never answers costs frames nothing. The receive has one
// deadline, so datagrams from elsewhere cannot stretch it. The socket is connected to the
// server, and a datagram from any other address or port is ignored (the kernel already drops
// most of them; the check is kept for the ones it does not).
//
// The request carries a random transmit time, and only a reply that echoes it as its origin time
// is taken: someone off the path between the game and the server cannot guess it, so cannot
// slip a time of their own in. (Someone on the path, or the server itself, still can: the game
// compares servers and bounds what it believes, in the clock service.)
//
// Time stamps: NTP seconds are unsigned 32-bit and wrap in February 2036. A value with the top
// bit clear is read as the next era (2036-2104), one with it set as the first (1968-2036), so
// the client keeps working past 2036; the result is kept in 64-bit milliseconds, and a reply
// that still reads before 1970 is refused.
#pragma once

#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform {

constexpr std::size_t kNtpPacketSize = 48;                  // bytes of a request and of a reply without extensions
constexpr std::uint16_t kNtpPort = 123;                     // port used when a server entry names none
constexpr int kNtpDefaultTimeoutMs = 200;                   // receive time-out of one exchange
constexpr std::int64_t kNtpEpochToUnixSeconds = 2208988800; // 1900-01-01 to 1970-01-01

// Why a reply was refused.
enum class NtpReplyFault {
    None,
    Length,       // shorter than 48 bytes
    Source,       // not from the address and port asked
    Mode,         // not mode 4 (server)
    Leap,         // leap indicator 3: the server's clock is not synchronised
    Stratum,      // not 1 to 15 (0 is a refusal, 16 unsynchronised)
    Origin,       // the origin time stamp is not the request's transmit time
    ZeroTransmit, // the transmit time stamp is zero
    BeforeUnix,   // the transmit time reads before 1970
};
const char* NtpReplyFaultText(NtpReplyFault fault);

// The client request: all zero but byte 0 = 0x1B (leap 0, version 3, mode 3 client) and the
// transmit time stamp (bytes 40-47, big-endian), which the server echoes as the origin time.
std::array<std::uint8_t, kNtpPacketSize> NtpRequest(std::uint64_t transmit);
// A random transmit time stamp for a request (never zero).
std::uint64_t NtpRandomTransmit();

// The transmit time stamp of a reply (bytes 40-47, big-endian seconds and fraction) as
// milliseconds since 1900, with the era rule above: s × 1000 + ((f × 1000) >> 32).
// `reply` must hold at least 48 bytes.
std::uint64_t NtpTransmitMilliseconds(std::span<const std::uint8_t> reply);

// Checks a received datagram; `fromServerAsked` says whether it came from the address and
// port the request went to, `origin` is the transmit time stamp the request carried.
NtpReplyFault CheckNtpReply(std::span<const std::uint8_t> reply, bool fromServerAsked, std::uint64_t origin);

constexpr int kNtpResolveTimeoutMs = 2000; // a name not resolved by then is skipped

// A server list entry: "host", "host:port", an IPv6 address as it is ("::1") or in brackets
// with or without a port ("[::1]", "[::1]:123"); port 1-65535. Nothing when it is malformed.
struct NtpServerAddress {
    std::string host; // without the brackets
    std::uint16_t port = kNtpPort;
};
std::optional<NtpServerAddress> ParseNtpServer(const std::string& entry);

struct NtpResult {
    bool ok = false;
    std::int64_t unixMilliseconds = 0; // the server's transmit time, when ok
    std::string error;                 // why it failed, for the log
};

// The address a host name resolves to (its first, IPv4 or IPv6). Returns false with `error`
// set when there is none. Called on a thread of its own; it may block for as long as it likes.
struct NtpPeer {
    sockaddr_storage address{};
    socklen_t length = 0;
};
using NtpResolveFn = std::function<bool(const std::string& host, NtpPeer& out, std::string& error)>;
bool ResolveNtpHost(const std::string& host, NtpPeer& out, std::string& error); // getaddrinfo

// One exchange with one server at a time, driven by Poll; never blocks, never throws.
class NtpClient {
public:
    using Clock = std::chrono::steady_clock;
    explicit NtpClient(NtpResolveFn resolve = ResolveNtpHost, int resolveTimeoutMs = kNtpResolveTimeoutMs);
    ~NtpClient();
    NtpClient(const NtpClient&) = delete;
    NtpClient& operator=(const NtpClient&) = delete;

    // Starts on a server list entry, dropping any exchange still under way.
    void Begin(const std::string& entry, int timeoutMs = kNtpDefaultTimeoutMs);
    // Moves the exchange on as far as it can without waiting; the result once there is one.
    std::optional<NtpResult> Poll();
    // Waits until Poll may have something new, at most until the current deadline (for the
    // headless runs and tools that want the exchange over before their next frame).
    void Wait();
    bool Busy() const { return _stage != Stage::Idle; }

private:
    struct Lookup;
    enum class Stage { Idle, Resolving, Receiving };
    std::optional<NtpResult> Fail(std::string error);
    std::optional<NtpResult> Send(const NtpPeer& peer);
    std::optional<NtpResult> Receive();

    NtpResolveFn _resolve;
    int _resolveTimeoutMs;
    Stage _stage = Stage::Idle;
    std::string _entry;
    std::uint16_t _port = kNtpPort;
    int _timeoutMs = kNtpDefaultTimeoutMs;
    Clock::time_point _deadline;
    std::shared_ptr<Lookup> _lookup; // shared with the resolving thread
    NtpPeer _peer;
    std::uint64_t _origin = 0; // the transmit time stamp of the request sent
    int _fd = -1;
};

// One whole exchange with one server, waiting for it; never throws. For tools and tests: the
// game polls an NtpClient instead.
NtpResult QueryNtpServer(const std::string& server, int timeoutMs = kNtpDefaultTimeoutMs);

} // namespace platform
