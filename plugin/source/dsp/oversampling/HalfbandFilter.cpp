#include "oversampling/HalfbandFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace velmora
{

namespace
{
constexpr double kPi = std::numbers::pi;

// The design follows the classic closed form for elliptic half-band filters
// as two allpass chains: the transition band gives the elliptic modulus k and
// its nome q, and each section's coefficient comes from a ratio of two fast
// converging theta-like series.
struct Modulus
{
    double k, q;
};

Modulus modulusFor(double transition)
{
    double k = std::tan((1.0 - 2.0 * transition) * kPi / 4.0);
    k *= k;
    const double kk = std::pow(1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - kk) / (1.0 + kk);
    const double e4 = e * e * e * e;
    const double q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
    return { k, q };
}

double seriesNumerator(double q, int order, int c)
{
    double sum = 0.0;
    double sign = 1.0;
    for (int i = 0; i < 64; ++i)
    {
        const double term = std::pow(q, i * (i + 1)) * std::sin((2 * i + 1) * c * kPi / order) * sign;
        sum += term;
        sign = -sign;
        if (std::abs(term) < 1.0e-100)
            break;
    }
    return sum;
}

double seriesDenominator(double q, int order, int c)
{
    double sum = 0.0;
    double sign = -1.0;
    for (int i = 1; i < 64; ++i)
    {
        const double term = std::pow(q, i * i) * std::cos(2 * i * c * kPi / order) * sign;
        sum += term;
        sign = -sign;
        if (std::abs(term) < 1.0e-100)
            break;
    }
    return sum;
}

HalfbandDesign design(int count, double transition)
{
    HalfbandDesign d;
    d.count = count;
    d.transition = transition;
    const auto [k, q] = modulusFor(transition);
    const int order = 2 * count + 1;
    for (int i = 0; i < count; ++i)
    {
        const double ww =
            seriesNumerator(q, order, i + 1) * std::pow(q, 0.25) / (seriesDenominator(q, order, i + 1) + 0.5);
        const double ww2 = ww * ww;
        const double x = std::sqrt((1.0 - ww2 * k) * (1.0 - ww2 / k)) / (1.0 + ww2);
        d.coefficients[static_cast<size_t>(i)] = (1.0 - x) / (1.0 + x);
    }
    return d;
}

// The magnitude at a frequency (cycles per fast sample): half the sum of
// the even chain and the odd chain delayed by one fast sample.
double magnitudeAt(const HalfbandDesign& d, double frequency)
{
    const std::complex<double> z2inv = std::polar(1.0, -4.0 * kPi * frequency);
    std::complex<double> even = 1.0, odd = 1.0;
    for (int i = 0; i < d.count; ++i)
    {
        const double a = d.coefficients[static_cast<size_t>(i)];
        const std::complex<double> section = (a + z2inv) / (1.0 + a * z2inv);
        (i % 2 == 0 ? even : odd) *= section;
    }
    return std::abs(0.5 * (even + odd * std::polar(1.0, -2.0 * kPi * frequency)));
}
} // namespace

HalfbandDesign HalfbandDesign::forPassband(double passbandEdge, double stopbandDb)
{
    const double transition = std::clamp(0.25 - passbandEdge, 0.005, 0.245);
    HalfbandDesign d;
    for (int count = 2; count <= kMaxCoefficients; count += 2)
    {
        d = design(count, transition);
        if (d.stopbandLevelDb() <= -stopbandDb)
            break;
    }
    return d;
}

double HalfbandDesign::stopbandLevelDb() const
{
    double worst = 0.0;
    constexpr int kPoints = 512;
    for (int i = 0; i <= kPoints; ++i)
    {
        const double f = 0.25 + transition + (0.25 - transition) * i / kPoints;
        worst = std::max(worst, magnitudeAt(*this, f));
    }
    return 20.0 * std::log10(std::max(worst, 1.0e-300));
}

void HalfbandFilter::setDesign(const HalfbandDesign& newDesign)
{
    design = newDesign;
    reset();
}

void HalfbandFilter::reset()
{
    x.fill(0.0);
    y.fill(0.0);
}

// Each section is y = a (x - y') + x', the allpass (a + z^-1) / (1 + a z^-1)
// at the slow rate. The even-numbered sections form one chain, the odd ones
// the other.
void HalfbandFilter::chains(double& even, double& odd)
{
    for (int i = 0; i < design.count; i += 2)
    {
        const auto e = static_cast<size_t>(i);
        const double ye = design.coefficients[e] * (even - y[e]) + x[e];
        x[e] = even;
        y[e] = ye;
        even = ye;
        const auto o = e + 1;
        const double yo = design.coefficients[o] * (odd - y[o]) + x[o];
        x[o] = odd;
        y[o] = yo;
        odd = yo;
    }
}

void HalfbandFilter::upsample(const double* in, double* out, int numSlowSamples)
{
    for (int n = 0; n < numSlowSamples; ++n)
    {
        double even = in[n], odd = in[n];
        chains(even, odd);
        out[2 * n] = even;
        out[2 * n + 1] = odd;
    }
}

void HalfbandFilter::downsample(const double* in, double* out, int numSlowSamples)
{
    for (int n = 0; n < numSlowSamples; ++n)
    {
        double even = in[2 * n + 1], odd = in[2 * n];
        chains(even, odd);
        out[n] = 0.5 * (even + odd);
    }
}

} // namespace velmora
