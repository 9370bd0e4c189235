#include "RateLimit.h"

#include <cmath>

namespace scores {

bool RateLimit::Take(const std::string& who, int* retryAfter, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(_mutex);
    // Buckets that have filled up again say nothing a new one would not: they go when the map
    // grows, so a flood of new addresses cannot grow it without end.
    if (_buckets.size() > 100000) {
        for (auto it = _buckets.begin(); it != _buckets.end();) {
            const double secs = std::chrono::duration<double>(now - it->second.at).count();
            if (it->second.tokens + secs * _perSecond >= _burst)
                it = _buckets.erase(it);
            else
                ++it;
        }
    }
    auto [it, fresh] = _buckets.try_emplace(who, Bucket{_burst, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double secs = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::min(_burst, b.tokens + std::max(0.0, secs) * _perSecond);
        b.at = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    if (retryAfter) *retryAfter = static_cast<int>(std::ceil((1.0 - b.tokens) / _perSecond));
    return false;
}

} // namespace scores
