#include "pitch/SpectralPitchShifter.h"

#include "common/ReferenceRate.h"
#include "common/VectorMaths.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
// Bin k's centre frequency turns its phase by k * pi/4 over one hop, at any
// frame size: the hop is always an eighth of the frame.
constexpr float kHopAdvancePerBin =
    kTwoPi * static_cast<float>(SpectralPitchShifter::kHopSize) / static_cast<float>(SpectralPitchShifter::kFrameSize);
} // namespace

SpectralPitchShifter::SpectralPitchShifter() = default;
SpectralPitchShifter::~SpectralPitchShifter() = default;

int SpectralPitchShifter::frameOrderFor(double rate)
{
    return velmora::reference_rate::nearestOrder(rate, kFftOrder, 9, 15);
}

float SpectralPitchShifter::wrapPhase(float phase) noexcept
{
    // 0.49999997 is the float just below a half: adding a true half would round
    // 0.49999997 itself up to a whole turn.
    const float turns = phase / kTwoPi;
    return phase - kTwoPi * std::trunc(turns + std::copysign(0.49999997f, turns));
}

void SpectralPitchShifter::wrapPhases(const float* in, float* out, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    // The same operations as wrapPhase, lane by lane. trunc is the integer
    // conversion's (toward zero) below 2^23, where it is exact, carrying the
    // operand's sign so that a negative fraction truncates to -0 as trunc does;
    // from 2^23 up, NaN and the infinities included, a float is its own trunc.
    const __m128 twoPi = _mm_set1_ps(kTwoPi);
    const __m128 almostHalf = _mm_set1_ps(0.49999997f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 exactFrom = _mm_set1_ps(8388608.0f);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 phase = _mm_loadu_ps(in + i);
        const __m128 turns = _mm_div_ps(phase, twoPi);
        const __m128 rounded = _mm_add_ps(turns, _mm_or_ps(_mm_and_ps(turns, sign), almostHalf));
        const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(sign, rounded), exactFrom);
        const __m128 converted = _mm_or_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(rounded)), _mm_and_ps(rounded, sign));
        const __m128 whole = _mm_or_ps(_mm_and_ps(small, converted), _mm_andnot_ps(small, rounded));
        _mm_storeu_ps(out + i, _mm_sub_ps(phase, _mm_mul_ps(twoPi, whole)));
    }
#endif
    for (; i < n; ++i)
        out[i] = wrapPhase(in[i]);
}

void SpectralPitchShifter::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    const int order = frameOrderFor(sampleRate);
    frameSize = 1 << order;
    hopSize = frameSize / (kFrameSize / kHopSize);
    numBins = frameSize / 2 + 1;
    if (fft == nullptr || fft->getSize() != frameSize)
        fft = std::make_unique<juce::dsp::FFT>(order);

    const auto frame = static_cast<size_t>(frameSize);
    const auto bins = static_cast<size_t>(numBins);
    inputRing.assign(frame, 0.0);
    outUp.assign(2 * frame, 0.0);
    outDown.assign(2 * frame, 0.0);

    window.resize(frame);
    for (size_t i = 0; i < window.size(); ++i)
        window[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * juce::MathConstants<double>::pi *
                                                             static_cast<double>(i) / static_cast<double>(frame))));

    for (auto* v : { &lastPhase, &sumPhaseUp, &sumPhaseDown, &nextPhase, &magnitude, &advance })
        v->assign(bins, 0.0f);
    peaks.assign(bins, 0);
    regionEnds.assign(bins, 0);
    movedTo.assign(bins, 0);
    const auto padded = static_cast<size_t>(velmora::vector_maths::paddedSize(numBins));
    for (auto* v : { &movedPhase, &movedMagnitude, &movedCos, &movedSin, &binReal, &binImag, &binPhase })
        v->assign(padded, 0.0f);
    peakCount = 0;
    timeDomain.assign(frame, Complex {});
    spectrum.assign(frame, Complex {});
    if (referenceArithmetic)
    {
        binsUp.assign(bins, Complex {});
        binsDown.assign(bins, Complex {});
    }
    else
    {
        realFrame.assign(frame, 0.0f);
        halfSpectrum.assign(bins, Complex {});
        transform.plan(frameSize, realFrame.data(), halfSpectrum.data());
    }

    clear();
}

void SpectralPitchShifter::clear() noexcept
{
    for (auto* ring : { &inputRing, &outUp, &outDown })
        std::fill(ring->begin(), ring->end(), 0.0);
    for (auto* bins : { &lastPhase, &sumPhaseUp, &sumPhaseDown })
        std::fill(bins->begin(), bins->end(), 0.0f);
    inputWritePos = 0;
    outputReadPos = 0;
    hopCounter = hopSize;
    gainsHeard = false;
}

void SpectralPitchShifter::processFFTFrame() noexcept
{
    if (referenceArithmetic)
        processFrameReference();
    else
        processFrameFast();
}

// Real-input transforms, and only the layers that are heard.
void SpectralPitchShifter::processFrameFast() noexcept
{
    if (!transform.isPlanned())
        return;
    const int inputMask = frameSize - 1;
    const int ringMask = 2 * frameSize - 1;

    for (int i = 0; i < frameSize; ++i)
        timeDomain[static_cast<size_t>(i)] = { static_cast<float>(
                                                   inputRing[static_cast<size_t>((inputWritePos + i) & inputMask)]) *
                                                   window[static_cast<size_t>(i)],
                                               0.0f };
    fft->perform(timeDomain.data(), spectrum.data(), false);
    analyse(spectrum.data());
    findPeakRegions();

    const auto nyquist = static_cast<size_t>(numBins - 1);
    const auto synthesise =
        [&](float ratio, int peakLimit, std::vector<float>& sumPhase, float level, std::vector<double>& ring)
    {
        shiftRegions(ratio, peakLimit, sumPhase, halfSpectrum.data());
        halfSpectrum[0].imag(0.0f);
        halfSpectrum[nyquist].imag(0.0f);
        transform.inverse();
        // The inverse transform is unscaled: its 1 / frameSize joins the gain.
        const float gain = kOverlapGain * level / static_cast<float>(frameSize);
        for (int i = 0; i < frameSize; ++i)
        {
            const auto t = static_cast<size_t>(i);
            ring[static_cast<size_t>((outputReadPos + i) & ringMask)] +=
                static_cast<double>(realFrame[t] * window[t] * gain);
        }
    };
    if (synthesiseUp)
        synthesise(2.0f, frameSize / 4, sumPhaseUp, kUpLevel, outUp);
    if (synthesiseDown)
        synthesise(0.5f, numBins, sumPhaseDown, kDownLevel, outDown);
}

// The transforms are juce::dsp::FFT's complex ones. A real frame goes in with
// zero imaginary parts, and the two real resyntheses come out of one inverse
// transform as its real and imaginary parts.
void SpectralPitchShifter::processFrameReference() noexcept
{
    if (fft == nullptr)
        return;
    const int inputMask = frameSize - 1;
    const int ringMask = 2 * frameSize - 1;

    // Analysis, oldest sample first.
    for (int i = 0; i < frameSize; ++i)
        timeDomain[static_cast<size_t>(i)] = { static_cast<float>(
                                                   inputRing[static_cast<size_t>((inputWritePos + i) & inputMask)]) *
                                                   window[static_cast<size_t>(i)],
                                               0.0f };
    fft->perform(timeDomain.data(), spectrum.data(), false);
    analyse(spectrum.data());
    findPeakRegions();

    // Octave up: partials from a quarter of the rate on have no place.
    shiftRegions(2.0f, frameSize / 4, sumPhaseUp, binsUp.data());
    shiftRegions(0.5f, numBins, sumPhaseDown, binsDown.data());

    // Both half spectra, each extended to the conjugate-symmetric spectrum of
    // a real signal, as up + i * down. The DC and Nyquist bins of a real
    // signal are real: their imaginary parts are left out, as a real-only
    // inverse transform leaves them out.
    const auto nyquist = static_cast<size_t>(numBins - 1);
    spectrum[0] = { binsUp[0].real(), binsDown[0].real() };
    spectrum[nyquist] = { binsUp[nyquist].real(), binsDown[nyquist].real() };
    for (size_t j = 1; j < nyquist; ++j)
    {
        const Complex u = binsUp[j];
        const Complex d = binsDown[j];
        spectrum[j] = { u.real() - d.imag(), u.imag() + d.real() };
        spectrum[static_cast<size_t>(frameSize) - j] = { u.real() + d.imag(), d.real() - u.imag() };
    }
    fft->perform(spectrum.data(), timeDomain.data(), true);

    for (int i = 0; i < frameSize; ++i)
    {
        const auto t = static_cast<size_t>(i);
        const auto r = static_cast<size_t>((outputReadPos + i) & ringMask);
        outUp[r] += static_cast<double>(timeDomain[t].real() * window[t] * (kOverlapGain * kUpLevel));
        outDown[r] += static_cast<double>(timeDomain[t].imag() * window[t] * (kOverlapGain * kDownLevel));
    }
}

// Each bin's magnitude, its phase, and its true phase advance over the hop:
// its centre's advance plus the deviation measured from the previous frame,
// taken the short way round.
void SpectralPitchShifter::analyse(const Complex* bins) noexcept
{
    if (!referenceArithmetic)
    {
        for (size_t b = 0; b < static_cast<size_t>(numBins); ++b)
        {
            binReal[b] = bins[b].real();
            binImag[b] = bins[b].imag();
        }
        velmora::vector_maths::atan2(binImag.data(), binReal.data(), binPhase.data(), numBins);
    }
    // The deviations are gathered unwrapped in advance[], wrapped all at once,
    // then added to the centres' advances.
    for (int k = 0; k < numBins; ++k)
    {
        const auto b = static_cast<size_t>(k);
        const float re = bins[b].real();
        const float im = bins[b].imag();
        const float centreAdvance = static_cast<float>(k) * kHopAdvancePerBin;
        magnitude[b] = std::sqrt(re * re + im * im);
        const float phase = referenceArithmetic ? std::atan2(im, re) : binPhase[b];
        advance[b] = phase - lastPhase[b] - centreAdvance;
        lastPhase[b] = phase;
    }
    wrapPhases(advance.data(), advance.data(), numBins);
    for (int k = 0; k < numBins; ++k)
        advance[static_cast<size_t>(k)] += static_cast<float>(k) * kHopAdvancePerBin;
}

// Every local maximum of the magnitude is a partial's peak; it owns the bins
// from the trough after the previous peak to the trough before the next.
void SpectralPitchShifter::findPeakRegions() noexcept
{
    // Whether a bin is a peak is a coin toss on noisy spectra, so both loops
    // are written without branches on the magnitudes: every bin is stored and
    // the count moves on only for a peak, and each region's lowest bin is
    // carried in a conditional move.
    const float* const m = magnitude.data();
    int* const found = peaks.data();
    const int last = numBins - 1;
    int count = 0;
    if (numBins == 1)
        found[count++] = 0;
    else if (numBins > 1)
    {
        found[count] = 0;
        count += m[0] >= m[1] ? 1 : 0;
        for (int k = 1; k < last; ++k)
        {
            found[count] = k;
            count += (m[k] > m[k - 1]) & (m[k] >= m[k + 1]) ? 1 : 0;
        }
        found[count] = last;
        count += m[last] > m[last - 1] ? 1 : 0;
    }
    peakCount = count;

    for (int i = 0; i < peakCount; ++i)
    {
        int end = last;
        if (i + 1 < peakCount)
        {
            const int next = found[i + 1];
            end = found[i] + 1;
            float lowest = m[end];
            for (int k = end + 1; k < next; ++k)
            {
                const bool lower = m[k] < lowest;
                lowest = lower ? m[k] : lowest;
                end = lower ? k : end;
            }
            end = std::min(end, next - 1);
        }
        regionEnds[static_cast<size_t>(i)] = end;
    }
}

// Moves each partial's whole region, its peak and the bins around it, by the
// whole number of bins nearest to where the partial belongs, and turns the
// peak at `ratio` times its measured advance; the other bins keep their
// phases relative to the peak. A partial's lobe keeps its shape, so each
// frame holds a clean windowed sine and the frames add up without flutter;
// the peak's advance puts the sine at exactly `ratio` times its frequency.
// Peaks at or above `peakLimit` are dropped.
void SpectralPitchShifter::shiftRegions(float ratio, int peakLimit, std::vector<float>& sumPhase,
                                        Complex* bins) noexcept
{
    std::fill(bins, bins + numBins, Complex {});
    // Bins no region lands on this frame keep their phase (within one turn)
    // for a partial that arrives there later.
    wrapPhases(sumPhase.data(), nextPhase.data(), numBins);
    const float spin = kSpinPerFrame * phaseSpin;

    // Where every moved bin lands and at what phase; then their sines and
    // cosines all at once; then the bins, in the same order as they were found.
    int moved = 0;
    int start = 0;
    for (int i = 0; i < peakCount; ++i)
    {
        const int peak = peaks[static_cast<size_t>(i)];
        const int end = regionEnds[static_cast<size_t>(i)];
        if (peak >= peakLimit)
            break;
        const float peakAdvance = advance[static_cast<size_t>(peak)];
        const int shift = static_cast<int>(std::lround((ratio - 1.0f) * peakAdvance / kHopAdvancePerBin));
        const int target = std::clamp(peak + shift, 0, numBins - 1);
        const float peakPhase = wrapPhase(sumPhase[static_cast<size_t>(target)] + (ratio * peakAdvance + spin));
        const float peakAnalysisPhase = lastPhase[static_cast<size_t>(peak)];
        for (int k = start; k <= end; ++k)
        {
            const int j = k + shift;
            if (j < 0 || j >= numBins)
                continue;
            const auto b = static_cast<size_t>(k);
            const auto m = static_cast<size_t>(moved++);
            movedTo[m] = j;
            movedPhase[m] = peakPhase + (lastPhase[b] - peakAnalysisPhase); // wrapped below
            movedMagnitude[m] = magnitude[b];
        }
        start = end + 1;
    }

    wrapPhases(movedPhase.data(), movedPhase.data(), moved);
    if (referenceArithmetic)
    {
        for (size_t m = 0; m < static_cast<size_t>(moved); ++m)
        {
            movedCos[m] = std::cos(movedPhase[m]);
            movedSin[m] = std::sin(movedPhase[m]);
        }
    }
    else
    {
        // The lanes past the last moved bin hold finite phases from earlier
        // frames (or the zeros of prepare).
        velmora::vector_maths::sinCos(movedPhase.data(), movedSin.data(), movedCos.data(), moved);
    }

    for (size_t m = 0; m < static_cast<size_t>(moved); ++m)
    {
        const auto j = static_cast<size_t>(movedTo[m]);
        const float magnitudeHere = movedMagnitude[m];
        bins[j] += Complex { magnitudeHere * movedCos[m], magnitudeHere * movedSin[m] };
        nextPhase[j] = movedPhase[m];
    }
    std::swap(sumPhase, nextPhase);
}
