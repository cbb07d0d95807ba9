#include "support/ProcessorHelpers.h"

#include "GainTravel.h"
#include "ParameterTable.h"
#include "ParameterText.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace velmora::params;

// Values as the page reads them, both ways.
struct Readout
{
    const char* id;
    float value;
    const char* text;
};

class ParameterReadout : public testing::TestWithParam<Readout>
{
};

TEST_P(ParameterReadout, ReadsAsThePageAndBack)
{
    const auto c = GetParam();
    EXPECT_EQ(valueToText(c.id, c.value), c.text);
    const auto back = textToValue(c.id, c.text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(valueToText(c.id, *back), c.text) << "read back as " << *back;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParameterReadout,
    testing::Values(Readout { "hpf_freq", 300.0f, "300 Hz" }, Readout { "hpf_freq", 30.0f, "BYPASS" },
                    Readout { "hpf_freq", 1000.0f, "1.0 kHz" }, Readout { "lpf_freq", 4000.0f, "4.0 kHz" },
                    Readout { "lpf_freq", 20000.0f, "BYPASS" }, Readout { "lpf_freq", 500.0f, "500 Hz" },
                    Readout { "input_gain", 0.909f, "0 dB" }, Readout { "output_gain", 1.0f, "+6.0 dB" },
                    Readout { "output_gain", 0.0f, "-∞ dB" }, Readout { "input_gain", 0.818f, "-6.0 dB" },
                    Readout { "expanse", 3.99f, "4.0s" }, Readout { "expanse", 40.0f, "40s" },
                    Readout { "expanse", 0.0f, "BYPASSED" }, Readout { "mix", 0.164f, "40%" },
                    Readout { "mix", 1.0f, "100%" }, Readout { "dimension", 2.0f, "100%" },
                    Readout { "dimension", 5.0f, "500%" }, Readout { "dimension", 0.5f, "25%" },
                    Readout { "drive", 0.29f, "29%" }, Readout { "dream", 0.0f, "BYPASSED" },
                    Readout { "mod_rate", 1.0f, "1.00 Hz" }, Readout { "ducking_amount", 0.0f, "OFF" },
                    Readout { "ducking_amount", 0.5f, "18.0 dB" }, Readout { "tilt_eq", -3.0f, "-3.0 dB" },
                    Readout { "tilt_eq", 12.0f, "+12.0 dB" }, Readout { "gate", -81.0f, "OFF" },
                    Readout { "gate", -40.0f, "-40.0 dB" }, Readout { "wow_rate", 0.1f, "0.25 Hz" },
                    Readout { "wow_rnd", 1.0f, "50%" }, Readout { "wow_rnd", 4.0f, "100%" },
                    Readout { "hiss", 0.5f, "50%" }, Readout { "filter_path", 1.0f, "EFFECTS → FILTER" },
                    Readout { "shimmer_path", 0.0f, "REVERB → SHIMMER" }, Readout { "char_pos", 2.0f, "Last" },
                    Readout { "char_order", 2.0f, "Dream Drive Derez" }),
    [](const auto& testInfo)
    { return std::string(testInfo.param.id) + "_" + std::to_string(static_cast<int>(testInfo.index)); });

// What a user types into a host's field.
struct Typed
{
    const char* id;
    const char* text;
    float value;
};

class TypedIntoTheHost : public testing::TestWithParam<Typed>
{
};

TEST_P(TypedIntoTheHost, SetsTheValue)
{
    const auto c = GetParam();
    const auto value = textToValue(c.id, c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_NEAR(*value, c.value, 1e-4f * std::max(1.0f, std::abs(c.value))) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedIntoTheHost,
    testing::Values(Typed { "hpf_freq", "2k", 2000.0f }, Typed { "lpf_freq", "2.5 kHz", 2500.0f },
                    Typed { "lpf_freq", "900", 900.0f }, Typed { "lpf_freq", "bypass", 20000.0f },
                    Typed { "output_gain", "-6 dB", 54.0f / 66.0f }, Typed { "output_gain", "-6", 54.0f / 66.0f },
                    Typed { "input_gain", "-inf", 0.0f }, Typed { "expanse", "2.5 s", 2.5f },
                    Typed { "expanse", "500 ms", 0.5f }, Typed { "mix", "50%", 0.25f }, Typed { "drive", "35", 0.35f },
                    Typed { "dimension", "250%", 2.0f + 150.0f * 3.0f / 400.0f },
                    Typed { "ducking_amount", "9 dB", 0.25f }, Typed { "gate", "off", -81.0f },
                    Typed { "tilt_eq", "+2.5dB", 2.5f }, Typed { "wow_rate", "1 Hz", 0.4f },
                    Typed { "filter_path", "effects → filter", 1.0f }, Typed { "dream_path", "off", 0.0f },
                    Typed { "char_order", "derez dream drive", 5.0f }, Typed { "char_pos", "1", 1.0f },
                    // a typographic minus, a decimal comma
                    Typed { "output_gain", "\u22126 dB", 54.0f / 66.0f }, Typed { "lpf_freq", "2,5 kHz", 2500.0f }),
    [](const auto& testInfo)
    { return std::string(testInfo.param.id) + "_" + std::to_string(static_cast<int>(testInfo.index)); });

TEST(TypedIntoTheHost, TextNamingNoValueGivesNone)
{
    for (const auto* text : { "", "loud", "3 parsecs", "kHz" })
        EXPECT_FALSE(textToValue("hpf_freq", text).has_value()) << text;
    EXPECT_FALSE(textToValue("char_order", "Drive Derez").has_value());
    EXPECT_FALSE(textToValue("no_such_parameter", "1").has_value());
}

// Every parameter's readout survives a trip through its own text at both
// ends of its range and at its default: the text a host shows, typed back,
// shows the same.
TEST(ParameterReadout, EveryParameterRoundTripsAtItsEndsAndDefault)
{
    for (const auto& spec : kParameterSpecs)
        for (const float value : { spec.min, spec.max, spec.defaultValue })
        {
            const auto text = valueToText(spec.id, value);
            ASSERT_FALSE(text.empty()) << spec.id;
            const auto back = textToValue(spec.id, text);
            ASSERT_TRUE(back.has_value()) << spec.id << " " << text;
            EXPECT_EQ(valueToText(spec.id, *back), text) << spec.id << " at " << value;
        }
}

// Through the host-facing parameter objects: the texts are the readouts,
// and the ranges and normalisation are those automation was recorded with.
TEST(ParameterReadout, IsWhatTheHostsParameterObjectsShow)
{
    VelmoraProcessor p;
    const auto textAt = [&](const char* id, float value)
    {
        auto* parameter = p.apvts.getParameter(id);
        return parameter->getText(parameter->convertTo0to1(value), 32);
    };
    EXPECT_EQ(textAt("hpf_freq", 300.0f), "300 Hz");
    EXPECT_EQ(textAt("output_gain", static_cast<float>(gain_travel::kUnity)), "0 dB");
    EXPECT_EQ(textAt("gate", -81.0f), "OFF");
    EXPECT_EQ(textAt("shimmer_path", 1.0f), "SHIMMER → REVERB");
    EXPECT_EQ(textAt("char_order", 3.0f), "Dream Derez Drive");

    auto* gain = p.apvts.getParameter("output_gain");
    EXPECT_FLOAT_EQ(gain->convertFrom0to1(gain->getValueForText("0 dB")), 0.909f);
    EXPECT_NEAR(gain->getValueForText("-6 dB"), gain_travel::positionForValue(0.818), 1e-6);
    // The unity point of the gain travel sits three quarters along it.
    EXPECT_FLOAT_EQ(gain->convertTo0to1(0.909f), 0.75f);
    auto* hpf = p.apvts.getParameter("hpf_freq");
    EXPECT_FLOAT_EQ(hpf->convertFrom0to1(hpf->getValueForText("2k")), 1000.0f); // held at the top
    EXPECT_FLOAT_EQ(hpf->convertFrom0to1(hpf->getValueForText("250 Hz")), 250.0f);
    auto* shimmerPath = p.apvts.getParameter("shimmer_path");
    EXPECT_EQ(shimmerPath->getValueForText(juce::String::fromUTF8("REVERB → SHIMMER")), 0.0f);

    // Text that names no value leaves each parameter where it stands.
    gain->setValueNotifyingHost(gain->convertTo0to1(0.6f));
    EXPECT_FLOAT_EQ(gain->getValueForText("loud"), gain->getValue());
    EXPECT_FLOAT_EQ(hpf->getValueForText(""), hpf->getValue());
    shimmerPath->setValueNotifyingHost(1.0f);
    EXPECT_EQ(shimmerPath->getValueForText("sideways"), 1.0f);
}

} // namespace
