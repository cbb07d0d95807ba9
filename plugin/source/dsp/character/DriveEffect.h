#pragma once

#include "common/PathFade.h"
#include "oversampling/Oversampler.h"

#include <array>

// A soft saturator with a tone-darkening low-pass and a DC blocker. The drive
// amount raises the gain into the saturator and lowers it by the same factor
// afterwards, so the level stays put while the colour thickens; the trim makes
// up for what the saturation and the low-pass take away. It runs at every
// amount, so even at 0 the signal is gently rounded and band-limited.
//
// Its owner sets the block's start and end amounts (and the coefficients for
// the start) before each call; within a block the amount moves in steps of 32
// samples, so the coefficients cost a few transcendentals per step rather than
// per sample.
//
// In high quality the saturator alone runs oversampled, so what it adds above
// the band is filtered away instead of folding back into it; the low-pass and
// DC blocker stay at the host rate, so the tone is the same. Switching
// crosses over in 10 ms.
class DriveEffect
{
public:
    static constexpr int kSubBlock = 32;
    static constexpr int kOversamplingSteps = 4; // 16x: at full drive, 8x still folds back at -40 dBc
    static constexpr double kQualityFadeSeconds = 0.01;
    static constexpr double kQualityWaitSeconds = 0.002; // the half-band filters' settling

    // Measured make-up trim at amounts 0, 0.05, ... 1.
    static constexpr std::array<double, 21> kTrim { 1.0257, 1.0268, 1.0292, 1.0351, 1.0447, 1.058,  1.0777,
                                                    1.1041, 1.1389, 1.1844, 1.2417, 1.3107, 1.3948, 1.4928,
                                                    1.6051, 1.7318, 1.8728, 2.0277, 2.1979, 2.3796, 2.5734 };

    // The trim for an amount, linearly interpolated in kTrim; amounts outside
    // 0..1 take the nearest end.
    static double satTrimForAmount(double amount);

    // Allocates (the oversampler's buffers).
    void prepare(double newSampleRate);
    void reset();

    // Set by the owner before a block: the saturator runs oversampled.
    bool highQuality = false;

    // Sets inputGain, outputGain, trim and lowpassCoeff for an amount and
    // records it as `amount`.
    void setCoefficients(double a);

    // In place. Glides from startAmount towards endAmount across the block; the
    // end amount itself is first heard in the next block.
    void process(double* left, double* right, int numSamples);

    // Set before prepare: libm's tanh and exp per sample instead of SLEEF's
    // over each step of 32 samples in vector form.
    bool referenceArithmetic = false;

    double sampleRate = 44100.0;
    double amount = 0.0;
    double startAmount = 0.0;
    double endAmount = 0.0;
    double inputGain = 1.0;
    double outputGain = 1.0;
    double trim = 1.0;
    double lowpassCoeff = 0.0;
    double lowpassLeft = 0.0, lowpassRight = 0.0;
    double dcCoeff = 0.0;
    double dcInLeft = 0.0, dcOutLeft = 0.0, dcInRight = 0.0, dcOutRight = 0.0;
    velmora::PathFade qualityPath;
    velmora::Oversampler oversampler;

private:
    void processOversampled(double* left, double* right, int numSamples);
    // The coefficients for the step of kSubBlock samples from i0 in a block
    // of numSamples, gliding from startAmount towards endAmount; returns the
    // even-order weight they give.
    double stepCoefficients(int i0, int numSamples);
    // The saturator's two curves for a step of samples, which depend on the
    // input alone: the soft clip and the Gaussian exp(-x^2 / 2) of x = gain * input.
    void shape(const double* input, int n, double* clipped, double* gaussian) const;
    // The saturated signal, before the filters, of n samples (n up to
    // kSubBlock) at the host rate, or taken at the oversampled rate and
    // brought back down.
    void saturate(const double* input, int n, double evenWeight, double* out) const;
    void saturateOversampled(const double* left, const double* right, int n, double evenWeight, double* outLeft,
                             double* outRight);
    double filterSample(double clipped, double gaussian, double evenWeight, double& lowpass, double& dcIn,
                        double& dcOut) const;
    double filterSaturated(double y, double& lowpass, double& dcIn, double& dcOut) const;
};
