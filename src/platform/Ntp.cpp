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
#include <cstring>

namespace platform {

namespace {

std::uint32_t ReadBigEndian32(std::span<const std::uint8_t> p, std::size_t at) {
    return (std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) | (std::uint32_t{p[at + 2]} << 8) |
           std::uint32_t{p[at + 3]};
}

// Closes the socket on every path out of the exchange.
class Socket {
public:
    explicit Socket(int fd) : _fd(fd) {}
    ~Socket() {
        if (_fd >= 0) ::close(_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return _fd; }

private:
    int _fd;
};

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
    case NtpReplyFault::ZeroTransmit: return "the reply's transmit time is zero";
    case NtpReplyFault::BeforeUnix: return "the reply's time is before 1970";
    }
    return "unknown";
}

std::array<std::uint8_t, kNtpPacketSize> NtpRequest() {
    std::array<std::uint8_t, kNtpPacketSize> packet{};
    packet[0] = 0x1B;
    return packet;
}

std::uint64_t NtpTransmitMilliseconds(std::span<const std::uint8_t> reply) {
    std::uint64_t seconds = ReadBigEndian32(reply, 40);
    const std::uint64_t fraction = ReadBigEndian32(reply, 44);
    if ((seconds & 0x80000000u) == 0) seconds += std::uint64_t{1} << 32; // the era after February 2036
    return seconds * 1000 + ((fraction * 1000) >> 32);
}

NtpReplyFault CheckNtpReply(std::span<const std::uint8_t> reply, bool fromServerAsked) {
    if (!fromServerAsked) return NtpReplyFault::Source;
    if (reply.size() < kNtpPacketSize) return NtpReplyFault::Length;
    const std::uint8_t leap = reply[0] >> 6;
    const std::uint8_t mode = reply[0] & 0x07;
    const std::uint8_t stratum = reply[1];
    if (mode != 4) return NtpReplyFault::Mode;
    if (leap == 3) return NtpReplyFault::Leap;
    if (stratum < 1 || stratum > 15) return NtpReplyFault::Stratum;
    if (ReadBigEndian32(reply, 40) == 0 && ReadBigEndian32(reply, 44) == 0) return NtpReplyFault::ZeroTransmit;
    const auto ms = static_cast<std::int64_t>(NtpTransmitMilliseconds(reply));
    if (ms < kNtpEpochToUnixSeconds * 1000) return NtpReplyFault::BeforeUnix;
    return NtpReplyFault::None;
}

std::optional<NtpServerAddress> ParseNtpServer(const std::string& entry) {
    NtpServerAddress a;
    const auto colon = entry.find(':');
    if (colon == std::string::npos) {
        a.host = entry;
    } else {
        a.host = entry.substr(0, colon);
        const std::string port = entry.substr(colon + 1);
        unsigned value = 0;
        const auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || ec != std::errc() || p != port.data() + port.size() || value < 1 || value > 65535)
            return std::nullopt;
        a.port = static_cast<std::uint16_t>(value);
    }
    if (a.host.empty()) return std::nullopt;
    return a;
}

NtpResult QueryNtpServer(const std::string& server, int timeoutMs) {
    NtpResult r;
    const auto address = ParseNtpServer(server);
    if (!address) {
        r.error = "not a server address: \"" + server + "\"";
        return r;
    }

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(address->host.c_str(), nullptr, &hints, &found); rc != 0 || !found) {
        r.error = "cannot resolve " + address->host + ": " + (rc != 0 ? ::gai_strerror(rc) : "no address");
        if (found) ::freeaddrinfo(found);
        return r;
    }
    sockaddr_in peer{};
    std::memcpy(&peer, found->ai_addr, sizeof peer); // the first address returned
    ::freeaddrinfo(found);
    peer.sin_port = htons(address->port);

    Socket sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (sock.fd() < 0) {
        r.error = ErrnoText("socket");
        return r;
    }
    if (::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        r.error = ErrnoText("connect");
        return r;
    }
    const auto request = NtpRequest();
    if (::send(sock.fd(), request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
        r.error = ErrnoText("send");
        return r;
    }

    // Room for a longer reply (extension fields, a digest) so its real length can be seen.
    std::array<std::uint8_t, 512> buffer{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            r.error = "no reply from " + server + " within " + std::to_string(timeoutMs) + " ms";
            return r;
        }
        pollfd p{sock.fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR) continue;
            r.error = ErrnoText("poll");
            return r;
        }
        if (ready == 0) continue; // the deadline check above ends the wait
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(sock.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            r.error = ErrnoText("receive"); // e.g. refused: nothing listens there
            return r;
        }
        const bool fromServer = fromLen >= sizeof from && from.sin_family == AF_INET &&
                                from.sin_addr.s_addr == peer.sin_addr.s_addr && from.sin_port == peer.sin_port;
        if (!fromServer) continue; // a stray datagram; keep waiting for the server's own
        const std::span<const std::uint8_t> reply(buffer.data(), static_cast<std::size_t>(n));
        if (const NtpReplyFault fault = CheckNtpReply(reply, true); fault != NtpReplyFault::None) {
            r.error = std::string("unusable reply from ") + server + ": " + NtpReplyFaultText(fault);
            return r;
        }
        r.ok = true;
        r.unixMilliseconds = static_cast<std::int64_t>(NtpTransmitMilliseconds(reply)) - kNtpEpochToUnixSeconds * 1000;
        return r;
    }
}

} // namespace platform
