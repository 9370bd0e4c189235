// Rate limits kept in this process's memory only (addresses are never stored): a token bucket
// per key, refilled at `perSecond` up to `burst`. With several servers behind a load balancer
// each keeps its own, so a client spreading requests over N servers gets up to N times the
// limit; that is the documented trade for keeping no address anywhere but in memory.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace scores {

class RateLimit {
public:
    RateLimit(double burst, double perSecond) : _burst(burst), _perSecond(perSecond) {}
    // Takes one token for `who`; when there is none, false and the seconds until there is.
    bool Take(const std::string& who, int* retryAfter = nullptr,
              std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double _burst;
    double _perSecond;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

} // namespace scores
