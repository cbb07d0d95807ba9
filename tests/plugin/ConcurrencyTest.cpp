#include "support/ProcessorHelpers.h"

#include "PluginProcessor.h"
#include "RoutingCode.h"
#include "editor/bridge/MeterFeed.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

// The audio thread against the message thread, as a host runs them: one
// thread calls processBlock back to back while the test's own thread, the
// message thread, loads and saves states, applies presets, moves parameters
// and the routing, and reads the meters as the editor does. Under
// ThreadSanitizer (make test-tsan) any data race between them fails the test;
// in every build the audio must stay finite and each change must be heard.
namespace
{
using namespace velmora::test;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
// Generous: under ThreadSanitizer a block costs many times what it does in
// a release build, and the machine may be busy.
constexpr auto kPatience = std::chrono::seconds(120);

// A host's audio thread, without a host's pacing: noise in, processBlock,
// as fast as it goes, noting any output sample that is not finite.
class AudioThread
{
public:
    explicit AudioThread(VelmoraProcessor& processorToRun) : processor(processorToRun)
    {
        prepare(processor, kRate, kBlock);
        thread = std::thread([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    // True once the thread has finished `count` blocks more than it had
    // when asked, so that whatever was changed before the call has been
    // heard by at least count - 1 whole blocks.
    bool waitForBlocks(std::int64_t count)
    {
        std::unique_lock lock(mutex);
        const auto target = blocks.load() + count;
        return processed.wait_for(lock, kPatience, [&] { return blocks.load() >= target; });
    }

    // Waits, block by block, for a condition on what the message thread
    // can see; false if it never holds.
    template <typename Condition>
    bool waitUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!condition())
            if (std::chrono::steady_clock::now() > deadline || !waitForBlocks(1))
                return false;
        return true;
    }

    bool allOutputFinite() const { return !nonFinite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        juce::Random random(20261213);
        while (!stop)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample(c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);

            processor.processBlock(buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    if (!std::isfinite(buffer.getSample(c, i)))
                        nonFinite = true;
            {
                const std::lock_guard lock(mutex);
                ++blocks;
            }
            processed.notify_all();
        }
    }

    VelmoraProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<bool> nonFinite { false };
    std::atomic<std::int64_t> blocks { 0 };
    std::mutex mutex;
    std::condition_variable processed;
    std::thread thread;
};

// A saved state in which the output is silent, or the dry input alone.
juce::MemoryBlock stateWith(float mix, float outputGain)
{
    VelmoraProcessor source;
    setParameter(source, "mix", mix);
    setParameter(source, "output_gain", outputGain);
    return saveState(source);
}

class WhileAudioRuns : public testing::Test
{
protected:
    // The editor's reading of the meters, with its reset of a stale feed.
    float outputMeter()
    {
        const auto payload = velmora::feed::nextMeters(p.analysis, watch, juce::Time::getMillisecondCounter());
        return static_cast<float>(payload["outL"]);
    }

    VelmoraProcessor p;
    velmora::feed::HeartbeatWatch watch;
};

TEST_F(WhileAudioRuns, StatesLoadBetweenBlocksAndAreHeard)
{
    const auto silent = stateWith(0.0f, 0.0f);
    const auto dry = stateWith(0.0f, 0.909f);
    AudioThread audio(p);

    for (int round = 0; round < 6; ++round)
    {
        loadState(p, silent);
        EXPECT_EQ(parameterValue(p, "output_gain"), 0.0f);
        ASSERT_TRUE(audio.waitUntil([&] { return p.analysis.outL.load() < 1e-3f; })) << "round " << round;

        loadState(p, dry);
        EXPECT_NEAR(parameterValue(p, "output_gain"), 0.909f, 1e-6f);
        ASSERT_TRUE(audio.waitUntil([&] { return outputMeter() > 0.05f; })) << "round " << round;

        // A host saves its session while the transport runs.
        EXPECT_GT(saveState(p).getSize(), 0u);
    }
    EXPECT_TRUE(audio.allOutputFinite());
}

// Some hosts restore a state from a thread of their own, while the editor
// reads the meters on the message thread.
TEST_F(WhileAudioRuns, AStateLoadedFromAHostThreadIsHeard)
{
    const auto silent = stateWith(0.0f, 0.0f);
    const auto dry = stateWith(0.0f, 0.909f);
    AudioThread audio(p);

    for (int round = 0; round < 3; ++round)
    {
        std::thread([&] { loadState(p, silent); }).join();
        ASSERT_TRUE(audio.waitUntil([&] { return p.analysis.outL.load() < 1e-3f; })) << "round " << round;

        std::thread host([&] { loadState(p, dry); });
        const bool heard = audio.waitUntil([&] { return outputMeter() > 0.05f; });
        host.join();
        ASSERT_TRUE(heard) << "round " << round;
        EXPECT_NEAR(parameterValue(p, "output_gain"), 0.909f, 1e-6f);
    }
    EXPECT_TRUE(audio.allOutputFinite());
}

TEST_F(WhileAudioRuns, EveryFactoryPresetAppliesWithItsRouting)
{
    AudioThread audio(p);
    for (int index = PresetManager::numFactoryPresets - 1; index >= 0; --index)
    {
        const auto& preset = PresetManager::getFactoryPresets()[static_cast<std::size_t>(index)];
        ASSERT_TRUE(PresetManager::applyFactoryPreset(p, index));
        p.timerCallback(); // the routing word follows the routing parameters here

        EXPECT_EQ(p.getCurrentProgram(), index);
        EXPECT_NEAR(parameterValue(p, "expanse"), preset.exp, 1e-3f) << preset.name;
        EXPECT_EQ(p.routingCode.load(),
                  velmora::routing_code::make(parameterValue(p, "shimmer_path"), parameterValue(p, "char_pos")))
            << preset.name;
        ASSERT_TRUE(audio.waitForBlocks(3)) << preset.name;
        EXPECT_GT(outputMeter(), 0.0f) << preset.name;
    }
    EXPECT_TRUE(audio.allOutputFinite());
}

TEST_F(WhileAudioRuns, ParameterAndRoutingMovesReachTheAudioThread)
{
    AudioThread audio(p);
    juce::Random random(7);
    for (int move = 0; move < 200; ++move)
    {
        for (const auto& spec : velmora::params::kParameterSpecs)
            if (random.nextInt(4) == 0)
                setParameter(p, spec.id, spec.min + random.nextFloat() * (spec.max - spec.min));
        p.timerCallback();
        if (move % 20 == 0)
        {
            ASSERT_TRUE(audio.waitForBlocks(1));
        }
    }

    // Then the dry signal alone, which the output meter must show.
    setParameter(p, "mix", 0.0f);
    setParameter(p, "output_gain", 0.909f);
    setParameter(p, "input_gain", 0.909f);
    EXPECT_TRUE(audio.waitUntil([&] { return outputMeter() > 0.05f; }));
    EXPECT_TRUE(audio.allOutputFinite());
}

// A host's own thread chooses programs while the message thread's timer
// runs and the audio plays: the last choice is what stays.
TEST_F(WhileAudioRuns, AProgramQueuedByAHostThreadIsAppliedByTheTimer)
{
    constexpr int kLast = 13;
    AudioThread audio(p);
    std::atomic<bool> hostDone { false };
    std::thread host(
        [&]
        {
            for (int round = 0; round < 40; ++round)
            {
                p.setCurrentProgram(round % PresetManager::numFactoryPresets);
                audio.waitForBlocks(1);
            }
            p.setCurrentProgram(kLast);
            hostDone = true;
        });
    bool audioRan = true;
    while (!hostDone && audioRan)
    {
        p.timerCallback();
        audioRan = audio.waitForBlocks(1);
    }
    host.join();
    ASSERT_TRUE(audioRan);
    p.timerCallback();

    EXPECT_EQ(p.getCurrentProgram(), kLast);
    EXPECT_NEAR(parameterValue(p, "expanse"), PresetManager::getFactoryPresets()[kLast].exp, 1e-3f);
    ASSERT_TRUE(audio.waitForBlocks(2));
    EXPECT_TRUE(audio.allOutputFinite());
}

} // namespace
