#pragma once

#include <algorithm>

namespace velmora
{

// How far a signal path is switched in, 0 (out) to 1 (in), moving a fixed
// step per sample towards where its owner heads it, so that a switch is a
// short crossfade and never a jump. Settled at either end, the blend gives
// back one of its two inputs exactly.
//
// A path that starts from rest when it is switched to (filters cleared) can
// be given a wait: the crossing begins only once the path has run that long,
// so what it does while it settles is never heard.
struct PathFade
{
    double share = 0.0;
    double heading = 0.0;
    double step = 1.0;
    int waitSamples = 0;
    int waitLeft = 0;

    void prepare(double sampleRate, double fadeSeconds, double waitSeconds = 0.0)
    {
        step = 1.0 / std::max(1.0, fadeSeconds * sampleRate);
        waitSamples = static_cast<int>(waitSeconds * sampleRate);
    }

    void head(bool in)
    {
        const double to = in ? 1.0 : 0.0;
        if (to != heading)
            waitLeft = waitSamples;
        heading = to;
    }
    void jump()
    {
        share = heading;
        waitLeft = 0;
    }

    bool settled() const { return share == heading && waitLeft == 0; }
    bool fullyIn() const { return share >= 1.0 && settled(); }
    bool fullyOut() const { return share <= 0.0 && settled(); }

    // The share of the next sample.
    double next()
    {
        if (waitLeft > 0)
            --waitLeft;
        else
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
