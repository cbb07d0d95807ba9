#pragma once

#include "common/FloatLanes.h"
#include "reverb/PrimeTable.h"

#include <array>
#include <cmath>
#include <vector>

namespace korvanedsp
{

// Common base of the network classes, so an owner can hold any of them.
class dsp
{
public:
    virtual ~dsp() = default;
};

// min(max(v, lo), hi), except that anything not above lo, NaN included, is lo:
// a setting that arrives as NaN must never reach an index or a coefficient.
inline float clampSetting(float value, float lo, float hi)
{
    if (!(value > lo))
        return lo;
    return value < hi ? value : hi;
}

// The length of one delay line in samples, gliding towards its prime when the
// size changes, and the read it implies: a whole delay plus a first-order
// allpass for the fraction, so that a gliding length bends pitch smoothly
// instead of clicking.
struct SmoothedLength
{
    float length = 0.0f;
    int delay = 0;    // whole part of the read
    float eta = 0.0f; // allpass coefficient of the fractional part

    // `first` is 1 on the first sample after a clear, where the length jumps
    // straight to its prime; otherwise 0. The longest primes (size 5) are held
    // at half their line's length, `maxDelay`.
    // Returns whether the length moved. One that did not has reached its
    // fixed point for this prime: it will not move again until the prime does.
    bool update(float prime, float smoothing, float first, int maxDelay)
    {
        const float next = smoothing * (length + first * prime) + (1.0f - smoothing) * prime;
        if (next == length)
            return false; // the read depends on the length alone
        length = next;
        const float u = next - 1.49999f;
        const int whole = static_cast<int>(u);
        delay = whole < 0 ? 0 : (whole > maxDelay ? maxDelay : whole);
        const float f = std::floor(u);
        eta = (f + 2.0f - next) / (next - f);
        return true;
    }
};

// An allpass-interpolated read of a line, delaying by (length - 1) samples. The
// line's newest sample must already be written at writeIndex.
struct AllpassRead
{
    float previousSample = 0.0f;
    float previousOutput = 0.0f;

    float read(const float* line, int mask, int writeIndex, const SmoothedLength& length)
    {
        const float x = line[(writeIndex - length.delay) & mask];
        const float y = previousSample - length.eta * (previousOutput - x);
        previousSample = x;
        previousOutput = y;
        return y;
    }
};

// The five tap weights of fourth-order Lagrange interpolation at delta
// (taps 0..4 from the first), for one float or for each lane.
template <typename Value>
std::array<Value, 5> lagrangeWeights(Value delta)
{
    const Value d0 = delta;
    const Value d1 = delta - 1.0f;
    const Value d2 = delta - 2.0f;
    const Value d3 = delta - 3.0f;
    const Value d4 = delta - 4.0f;
    return { d1 * d2 * d3 * d4 / 24.0f, d0 * d2 * d3 * d4 / -6.0f, d0 * d1 * d3 * d4 / 4.0f, d0 * d1 * d2 * d4 / -6.0f,
             d0 * d1 * d2 * d3 / 24.0f };
}

// A modulated read with fourth-order Lagrange interpolation, delaying by
// modulation + 5 samples (modulation >= -3, where the taps start at the
// newest sample); the five taps are held within maxDelay. The line's newest
// sample must already be written at writeIndex.
inline float lagrangeRead(const float* line, int mask, int writeIndex, float modulation, int maxDelay)
{
    const float shifted = modulation + 3.500005f;
    const int whole = static_cast<int>(shifted);
    const float delta = modulation + 5.0f - std::floor(shifted);

    const std::array<float, 5> weights = lagrangeWeights(delta);
    float sum = 0.0f;
    for (int j = 0; j < 5; ++j)
    {
        const int tap = whole + j < maxDelay ? whole + j : maxDelay;
        sum += weights[static_cast<size_t>(j)] * line[(writeIndex - tap) & mask];
    }
    return sum;
}

// Two allpass-interpolated reads side by side, one line in each of the first
// two lanes: the network's left and right (or a unit's A and B) lines are
// read alike, sample for sample. Lanes 2 and 3 stay zero.
struct AllpassReadPair
{
    using Float4 = velmora::lanes::Float4;

    Float4 previousSample {};
    Float4 previousOutput {};

    // The same arithmetic as AllpassRead::read in each lane; eta holds each
    // line's allpass coefficient in its lane.
    Float4 read(const float* lineA, const float* lineB, int mask, int writeIndex, int delayA, int delayB, Float4 eta)
    {
        const Float4 x { lineA[(writeIndex - delayA) & mask], lineB[(writeIndex - delayB) & mask], 0.0f, 0.0f };
        const Float4 y = previousSample - eta * (previousOutput - x);
        previousSample = x;
        previousOutput = y;
        return y;
    }
};

// lagrangeRead on two lines at once, one in each of lanes 0 and 1, with the
// same arithmetic in each lane.
inline velmora::lanes::Float4 lagrangeReadPair(const float* lineA, const float* lineB, int mask, int writeIndex,
                                               velmora::lanes::Float4 modulation, int maxDelay)
{
    using velmora::lanes::Float4;
    const Float4 shifted = modulation + 3.500005f;
    const int wholeA = static_cast<int>(shifted[0]);
    const int wholeB = static_cast<int>(shifted[1]);
    const Float4 delta = modulation + 5.0f - Float4 { std::floor(shifted[0]), std::floor(shifted[1]), 0.0f, 0.0f };

    const std::array<Float4, 5> weights = lagrangeWeights(delta);
    Float4 sum {};
    for (int j = 0; j < 5; ++j)
    {
        const int tapA = wholeA + j < maxDelay ? wholeA + j : maxDelay;
        const int tapB = wholeB + j < maxDelay ? wholeB + j : maxDelay;
        sum += weights[static_cast<size_t>(j)] *
               Float4 { lineA[(writeIndex - tapA) & mask], lineB[(writeIndex - tapB) & mask], 0.0f, 0.0f };
    }
    return sum;
}

// Sections of bilinear-transform designs (prewarped: warp = tan(f * pi / rate))
// of analogue Butterworth prototypes, run in transposed direct form II.
struct FirstOrderSection
{
    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;

    static FirstOrderSection lowPass(float warp);  // 1 / (s + 1)
    static FirstOrderSection highPass(float warp); // s / (s + 1)
};

struct SecondOrderSection
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    static SecondOrderSection lowPass(float warp, float damping);  // 1 / (s^2 + damping s + 1)
    static SecondOrderSection highPass(float warp, float damping); // s^2 / (s^2 + damping s + 1)
    static SecondOrderSection allPass(float warp, float damping);  // (s^2 - damping s + 1) / (s^2 + damping s + 1)
};

// A fifth-order Butterworth low- or high-pass: one first-order and two
// second-order sections.
struct FifthOrderSections
{
    FirstOrderSection first;
    SecondOrderSection second, third;

    static FifthOrderSections lowPass(float warp);
    static FifthOrderSections highPass(float warp);
};

// Splits the loop signal into three bands at two crossovers and weighs each:
// the bands sum to an allpass with all gains at 1, so the band gains alone
// decide how much faster the highs and mids die than the lows.
struct ThreeBandDecay
{
    struct FifthOrderState
    {
        float first = 0.0f;
        std::array<float, 2> second {}, third {};
    };

    struct Channel
    {
        FifthOrderState highPassHigh, lowPassHigh, highPassLow, lowPassLow;
        std::array<float, 2> allPassLow {};
    };

    FifthOrderSections highPassHigh, lowPassHigh, highPassLow, lowPassLow;
    SecondOrderSection allPassLow;
    float highGain = 1.0f, midGain = 1.0f, lowGain = 1.0f;

    void design(float lowWarp, float highWarp, float high, float mid, float low);

    // high = AP(low)(HP5(high)(x)); mid = HP5(low)(LP5(high)(x)); low = LP5(low)(LP5(high)(x)).
    float process(Channel& state, float x) const;

    // Both channels at once, in four lanes: the high crossover's pair on
    // (left, left, right, right), then the low crossover's pair on what lies
    // below it, with the allpass riding in the high bands' lanes. Each lane
    // runs the sections of process() in the same order, so the results are
    // those of process() on each channel, bit for bit.
    struct StereoState
    {
        using Float4 = velmora::lanes::Float4;
        struct Fifth
        {
            Float4 first {};
            std::array<Float4, 2> second {}, third {};
        };
        Fifth highCrossover;              // HP5(high) L, LP5(high) L, HP5(high) R, LP5(high) R
        Fifth lowCrossover;               // HP5(low) L, LP5(low) L, HP5(low) R, LP5(low) R
        std::array<Float4, 2> allPass {}; // AP(low) in lanes 0 and 2
    };

    // The design's coefficients laid out for those lanes (set per block).
    struct StereoSections
    {
        using Float4 = velmora::lanes::Float4;
        struct First
        {
            Float4 b0, b1, a1;
        };
        struct Second
        {
            Float4 b0, b1, b2, a1, a2;
        };
        struct Fifth
        {
            First first;
            Second second, third;
        };
        Fifth highCrossover, lowCrossover;
        Second allPass;
        Float4 highGain;      // in every lane
        Float4 midAndLowGain; // mid, low, mid, low
    };
    StereoSections stereoSections() const;

    // left in lane 0 and right in lane 1 of stereo; the result likewise
    // (lanes 2 and 3 of the result carry no meaning).
    static velmora::lanes::Float4 processStereo(const StereoSections& sections, StereoState& state,
                                                velmora::lanes::Float4 stereo);
};

// The reverb network: one stereo feedback loop of rotation-allpass units,
// modulated and fixed delays, a three-band decay filter, a damping filter and
// a decay gain, all in single precision. Its owner writes the settings before
// every compute; each is clamped where it is used.
class _ReverbCore : public dsp
{
public:
    // ---- settings -------------------------------------------------------------
    float earlyDiffusion = 0.707f; // angle of the output units, radians, 0..1
    float damp = 0.5f;             // 0..1
    float modDepth = 0.1f;         // 0..1
    float modDepthScale = 75.0f;   // samples of modulation at full depth, counted at 48 kHz
    float lateDiffusion = 0.7071f; // angle of the loop units, radians
    float modRate = 0.1f;          // Hz, 0..10
    float size = 3.5f;             // 0.5..5
    float decayTime = 4.2f;        // seconds, 0.1..60
    float highGain = 1.0f;         // 0..1
    float highCutoff = 5000.0f;    // Hz, 1000..10000
    float lowCutoff = 600.0f;      // Hz, 100..6000
    float midGain = 1.0f;          // 0..1
    float lowGain = 1.0f;          // 0..1
    float leftModRatio = 0.3f;     // 0..1

    // Sizes the delay memory and the rate's prime table (the only
    // allocations), sets the rate constants, restores the initial settings
    // and clears.
    void initialise(double sampleRate);

    // Silences the network; the settings are kept.
    void clear();

    // count samples from inputs[0..1] to outputs[0..1], 100 % wet. Inputs and
    // outputs may be the same arrays.
    void compute(int count, const float* const* inputs, float* const* outputs);

    // ---- topology ---------------------------------------------------------------
    // The network is voiced at 48 kHz: there a length of P(i) samples is the
    // i-th prime, and every line, reach and glide below has these sizes. At
    // any other rate the same lengths in seconds are kept (see initialise).
    static constexpr int kReferenceLongLine = 16384;
    static constexpr int kReferenceShortLine = 1024;
    static constexpr int kReferenceLongMaxTap = 8192;
    static constexpr int kReferenceShortMaxTap = 512;
    static constexpr double kMaxRate = 384000.0;
    static constexpr int kLongLineCount = 34; // 28 unit lines, 4 fixed delays, the second modulated pair
    static constexpr int kShortLineCount = 4; // the first and third modulated pairs
    static constexpr float kUnitSmoothing = 0.9999f;
    static constexpr float kFixedSmoothing = 0.995f;

    // Every distinct line length: a multiplier of the prime index and its
    // smoothing. Units that repeat a multiplier share its length.
    struct LengthSpec
    {
        int multiplier;
        float smoothing;
    };

    static constexpr std::array<LengthSpec, 27> kLengths { {
        { 10, kUnitSmoothing },   { 110, kUnitSmoothing },  { 40, kUnitSmoothing },  { 140, kUnitSmoothing },
        { 70, kUnitSmoothing },   { 170, kUnitSmoothing },  { 100, kUnitSmoothing }, { 200, kUnitSmoothing },
        { 130, kUnitSmoothing },  { 230, kUnitSmoothing },  { 125, kUnitSmoothing }, { 25, kUnitSmoothing },
        { 155, kUnitSmoothing },  { 55, kUnitSmoothing },   { 185, kUnitSmoothing }, { 85, kUnitSmoothing },
        { 215, kUnitSmoothing },  { 115, kUnitSmoothing },  { 245, kUnitSmoothing }, { 145, kUnitSmoothing },
        { 240, kUnitSmoothing },  { 190, kUnitSmoothing },  { 175, kUnitSmoothing }, { 54, kFixedSmoothing },
        { 204, kFixedSmoothing }, { 134, kFixedSmoothing }, { 34, kFixedSmoothing },
    } };

    struct UnitSpec
    {
        bool early; // turned by earlyDiffusion (the output units) or lateDiffusion
        int lengthA, lengthB;
    };

    // U1..U14, in signal order: U1..U5 and U6..U10 in the loop, U11..U14 at the output.
    static constexpr std::array<UnitSpec, 14> kUnits { {
        { false, 0, 1 },
        { false, 2, 3 },
        { false, 4, 5 },
        { false, 6, 7 },
        { false, 8, 9 },
        { false, 10, 11 },
        { false, 12, 13 },
        { false, 14, 15 },
        { false, 16, 17 },
        { false, 18, 19 },
        { true, 13, 20 },
        { true, 16, 15 },
        { true, 17, 21 },
        { true, 22, 19 },
    } };

    // Lengths of the fixed delays: F1 left, F1 right, F2 left, F2 right.
    static constexpr std::array<int, 4> kFixedLengths { 23, 24, 25, 26 };

    static constexpr std::array<float, 4> kOscillatorRatios { 1.0f, 0.89f, 1.13f, 0.73f };

    // ---- rate constants (initialise) ---------------------------------------------
    float rate = 44100.0f; // the host rate, held within 1..kMaxRate
    float twoPiOverRate = 0.0f;
    float piOverRate = 0.0f;
    float timeScale = 1.0f;        // rate / 48 kHz: samples at this rate per sample at 48 kHz
    double referenceSamples = 1.0; // its inverse: samples at 48 kHz per sample at this rate
    int longLine = kReferenceLongLine, shortLine = kReferenceShortLine;
    int longMaxTap = kReferenceLongMaxTap, shortMaxTap = kReferenceShortMaxTap;
    std::array<float, kLengths.size()> lengthSmoothing {}; // kLengths' glides, per sample at this rate
    // P(i) at this rate: the prime nearest to P(i) * timeScale, so a length
    // lasts as long in seconds as at 48 kHz and no two lengths share a factor
    // (below 48 kHz two neighbouring primes may land on the same one). At
    // 48 kHz it is the prime table itself.
    std::vector<float> ratePrimes;

    // ---- values of the current block (compute) ------------------------------------
    float decayGain = 0.0f;

    // ---- state (zero after clear) ---------------------------------------------
    int writeIndex = 0;            // shared by every line, kept modulo the longest line
    std::array<int, 2> started {}; // this sample's and the previous sample's
    std::array<float, 4> oscSin {}, oscCos {};
    std::array<SmoothedLength, kLengths.size()> lengths {};
    // The primes every length has settled on, once none moved in a sample;
    // while the primes stay these, the glides are done.
    bool lengthsSettled = false;
    std::array<float, kLengths.size()> settledPrimes {};
    std::array<AllpassReadPair, 14> unitReads {}; // unit u: line A in lane 0, line B in lane 1
    std::array<AllpassReadPair, 2> fixedReads {}; // F1 and F2: left in lane 0, right in lane 1
    std::array<float, 2> dampState {};
    ThreeBandDecay::StereoState decayState {};
    float feedbackLeft = 0.0f, feedbackRight = 0.0f;

    // The output units' rotation and the modulation amounts of the last
    // block. A setting that moved between two blocks is ramped sample by
    // sample from these over the next block: stepped once a block, the
    // rotation would click and the modulated reads would jump. After a clear
    // there is nothing to ramp from and the block's values are taken as they
    // are.
    bool rampsPrimed = false;
    float lastEarlyCos = 0.0f, lastEarlySin = 0.0f;
    float lastAmountLeft = 0.0f, lastAmountRight = 0.0f;

    // The lines, long ones first: unit lines 0..27 (unit u: 2u and 2u + 1),
    // fixed delays 28..31, second modulated pair 32..33; then the short
    // lines: first modulated pair, third modulated pair.
    std::vector<float> memory;

    // Every sample writes all the lines at the same index. Lines a power of
    // two apart would put those writes in the same cache set, and the
    // thirty-eight of them would evict one another every sample; a cache
    // line of padding after each line spreads them over the sets.
    static constexpr size_t kLinePadding = 16; // floats: 64 bytes
    size_t longStride() const { return static_cast<size_t>(longLine) + kLinePadding; }
    size_t shortStride() const { return static_cast<size_t>(shortLine) + kLinePadding; }
};

} // namespace korvanedsp
