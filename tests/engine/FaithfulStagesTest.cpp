// Each stage with a fast path, alone, against its reference arithmetic on
// the same music-like input: the difference stays within the bound the fast
// maths is allowed (the configurations through the whole processor are
// checked in tests/faithful).
#include "support/Faithfulness.h"

#include "character/DriveEffect.h"
#include "character/HeatChannel.h"
#include "character/MasterWow.h"
#include "character/TapeTransport.h"
#include "dynamics/Ducker.h"
#include "pitch/SpectralPitchShifter.h"

#include <gtest/gtest.h>

#include <functional>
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

struct HeatCase
{
    const char* name;
    double drive, amount, tone, glue;
    double level; // the input's scale: the glue compresses only above its threshold
};

class FaithfulHeat : public testing::TestWithParam<HeatCase>
{
};

// Runs of every length the dream stage hands over, odd ones included, as its
// chunks of 32 end where a host block does.
Render heat(const HeatCase& c, const Render& input, bool reference)
{
    Render out = input;
    juce::Random lengths(7);
    const HeatChannel::ChannelConstants* constants[] = { &HeatChannel::kLeftChannel, &HeatChannel::kRightChannel };
    for (int side = 0; side < 2; ++side)
    {
        auto& channel = side == 0 ? out.left : out.right;
        HeatChannel h;
        h.referenceArithmetic = reference;
        h.prepare(48000.0, *constants[side]);
        h.heatDrive = c.drive;
        h.heatAmount = c.amount;
        h.heatTone = c.tone;
        h.glue = c.glue;
        std::vector<double> run;
        for (size_t start = 0; start < channel.size();)
        {
            const size_t n = std::min(channel.size() - start, static_cast<size_t>(1 + lengths.nextInt(32)));
            run.resize(n);
            for (size_t i = 0; i < n; ++i)
                run[i] = c.level * static_cast<double>(channel[start + i]);
            h.process(run.data(), static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                channel[start + i] = static_cast<float>(run[i]);
            start += n;
        }
    }
    return out;
}

TEST_P(FaithfulHeat, StaysWithinTheBound)
{
    const auto& c = GetParam();
    const Render input = musicLikeInput(48000.0, 10.0);
    expectWithinBound(c.name, difference(heat(c, input, false), heat(c, input, true)));
}

INSTANTIATE_TEST_SUITE_P(Settings, FaithfulHeat,
                         testing::Values(HeatCase { "heat at the defaults' dream", 0.05, 0.35, 0.0, 0.28, 1.0 },
                                         HeatCase { "heat everything full", 0.25, 1.0, 0.45, 0.35, 1.0 },
                                         HeatCase { "heat driven hard", 0.25, 1.0, 0.45, 0.35, 8.0 },
                                         HeatCase { "heat glue alone", 0.0, 0.0, 0.0, 0.35, 4.0 },
                                         HeatCase { "heat drive alone", 0.2, 0.6, 0.0, 0.0, 2.0 }));

// The other stages whose saturation or modulation curves take vector maths:
// each run on the same input both ways, in blocks of awkward sizes.
struct StageCase
{
    const char* name;
    std::function<void(Render&, bool reference)> run;
};

class FaithfulStage : public testing::TestWithParam<StageCase>
{
};

// Calls process(left, right, n) over the render in blocks of 1 to 700 samples.
template <typename Process>
void inBlocks(Render& r, Process process)
{
    juce::Random lengths(11);
    std::vector<double> left, right;
    for (size_t start = 0; start < r.left.size();)
    {
        const size_t n = std::min(r.left.size() - start, static_cast<size_t>(1 + lengths.nextInt(700)));
        left.assign(r.left.begin() + static_cast<long>(start), r.left.begin() + static_cast<long>(start + n));
        right.assign(r.right.begin() + static_cast<long>(start), r.right.begin() + static_cast<long>(start + n));
        process(left.data(), right.data(), static_cast<int>(n));
        std::copy(left.begin(), left.end(), r.left.begin() + static_cast<long>(start));
        std::copy(right.begin(), right.end(), r.right.begin() + static_cast<long>(start));
        start += n;
    }
}

void runTape(Render& r, bool reference, double drive, double level)
{
    TapeTransport left, right;
    for (auto* tape : { &left, &right })
    {
        tape->referenceArithmetic = reference;
        tape->prepare(48000.0, 4096);
        tape->drive = drive;
        tape->tone = 0.25;
        tape->emphasis = 0.3;
        tape->noiseLevel = 0.02;
        tape->noiseGain = 0.5;
    }
    inBlocks(r,
             [&](double* l, double* rr, int n)
             {
                 for (int i = 0; i < n; ++i)
                 {
                     l[i] *= level;
                     rr[i] *= level;
                 }
                 left.process(l, n);
                 right.process(rr, n);
             });
}

void runDrive(Render& r, bool reference, double from, double to)
{
    DriveEffect drive;
    drive.referenceArithmetic = reference;
    drive.prepare(48000.0);
    bool forward = true;
    inBlocks(r,
             [&](double* l, double* rr, int n)
             {
                 drive.startAmount = forward ? from : to;
                 drive.endAmount = forward ? to : from;
                 drive.setCoefficients(drive.startAmount);
                 drive.process(l, rr, n);
                 forward = !forward;
             });
}

void runWow(Render& r, bool reference, double depth, double rate)
{
    MasterWow wow;
    wow.referenceArithmetic = reference;
    wow.prepare(48000.0);
    wow.depth = depth;
    wow.rate = rate;
    inBlocks(r, [&](double* l, double* rr, int n) { wow.processStereo(l, rr, n); });
}

// The signal keys its own delayed copy, so the gain rides the music's gaps.
void runDucker(Render& r, bool reference, float amount, double keyLevel)
{
    Ducker ducker;
    ducker.referenceArithmetic = reference;
    ducker.prepare(48000.0, 240);
    std::vector<double> keyLeft, keyRight;
    inBlocks(r,
             [&](double* l, double* rr, int n)
             {
                 keyLeft.assign(l, l + n);
                 keyRight.assign(rr, rr + n);
                 for (int i = 0; i < n; ++i)
                 {
                     keyLeft[static_cast<size_t>(i)] *= keyLevel;
                     keyRight[static_cast<size_t>(i)] *= keyLevel;
                 }
                 ducker.process(keyLeft.data(), keyRight.data(), l, rr, n, amount);
             });
}

TEST_P(FaithfulStage, StaysWithinTheBound)
{
    const auto& c = GetParam();
    const Render input = musicLikeInput(48000.0, 10.0);
    Render fast = input, reference = input;
    c.run(fast, false);
    c.run(reference, true);
    expectWithinBound(c.name, difference(fast, reference));
}

INSTANTIATE_TEST_SUITE_P(
    Stages, FaithfulStage,
    testing::Values(StageCase { "tape lightly driven", [](Render& r, bool ref) { runTape(r, ref, 1.5, 1.0); } },
                    StageCase { "tape driven hard", [](Render& r, bool ref) { runTape(r, ref, 6.0, 4.0); } },
                    StageCase { "drive gliding 0 to 1", [](Render& r, bool ref) { runDrive(r, ref, 0.0, 1.0); } },
                    StageCase { "drive at 0.3", [](Render& r, bool ref) { runDrive(r, ref, 0.3, 0.3); } },
                    StageCase { "wow deep and slow", [](Render& r, bool ref) { runWow(r, ref, 1.0, 0.3); } },
                    StageCase { "wow shallow and fast", [](Render& r, bool ref) { runWow(r, ref, 0.2, 4.0); } },
                    StageCase { "ducker at full amount", [](Render& r, bool ref) { runDucker(r, ref, 1.0f, 1.0); } },
                    StageCase { "ducker halfway, key in its knee",
                                [](Render& r, bool ref) { runDucker(r, ref, 0.5f, 0.01); } }));

} // namespace
