/*
 * Asks an NTP server for the time over UDP without blocking the caller. Begin parses the server
 * entry and starts a lookup, on a detached thread when the host is a name; each Poll then moves
 * the query one step on, from resolving to sending to receiving, until it returns a result. A
 * random number sent as the request's transmit time has to come back in the reply, which
 * CheckNtpReply tests along with the other header fields. Wait blocks until the next Poll has
 * something to do, and QueryNtpServer joins the two into one blocking call.
 */
#include "platform/Ntp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

namespace platform {

namespace {

// The caller makes sure that four bytes exist from `at` on. Each byte is widened to 32 bits before
// the shift, as shifting a promoted int by 24 could run into its sign bit. The bytes 00 00 01 02
// give 258.
std::uint32_t ReadBigEndian32(std::span<const std::uint8_t> p, std::size_t at) {
    return (std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) | (std::uint32_t{p[at + 2]} << 8) |
           std::uint32_t{p[at + 3]};
}

// Reads errno, so it has to be evaluated right after the call that failed. As an argument of Fail
// it is, before Fail closes the socket and may change errno.
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

} // namespace

const char* NtpReplyFaultText(NtpReplyFault fault) {
    switch (fault) {
    case NtpReplyFault::None: return "none";
    case NtpReplyFault::Length: return "the reply is shorter than 48 bytes";
    case NtpReplyFault::Source: return "the reply came from another address";
    case NtpReplyFault::Mode: return "the reply is not in server mode";
    case NtpReplyFault::Leap: return "the server's clock is not synchronised (leap indicator 3)";
    case NtpReplyFault::Stratum: return "the reply's stratum is not 1 to 15";
    case NtpReplyFault::Origin: return "the reply does not answer the request sent (its origin time differs)";
    case NtpReplyFault::ZeroTransmit: return "the reply's transmit time is zero";
    case NtpReplyFault::BeforeUnix: return "the reply's time is before 1970";
    }
    return "unknown";
}

std::array<std::uint8_t, kNtpPacketSize> NtpRequest(std::uint64_t transmit) {
    std::array<std::uint8_t, kNtpPacketSize> packet{};
    // In binary 00 011 011: leap indicator 0, protocol version 3, mode 3 for a client.
    packet[0] = 0x1B;
    // Most significant byte first: i = 0 shifts by 56 and fills byte 40, i = 7 shifts by 0 and
    // fills byte 47. A server copies these eight bytes into bytes 24 to 31 of its reply.
    for (int i = 0; i < 8; ++i)
        packet[40 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(transmit >> (56 - 8 * i));
    return packet;
}

std::uint64_t NtpRandomTransmit() {
    std::random_device source; // the system's random source
    // Zero is drawn again, because a reply with a blank origin field would match it. The number is
    // no clock reading; it only ties a reply to its request.
    std::uint64_t v = 0;
    while (v == 0) v = (std::uint64_t{source()} << 32) | source();
    return v;
}

std::uint64_t NtpTransmitMilliseconds(std::span<const std::uint8_t> reply) {
    // Needs at least 48 bytes, which CheckNtpReply tests before it calls this.
    std::uint64_t seconds = ReadBigEndian32(reply, 40);
    const std::uint64_t fraction = ReadBigEndian32(reply, 44);
    // The 32-bit seconds wrap in 2036. A set top bit is read as the years from 1968 up to then, a
    // clear one as the time after, so a field of 5 becomes 4294967301.
    if ((seconds & 0x80000000u) == 0) seconds += std::uint64_t{1} << 32; // the era after February 2036
    // The fraction counts in units of 1/2^32 second: 0x80000000 times 1000, shifted down by 32, is
    // 500 ms. The product stays below 2^42, so it cannot overflow.
    return seconds * 1000 + ((fraction * 1000) >> 32);
}

NtpReplyFault CheckNtpReply(std::span<const std::uint8_t> reply, bool fromServerAsked, std::uint64_t origin) {
    if (!fromServerAsked) return NtpReplyFault::Source;
    // Has to come before the first byte is read; the tests below index up to byte 47 without
    // looking at the size.
    if (reply.size() < kNtpPacketSize) return NtpReplyFault::Length;
    // The first byte holds leap in the top two bits, version in the next three and mode in the
    // lowest three. 0x24 is 00 100 100: leap 0, version 4, mode 4. The version is not tested.
    const std::uint8_t leap = reply[0] >> 6;
    const std::uint8_t mode = reply[0] & 0x07;
    const std::uint8_t stratum = reply[1];
    if (mode != 4) return NtpReplyFault::Mode;
    if (leap == 3) return NtpReplyFault::Leap;
    // Stratum 0 marks a refusal message instead of a time, and 16 a server that is not
    // synchronised.
    if (stratum < 1 || stratum > 15) return NtpReplyFault::Stratum;
    // The origin field has to repeat the request's random number, which rules out late replies to
    // an earlier request.
    if ((std::uint64_t{ReadBigEndian32(reply, 24)} << 32 | ReadBigEndian32(reply, 28)) != origin)
        return NtpReplyFault::Origin;
    // Tested before the conversion, which would take zero seconds for the start of the era in 2036
    // and return a plausible date.
    if (ReadBigEndian32(reply, 40) == 0 && ReadBigEndian32(reply, 44) == 0) return NtpReplyFault::ZeroTransmit;
    const auto ms = static_cast<std::int64_t>(NtpTransmitMilliseconds(reply));
    // After the era rule, only times from 1968 and 1969 can still fail here.
    if (ms < kNtpEpochToUnixSeconds * 1000) return NtpReplyFault::BeforeUnix;
    return NtpReplyFault::None;
}

std::optional<NtpServerAddress> ParseNtpServer(const std::string& entry) {
    NtpServerAddress a;
    std::string port;
    if (!entry.empty() && entry[0] == '[') {
        // [IPv6] or [IPv6]:port
        const auto close = entry.find(']');
        if (close == std::string::npos) return std::nullopt;
        // "[::1]:123" has its bracket at index 4, so the host is "::1" and the rest ":123". A
        // colon with nothing after it is refused, and so is a host name in brackets, as the probe
        // below accepts only an IPv6 address.
        a.host = entry.substr(1, close - 1);
        const std::string rest = entry.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return std::nullopt;
            port = rest.substr(1);
            if (port.empty()) return std::nullopt;
        }
        in6_addr probe{};
        if (::inet_pton(AF_INET6, a.host.c_str(), &probe) != 1) return std::nullopt;
    } else {
        // No colon means a bare host, one means host and port, more mean a whole IPv6 address.
        // "::1:123" is thus read as an address, not as ::1 with a port, which is why an IPv6 port
        // needs brackets.
        const auto colon = entry.find(':');
        if (colon != std::string::npos && entry.find(':', colon + 1) != std::string::npos) {
            // More than one colon: an IPv6 address without a port, or nothing.
            in6_addr probe{};
            if (::inet_pton(AF_INET6, entry.c_str(), &probe) != 1) return std::nullopt;
            a.host = entry;
        } else if (colon == std::string::npos) {
            a.host = entry;
        } else {
            a.host = entry.substr(0, colon);
            port = entry.substr(colon + 1);
            if (port.empty()) return std::nullopt;
        }
    }
    if (!port.empty()) {
        unsigned value = 0;
        // The number has to use up the whole text: "123x" stops early and "+123" does not start. A
        // number too large for the type sets ec, and 70000 fails the range test. Without a port
        // text, a.port keeps its default.
        const auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || p != port.data() + port.size() || value < 1 || value > 65535) return std::nullopt;
        a.port = static_cast<std::uint16_t>(value);
    }
    // Catches an empty entry and one such as ":123".
    if (a.host.empty()) return std::nullopt;
    return a;
}

namespace {

// An address literal, read without asking anyone.
bool ParseLiteral(const std::string& host, NtpPeer& out) {
    // Starts from zeroes, so the port stays 0 until SetPort fills it in, and a family is set only
    // once the text has been accepted.
    out = NtpPeer{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.address);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        out.length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.address);
    if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        out.length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

void SetPort(NtpPeer& peer, std::uint16_t port) {
    // Treats whatever is not IPv4 as IPv6, which fits the two families that ParseLiteral and
    // ResolveNtpHost produce.
    if (peer.address.ss_family == AF_INET) reinterpret_cast<sockaddr_in*>(&peer.address)->sin_port = htons(port);
    else reinterpret_cast<sockaddr_in6*>(&peer.address)->sin6_port = htons(port);
}

bool SamePeer(const sockaddr_storage& a, socklen_t aLen, const NtpPeer& b) {
    // Family, address and port are compared one by one, since the raw structures also hold padding
    // and fields that may differ for the same peer. The length test makes sure the fields were
    // really filled in.
    if (a.ss_family != b.address.ss_family) return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b.address);
        return aLen >= sizeof x && x.sin_addr.s_addr == y.sin_addr.s_addr && x.sin_port == y.sin_port;
    }
    const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in6&>(b.address);
    return aLen >= sizeof x && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0 &&
           x.sin6_port == y.sin6_port;
}

// Rounded up, so that a wait for the deadline never ends just short of it.
int MillisecondsLeft(NtpClient::Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - NtpClient::Clock::now()).count();
    // Never negative, because poll takes a negative timeout as a wait without end.
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

bool ResolveNtpHost(const std::string& host, NtpPeer& out, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC; // A and AAAA records alike
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    // Blocks for as long as the name service takes, so NtpClient calls it on a thread of its own.
    // No service name is passed, which leaves the port at 0 for SetPort.
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        error = "cannot resolve " + host + ": " + (rc != 0 ? ::gai_strerror(rc) : "no address");
        if (found) ::freeaddrinfo(found);
        return false;
    }
    bool ok = false;
    for (const addrinfo* a = found; a && !ok; a = a->ai_next) { // the first usable address returned
        // The length is tested so that the copy below stays inside the address storage.
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof out.address) continue;
        out = NtpPeer{};
        std::memcpy(&out.address, a->ai_addr, a->ai_addrlen);
        out.length = static_cast<socklen_t>(a->ai_addrlen);
        ok = true;
    }
    ::freeaddrinfo(found);
    if (!ok) error = "cannot resolve " + host + ": no IPv4 or IPv6 address";
    return ok;
}

// What the resolving thread hands back. The thread is detached: a lookup cannot be called off,
// and a name server that never answers would otherwise hold up whoever waited for it (the
// game's exit included). It owns its share of this and touches nothing else.
struct NtpClient::Lookup {
    // Guards the fields below once a resolving thread shares them. `finished` is set together with
    // the result under this lock, so whoever sees it true also sees the complete answer.
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool ok = false;
    NtpPeer peer;
    std::string error;
};

// Without a resolver, ResolveNtpHost is used. One passed in runs on a detached thread that may
// outlive this client, so it must not hold references to things that end with the client.
NtpClient::NtpClient(NtpResolveFn resolve, int resolveTimeoutMs)
    : _resolve(resolve ? std::move(resolve) : NtpResolveFn(ResolveNtpHost)),
      _resolveTimeoutMs(resolveTimeoutMs) {}

NtpClient::~NtpClient() {
    // Only the socket needs closing. A lookup still running keeps its own share of the Lookup and
    // frees it when done.
    if (_fd >= 0) ::close(_fd);
}

std::optional<NtpResult> NtpClient::Fail(std::string error) {
    // Puts the client back to idle, so Poll returns nothing more until the next Begin.
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _lookup.reset();
    _stage = Stage::Idle;
    NtpResult r;
    r.error = std::move(error);
    return r;
}

void NtpClient::Begin(const std::string& entry, int timeoutMs) {
    // A query still under way is dropped. Its thread, if one runs, writes into the old Lookup, so
    // a late answer cannot be taken for one to the new entry.
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _lookup.reset();
    _entry = entry;
    _timeoutMs = timeoutMs;
    _stage = Stage::Resolving;
    const auto address = ParseNtpServer(entry);
    if (!address) {
        // A bad entry is stored as a finished, failed lookup, so the caller learns of it from Poll
        // like other failures. No lock is needed, as no thread shares this object.
        _lookup = std::make_shared<Lookup>();
        _lookup->finished = true;
        _lookup->error = "not a server address: \"" + entry + "\"";
        return;
    }
    _port = address->port;
    NtpPeer literal;
    // An address literal needs no thread, and the next Poll can send at once.
    if (ParseLiteral(address->host, literal)) {
        _lookup = std::make_shared<Lookup>();
        _lookup->finished = true;
        _lookup->ok = true;
        _lookup->peer = literal;
        return;
    }
    // Covers the lookup only; Send sets a new deadline for the reply, so a query can take about
    // the sum of both timeouts.
    _deadline = Clock::now() + std::chrono::milliseconds(_resolveTimeoutMs);
    auto lookup = std::make_shared<Lookup>();
    _lookup = lookup;
    // The thread gets copies and a share of the Lookup, never `this`. The resolver runs before the
    // lock is taken, so Poll does not have to wait for it.
    std::thread([lookup, resolve = _resolve, host = address->host] {
        NtpPeer peer;
        std::string error;
        const bool ok = resolve(host, peer, error);
        std::lock_guard<std::mutex> g(lookup->lock);
        lookup->ok = ok;
        lookup->peer = peer;
        lookup->error = error;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
}

std::optional<NtpResult> NtpClient::Poll() {
    if (_stage == Stage::Resolving) {
        bool finished = false, ok = false;
        NtpPeer peer;
        std::string error;
        {
            // The result is copied out and the lock released at the end of this block, before
            // _lookup is reset: dropping the last share while still holding the lock would destroy
            // a locked mutex.
            std::lock_guard<std::mutex> g(_lookup->lock);
            finished = _lookup->finished;
            ok = _lookup->ok;
            peer = _lookup->peer;
            error = _lookup->error;
        }
        if (!finished) {
            // The deadline counts only while there is no answer; one that came late but before
            // this poll is still used.
            if (Clock::now() < _deadline) return std::nullopt;
            return Fail("no address for " + _entry + " within " + std::to_string(_resolveTimeoutMs) + " ms");
        }
        if (!ok) return Fail(error);
        _lookup.reset();
        SetPort(peer, _port);
        // The reply is looked for from the next poll on, never in the one that sent: a server
        // on this machine can answer before send() returns, and the frame a reply is read in
        // must not depend on how the threads were scheduled.
        return Send(peer);
    }
    if (_stage == Stage::Receiving) return Receive();
    return std::nullopt;
}

std::optional<NtpResult> NtpClient::Send(const NtpPeer& peer) {
    _peer = peer;
    _fd = ::socket(peer.address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    if (_fd < 0) return Fail(ErrnoText("socket"));
    // Connecting a UDP socket sends nothing. It fixes the destination for send and lets the system
    // report a refused port as an error on a later receive.
    if (::connect(_fd, reinterpret_cast<const sockaddr*>(&peer.address), peer.length) != 0)
        return Fail(ErrnoText("connect"));
    // Drawn anew for each request and kept for the check in Receive.
    _origin = NtpRandomTransmit();
    const auto request = NtpRequest(_origin);
    if (::send(_fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size()))
        return Fail(ErrnoText("send"));
    // Starts after the send, so time spent on the lookup does not shorten the wait for the reply.
    _deadline = Clock::now() + std::chrono::milliseconds(_timeoutMs);
    _stage = Stage::Receiving;
    return std::nullopt;
}

std::optional<NtpResult> NtpClient::Receive() {
    // Room for a longer reply (extension fields, a digest) so its real length can be seen.
    std::array<std::uint8_t, 512> buffer{};
    // Goes on past interrupted calls and stray datagrams until the server's reply is found or the
    // queue is empty, so one poll can clear several strays.
    for (;;) {
        sockaddr_storage from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n =
            ::recvfrom(_fd, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return Fail(ErrnoText("receive")); // e.g. refused: nothing listens there
            // Looked at only when nothing is queued, so a reply that has already arrived is used
            // even if the deadline has just passed.
            if (Clock::now() >= _deadline)
                return Fail("no reply from " + _entry + " within " + std::to_string(_timeoutMs) + " ms");
            return std::nullopt;
        }
        if (!SamePeer(from, fromLen, _peer)) continue; // a stray datagram; keep waiting for the server's own
        const std::span<const std::uint8_t> reply(buffer.data(), static_cast<std::size_t>(n));
        // The sender was compared above, hence `true`. An unusable reply from the server ends the
        // query; no further one is waited for.
        if (const NtpReplyFault fault = CheckNtpReply(reply, true, _origin); fault != NtpReplyFault::None)
            return Fail(std::string("unusable reply from ") + _entry + ": " + NtpReplyFaultText(fault));
        NtpResult r;
        r.ok = true;
        // Both terms are milliseconds; the subtraction moves the start from 1900 to 1970.
        // CheckNtpReply has ruled out a negative result.
        r.unixMilliseconds = static_cast<std::int64_t>(NtpTransmitMilliseconds(reply)) - kNtpEpochToUnixSeconds * 1000;
        ::close(_fd);
        _fd = -1;
        _stage = Stage::Idle;
        return r;
    }
}

void NtpClient::Wait() {
    // Only waits; the caller has to Poll afterwards to learn what happened. For a literal or a bad
    // entry Begin sets no deadline, but `finished` is already true and the wait returns at once.
    if (_stage == Stage::Resolving && _lookup) {
        std::unique_lock<std::mutex> g(_lookup->lock);
        _lookup->done.wait_until(g, _deadline, [this] { return _lookup->finished; });
    } else if (_stage == Stage::Receiving) {
        pollfd p{_fd, POLLIN, 0};
        // After a signal the wait resumes with the time that is left. Another error ends it, and
        // the next Poll finds the cause when it tries to receive.
        while (Clock::now() < _deadline) {
            const int ready = ::poll(&p, 1, MillisecondsLeft(_deadline));
            if (ready > 0 || (ready < 0 && errno != EINTR)) break;
        }
    }
}

NtpResult QueryNtpServer(const std::string& server, int timeoutMs) {
    NtpClient client;
    client.Begin(server, timeoutMs);
    // Ends because both stages have a deadline after which Poll returns a failure. Poll comes
    // first, so a bad entry is answered without waiting.
    for (;;) {
        if (auto r = client.Poll()) return *r;
        client.Wait();
    }
}

} // namespace platform
