// What each frame cost, for --frame-stats: the median, the 99th percentile and the worst frame,
// and the worst frames themselves with what they drew and the scene change they followed.
//
// A frame's wall time is its step, its drawing and its present; the present is also kept apart,
// since with vsync it holds the wait for the screen. Wall time on a busy machine counts the
// time other programs had the core, so each frame also carries the main thread's own CPU time
// and the CPU time of every other thread of the game (the raster and sound workers, the
// writer) in the same span.
#pragma once

#include <cstdint>
#include <map>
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
    double t = 0;            // seconds since launch (unscaled)
    double stepMs = 0;       // the game's step
    double drawMs = 0;       // the drawing
    double presentMs = 0;    // handing the picture to the screen (with vsync, the wait for it too)
    double afterMs = 0;      // work after the present in the same frame (the browser makes its clips there)
    double intervalMs = 0;   // from the start of the previous frame to the start of this one
    double cpuMs = 0;        // the main thread's own CPU time in the frame
    double helpersCpuMs = 0; // every other thread's CPU time over the same span
    FrameDrew drew;
    std::string moment;     // the last change of scene before the frame ("splash", "death", ...)
    double sinceMoment = 0; // seconds from that change to the frame
    double ms() const { return stepMs + drawMs + presentMs + afterMs; } // wall time
};

// Measures one frame at a time: Begin at its start, the marks as its parts end, End after the
// present. Frames that are never begun (a screen at rest) leave a longer interval to the next.
class FrameMeter {
public:
    void Begin();
    void StepDone();
    void DrawDone();
    // The frame's cost so far (the present is whatever came after DrawDone); frame, t and what
    // was drawn are the caller's to fill in.
    FrameCost End();

private:
    double _wall0 = 0, _step = 0, _draw = 0; // ms on the monotonic clock
    double _thread0 = 0, _process0 = 0;      // ms of CPU time at Begin
    double _intervalMs = 0;
    double _lastBegin = -1;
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
    // The same for the main thread's CPU time per frame.
    double CpuQuantile(double q) const;
    // One JSON object: frames, p50_ms, p99_ms, max_ms, over_16_7_ms, the same for the main
    // thread's CPU time, the worst frames, and the worst frame after each kind of scene change.
    std::string ToJson() const;
    // Writes ToJson() to `path`; false with `error` naming the file.
    bool Write(const std::string& path, std::string& error) const;

private:
    struct MomentWorst {
        int frames = 0;        // frames measured in the moment's first seconds
        FrameCost worst;       // the most costly of them
        double worstCpuMs = 0; // the most main-thread CPU any of them took
    };
    std::vector<double> _costs;
    std::vector<double> _cpu;
    std::map<std::string, MomentWorst> _moments;
    std::vector<FrameCost> _worst; // at most kWorstKept, unordered
};

} // namespace app
