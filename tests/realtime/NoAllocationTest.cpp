/*
 * Checks that the processor's audio callback makes no heap allocations, counting them with a scope
 * object from the test support code. A first test shows the counter does register an ordinary
 * allocation, so a count of zero later on means something. The main test is instantiated once for
 * each of six routings. It prepares the processor at 48 kHz with blocks of up to 512 samples. It
 * then runs 300 blocks of random sizes, moving parameters and switching the quality, ceiling and
 * bypass states between blocks, and opens a fresh scope around each callback alone.
 */
#include "support/AllocationCounter.h"

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Converts a plain value to the parameter's 0..1 range before notifying, so callers pass values in
// the parameter's own units; the id must name a parameter of the tree.
void setParameter(VelmoraProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

TEST(AllocationCounter, SeesAnAllocation)
{
    velmora::test::AllocationScope scope;
    // A string of 100 characters is too long for in-object storage, so this goes to the heap; the
    // volatile pointer keeps the new and delete from being dropped.
    auto* volatile p = new std::string(100, 'x');
    delete p;
    EXPECT_GT(scope.count(), 0u);
}

struct Routing
{
    // Choice index 0, 1 or 2 for char_pos, named First, Middle and Last in the suite.
    int charPos;
    bool shimmerPath;
};

class AudioThread : public testing::TestWithParam<Routing>
{
};

// The audio callback must never allocate: not in any routing, not while the
// parameters move, not across routing fades, not in or out of the host's
// bypass, not while high quality and the true-peak ceiling come and go.
TEST_P(AudioThread, NeverAllocatesWhileParametersMove)
{
    const auto routing = GetParam();
    VelmoraProcessor p;
    setParameter(p, "char_pos", static_cast<float>(routing.charPos));
    setParameter(p, "shimmer_path", routing.shimmerPath ? 1.0f : 0.0f);
    setParameter(p, "dream", 0.8f);
    setParameter(p, "hiss", 0.5f);
    setParameter(p, "derez", 0.4f);
    setParameter(p, "ascend", 0.6f);
    setParameter(p, "descend", 0.6f);
    setParameter(p, "shimmer", 0.7f);
    setParameter(p, "ducking_amount", 0.5f);
    // 512 is the largest block used below, so resizing the buffer within it never needs more
    // memory.
    p.setRateAndBufferSizeDetails(48000.0, 512);
    p.prepareToPlay(48000.0, 512);

    juce::Random random(1234);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 300; ++block)
    {
        // Parameter moves happen between blocks, on the "host" side.
        setParameter(p, "mix", random.nextFloat());
        setParameter(p, "dimension", 0.5f + 4.5f * random.nextFloat());
        setParameter(p, "expanse", 40.0f * random.nextFloat());
        setParameter(p, "hpf_freq", 30.0f + 900.0f * random.nextFloat());
        setParameter(p, "lpf_freq", 500.0f + 19000.0f * random.nextFloat());
        setParameter(p, "tilt_eq", -12.0f + 24.0f * random.nextFloat());
        setParameter(p, "drive", random.nextFloat());
        setParameter(p, "dream", random.nextFloat());
        setParameter(p, "derez", random.nextFloat());
        setParameter(p, "ascend", random.nextFloat());
        setParameter(p, "descend", random.nextFloat());
        if (block % 40 == 0)
        {
            // Every 40 blocks char_order steps through its six values and filter_path flips;
            // dream_path flips every 80 blocks.
            setParameter(p, "char_order", static_cast<float>((block / 40) % 6));
            setParameter(p, "filter_path", (block / 40) % 2 == 0 ? 1.0f : 0.0f);
            setParameter(p, "dream_path", (block / 80) % 2 == 0 ? 1.0f : 0.0f);
        }
        // High quality is on for blocks 30 to 59, 90 to 119 and so on; the true-peak ceiling for
        // blocks 50 to 99, 150 to 199 and so on.
        p.highQuality = (block / 30) % 2 == 1;
        p.truePeakCeiling = (block / 50) % 2 == 1;
        p.timerCallback();

        const int n = 1 + random.nextInt(512);
        // The final argument, avoiding reallocation, keeps the 2 by 512 storage when n shrinks.
        buffer.setSize(2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample(c, i, random.nextFloat() - 0.5f);

        // Bypassed for blocks 25 to 49, 100 to 124, 175 to 199 and 250 to 274.
        const bool bypassed = (block / 25) % 3 == 1;
        // Opened after the parameter moves and the fill, so only the callback's own allocations
        // are counted.
        velmora::test::AllocationScope scope;
        if (bypassed)
            p.processBlockBypassed(buffer, midi);
        else
            p.processBlock(buffer, midi);
        ASSERT_EQ(scope.count(), 0u) << (bypassed ? "processBlockBypassed" : "processBlock") << " allocated in block "
                                     << block;
    }
}

INSTANTIATE_TEST_SUITE_P(AllRoutings, AudioThread,
                         testing::Values(Routing { 0, true }, Routing { 0, false }, Routing { 1, true },
                                         Routing { 1, false }, Routing { 2, true }, Routing { 2, false }),
                         [](const auto& testInfo)
                         {
                             return std::string(testInfo.param.charPos == 0   ? "First"
                                                : testInfo.param.charPos == 1 ? "Middle"
                                                                              : "Last") +
                                    (testInfo.param.shimmerPath ? "ShimmerIntoReverb" : "ShimmerOnTop");
                         });
} // namespace
