#pragma once

#include <vector>

// Lowers the wet path while the dry input is present, so the tail dips under
// the playing and blooms when it stops. The key is looked at ahead of the wet
// path, which is delayed by the lookahead (most of the plug-in's latency; the
// output limiter has the rest) even when no ducking is asked for.
struct Ducker
{
    static constexpr double kEnvelopeFloor = 0.000001; // -120 dBFS: the level never meets log10(0)

    // Sizes the delay lines for `lookaheadSamples` (at least 1); allocates.
    void prepare(double sampleRate, int lookaheadSamples);
    void reset();

    // keyLeft/keyRight: the gained dry input; wet: delayed and ducked in place.
    void process(const double* keyLeft, const double* keyRight, double* wetLeft, double* wetRight, int numSamples,
                 float amount);

    // Per sample through libm (the reference), or a run at a time with the
    // level's log10 and the gain's power of ten taken four at a time (SLEEF,
    // at most 1.0 and 1.09 ULP) between the envelopes' recurrences.
    bool referenceArithmetic = false;

    double sampleRate = 44100.0;
    double envAttack = 0.0;
    double envRelease = 0.0;
    double envelope = 0.0;
    double fastAttack = 0.0;
    double fastRelease = 0.0;
    double slowAttack = 0.0;
    double slowRelease = 0.0;
    double fastReduction = 0.0;
    double slowReduction = 0.0;
    double ratio = 0.95;
    double maxReductionDb = 0.0;
    // The ceiling the last block ended on. An amount that moved is ramped
    // there sample by sample over the next block: stepped, the reduction's
    // millisecond attack would turn the step into a corner in the level.
    // After a prepare or a reset the block's amount is taken as it is.
    bool ceilingPrimed = false;
    double lastMaxReductionDb = 0.0;
    int lookahead = 1;
    int lineSize = 5;
    int writePos = 0;
    std::vector<double> lineLeft, lineRight;

    // The target reduction in dB for a key envelope, before the amount's cap:
    // a 24 dB soft knee centred 60 dB below full scale, then a slope of ratio.
    double targetReductionDb(double keyEnvelope) const;

private:
    static constexpr int kRun = 32;

    // The key's level in dB for an envelope: 0 at full scale, plus 60.
    static double levelOf(double logEnvelope) { return 20.0 * logEnvelope + 60.0; }
    double targetForLevel(double level) const;

    void processReference(const double* keyLeft, const double* keyRight, double* wetLeft, double* wetRight,
                          int numSamples, bool reducing);
    void processRun(const double* keyLeft, const double* keyRight, double* wetLeft, double* wetRight, int n,
                    bool reducing);
    // One sample of the key's envelope, and of the fast and slow reductions
    // towards a target (their larger is the reduction, in dB).
    void followKey(double keyLeft, double keyRight);
    double followReduction(double target);
    // The wet sample delayed by the lookahead, replaced in the line by the new one.
    void delay(double& left, double& right);
};
