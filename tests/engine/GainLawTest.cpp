#include "engine/GainLaw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double decibels(float value)
{
    return 20.0 * std::log10(velmora::gainForValue(value));
}

TEST(GainLaw, IsSilentAtTheBottom)
{
    for (const float v : { 0.0f, 0.001f, -0.5f })
        EXPECT_EQ(velmora::gainForValue(v), 0.0) << v;
}

// Both knobs at rest and the mix at 0 must null against the input.
TEST(GainLaw, GivesExactlyUnityAtTheRestingPosition)
{
    EXPECT_EQ(velmora::gainForValue(velmora::kUnityGainValue), 1.0);
}

TEST(GainLaw, ReachesSixDecibelsAtTheTop)
{
    EXPECT_NEAR(decibels(1.0f), 6.0, 1e-12);
}

// The readouts show 66 dB of travel in a straight line from -60 dB; the gain
// never strays from what they show by more than the bend at unity needs, and
// it rises all the way.
TEST(GainLaw, StaysWithinAHairOfTheReadoutsLineAndRises)
{
    double previous = 0.0;
    for (int i = 2; i <= 1000; ++i)
    {
        const float v = static_cast<float>(i) / 1000.0f;
        const double gain = velmora::gainForValue(v);
        ASSERT_GT(gain, previous) << v;
        ASSERT_NEAR(decibels(v), 66.0 * static_cast<double>(v) - 60.0, 0.0061) << v;
        previous = gain;
    }
}
} // namespace
