// The ADSR envelope that shapes the loudness of every note. The attack rises in a straight line
// (a click-free start needs only a few milliseconds); decay and release fall along a quadratic,
// quick at first and soft at the end, which is what makes short blips sound plucked rather than
// gated. The release starts from wherever the level is when the note lets go, so a note shorter
// than its attack and decay still fades out smoothly, and the level is exactly 0 at Length().
#pragma once

namespace engine::synth {

struct Adsr {
    float attack = 0.005f; // seconds from silence to full level
    float decay = 0.05f;   // seconds from full level down to the sustain level
    float sustain = 0.7f;  // level held while the note is down, 0..1
    float release = 0.05f; // seconds from the level at note-off to silence

    // Level at `t` seconds after the note starts, for a note held `gate` seconds.
    float Level(float t, float gate) const;

    // Seconds until the level is back at zero for a note held `gate` seconds.
    float Length(float gate) const;
};

} // namespace engine::synth
