#include "reverb/ReverbCore.h"

#include "common/ReferenceRate.h"

#include <algorithm>

namespace korvanedsp
{

namespace
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfRoot2 = 0.70710677f;

// Butterworth damping of the two second-order factors of a fifth-order filter.
constexpr float kOuterPair = 1.618034f;
constexpr float kInnerPair = 0.618034f;

// A cutoff at or past Nyquist would make the prewarp infinite or negative and
// the decay filter unstable; at ordinary rates no cutoff comes near this.
constexpr float kMaxWarpAngle = 1.5f;

float prewarp(float frequency, float piOverRate)
{
    return std::tan(std::min(frequency * piOverRate, kMaxWarpAngle));
}

// The sections on one float, or on four lanes with their coefficients laid
// out in lanes: the same arithmetic either way.
template <typename Coefficients, typename Value>
Value runFirst(const Coefficients& c, Value& z, Value x)
{
    const Value y = c.b0 * x + z;
    z = c.b1 * x - c.a1 * y;
    return y;
}

template <typename Coefficients, typename Value>
Value runSecond(const Coefficients& c, std::array<Value, 2>& z, Value x)
{
    const Value y = c.b0 * x + z[0];
    z[0] = c.b1 * x - c.a1 * y + z[1];
    z[1] = c.b2 * x - c.a2 * y;
    return y;
}

template <typename Coefficients, typename State, typename Value>
Value runFifth(const Coefficients& c, State& s, Value x)
{
    return runSecond(c.third, s.third, runSecond(c.second, s.second, runFirst(c.first, s.first, x)));
}

// A line's read in a pair: its whole delay and its allpass coefficient.
struct PairLengths
{
    int delayA = 0, delayB = 0;
    velmora::lanes::Float4 eta {};
};

PairLengths pairOf(const SmoothedLength& a, const SmoothedLength& b)
{
    return { a.delay, b.delay, velmora::lanes::Float4 { a.eta, b.eta, 0.0f, 0.0f } };
}

// One rotation-allpass unit on x = (x1, x2) in lanes 0 and 1: a 45-degree
// rotation exchanges the channels inside the loop, and each channel is an
// allpass of coefficient sin(theta) around its line.
void rotationUnit(velmora::lanes::Float4 c, velmora::lanes::Float4 s, velmora::lanes::Float4& x, float* lineA,
                  float* lineB, int mask, int writeIndex, AllpassReadPair& reads, const PairLengths& lengths)
{
    using velmora::lanes::Float4;
    const Float4 p = reads.previousOutput;
    const Float4 ab = c * x - s * p;
    // (a - b, b + a): a minus b is a plus minus b, and the sum commutes, so
    // both are exactly what the two lines take.
    const Float4 toLines =
        (ab + velmora::lanes::pick<1, 0, 3, 2>(ab) * Float4 { -1.0f, 1.0f, 1.0f, 1.0f }) * kHalfRoot2;
    lineA[writeIndex] = toLines[0];
    lineB[writeIndex] = toLines[1];
    x = s * x + c * p;
    reads.read(lineA, lineB, mask, writeIndex, lengths.delayA, lengths.delayB, lengths.eta);
}

} // namespace

FirstOrderSection FirstOrderSection::lowPass(float warp)
{
    const float n = 1.0f / (1.0f + warp);
    return { warp * n, warp * n, (warp - 1.0f) * n };
}

FirstOrderSection FirstOrderSection::highPass(float warp)
{
    const float n = 1.0f / (1.0f + warp);
    return { n, -n, (warp - 1.0f) * n };
}

namespace
{
struct Denominator
{
    float d0, d1, d2, n;
};

// s^2 + damping s + 1 under s = (1 - z^-1) / (warp (1 + z^-1)), scaled by warp^2 (1 + z^-1)^2.
Denominator denominator(float warp, float damping)
{
    const float w2 = warp * warp;
    const float d0 = 1.0f + damping * warp + w2;
    return { d0, 2.0f * w2 - 2.0f, 1.0f - damping * warp + w2, 1.0f / d0 };
}
} // namespace

SecondOrderSection SecondOrderSection::lowPass(float warp, float damping)
{
    const auto d = denominator(warp, damping);
    const float g = warp * warp * d.n;
    return { g, 2.0f * g, g, d.d1 * d.n, d.d2 * d.n };
}

SecondOrderSection SecondOrderSection::highPass(float warp, float damping)
{
    const auto d = denominator(warp, damping);
    return { d.n, -2.0f * d.n, d.n, d.d1 * d.n, d.d2 * d.n };
}

SecondOrderSection SecondOrderSection::allPass(float warp, float damping)
{
    const auto d = denominator(warp, damping);
    return { d.d2 * d.n, d.d1 * d.n, 1.0f, d.d1 * d.n, d.d2 * d.n };
}

FifthOrderSections FifthOrderSections::lowPass(float warp)
{
    return { FirstOrderSection::lowPass(warp), SecondOrderSection::lowPass(warp, kOuterPair),
             SecondOrderSection::lowPass(warp, kInnerPair) };
}

FifthOrderSections FifthOrderSections::highPass(float warp)
{
    return { FirstOrderSection::highPass(warp), SecondOrderSection::highPass(warp, kOuterPair),
             SecondOrderSection::highPass(warp, kInnerPair) };
}

void ThreeBandDecay::design(float lowWarp, float highWarp, float high, float mid, float low)
{
    highPassHigh = FifthOrderSections::highPass(highWarp);
    lowPassHigh = FifthOrderSections::lowPass(highWarp);
    highPassLow = FifthOrderSections::highPass(lowWarp);
    lowPassLow = FifthOrderSections::lowPass(lowWarp);
    allPassLow = SecondOrderSection::allPass(lowWarp, kOuterPair);
    highGain = high;
    midGain = mid;
    lowGain = low;
}

float ThreeBandDecay::process(Channel& state, float x) const
{
    const float high = runSecond(allPassLow, state.allPassLow, runFifth(highPassHigh, state.highPassHigh, x));
    const float belowHigh = runFifth(lowPassHigh, state.lowPassHigh, x);
    const float mid = runFifth(highPassLow, state.highPassLow, belowHigh);
    const float low = runFifth(lowPassLow, state.lowPassLow, belowHigh);
    return highGain * high + midGain * mid + lowGain * low;
}

namespace
{
using velmora::lanes::Float4;
using velmora::lanes::pick;
using velmora::lanes::splat;
using Sections = ThreeBandDecay::StereoSections;

Sections::First inLanes(const FirstOrderSection& a, const FirstOrderSection& b)
{
    return { Float4 { a.b0, b.b0, a.b0, b.b0 }, Float4 { a.b1, b.b1, a.b1, b.b1 }, Float4 { a.a1, b.a1, a.a1, b.a1 } };
}

Sections::Second inLanes(const SecondOrderSection& a, const SecondOrderSection& b)
{
    return { Float4 { a.b0, b.b0, a.b0, b.b0 }, Float4 { a.b1, b.b1, a.b1, b.b1 }, Float4 { a.b2, b.b2, a.b2, b.b2 },
             Float4 { a.a1, b.a1, a.a1, b.a1 }, Float4 { a.a2, b.a2, a.a2, b.a2 } };
}

Sections::Fifth inLanes(const FifthOrderSections& a, const FifthOrderSections& b)
{
    return { inLanes(a.first, b.first), inLanes(a.second, b.second), inLanes(a.third, b.third) };
}

} // namespace

ThreeBandDecay::StereoSections ThreeBandDecay::stereoSections() const
{
    return { inLanes(highPassHigh, lowPassHigh), inLanes(highPassLow, lowPassLow), inLanes(allPassLow, allPassLow),
             splat(highGain), Float4 { midGain, lowGain, midGain, lowGain } };
}

Float4 ThreeBandDecay::processStereo(const StereoSections& c, StereoState& state, Float4 stereo)
{
    // high, belowHigh, high, belowHigh
    const Float4 split = runFifth(c.highCrossover, state.highCrossover, pick<0, 0, 1, 1>(stereo));
    const Float4 high = runSecond(c.allPass, state.allPass, split);
    const Float4 midAndLow = c.midAndLowGain * runFifth(c.lowCrossover, state.lowCrossover, pick<1, 1, 3, 3>(split));
    // (highGain high + midGain mid) + lowGain low, as process() sums them
    const Float4 sum = (c.highGain * high + midAndLow) + pick<1, 1, 3, 3>(midAndLow);
    return pick<0, 2, 0, 2>(sum);
}

namespace
{
bool isPrime(int n)
{
    if (n < 2)
        return false;
    for (int k = 2; k * k <= n; ++k)
        if (n % k == 0)
            return false;
    return true;
}

// The prime nearest to x (the lower one on a tie), at least 2.
int nearestPrime(double x)
{
    int below = static_cast<int>(std::floor(x));
    while (below >= 2 && !isPrime(below))
        --below;
    int above = std::max(2, static_cast<int>(std::ceil(x)));
    while (!isPrime(above))
        ++above;
    if (below < 2)
        return above;
    return x - below <= above - x ? below : above;
}

int nextPowerOfTwo(double atLeast)
{
    int n = 1;
    while (n < atLeast)
        n *= 2;
    return n;
}
} // namespace

void _ReverbCore::initialise(double sampleRate)
{
    const double heldRate = !(sampleRate > 1.0) ? 1.0 : std::min(sampleRate, kMaxRate);
    rate = static_cast<float>(heldRate);
    twoPiOverRate = 2.0f * kPi / rate;
    piOverRate = kPi / rate;

    // Everything counted in samples is scaled from 48 kHz, so the decay time,
    // the echo pattern and the modulation depth last as long in seconds at
    // every rate. At 48 kHz each of these is exactly its reference value.
    namespace rr = velmora::reference_rate;
    const double scale = heldRate / rr::kRate;
    timeScale = static_cast<float>(scale);
    referenceSamples = rr::samplesPerSample(heldRate);
    longLine = std::max(kReferenceLongLine, nextPowerOfTwo(kReferenceLongLine * scale));
    shortLine = std::max(kReferenceShortLine, nextPowerOfTwo(kReferenceShortLine * scale));
    longMaxTap = std::clamp(static_cast<int>(std::lround(kReferenceLongMaxTap * scale)), 16, longLine / 2);
    shortMaxTap = std::clamp(static_cast<int>(std::lround(kReferenceShortMaxTap * scale)), 16, shortLine / 2);
    for (size_t j = 0; j < kLengths.size(); ++j)
        lengthSmoothing[j] = static_cast<float>(rr::decay(kLengths[j].smoothing, referenceSamples));
    ratePrimes.resize(kPrimes.size());
    for (size_t i = 0; i < kPrimes.size(); ++i)
        ratePrimes[i] = static_cast<float>(scale == 1.0 ? kPrimes[i] : nearestPrime(kPrimes[i] * scale));

    earlyDiffusion = 0.707f;
    damp = 0.5f;
    modDepth = 0.1f;
    modDepthScale = 75.0f;
    lateDiffusion = 0.7071f;
    modRate = 0.1f;
    size = 3.5f;
    decayTime = 4.2f;
    highGain = 1.0f;
    highCutoff = 5000.0f;
    lowCutoff = 600.0f;
    midGain = 1.0f;
    lowGain = 1.0f;
    leftModRatio = 0.3f;

    memory.assign(static_cast<size_t>(kLongLineCount) * longStride() +
                      static_cast<size_t>(kShortLineCount) * shortStride(),
                  0.0f);
    clear();
}

void _ReverbCore::clear()
{
    std::fill(memory.begin(), memory.end(), 0.0f);
    writeIndex = 0;
    started = {};
    lengthsSettled = false;
    oscSin = {};
    oscCos = {};
    lengths = {};
    unitReads = {};
    fixedReads = {};
    dampState = {};
    decayState = {};
    feedbackLeft = feedbackRight = 0.0f;
    rampsPrimed = false;
}

void _ReverbCore::compute(int count, const float* const* inputs, float* const* outputs)
{
    if (count <= 0)
        return;
    if (memory.empty() || ratePrimes.empty())
    {
        std::fill_n(outputs[0], count, 0.0f);
        std::fill_n(outputs[1], count, 0.0f);
        return;
    }

    // ---- per block: every transcendental function of the block is here ----
    const float early = clampSetting(earlyDiffusion, 0.0f, 1.0f);
    const float earlyCos = std::cos(early);
    const float earlySin = std::sin(early);
    const float lateCos = std::cos(lateDiffusion);
    const float lateSin = std::sin(lateDiffusion);

    // The damping pole is set per sample at 48 kHz; at other rates it is
    // moved so that its cutoff stays where it is in hertz.
    const float heldDamp = clampSetting(damp, 0.0f, 1.0f);
    const auto dampCoefficient = static_cast<float>(velmora::reference_rate::decay(heldDamp, referenceSamples));
    const float dampInput = 1.0f - dampCoefficient;

    // The modulation amounts are held within the longest line's reach, so a
    // wild scale can never turn into an out-of-range tap index.
    const float maxModulation = 4096.0f * timeScale;
    const float depth = clampSetting(modDepth, 0.0f, 1.0f);
    const float scaleAtRate = modDepthScale * timeScale;
    const float targetLeft =
        clampSetting(depth * scaleAtRate * clampSetting(leftModRatio, 0.0f, 1.0f), 0.0f, maxModulation);
    const float targetRight = clampSetting(depth * scaleAtRate, 0.0f, maxModulation);
    float amountLeft = targetLeft;
    float amountRight = targetRight;

    if (!rampsPrimed)
    {
        lastEarlyCos = earlyCos;
        lastEarlySin = earlySin;
        lastAmountLeft = targetLeft;
        lastAmountRight = targetRight;
        rampsPrimed = true;
    }
    // A rotation is ramped by its cosine and sine: the units it turns are
    // outside the loop, so the slightly short vector mid-ramp changes a level
    // by a hair and nothing else.
    const bool rotationRamps = lastEarlyCos != earlyCos || lastEarlySin != earlySin;
    const bool amountsRamp = lastAmountLeft != targetLeft || lastAmountRight != targetRight;
    const float perSample = 1.0f / static_cast<float>(count);
    const float cosStep = (earlyCos - lastEarlyCos) * perSample;
    const float sinStep = (earlySin - lastEarlySin) * perSample;
    const float leftStep = (targetLeft - lastAmountLeft) * perSample;
    const float rightStep = (targetRight - lastAmountRight) * perSample;
    const float rampFromCos = lastEarlyCos, rampFromSin = lastEarlySin;
    const float rampFromLeft = lastAmountLeft, rampFromRight = lastAmountRight;
    lastEarlyCos = earlyCos;
    lastEarlySin = earlySin;
    lastAmountLeft = targetLeft;
    lastAmountRight = targetRight;

    const float increment = twoPiOverRate * clampSetting(modRate, 0.0f, 10.0f);
    std::array<float, 4> rotateCos {}, rotateSin {};
    for (size_t k = 0; k < 4; ++k)
    {
        const float w = increment * kOscillatorRatios[k];
        rotateCos[k] = std::cos(w);
        rotateSin[k] = std::sin(w);

        // Rotation accumulates rounding; pulling each pair back onto the unit
        // circle once a block keeps the modulation depth from drifting.
        const float r2 = oscSin[k] * oscSin[k] + oscCos[k] * oscCos[k];
        if (r2 > 1e-12f)
        {
            const float r = std::sqrt(r2);
            oscSin[k] /= r;
            oscCos[k] /= r;
        }
    }

    const float heldSize = clampSetting(size, 0.5f, 5.0f);
    std::array<float, kLengths.size()> primes {};
    for (size_t j = 0; j < kLengths.size(); ++j)
        primes[j] =
            ratePrimes[static_cast<size_t>(static_cast<int>(heldSize * static_cast<float>(kLengths[j].multiplier)))];

    decayGain = std::pow(10.0f, -0.51f * (1.25f * heldSize - 0.25f) / clampSetting(decayTime, 0.1f, 60.0f));

    ThreeBandDecay bands;
    bands.design(prewarp(clampSetting(lowCutoff, 100.0f, 6000.0f), piOverRate),
                 prewarp(clampSetting(highCutoff, 1000.0f, 10000.0f), piOverRate), clampSetting(highGain, 0.0f, 1.0f),
                 clampSetting(midGain, 0.0f, 1.0f), clampSetting(lowGain, 0.0f, 1.0f));

    // ---- lines ----
    const int longMask = longLine - 1;
    const int shortMask = shortLine - 1;
    const int longMax = longMaxTap;
    const int shortMax = shortMaxTap;
    float* const longLines = memory.data();
    float* const shortLines = longLines + static_cast<size_t>(kLongLineCount) * longStride();
    const auto lineAt = [longLines, stride = longStride()](int k)
    { return longLines + static_cast<size_t>(k) * stride; };
    const auto shortLineAt = [shortLines, stride = shortStride()](int k)
    { return shortLines + static_cast<size_t>(k) * stride; };
    float* const firstModLeft = shortLineAt(0);
    float* const firstModRight = shortLineAt(1);
    float* const thirdModLeft = shortLineAt(2);
    float* const thirdModRight = shortLineAt(3);
    float* const secondModLeft = lineAt(32);
    float* const secondModRight = lineAt(33);
    using velmora::lanes::Float4;
    using velmora::lanes::splat;

    // The pairs the loop reads: unit u's lines A and B, then the fixed
    // delays F1 and F2, left and right. While the lengths glide they are
    // taken again after every sample that moved them.
    std::array<PairLengths, 16> pairs {};
    const auto takeLengths = [&]
    {
        for (size_t u = 0; u < kUnits.size(); ++u)
            pairs[u] = pairOf(lengths[static_cast<size_t>(kUnits[u].lengthA)],
                              lengths[static_cast<size_t>(kUnits[u].lengthB)]);
        for (size_t k = 0; k < 2; ++k)
            pairs[kUnits.size() + k] = pairOf(lengths[static_cast<size_t>(kFixedLengths[2 * k])],
                                              lengths[static_cast<size_t>(kFixedLengths[2 * k + 1])]);
    };
    takeLengths();

    // The state lives in locals through the block: the line writes cannot
    // alias them, so it stays in registers.
    auto reads = unitReads;
    auto fixed = fixedReads;
    auto decay = decayState;
    const ThreeBandDecay::StereoSections sections = bands.stereoSections();
    Float4 earlyC = splat(earlyCos), earlyS = splat(earlySin);
    const Float4 lateC = splat(lateCos), lateS = splat(lateSin);
    Float4 damped { dampState[0], dampState[1], 0.0f, 0.0f };
    const Float4 dampPole = splat(dampCoefficient), dampGain = splat(dampInput), gain = splat(decayGain);
    Float4 feedback { feedbackLeft, feedbackRight, 0.0f, 0.0f };

    const auto unit = [&](size_t u, Float4& x)
    {
        const bool isEarly = kUnits[u].early;
        rotationUnit(isEarly ? earlyC : lateC, isEarly ? earlyS : lateS, x, lineAt(static_cast<int>(2 * u)),
                     lineAt(static_cast<int>(2 * u + 1)), longMask, writeIndex, reads[u], pairs[u]);
    };
    const auto fixedDelay = [&](size_t k, Float4 x)
    {
        float* left = lineAt(28 + 2 * static_cast<int>(k));
        float* right = lineAt(29 + 2 * static_cast<int>(k));
        left[writeIndex] = x[0];
        right[writeIndex] = x[1];
        const PairLengths& read = pairs[kUnits.size() + k];
        return fixed[k].read(left, right, longMask, writeIndex, read.delayA, read.delayB, read.eta);
    };
    // The modulated reads delay by 5 samples plus the modulation at 48 kHz;
    // elsewhere the 5 samples are moved to last as long (2 at the least).
    const float readShift = timeScale == 1.0f ? 0.0f : std::max(-3.0f, 5.0f * (timeScale - 1.0f));
    const auto modulated = [&](float* left, float* right, int mask, int maxTap, Float4 x, Float4 modulation)
    {
        left[writeIndex & mask] = x[0];
        right[writeIndex & mask] = x[1];
        return lagrangeReadPair(left, right, mask, writeIndex, modulation + readShift, maxTap);
    };

    const float* const inLeft = inputs[0];
    const float* const inRight = inputs[1];
    float* const outLeft = outputs[0];
    float* const outRight = outputs[1];

    bool glidesDone = lengthsSettled && primes == settledPrimes;
    for (int n = 0; n < count; ++n)
    {
        started[0] = 1;
        const float first = static_cast<float>(1 - started[1]);

        if (rotationRamps)
        {
            const float done = static_cast<float>(n + 1);
            earlyC = splat(n + 1 == count ? earlyCos : rampFromCos + cosStep * done);
            earlyS = splat(n + 1 == count ? earlySin : rampFromSin + sinStep * done);
        }
        if (amountsRamp)
        {
            const float done = static_cast<float>(n + 1);
            amountLeft = n + 1 == count ? targetLeft : rampFromLeft + leftStep * done;
            amountRight = n + 1 == count ? targetRight : rampFromRight + rightStep * done;
        }

        for (size_t k = 0; k < 4; ++k)
        {
            const float s = oscSin[k];
            oscSin[k] = s * rotateCos[k] + oscCos[k] * rotateSin[k];
            oscCos[k] = oscCos[k] * rotateCos[k] - s * rotateSin[k] + first;
        }
        const float modLeft1 = amountLeft * (1.0f + oscCos[0]);
        const float modRight1 =
            amountRight * (1.0f - (0.4f * oscCos[0] + 0.3f * oscCos[1] + 0.2f * oscCos[2] + 0.1f * oscCos[3]));
        const float modLeft2 = amountLeft * (1.0f + oscSin[0]);
        const float modRight2 =
            amountRight * (1.0f - (0.4f * oscSin[0] + 0.3f * oscSin[1] + 0.2f * oscSin[2] + 0.1f * oscSin[3]));

        if (!glidesDone)
        {
            bool moved = false;
            for (size_t j = 0; j < kLengths.size(); ++j)
                moved = lengths[j].update(primes[j], lengthSmoothing[j], first, longMax) || moved;
            if (!moved && first == 0.0f)
            {
                glidesDone = lengthsSettled = true;
                settledPrimes = primes;
            }
            if (moved)
                takeLengths();
        }

        Float4 x = feedback;
        for (size_t u = 0; u < 5; ++u)
            unit(u, x);

        x = fixedDelay(0, modulated(firstModLeft, firstModRight, shortMask, shortMax, x,
                                    Float4 { modLeft1, modRight1, 0.0f, 0.0f }));

        for (size_t u = 5; u < 10; ++u)
            unit(u, x);

        x = fixedDelay(1, modulated(secondModLeft, secondModRight, longMask, longMax, x,
                                    Float4 { modLeft2, modRight2, 0.0f, 0.0f }));

        const Float4 injected =
            gain * ThreeBandDecay::processStereo(sections, decay, x) + Float4 { inLeft[n], inRight[n], 0.0f, 0.0f };

        x = modulated(thirdModLeft, thirdModRight, shortMask, shortMax, injected,
                      Float4 { modLeft2, modLeft1, 0.0f, 0.0f });

        damped = dampPole * damped + dampGain * x;
        x = damped;

        for (size_t u = 10; u < 14; ++u)
            unit(u, x);

        outLeft[n] = x[0];
        outRight[n] = x[1];
        feedback = x;
        started[1] = started[0];
        writeIndex = (writeIndex + 1) & longMask;
    }

    unitReads = reads;
    fixedReads = fixed;
    decayState = decay;
    dampState = { damped[0], damped[1] };
    feedbackLeft = feedback[0];
    feedbackRight = feedback[1];
}

} // namespace korvanedsp
