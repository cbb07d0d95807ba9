#pragma once

#include <array>

namespace velmora
{

// A half-band low-pass for one step of 2x up- or downsampling, made of two
// chains of first-order allpass sections in polyphase form (the even and the
// odd samples of the fast rate each pass one chain), designed as an elliptic
// filter from its transition band. Its phase is not linear, but it adds no
// delay beyond its own few samples of group delay, so a stage run through it
// needs no latency of its own; its magnitude is flat in the passband.
struct HalfbandDesign
{
    static constexpr int kMaxCoefficients = 12;

    // For a passband up to `passbandEdge` of the fast rate (below 0.25): as
    // few sections as give at least `stopbandDb` of rejection above 0.5 -
    // passbandEdge, at most kMaxCoefficients.
    static HalfbandDesign forPassband(double passbandEdge, double stopbandDb);

    // The design's rejection in dB (negative) across its stopband.
    double stopbandLevelDb() const;

    int count = 0;
    std::array<double, kMaxCoefficients> coefficients {};
    double transition = 0.0; // from the passband's edge to a quarter of the fast rate
};

// One channel of one 2x step, in either direction, with its own state.
class HalfbandFilter
{
public:
    void setDesign(const HalfbandDesign& design);
    void reset();

    // n slow samples in, 2n fast samples out.
    void upsample(const double* in, double* out, int numSlowSamples);
    // 2n fast samples in, n slow samples out; `out` may be `in`.
    void downsample(const double* in, double* out, int numSlowSamples);

private:
    // One sample through each chain: `even` through the even-numbered
    // sections, `odd` through the others.
    void chains(double& even, double& odd);

    HalfbandDesign design;
    std::array<double, HalfbandDesign::kMaxCoefficients> x {}, y {}; // each section's last input and output
};

} // namespace velmora
