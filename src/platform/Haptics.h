// Haptic feedback. A connected gamepad's rumble where there is one; otherwise unsupported and
// every call does nothing.
#pragma once

namespace platform {

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual bool Supported() const = 0;
    virtual void LightImpact() = 0;  // a short light tap, on every accepted turn
    virtual void WarningPulse() = 0; // the warning pattern, at a death
};

class NoHaptics : public Haptics {
public:
    bool Supported() const override { return false; }
    void LightImpact() override {}
    void WarningPulse() override {}
};

} // namespace platform
