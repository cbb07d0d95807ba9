// What a host holds for each parameter: the format wrappers tell it of a
// value only through the parameter's listeners, so what the listeners hear
// is what the host ends up with.
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace velmora::test;

// Hears every parameter as a format wrapper does: the last value announced
// for each, by index.
class HostStandIn final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostStandIn(VelmoraProcessor& p) : processor(p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener(this);
    }
    ~HostStandIn() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener(this);
    }

    // As VST3 and LV2 hosts set values: normalised, through the parameter.
    void set(const char* id, float normalised) { processor.apvts.getParameter(id)->setValueNotifyingHost(normalised); }

    std::map<int, float> heard;

private:
    void parameterValueChanged(int index, float value) override { heard[index] = value; }
    void parameterGestureChanged(int, bool) override {}

    VelmoraProcessor& processor;
};

void runBlock(VelmoraProcessor& p)
{
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
}

// Switches and lists set between their steps, in both directions of
// rounding, and the continuous ones set off their grid.
const std::map<const char*, float> kBetweenSteps { { "filter_path", 0.35f }, { "shimmer_path", 0.73f },
                                                   { "dream_path", 0.49f },  { "char_pos", 0.3f },
                                                   { "char_order", 0.55f },  { "mix", 0.123456f } };

// A running instance whose host has just set every value of kBetweenSteps.
class HostValues : public testing::Test
{
protected:
    void SetUp() override
    {
        prepare(p, 48000.0, 64);
        for (const auto& [id, value] : kBetweenSteps)
            host.set(id, value);
        host.heard.clear();
    }

    VelmoraProcessor p;
    HostStandIn host { p };
};

TEST_F(HostValues, AfterARestoreTheHostHearsEveryStoredValueExactly)
{
    VelmoraProcessor saved;
    setParameter(saved, "filter_path", 0.0f);
    setParameter(saved, "shimmer_path", 1.0f);
    setParameter(saved, "char_pos", 1.0f);
    loadState(p, saveState(saved));

    for (auto* parameter : p.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        ASSERT_NE(ranged, nullptr);
        const auto id = ranged->getParameterID();
        const auto stored = saved.apvts.getParameter(id)->getValue();
        EXPECT_EQ(parameter->getValue(), stored) << id;
        ASSERT_EQ(host.heard.count(parameter->getParameterIndex()), 1u) << id << " was not announced";
        EXPECT_EQ(host.heard[parameter->getParameterIndex()], stored) << id;
    }
}

TEST_F(HostValues, ASwitchOrListSetBetweenStepsIsAnnouncedOnItsStepInTheNextBlock)
{
    runBlock(p);

    for (const auto& [id, value] : kBetweenSteps)
    {
        auto* parameter = p.apvts.getParameter(id);
        const auto onStep = parameter->convertTo0to1(parameter->convertFrom0to1(value));
        EXPECT_EQ(parameter->getValue(), onStep) << id;
        const bool discrete = parameter->isDiscrete();
        ASSERT_EQ(host.heard.count(parameter->getParameterIndex()), discrete ? 1u : 0u)
            << id << (discrete ? " was not announced on its step" : ": an automation value was sent back");
        if (discrete)
        {
            EXPECT_EQ(host.heard[parameter->getParameterIndex()], onStep) << id;
        }
    }

    // Once on its step, nothing more is sent; nor for a value set on a step.
    host.set("filter_path", 1.0f);
    host.heard.clear();
    runBlock(p);
    EXPECT_TRUE(host.heard.empty());
}

} // namespace
