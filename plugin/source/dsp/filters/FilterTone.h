#pragma once

#include "common/PathFade.h"

// The filter and tone pass of the wet path: a second-order Butterworth
// high-pass and low-pass, then a first-order tilt around 1 kHz. Coefficients
// are set once per block by the owner; the pass runs in place.
//
// At the ends of their travel ("BYPASS" in every readout) the high-pass and
// low-pass leave the path altogether. Each keeps running at its corner out of
// the path and crosses over to or from it in 10 ms, so taking it out or
// putting it back never clicks; once out, the signal passes exactly as it
// came.
class FilterTone
{
public:
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0; // a0 normalised to 1

        static Biquad highPass(double frequency, double sampleRate);
        static Biquad lowPass(double frequency, double sampleRate);
    };

    // Direct form I: previous two inputs and outputs.
    struct History
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

        double process(const Biquad& c, double x)
        {
            const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // The settings at which a filter is out of the path: its readout says
    // "BYPASS" from here on.
    static constexpr double kHighPassOutAtOrBelow = 30.5;
    static constexpr double kLowPassOutAtOrAbove = 19950.0;
    static bool highPassInPath(double frequency) { return frequency > kHighPassOutAtOrBelow; }
    static bool lowPassInPath(double frequency) { return frequency < kLowPassOutAtOrAbove; }
    static constexpr double kPathFadeSeconds = 0.01;
    static constexpr double kTiltPivotHz = 1000.0;
    static constexpr double kTiltRangeDb = 12.0;

    // Sets the tilt's pivot for the rate and clears every history. The
    // filters start in or out of the path as the two settings put them.
    void prepare(double sampleRate, double highPassHz = 20.0, double lowPassHz = 20000.0);

    // Clears every history. A filter left ringing with the last output would
    // feed a blip of stale audio into a freshly cleared reverb.
    void reset();

    void setCutoffs(double highPassHz, double lowPassHz);
    // Where the filters head: in or out of the path, by the settings asked
    // for (the readouts), whatever the gliding corners are.
    void setPaths(double highPassHz, double lowPassHz);
    void setTilt(double tiltDb);

    void process(double* left, double* right, int numSamples);

    double sampleRate = 44100.0;
    Biquad highPass, lowPass;
    History highPassLeft, highPassRight, lowPassLeft, lowPassRight;
    // How far each filter is in the path.
    velmora::PathFade highPassPath, lowPassPath;
    double tiltCoeff = 0.0;
    double tiltLowGain = 1.0;
    double tiltHighGain = 1.0;
    double tiltStateLeft = 0.0;
    double tiltStateRight = 0.0;
};
