// A minimal SNTP client: one 48-byte request over IPv4 UDP, one reply, and the checks a careful
// client makes before it believes the reply.
//
// The exchange blocks the calling thread for at most the name resolution plus `timeoutMs`; the
// wait is one deadline for the whole receive, so datagrams from elsewhere cannot stretch it.
// The socket is connected to the server, and a datagram from any other address or port is
// ignored (the kernel already drops most of them; the check is kept for the ones it does not).
//
// Time stamps: NTP seconds are unsigned 32-bit and wrap in February 2036. A value with the top
// bit clear is read as the next era (2036-2104), one with it set as the first (1968-2036), so
// the client keeps working past 2036; the result is kept in 64-bit milliseconds, and a reply
// that still reads before 1970 is refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

constexpr std::size_t kNtpPacketSize = 48;      // bytes of a request and of a reply without extensions
constexpr std::uint16_t kNtpPort = 123;         // port used when a server entry names none
constexpr int kNtpDefaultTimeoutMs = 200;       // receive time-out of one exchange
constexpr std::int64_t kNtpEpochToUnixSeconds = 2208988800; // 1900-01-01 to 1970-01-01

// Why a reply was refused.
enum class NtpReplyFault {
    None,
    Length,       // shorter than 48 bytes
    Source,       // not from the address and port asked
    Mode,         // not mode 4 (server)
    Leap,         // leap indicator 3: the server's clock is not synchronised
    Stratum,      // not 1 to 15 (0 is a refusal, 16 unsynchronised)
    ZeroTransmit, // the transmit time stamp is zero
    BeforeUnix,   // the transmit time reads before 1970
};
const char* NtpReplyFaultText(NtpReplyFault fault);

// The client request: all zero but byte 0 = 0x1B (leap 0, version 3, mode 3 client).
std::array<std::uint8_t, kNtpPacketSize> NtpRequest();

// The transmit time stamp of a reply (bytes 40-47, big-endian seconds and fraction) as
// milliseconds since 1900, with the era rule above: s × 1000 + ((f × 1000) >> 32).
// `reply` must hold at least 48 bytes.
std::uint64_t NtpTransmitMilliseconds(std::span<const std::uint8_t> reply);

// Checks a received datagram; `fromServerAsked` says whether it came from the address and
// port the request went to.
NtpReplyFault CheckNtpReply(std::span<const std::uint8_t> reply, bool fromServerAsked);

// A server list entry: "host" or "host:port" (port 1-65535). Nothing when it is malformed.
struct NtpServerAddress {
    std::string host;
    std::uint16_t port = kNtpPort;
};
std::optional<NtpServerAddress> ParseNtpServer(const std::string& entry);

struct NtpResult {
    bool ok = false;
    std::int64_t unixMilliseconds = 0; // the server's transmit time, when ok
    std::string error;                 // why it failed, for the log
};

// One exchange with one server; never throws.
NtpResult QueryNtpServer(const std::string& server, int timeoutMs = kNtpDefaultTimeoutMs);

} // namespace platform
