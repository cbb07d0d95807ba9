#pragma once

#include <array>

// The peak of a stereo signal at each sample, as a 4x oversampled meter reads
// it: the larger of the sample and the three points a windowed-sinc
// interpolator puts between it and the next sample, over both channels. The
// points need samples on both sides, so each answer comes kReach samples after
// its sample arrives; with the interpolation off the answer is the sample's
// own peak, just as late.
class TruePeakDetector
{
public:
    // Samples on either side of a point that the interpolator reads.
    static constexpr int kReach = 16;
    static constexpr int kTaps = 2 * kReach;
    static constexpr int kPoints = 3; // at 1/4, 1/2 and 3/4 of the way to the next sample

    TruePeakDetector();

    void reset();

    // Takes the next sample of each channel and returns the peak of the one
    // that arrived kReach samples before it.
    double push(double left, double right, bool interpolate);

private:
    // Each sample is written twice, a history apart, so every tap run reads
    // the last kTaps samples as one straight stretch.
    std::array<double, 2 * kTaps> historyLeft {}, historyRight {};
    int position = 0;
    std::array<std::array<double, kTaps>, kPoints> weights {};
};
