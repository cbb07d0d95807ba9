#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velmora::test
{

// A 4x oversampling peak meter with a long interpolator (a Kaiser-windowed
// sinc over 64 samples either side), much longer than any a limiter can
// afford to look ahead with: the peaks between the samples as near to the
// band-limited signal as a meter reads them. Points within reach of either
// end are left out: a signal cut off there would ring where it never does.
inline double truePeak(const std::vector<float>& x)
{
    constexpr int kReach = 64;
    constexpr double kBeta = 8.0;
    const auto besselI0 = [](double v)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k)
        {
            term *= (v / (2.0 * k)) * (v / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    double weights[3][2 * kReach];
    for (int p = 0; p < 3; ++p)
    {
        const double fraction = (p + 1) / 4.0;
        for (int t = 0; t < 2 * kReach; ++t)
        {
            const double d = fraction + static_cast<double>(kReach - 1 - t);
            const double r = d / kReach;
            const double window = besselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(kBeta);
            weights[p][t] = std::sin(std::numbers::pi * d) / (std::numbers::pi * d) * window;
        }
    }
    double peak = 0.0;
    const auto n = static_cast<long>(x.size());
    for (long i = 0; i < n; ++i)
    {
        peak = std::max(peak, std::abs(static_cast<double>(x[static_cast<size_t>(i)])));
        if (i < kReach - 1 || i + kReach >= n)
            continue;
        for (const auto& w : weights)
        {
            double sum = 0.0;
            for (int t = 0; t < 2 * kReach; ++t)
                sum += w[t] * static_cast<double>(x[static_cast<size_t>(i - kReach + 1 + t)]);
            peak = std::max(peak, std::abs(sum));
        }
    }
    return peak;
}

} // namespace velmora::test
