#include "character/Derez.h"
#include "common/OnePole.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora
{

void Derez::Biquad::setLowpass(double cutoffHz, double rate)
{
    const double w = 2.0 * std::numbers::pi * cutoffHz / rate;
    const double cosW = std::cos(w);
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double norm = 1.0 + alpha;
    b0 = (1.0 - cosW) / 2.0 / norm;
    b1 = (1.0 - cosW) / norm;
    b2 = b0;
    a1 = -2.0 * cosW / norm;
    a2 = (1.0 - alpha) / norm;
}

double Derez::quantise(double v, double e)
{
    const double q = std::round(std::clamp(v / e, -1.0, 1.0) * kLevels);
    return q * e / kLevels;
}

void Derez::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    envelopeAttack = velmora::one_pole::forSeconds(0.001, sampleRate);
    envelopeRelease = velmora::one_pole::forSeconds(0.1, sampleRate);

    const double cutoffA = std::min(kMaxCutoffRatio * sampleRate, kCutoffA);
    const double cutoffB = std::min(kMaxCutoffRatio * sampleRate, kCutoffB);
    for (Biquad* section : { &leftA1, &leftA2, &rightA1, &rightA2 })
        section->setLowpass(cutoffA, sampleRate);
    for (Biquad* section : { &leftB1, &leftB2, &rightB1, &rightB2 })
        section->setLowpass(cutoffB, sampleRate);

    reset();
}

void Derez::reset()
{
    clearState();
    active = false;
}

void Derez::clearState()
{
    for (Biquad* section : { &leftA1, &leftA2, &rightA1, &rightA2, &leftB1, &leftB2, &rightB1, &rightB2 })
        section->clear();
    holdPhaseA = holdPhaseB = 0.0;
    heldLeftA = heldRightA = heldLeftB = heldRightB = 0.0;
    envelopeLeft = envelopeRight = kEnvelopeFloor;
    for (auto& r : recent)
        r.fill(0.0);
}

double Derez::followEnvelope(double x, double& envelope) const
{
    const double level = std::abs(x);
    const double c = level > envelope ? envelopeAttack : envelopeRelease;
    envelope = std::max(c * envelope + (1.0 - c) * level, kEnvelopeFloor);
    return envelope;
}

namespace
{
// A hold clock at its own rate on the samples' grid. After a tick, its phase
// is how long before the sample, in samples (0 to 1), the tick's instant was.
struct HoldClock
{
    double& phase;
    double period;
    bool ticked = false;

    void advance()
    {
        phase += 1.0;
        ticked = phase >= period;
        if (ticked)
            phase -= period;
    }
};

// The band-limited signal `ago` samples (0 to 1) before the newest sample x,
// through the cubic on the last four samples.
double valueBefore(const std::array<double, 3>& recent, double x, double ago)
{
    const double p = 3.0 - ago; // the position among the four, 0 the oldest
    return -recent[0] * (p - 1.0) * (p - 2.0) * (p - 3.0) / 6.0 + recent[1] * p * (p - 2.0) * (p - 3.0) / 2.0 -
           recent[2] * p * (p - 1.0) * (p - 3.0) / 2.0 + x * p * (p - 1.0) * (p - 2.0) / 6.0;
}

// One branch of one channel. A plain hold takes the sample on which its
// clock ticks; an exact one takes the signal at the tick's instant and puts
// the step there, the new value for the part of the sample after it.
struct Hold
{
    double& held;
    std::array<double, 3>& recent;

    double next(double filtered, const HoldClock& clock, double envelope, bool exact)
    {
        if (!exact)
        {
            if (clock.ticked)
                held = Derez::quantise(filtered, envelope);
            return held;
        }
        double out = held;
        if (clock.ticked)
        {
            const double before = held;
            held = Derez::quantise(valueBefore(recent, filtered, clock.phase), envelope);
            out = before + (held - before) * clock.phase;
        }
        recent = { recent[1], recent[2], filtered };
        return out;
    }
};
} // namespace

void Derez::processStereo(double* left, double* right, int numSamples, float startAmount, float endAmount)
{
    if (left == nullptr || right == nullptr || numSamples < 1)
        return;

    if (startAmount < kSilentAmount && endAmount < kSilentAmount)
    {
        active = false;
        return;
    }

    // Coming back after a silent stretch starts from rest rather than from
    // whatever was held when it stopped.
    if (!active)
        clearState();
    active = true;

    const double periodA = sampleRate / kHoldRateA;
    const double periodB = sampleRate / kHoldRateB;
    // The first sample already takes one step; the last lands on endAmount.
    const double step = (static_cast<double>(endAmount) - static_cast<double>(startAmount)) / numSamples;
    double d = startAmount;
    HoldClock clockA { holdPhaseA, periodA }, clockB { holdPhaseB, periodB };
    Hold holdLeftA { heldLeftA, recent[0] }, holdRightA { heldRightA, recent[1] };
    Hold holdLeftB { heldLeftB, recent[2] }, holdRightB { heldRightB, recent[3] };

    for (int i = 0; i < numSamples; ++i)
    {
        d += step;
        const double mix = std::min(1.0, std::max(0.0, 2.0 * d));
        const double blend = std::min(1.0, std::max(0.0, 2.0 * d - 1.0));

        const double x = left[i];
        const double y = right[i];
        const double eLeft = followEnvelope(x, envelopeLeft);
        const double eRight = followEnvelope(y, envelopeRight);

        clockA.advance();
        clockB.advance();
        const double a = holdLeftA.next(leftA2.process(leftA1.process(x)), clockA, eLeft, exactHolds);
        const double ar = holdRightA.next(rightA2.process(rightA1.process(y)), clockA, eRight, exactHolds);
        const double b = holdLeftB.next(leftB2.process(leftB1.process(x)), clockB, eLeft, exactHolds);
        const double br = holdRightB.next(rightB2.process(rightB1.process(y)), clockB, eRight, exactHolds);

        const double wetLeft = a + (b - a) * blend;
        const double wetRight = ar + (br - ar) * blend;
        left[i] = x + (wetLeft - x) * mix;
        right[i] = y + (wetRight - y) * mix;
    }
}

} // namespace velmora
