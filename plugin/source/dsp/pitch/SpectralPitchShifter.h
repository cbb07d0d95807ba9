#pragma once

#include "pitch/RealTransform.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// One channel of octave shifting: a phase vocoder that analyses overlapping
// frames (4096 samples at 48 kHz, 64 to 93 ms at other rates) and resynthesises
// each frame twice, every partial moved up an octave and moved down an
// octave. The owner sets the two gains and drives it one sample at a time;
// the output lags the input by one frame.
//
// Partials above a quarter of the sample rate have no place an octave up and
// are dropped from that layer.
class SpectralPitchShifter
{
public:
    // The frame at 48 kHz. At other rates the frame is the power of two
    // nearest to the same time (see frameOrderFor); everything below scales
    // with it.
    static constexpr int kFftOrder = 12;
    static constexpr int kFrameSize = 1 << kFftOrder; // 4096
    // Overlap 8: each partial's region is moved whole (see shiftRegions), and
    // at an eighth of a frame the frames of a moved sine add up flat.
    static constexpr int kHopSize = kFrameSize / 8;
    static constexpr int kNumBins = kFrameSize / 2 + 1;
    // Overlap-add of a squared Hann window at a hop of an eighth of a frame sums to 3.
    static constexpr float kOverlapGain = 0.33333334f;
    // The synthesis phases turn by kSpinPerFrame * phaseSpin radians a frame
    // (0.001 per quarter-frame hop: the same turn per second).
    static constexpr float kSpinPerFrame = 0.0005f;
    // A moved sine comes out at about its own level; the layers were voiced
    // lower (up) and higher (down) than that, and keep those levels.
    static constexpr float kUpLevel = 0.62f;
    static constexpr float kDownLevel = 1.19f;

    SpectralPitchShifter();
    ~SpectralPitchShifter();

    // The frame's order at a rate: 12 + log2(rate / 48 kHz) rounded, within
    // 9..15 (512 to 32768 samples).
    static int frameOrderFor(double sampleRate);

    // Stores the rate, plans the transform, sizes the rings and work arrays,
    // fills the window and clears. Allocates: never call it on the audio thread.
    void prepare(double newSampleRate);

    // Silence and a fresh hop: the next frame runs hopSize samples from now.
    // The gains and the phase spin are kept.
    void clear() noexcept;

    // Pushes one input sample, runs a frame when the hop is complete, and pops
    // one output sample (the two layers weighted by their gains).
    double processSample(double x) noexcept
    {
        inputRing[static_cast<size_t>(inputWritePos)] = x;
        inputWritePos = (inputWritePos + 1) & (frameSize - 1);

        if (hopCounter-- <= 1)
        {
            processFFTFrame();
            hopCounter = hopSize;
        }

        const auto r = static_cast<size_t>(outputReadPos);
        const double y = static_cast<double>(gainDown) * outDown[r] + static_cast<double>(gainUp) * outUp[r];
        outDown[r] = 0.0;
        outUp[r] = 0.0;
        outputReadPos = (outputReadPos + 1) & (2 * frameSize - 1);
        return y;
    }

    // A gain that moved since the last call is ramped there over this one:
    // stepped once a block, the layer's level would click.
    void process(const double* input, double* output, int numSamples) noexcept
    {
        const float targetUp = gainUp;
        const float targetDown = gainDown;
        if (!gainsHeard)
        {
            heardUp = targetUp;
            heardDown = targetDown;
            gainsHeard = true;
        }
        if (targetUp != heardUp || targetDown != heardDown)
        {
            const float perSample = 1.0f / static_cast<float>(numSamples);
            for (int i = 0; i + 1 < numSamples; ++i)
            {
                const float done = static_cast<float>(i + 1) * perSample;
                gainUp = heardUp + (targetUp - heardUp) * done;
                gainDown = heardDown + (targetDown - heardDown) * done;
                output[i] = processSample(input[i]);
            }
            gainUp = heardUp = targetUp;
            gainDown = heardDown = targetDown;
            if (numSamples >= 1)
                output[numSamples - 1] = processSample(input[numSamples - 1]);
            return;
        }
        for (int i = 0; i < numSamples; ++i)
            output[i] = processSample(input[i]);
    }

    // Analysis of the last frameSize inputs and the resyntheses, added into
    // the output rings from the current read position on.
    void processFFTFrame() noexcept;

    // Set by the owner before prepare. A layer that is never heard (its gain
    // stays 0) need not be synthesised; its output ring then stays silent.
    bool synthesiseUp = true;
    bool synthesiseDown = true;
    // The original arithmetic: complex transforms on real data, libm's
    // atan2, sin and cos, and both layers whatever the flags above say. The
    // fast path differs from it by rounding (see common/VectorMaths.h).
    bool referenceArithmetic = false;

    // The frame at the prepared rate; kFrameSize and friends until then.
    int frameSize = kFrameSize;
    int hopSize = kHopSize;
    int numBins = kNumBins;

    std::unique_ptr<juce::dsp::FFT> fft; // the reference arithmetic's transforms
    RealTransform transform;             // the fast path's
    std::vector<double> inputRing;       // frameSize; inputWritePos is also the oldest sample
    std::vector<double> outUp;           // 2 * frameSize overlap-add ring, octave up
    std::vector<double> outDown;         // 2 * frameSize overlap-add ring, octave down
    std::vector<float> window;           // periodic Hann, analysis and synthesis
    std::vector<float> lastPhase;        // numBins analysis phases of the previous frame
    std::vector<float> sumPhaseUp;       // numBins running synthesis phases, octave up
    std::vector<float> sumPhaseDown;     // numBins running synthesis phases, octave down
    int inputWritePos = 0;
    int outputReadPos = 0;
    int hopCounter = kHopSize;
    float gainUp = 0.0f;
    float gainDown = 0.0f;
    // The gains process() last ramped to; after a prepare or a clear there is
    // nothing to ramp from and the first call takes the gains as they are.
    bool gainsHeard = false;
    float heardUp = 0.0f;
    float heardDown = 0.0f;
    float phaseSpin = 0.0f; // each frame turns every synthesis phase by kSpinPerFrame * phaseSpin radians
    double sampleRate = 44100.0;

    // Maps a phase to [-pi, pi] by whole turns, rounding half turns away from
    // zero.
    static float wrapPhase(float phase) noexcept;

    // out[i] = wrapPhase(in[i]) for i < n, four at a time and bit for bit the
    // same; in and out may be the same array.
    static void wrapPhases(const float* in, float* out, int n) noexcept;

private:
    using Complex = juce::dsp::Complex<float>;

    // A frame's work arrays, sized at prepare: a frame allocates nothing and
    // keeps its work (about 150 KB at 48 kHz, 1.2 MB at 384 kHz) off the audio
    // thread's stack.
    std::vector<Complex> timeDomain; // frameSize
    std::vector<Complex> spectrum;   // frameSize
    std::vector<float> magnitude, advance;
    std::vector<float> nextPhase;       // the synthesis phases being built
    std::vector<int> peaks, regionEnds; // the frame's partials and the last bin each owns
    // A layer's moved bins, in the order they are found: where each lands,
    // its phase and magnitude, and the phase's cosine and sine (padded to
    // whole lanes).
    std::vector<int> movedTo;
    std::vector<float> movedPhase, movedMagnitude, movedCos, movedSin;
    // The fast path's analysis: the spectrum split into its parts, and each
    // bin's phase (padded to whole lanes).
    std::vector<float> binReal, binImag, binPhase;
    int peakCount = 0;
    std::vector<Complex> binsUp, binsDown; // numBins
    std::vector<float> realFrame;          // frameSize: the fast path's windowed frame and resynthesis
    std::vector<Complex> halfSpectrum;     // numBins: its spectrum, then each layer's bins in turn

    void processFrameReference() noexcept;
    void processFrameFast() noexcept;
    void analyse(const Complex* bins) noexcept;
    void findPeakRegions() noexcept;
    void shiftRegions(float ratio, int peakLimit, std::vector<float>& sumPhase, Complex* bins) noexcept;
};
