/*
 * Checks the processor as a host meets it: the latency it reports at each rate, its name, buses
 * and layouts, how a mono input and an oversized block are handled, and how parameters, routing
 * moves and the two engine switches reach the engine's snapshot by the next processBlock. The
 * local helpers set a parameter in its own units, prepare at a rate and block size, and fill
 * buffers with seeded noise. Every test builds its own processor, so no state carries between
 * tests.
 */
#include "support/ProcessorHelpers.h"

#include "PluginProcessor.h"
#include "RoutingCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Counts only the change notices that flag a new latency; parameter and other changes are ignored,
// so the count shows how often the host was told of latency.
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyNotifications;
    }
    int latencyNotifications = 0;
};

// Takes the value in the parameter's own units and converts it through the parameter's range to
// 0..1, so a call like setParameter(p, "char_pos", 2.0f) sets the second step, not a normalised 2.
void setParameter(VelmoraProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Stores the rate and block size on the processor first, so getSampleRate and getBlockSize agree
// with what prepareToPlay is given.
void prepare(VelmoraProcessor& p, double rate, int block)
{
    p.setRateAndBufferSizeDetails(rate, block);
    p.prepareToPlay(rate, block);
}

// Fills the buffer with values in [-0.2, 0.2); the same seed gives the same buffer, which lets two
// renders be compared sample for sample.
juce::AudioBuffer<float> noiseBuffer(int channels, int samples, juce::uint32 seed)
{
    juce::Random random(static_cast<juce::int64>(seed));
    juce::AudioBuffer<float> b(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample(c, i, random.nextFloat() * 0.4f - 0.2f);
    return b;
}

struct LatencyCase
{
    double rate;
    int latency;
};

class ProcessorLatency : public testing::TestWithParam<LatencyCase>
{
};

TEST_P(ProcessorLatency, IsTheLookaheadAtTheRate)
{
    VelmoraProcessor p;
    prepare(p, GetParam().rate, 512);
    EXPECT_EQ(p.getLatencySamples(), GetParam().latency);
}

// The expected latencies are 5 ms at each rate, rounded: 44100 × 0.005 = 220.5 expects 221, 22050
// × 0.005 = 110.25 expects 110, and 100 Hz (0.5) expects 1, not 0.
INSTANTIATE_TEST_SUITE_P(Rates, ProcessorLatency,
                         testing::Values(LatencyCase { 44100.0, 221 }, LatencyCase { 48000.0, 240 },
                                         LatencyCase { 96000.0, 480 }, LatencyCase { 22050.0, 110 },
                                         LatencyCase { 100.0, 1 }));

TEST(ProcessorLatency, TheHostIsToldOnlyWhenItChanges)
{
    VelmoraProcessor p;
    LatencyListener listener;
    // The listener is added before the first prepare, so setting the first latency counts as a
    // change.
    p.addListener(&listener);
    prepare(p, 44100.0, 512);
    EXPECT_EQ(listener.latencyNotifications, 1);
    // Same rate, new block size: the latency stays 221, so no second notice is expected; the move
    // to 48000 Hz then changes it to 240.
    prepare(p, 44100.0, 256);
    EXPECT_EQ(listener.latencyNotifications, 1);
    prepare(p, 48000.0, 256);
    EXPECT_EQ(listener.latencyNotifications, 2);
    EXPECT_EQ(p.getLatencySamples(), 240);
    p.removeListener(&listener);
}

TEST(ProcessorFrame, DescribesItselfToTheHost)
{
    VelmoraProcessor p;
    EXPECT_EQ(p.getName(), "VELMORA");
    EXPECT_EQ(p.getTailLengthSeconds(), 60.0);
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ(p.getMainBusNumOutputChannels(), 2);
}

struct LayoutCase
{
    juce::AudioChannelSet input, output;
    bool supported;
};

class ProcessorLayouts : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(ProcessorLayouts, AcceptStereoOrMonoIntoStereoOnly)
{
    VelmoraProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(GetParam().input);
    layout.outputBuses.add(GetParam().output);
    // Only a stereo output is accepted, with a mono or stereo input; any other set on either side
    // is refused.
    EXPECT_EQ(p.checkBusesLayoutSupported(layout), GetParam().supported);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ProcessorLayouts,
    testing::Values(LayoutCase { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
                    LayoutCase { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
                    LayoutCase { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
                    LayoutCase { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), false },
                    LayoutCase { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo(), false },
                    LayoutCase { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1(), false }));

// The reverb and the character stages treat left and right differently on
// purpose, so the check is on what the engine took in: its gained input.
TEST(ProcessorFrame, AMonoInputReachesTheEngineOnBothChannels)
{
    VelmoraProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(p.setBusesLayout(layout));
    prepare(p, 48000.0, 256);

    juce::MidiBuffer midi;
    double sum = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        // Each block gets a fresh seed so the noise differs from block to block.
        auto buffer = noiseBuffer(2, 256, static_cast<juce::uint32>(block + 1));
        for (int i = 0; i < 256; ++i)
            buffer.setSample(1, i, 0.9f); // whatever the host leaves in the unused input channel
        p.processBlock(buffer, midi);
        for (size_t i = 0; i < 256; ++i)
        {
            // Channel 1 holds 0.9 throughout, so equal engine inputs show the mono channel was
            // copied to both sides and the host's leftover channel was not used.
            ASSERT_EQ(p.engine.inLeft[i], p.engine.inRight[i]) << "block " << block << " sample " << i;
            sum += std::abs(p.engine.inLeft[i]);
        }
    }
    // Guards against the equality passing because both engine inputs stayed silent.
    EXPECT_GT(sum, 1.0);
}

TEST(ProcessorFrame, ABlockLongerThanPreparedPassesUntouched)
{
    VelmoraProcessor p;
    prepare(p, 48000.0, 256);
    // Twice the prepared 256 samples; the output must equal the input exactly, bit for bit.
    auto buffer = noiseBuffer(2, 512, 7);
    const auto before = buffer;
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(buffer.getSample(c, i), before.getSample(c, i));
}

// A routing move reaches the very next block, with no message loop running:
// an offline bounce runs faster than real time and some hosts never run the
// plug-in's message loop, so the move must not wait for the timer.
struct RoutingMoveCase
{
    const char* name;
    float shimmerPath, charPos;
    bool throughState; // restored from a saved state instead of moved
};

class RoutingMoves : public testing::TestWithParam<RoutingMoveCase>
{
};

TEST_P(RoutingMoves, ReachTheNextBlockWithoutTheTimer)
{
    const auto& c = GetParam();
    VelmoraProcessor p;
    prepare(p, 48000.0, 256);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    // One block of silence hands the defaults over: character position 0 and the shimmer path on,
    // so each case below moves away from at least one of them.
    p.processBlock(buffer, midi);
    ASSERT_EQ(p.engine.params.char_pos, 0);
    ASSERT_TRUE(p.engine.params.shimmer_path);

    if (c.throughState)
    {
        VelmoraProcessor other;
        setParameter(other, "shimmer_path", c.shimmerPath);
        setParameter(other, "char_pos", c.charPos);
        velmora::test::loadState(p, velmora::test::saveState(other));
    }
    else
    {
        setParameter(p, "shimmer_path", c.shimmerPath);
        setParameter(p, "char_pos", c.charPos);
    }
    p.processBlock(buffer, midi);
    // char_pos arrives as the cast of its float step, and shimmer_path as on for any value at or
    // above 0.5.
    EXPECT_EQ(p.engine.params.char_pos, static_cast<int>(c.charPos)) << c.name;
    EXPECT_EQ(p.engine.params.shimmer_path, c.shimmerPath >= 0.5f) << c.name;
    EXPECT_EQ(p.routingCode.load(), velmora::routing_code::make(c.shimmerPath, c.charPos)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutingMoves,
                         testing::Values(RoutingMoveCase { "shimmer path alone", 0.0f, 0.0f, false },
                                         RoutingMoveCase { "character position alone", 1.0f, 2.0f, false },
                                         RoutingMoveCase { "both at once", 0.0f, 1.0f, false },
                                         RoutingMoveCase { "a restored state", 0.0f, 2.0f, true }));

TEST(ProcessorFrame, HandsOverParametersWithTheirConversions)
{
    VelmoraProcessor p;
    // Set before prepare, then handed over by one block; the snapshot holds the converted values,
    // e.g. shimmer 1.0 arrives as 0.9 and damping 0.5 as 0.4, while switches and lists arrive as
    // bool and int.
    setParameter(p, "shimmer", 1.0f);
    setParameter(p, "damping", 0.5f);
    setParameter(p, "char_order", 4.0f);
    setParameter(p, "filter_path", 1.0f);
    setParameter(p, "tilt_eq", -3.0f);
    prepare(p, 48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    const auto& s = p.engine.params;
    EXPECT_FLOAT_EQ(s.shimmer, 0.9f);
    EXPECT_FLOAT_EQ(s.damping, 0.4f);
    EXPECT_EQ(s.char_order, 4);
    EXPECT_TRUE(s.filter_path);
    EXPECT_FALSE(s.dream_path);
    EXPECT_FLOAT_EQ(s.tilt_eq, -3.0f);
}

// Two reserved parameters are stored and shown, but never reach the sound.
TEST(ProcessorFrame, ReservedParametersLeaveTheAudioUnchanged)
{
    // Each render uses its own processor and the same per-block seeds, so the two reserved
    // parameters are the only difference; the left channel of 50 blocks is compared exactly.
    const auto render = [](bool touchReserved)
    {
        VelmoraProcessor p;
        if (touchReserved)
        {
            setParameter(p, "early_mod", 1.0f);
            setParameter(p, "gate", -10.0f);
        }
        setParameter(p, "mix", 0.5f);
        prepare(p, 48000.0, 512);
        juce::MidiBuffer midi;
        std::vector<float> out;
        for (int block = 0; block < 50; ++block)
        {
            auto buffer = noiseBuffer(2, 512, static_cast<juce::uint32>(block + 1));
            p.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
        }
        return out;
    };
    EXPECT_EQ(render(false), render(true));
}

// The two switches kept with the state reach the engine with the next block,
// whichever thread set them.
TEST(ProcessorFrame, TheEngineSwitchesReachTheSnapshotAtTheNextBlock)
{
    VelmoraProcessor p;
    prepare(p, 48000.0, 256);
    juce::MidiBuffer midi;
    for (const bool on : { true, false, true })
    {
        // The two flags are set directly on the processor, opposite to each other, so a swap
        // between them would fail; each pass checks the snapshot and the drive and limiter stages'
        // own flags.
        p.highQuality = on;
        p.truePeakCeiling = !on;
        auto buffer = noiseBuffer(2, 256, 7);
        p.processBlock(buffer, midi);
        EXPECT_EQ(p.engine.params.high_quality, on);
        EXPECT_EQ(p.engine.params.true_peak, !on);
        EXPECT_EQ(p.engine.driveEffect.highQuality, on);
        EXPECT_EQ(p.engine.outputLimiter.truePeak, !on);
    }
}
} // namespace
