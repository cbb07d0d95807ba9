// Each stage with a fast path, alone, against its reference arithmetic on
// the same music-like input: the difference stays within the bound the fast
// maths is allowed (the configurations through the whole processor are
// checked in tests/faithful).
#include "support/Faithfulness.h"

#include "pitch/SpectralPitchShifter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace
{
using namespace velmora::test;

void report(const std::string& stage, const Difference& d)
{
    std::cout << "[ faithful ] " << stage << ": "
              << (d.relativeDb < -599.0 ? std::string("bit-identical")
                                        : juce::String(d.relativeDb, 1).toStdString() + " dB RMS, " +
                                              juce::String(d.peakDbfs, 1).toStdString() + " dBFS peak")
              << '\n';
}

void expectWithinBound(const std::string& stage, const Difference& d)
{
    report(stage, d);
    EXPECT_LT(d.relativeDb, kRelativeBoundDb) << stage;
    EXPECT_LT(d.peakDbfs, kPeakBoundDbfs) << stage;
}

struct ShifterCase
{
    const char* name;
    bool up;
    double rate;
};

class FaithfulShifter : public testing::TestWithParam<ShifterCase>
{
};

Render shift(const ShifterCase& c, const Render& input, bool reference)
{
    Render out = input;
    for (auto* channel : { &out.left, &out.right })
    {
        SpectralPitchShifter shifter;
        shifter.referenceArithmetic = reference;
        shifter.synthesiseUp = c.up;
        shifter.synthesiseDown = !c.up;
        shifter.prepare(c.rate);
        shifter.phaseSpin = 1.37f;
        shifter.gainUp = c.up ? 1.0f : 0.0f;
        shifter.gainDown = c.up ? 0.0f : 1.0f;
        for (auto& x : *channel)
            x = static_cast<float>(shifter.processSample(static_cast<double>(x)));
    }
    return out;
}

TEST_P(FaithfulShifter, HeardLayerStaysWithinTheBound)
{
    const auto& c = GetParam();
    const Render input = musicLikeInput(c.rate, 10.0);
    expectWithinBound(c.name, difference(shift(c, input, false), shift(c, input, true)));
}

INSTANTIATE_TEST_SUITE_P(Layers, FaithfulShifter,
                         testing::Values(ShifterCase { "shifter up 48k", true, 48000.0 },
                                         ShifterCase { "shifter down 48k", false, 48000.0 },
                                         ShifterCase { "shifter up 44.1k", true, 44100.0 },
                                         ShifterCase { "shifter down 96k", false, 96000.0 }));

} // namespace
