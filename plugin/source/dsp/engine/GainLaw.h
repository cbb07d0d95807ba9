#pragma once

#include <cmath>

namespace velmora
{

// The control value the gain knobs rest at for 0 dB.
inline constexpr float kUnityGainValue = 0.909f;

// Gain factor of the input and output gain controls: silence at or below
// 0.001, otherwise -60 dB at 0, 0 dB at 0.909 and +6 dB at 1, straight in
// decibels on either side of unity. A single line from -60 to +6 dB would put
// 0.909 at -0.006 dB, so both knobs at rest and the mix at 0 would not null
// against the input; with the bend there, unity is exactly 1. Nowhere does
// the bend move the gain by more than 0.006 dB from that line.
inline double gainForValue(float value)
{
    if (value <= 0.001f)
        return 0.0;
    constexpr double unity = static_cast<double>(kUnityGainValue);
    const double above = static_cast<double>(value) - unity;
    const double db = above <= 0.0 ? 60.0 * above / unity : 6.0 * above / (1.0 - unity);
    return std::pow(10.0, db / 20.0);
}

} // namespace velmora
