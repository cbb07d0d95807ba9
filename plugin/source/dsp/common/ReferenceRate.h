#pragma once

#include <cmath>

// Some of the engine's constants were voiced per sample at 48 kHz: decay
// factors, approach steps, random-walk kicks. These move such a constant to
// another rate so that it keeps its time in seconds. `r` is the number of
// 48 kHz samples per sample at the rate; at 48 kHz (r = 1) every constant
// comes back exactly as it was.
namespace velmora::reference_rate
{

inline constexpr double kRate = 48000.0;

inline double samplesPerSample(double sampleRate)
{
    return sampleRate > 0.0 ? kRate / sampleRate : 1.0;
}

// state *= a per sample
inline double decay(double a, double r)
{
    return r == 1.0 ? a : std::pow(a, r);
}

// state += k * (target - state) per sample
inline double approach(double k, double r)
{
    return r == 1.0 ? k : -std::expm1(r * std::log1p(-k));
}

// velocity += k * noise per sample, with the walk's position summing the
// velocity per sample: the same wander in seconds needs k * r^1.5.
inline double walkKick(double k, double r)
{
    return r == 1.0 ? k : k * std::pow(r, 1.5);
}

// The exponent of the power of two nearest to 2^orderAt48k samples at 48 kHz in
// time at `sampleRate`, held within lowest..highest: frame and chunk sizes
// that last about as long at every rate.
inline int nearestOrder(double sampleRate, int orderAt48k, int lowest, int highest)
{
    if (!(sampleRate > 0.0))
        return orderAt48k;
    const auto order = orderAt48k + static_cast<int>(std::lround(std::log2(sampleRate / kRate)));
    return order < lowest ? lowest : (order > highest ? highest : order);
}

// Scales a white noise drawn per sample so that its level per hertz stays.
inline double whiteNoiseLevel(double r)
{
    return r == 1.0 ? 1.0 : 1.0 / std::sqrt(r);
}

} // namespace velmora::reference_rate
