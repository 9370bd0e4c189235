#pragma once

#include <cstdint>

namespace engine {

// The frame clock. Scaled time stands still while timeScale is 0; unscaled time never does.
struct Time {
    double time = 0;             // seconds of scaled game time since launch
    double unscaledTime = 0;     // seconds of real (stepped) time since launch
    float deltaTime = 0;         // seconds of scaled time in this frame
    float unscaledDeltaTime = 0; // seconds of real time in this frame
    float timeScale = 1;         // 0 stops game time (while a video plays)
    int64_t frameCount = 0;      // frames stepped so far, this one included
};

} // namespace engine
