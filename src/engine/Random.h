// A random source of the game: a 64-bit Mersenne Twister, whose output the C++ standard fixes to
// the bit, and draws made from it by our own arithmetic (the standard library's distributions are
// free to differ between libraries, and the browser build's does), so a seed gives the same draws
// on every build and front end.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1)
        : _gen(seed) {}

    void Seed(uint64_t seed) { _gen.seed(seed); }

    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        // The top 32 bits scaled onto the range: a bias of at most range / 2^32, far below
        // anything a player could tell.
        const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
        const uint64_t top = _gen() >> 32;
        return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>((top * range) >> 32));
    }

    // The generator's next raw 64 bits (a new seed for another stream).
    uint64_t Next() { return _gen(); }

    // Real number in [minInclusive, maxInclusive]; both bounds can be drawn.
    float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        // 24 bits of mantissa, mapped onto the closed interval so that both ends are reachable.
        const uint32_t bits = static_cast<uint32_t>(_gen() >> 40); // 0 .. 2^24-1
        const float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
        return minInclusive + (maxInclusive - minInclusive) * t;
    }

    // Real number in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::mt19937_64 _gen;
};

} // namespace engine
