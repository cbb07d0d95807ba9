#pragma once

#include "character/Derez.h"
#include "common/PathFade.h"
#include "oversampling/Oversampler.h"

#include <vector>

namespace velmora
{

// The derez as the engine runs it: at the host rate, or in high quality
// oversampled 4x with exact holds, so that all it adds to the signal is what
// the rate and bit reduction mean to add; the steps of its holds and its
// quantising no longer fold back around the host's rate. In high quality the
// whole signal passes the half-band filters, derez on or off, so that turning
// it on never shifts the phase of what it leaves dry. Switching crosses over
// in 10 ms.
class DerezStage
{
public:
    static constexpr int kOversamplingSteps = 2;
    static constexpr double kQualityFadeSeconds = 0.01;
    static constexpr double kQualityWaitSeconds = 0.002; // the half-band filters' settling

    // Allocates.
    void prepare(double sampleRate, int maxBlockSize);
    void reset();

    // As Derez::processStereo.
    void processStereo(double* left, double* right, int numSamples, float startAmount, float endAmount);

    // Set by the owner before a block.
    bool highQuality = false;

    Derez plain, oversampled;

private:
    Oversampler oversampler;
    PathFade qualityPath;
    std::vector<double> qualityLeft, qualityRight;
};

} // namespace velmora
