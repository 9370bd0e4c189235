// What each frame cost, for --frame-stats: the median, the 99th percentile and the worst frame,
// and the worst frames themselves with what they drew. Costs are the game's own work (the
// step and the drawing), never the wait for the display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// What a frame drew (all zero when nothing was drawn).
struct FrameDrew {
    int sprites = 0;      // sprite copies of the field
    int turned = 0;       // of those, copies turned (the slow kind on a software renderer)
    int ui = 0;           // interface images and texts
    int rastersMade = 0;  // art rasterised (or text rendered) in this frame
    bool covered = false; // a curtain hid the field: it was not drawn
};

struct FrameCost {
    int64_t frame = 0;
    double t = 0;      // seconds since launch (unscaled)
    double stepMs = 0; // the game's step
    double drawMs = 0; // the drawing
    FrameDrew drew;
    double ms() const { return stepMs + drawMs; }
};

class FrameStats {
public:
    static constexpr size_t kWorstKept = 10;
    void Add(const FrameCost& f);
    size_t frames() const { return _costs.size(); }
    // The q-quantile of the frame costs (q in 0..1, nearest rank); 0 without frames.
    double Quantile(double q) const;
    double Max() const;
    // The worst frames, most costly first.
    std::vector<FrameCost> Worst() const;
    // One JSON object: frames, p50_ms, p99_ms, max_ms, over_16_7_ms and the worst frames.
    std::string ToJson() const;
    // Writes ToJson() to `path`; false with `error` naming the file.
    bool Write(const std::string& path, std::string& error) const;

private:
    std::vector<double> _costs;
    std::vector<FrameCost> _worst; // at most kWorstKept, unordered
};

} // namespace app
