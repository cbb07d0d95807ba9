#include "dynamics/TruePeakDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Kaiser window shape: errors between the samples stay under 0.8 % (-42 dB)
// of the signal up to 0.45 of the rate (19.8 kHz at 44.1 kHz).
constexpr double kKaiserBeta = 4.5;

// The zeroth-order modified Bessel function of the first kind, by its series.
double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    return std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}
} // namespace

TruePeakDetector::TruePeakDetector()
{
    // Tap t reads the sample kReach - 1 - t before the one the points follow
    // (t = kTaps - 1 is the newest). Each point's weights sum to 1, so a
    // steady level reads exactly as itself.
    for (int p = 0; p < kPoints; ++p)
    {
        const double fraction = (p + 1) / 4.0;
        auto& w = weights[static_cast<size_t>(p)];
        double sum = 0.0;
        for (int t = 0; t < kTaps; ++t)
        {
            const double distance = fraction + static_cast<double>(kReach - 1 - t);
            const double r = distance / kReach;
            const double window = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(kKaiserBeta);
            w[static_cast<size_t>(t)] = sinc(distance) * window;
            sum += w[static_cast<size_t>(t)];
        }
        for (auto& v : w)
            v /= sum;
    }
}

void TruePeakDetector::reset()
{
    historyLeft.fill(0.0);
    historyRight.fill(0.0);
    position = 0;
}

double TruePeakDetector::push(double left, double right, bool interpolate)
{
    historyLeft[static_cast<size_t>(position)] = historyLeft[static_cast<size_t>(position + kTaps)] = left;
    historyRight[static_cast<size_t>(position)] = historyRight[static_cast<size_t>(position + kTaps)] = right;
    if (++position >= kTaps)
        position = 0;

    // The oldest of the last kTaps samples is at `position`; the sample the
    // points follow is kReach - 1 after it.
    const double* l = historyLeft.data() + position;
    const double* r = historyRight.data() + position;
    double peak = std::max(std::abs(l[kReach - 1]), std::abs(r[kReach - 1]));
    if (!interpolate)
        return peak;
    for (const auto& w : weights)
    {
        double sumLeft = 0.0, sumRight = 0.0;
        for (int t = 0; t < kTaps; ++t)
        {
            sumLeft += w[static_cast<size_t>(t)] * l[t];
            sumRight += w[static_cast<size_t>(t)] * r[t];
        }
        peak = std::max({ peak, std::abs(sumLeft), std::abs(sumRight) });
    }
    return peak;
}
