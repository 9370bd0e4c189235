// A tiny NTP server on 127.0.0.1 for tests: a thread that answers every request the way it is
// told (a good reply with a chosen time, a chosen malformed reply, a reply sent from another
// port, a reply to some other request, or nothing at all). Replies echo the request's transmit
// time as their origin time, as a server does, unless told otherwise.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tltest {

class NtpResponder {
public:
    enum class Mode {
        Answer,        // a valid server reply
        Malformed,     // the bytes given to SetReply, as they are
        Silent,        // never answers
        FromOtherPort, // a valid reply, but sent from another socket
        WrongOrigin,   // a valid reply that does not echo the request (as a spoofer off the path sends)
    };

    enum class Family { V4, V6 }; // on 127.0.0.1 or on ::1

    explicit NtpResponder(Mode mode = Mode::Answer, Family family = Family::V4)
        : _mode(mode),
          _family(family) {
        _fd = Bound(&_port);
        _other = Bound(nullptr);
        _thread = std::thread([this] { Run(); });
    }
    ~NtpResponder() {
        _stop = true;
        _thread.join();
        ::close(_fd);
        ::close(_other);
    }
    NtpResponder(const NtpResponder&) = delete;
    NtpResponder& operator=(const NtpResponder&) = delete;

    // "127.0.0.1:port", as a server list entry.
    std::string Address() const { return (_family == Family::V4 ? "127.0.0.1:" : "[::1]:") + std::to_string(_port); }
    std::uint16_t Port() const { return _port; }
    int Requests() const { return _requests; }

    // Answers with this Unix time (milliseconds) instead of the machine's clock plus offset.
    void SetFixedTime(std::int64_t unixMs) {
        std::lock_guard<std::mutex> g(_lock);
        _fixed = true;
        _fixedMs = unixMs;
    }
    // Answers with the machine's clock shifted by this many milliseconds.
    void SetOffset(std::int64_t ms) {
        std::lock_guard<std::mutex> g(_lock);
        _fixed = false;
        _offsetMs = ms;
    }
    void SetReply(std::vector<std::uint8_t> bytes) {
        std::lock_guard<std::mutex> g(_lock);
        _reply = std::move(bytes);
    }

    // A well-formed server reply: leap 0, version 3, mode 4, stratum 2, transmit time set.
    static std::vector<std::uint8_t> GoodReply(std::uint32_t seconds, std::uint32_t fraction) {
        std::vector<std::uint8_t> p(48, 0);
        p[0] = 0x1C;
        p[1] = 2;
        Put(p, 40, seconds);
        Put(p, 44, fraction);
        return p;
    }
    // A reply for a Unix time in milliseconds (first NTP era, so before 2036).
    static std::vector<std::uint8_t> ReplyFor(std::int64_t unixMs) {
        const std::int64_t ntpMs = unixMs + 2208988800LL * 1000;
        const auto seconds = static_cast<std::uint32_t>(ntpMs / 1000);
        const auto fraction = static_cast<std::uint32_t>(((ntpMs % 1000) << 32) / 1000);
        return GoodReply(seconds, fraction);
    }

private:
    static void Put(std::vector<std::uint8_t>& p, std::size_t at, std::uint32_t v) {
        p[at] = static_cast<std::uint8_t>(v >> 24);
        p[at + 1] = static_cast<std::uint8_t>(v >> 16);
        p[at + 2] = static_cast<std::uint8_t>(v >> 8);
        p[at + 3] = static_cast<std::uint8_t>(v);
    }

    int Bound(std::uint16_t* port) const {
        if (_family == Family::V6) {
            const int fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            socklen_t len = sizeof a;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            if (port) *port = ntohs(a.sin6_port);
            return fd;
        }
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        if (port) *port = ntohs(a.sin_port);
        return fd;
    }

    std::vector<std::uint8_t> NextReply() {
        std::lock_guard<std::mutex> g(_lock);
        if (_mode == Mode::Malformed) return _reply;
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        return ReplyFor(_fixed ? _fixedMs : now + _offsetMs);
    }

    void Run() {
        while (!_stop) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            std::uint8_t buf[512];
            sockaddr_storage from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0) continue;
            ++_requests;
            if (_mode == Mode::Silent) continue;
            auto reply = NextReply();
            // The request's transmit time comes back as the origin time.
            if (n >= 48 && reply.size() >= 32)
                for (std::size_t i = 0; i < 8; ++i)
                    reply[24 + i] = static_cast<std::uint8_t>(buf[40 + i] ^ (_mode == Mode::WrongOrigin ? 0x5A : 0));
            const int out = _mode == Mode::FromOtherPort ? _other : _fd;
            ::sendto(out, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    Mode _mode;
    Family _family;
    int _fd = -1;
    int _other = -1;
    std::uint16_t _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _requests{0};
    std::mutex _lock;
    bool _fixed = false;
    std::int64_t _fixedMs = 0;
    std::int64_t _offsetMs = 0;
    std::vector<std::uint8_t> _reply;
    std::thread _thread;
};

} // namespace tltest
