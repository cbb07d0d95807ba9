#include "support/ProcessorHelpers.h"
#include "support/TestData.h"

#include "GainTravel.h"
#include "ParameterTable.h"
#include "ParameterText.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace velmora::params;

// The cases the page's readouts and parsers are held to as well
// (webui/tests/parameterText.test.ts): a value reads the same, and a text
// means the same, in a host, in the tool and on the page.
juce::var textCases(const char* group)
{
    static const juce::var cases = juce::JSON::parse(velmora::test::testData("parameter-text-cases.json"));
    return cases[group];
}

std::string utf8(const juce::var& v)
{
    return v.toString().toStdString();
}

TEST(SharedTextCases, ValuesReadAsOnThePage)
{
    for (const char* group : { "shown", "shownHostOnly" })
        for (const auto& c : *textCases(group).getArray())
            EXPECT_EQ(valueToText(utf8(c[0]), static_cast<float>(c[1])), utf8(c[2]))
                << utf8(c[0]) << " at " << c[1].toString();
}

TEST(SharedTextCases, TypedTextsMeanWhatThePageTakesThemFor)
{
    for (const char* group : { "typed", "typedHostOnly" })
        for (const auto& c : *textCases(group).getArray())
        {
            const auto id = utf8(c[0]), text = utf8(c[1]);
            const auto value = textToValue(id, text);
            ASSERT_TRUE(value.has_value()) << id << " " << text;
            const double expected = c[2];
            EXPECT_NEAR(*value, expected, 1e-6 * std::max(1.0, std::abs(expected))) << id << " " << text;
        }
}

TEST(SharedTextCases, TextsNamingNoValueGiveNone)
{
    for (const auto& c : *textCases("refused").getArray())
        EXPECT_FALSE(textToValue(utf8(c[0]), utf8(c[1])).has_value()) << utf8(c[0]) << " " << utf8(c[1]);
    EXPECT_FALSE(textToValue("char_order", "Drive Derez").has_value());
    EXPECT_FALSE(textToValue("no_such_parameter", "1").has_value());
}

// A whole percentage typed into a host reads back as typed, through the
// parameter's grid: the square law of the mix once lost one (15 % read 14 %).
// 1 % and 2 % lie between the grid's 0 and 0.001 (0 % and 3 %).
TEST(SharedTextCases, EveryWholeMixPercentageTheGridCanShowRoundTrips)
{
    VelmoraProcessor p;
    auto* mix = p.apvts.getParameter("mix");
    for (int percent = 0; percent <= 100; ++percent)
    {
        if (percent == 1 || percent == 2)
            continue;
        const auto text = std::to_string(percent) + "%";
        mix->setValueNotifyingHost(mix->getValueForText(text));
        EXPECT_EQ(mix->getCurrentValueAsText().toStdString(), text);
    }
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
