#pragma once

#include <algorithm>

namespace velmora
{

// How far a signal path is switched in, 0 (out) to 1 (in), moving a fixed
// step per sample towards where its owner heads it, so that a switch is a
// short crossfade and never a jump. Settled at either end, the blend gives
// back one of its two inputs exactly.
struct PathFade
{
    double share = 0.0;
    double heading = 0.0;
    double step = 1.0;

    void prepare(double sampleRate, double fadeSeconds) { step = 1.0 / std::max(1.0, fadeSeconds * sampleRate); }

    void head(bool in) { heading = in ? 1.0 : 0.0; }
    void jump() { share = heading; }

    bool settled() const { return share == heading; }
    bool fullyIn() const { return share >= 1.0 && settled(); }
    bool fullyOut() const { return share <= 0.0 && settled(); }

    // The share of the next sample.
    double next()
    {
        share = heading > share ? std::min(heading, share + step) : std::max(heading, share - step);
        return share;
    }

    static double blend(double out, double in, double share)
    {
        if (share >= 1.0)
            return in;
        return share <= 0.0 ? out : out + share * (in - out);
    }
};

} // namespace velmora
