/*
 * Tests the bridge calls that turn JSON sent by the editor's web page into changes on a fresh
 * VelmoraProcessor. Each test parses the page's text with juce::JSON, hands it to one bridge
 * function, and reads the result back through the processor's parameters and atomics or through a
 * callback that stands in for the page or the system launcher. setRackOrder and loadPreset change
 * processor state and are checked for exactly which parameters, gestures and events move.
 * openExternalUrl and describeDpr are pure filters and formatters. makeInitialisationData is
 * checked for the exact key order the page receives at start-up.
 */
#include "support/HostLog.h"
#include "support/ProcessorHelpers.h"

#include "PluginProcessor.h"
#include "editor/bridge/InitialisationData.h"
#include "editor/bridge/PageRequests.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace velmora::test;
namespace bridge = velmora::bridge;

juce::var json(const char* text)
{
    // juce::JSON::fromString gives a void var when the text does not parse, so a malformed literal
    // here would quietly test the "not an object" path instead.
    return juce::JSON::fromString(text);
}

int indexOf(VelmoraProcessor& p, const char* id)
{
    // HostLog counts gestures by host index, not by id, so the tests translate ids through the
    // parameter's index before reading its counters.
    return p.apvts.getParameter(id)->getParameterIndex();
}

// ---- setRackOrder --------------------------------------------------------------

struct RackCase
{
    const char* payload;
    // Expected shimmer_path value after the call.
    float shimmerPath;
    // Expected char_pos value after the call, already clamped into 0..2.
    float charPos;
    // Expected routing word; in every case it equals 16 when the shimmer loop is on plus the
    // character position.
    std::int32_t routingCode;
};

class SetRackOrder : public testing::TestWithParam<RackCase>
{
};

TEST_P(SetRackOrder, SetsBothRoutingParametersAndTheRoutingWordAtOnce)
{
    // Worked case: shimmerLoop true with charPos 7 clamps the position to 2, so shimmer_path 1,
    // char_pos 2 and routing word 16 + 2 = 18.
    const auto& c = GetParam();
    VelmoraProcessor p;
    // Values are seeded away from every expected result (1, 1 and the matching word 17), so the
    // non-object cases can prove nothing was touched.
    setParameter(p, "shimmer_path", 1.0f);
    setParameter(p, "char_pos", 1.0f);
    p.routingCode = 17;

    bridge::setRackOrder(p, json(c.payload));

    EXPECT_EQ(parameterValue(p, "shimmer_path"), c.shimmerPath) << c.payload;
    EXPECT_EQ(parameterValue(p, "char_pos"), c.charPos) << c.payload;
    EXPECT_EQ(p.routingCode.load(), c.routingCode) << c.payload;
}

// A missing shimmerLoop means off and a missing charPos means 2, which is why "{}" gives 0, 2 and
// word 2; 1.9 truncates to 1, and the text "1" is read as the number 1.
INSTANTIATE_TEST_SUITE_P(Payloads, SetRackOrder,
                         testing::Values(RackCase { "{}", 0.0f, 2.0f, 2 },
                                         RackCase { R"({"shimmerLoop": true, "charPos": 7})", 1.0f, 2.0f, 18 },
                                         RackCase { R"({"shimmerLoop": false, "charPos": -3})", 0.0f, 0.0f, 0 },
                                         RackCase { R"({"shimmerLoop": true, "charPos": 0})", 1.0f, 0.0f, 16 },
                                         RackCase { R"({"charPos": 1.9})", 0.0f, 1.0f, 1 },
                                         // not an object: nothing at all changes
                                         RackCase { "5", 1.0f, 1.0f, 17 }, RackCase { "null", 1.0f, 1.0f, 17 },
                                         RackCase { R"("{}")", 1.0f, 1.0f, 17 }, RackCase { "[1, 2]", 1.0f, 1.0f, 17 },
                                         // numbers beyond an int are held at the ends, not cast
                                         RackCase { R"({"charPos": 1e20})", 0.0f, 2.0f, 2 },
                                         RackCase { R"({"charPos": -1e20})", 0.0f, 0.0f, 0 },
                                         RackCase { R"({"charPos": "1"})", 0.0f, 1.0f, 1 }));

TEST(SetRackOrderGestures, EachChangedParameterIsOneGestureAndRepeatsAreSilent)
{
    VelmoraProcessor p;
    HostLog host;
    // The log records every begin, end and value change the host would be told of, so counts below
    // are exactly what a host would see.
    p.addListener(&host);

    // The default order has the shimmer loop on, the character chain first.
    bridge::setRackOrder(p, json(R"({"shimmerLoop": false, "charPos": 1})"));
    // Both parameters differ from the default, so each gets exactly one gesture and the host sees
    // two changes in total.
    EXPECT_EQ(host.beginsByIndex[indexOf(p, "shimmer_path")], 1);
    EXPECT_EQ(host.beginsByIndex[indexOf(p, "char_pos")], 1);
    EXPECT_EQ(host.changes, 2);

    // The same order again: no gesture, no notification, but the routing
    // word is written, so a stale one is repaired at once.
    p.routingCode = 16;
    bridge::setRackOrder(p, json(R"({"shimmerLoop": false, "charPos": 1})"));
    EXPECT_EQ(host.beginsByIndex[indexOf(p, "shimmer_path")], 1);
    EXPECT_EQ(host.beginsByIndex[indexOf(p, "char_pos")], 1);
    EXPECT_EQ(host.changes, 2);
    // The word is rewritten from the requested order, 0 * 16 + 1, even though neither parameter
    // moved.
    EXPECT_EQ(p.routingCode.load(), 1);

    // Only what differs moves.
    bridge::setRackOrder(p, json(R"({"shimmerLoop": false, "charPos": 2})"));
    EXPECT_EQ(host.beginsByIndex[indexOf(p, "shimmer_path")], 1);
    // Only char_pos gets a second gesture; shimmer_path is unchanged, so its count stays at one.
    EXPECT_EQ(host.beginsByIndex[indexOf(p, "char_pos")], 2);
    EXPECT_EQ(host.changes, 3);
    // Every value change arrived between a begin and an end, and every begin was closed.
    EXPECT_EQ(host.changesOutsideGestures, 0);
    EXPECT_EQ(host.ends, host.begins);
    // host is declared after p and so is destroyed first; detaching here keeps p from holding a
    // listener that no longer exists.
    p.removeListener(&host);
}

// ---- loadPreset ----------------------------------------------------------------

struct PresetCase
{
    const char* payload;
    // The index loadPreset should return, or nullopt when the payload is to be refused with no
    // change at all.
    std::optional<int> loads;
};

class LoadPreset : public testing::TestWithParam<PresetCase>
{
};

TEST_P(LoadPreset, LoadsInRangeIndicesAndTellsThePageHissThenIndex)
{
    const auto& c = GetParam();
    VelmoraProcessor p;
    // Seeds state that no factory preset is assumed to share, so a refused payload can be shown to
    // leave the expanse value, index and hiss flag as they were.
    setParameter(p, "expanse", 39.0f);
    p.presetIndex = 11;
    p.hissEnabled = false;
    std::vector<std::pair<juce::String, juce::var>> events;

    // The lambda records each event the page would receive, in order, as a name and value.
    const auto loaded = bridge::loadPreset(p, json(c.payload),
                                           [&](const juce::Identifier& e, const juce::var& v)
                                           { events.emplace_back(e.toString(), v); });

    EXPECT_EQ(loaded, c.loads) << c.payload;
    if (!c.loads)
    {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(p.presetIndex, 11);
        EXPECT_EQ(parameterValue(p, "expanse"), 39.0f);
        return;
    }

    // The loaded preset's own table row supplies the expected hiss flag and expanse value.
    const auto& preset = PresetManager::getFactoryPresets()[static_cast<std::size_t>(*c.loads)];
    EXPECT_EQ(p.presetIndex, *c.loads);
    EXPECT_EQ(p.hissEnabled, preset.hiss);
    // A tolerance is used since the value is read back through the parameter rather than compared
    // with the table directly.
    EXPECT_NEAR(parameterValue(p, "expanse"), preset.exp, 1e-3f);
    ASSERT_EQ(events.size(), 2u);
    // Order is part of the contract: the hiss event comes first, then the preset index.
    EXPECT_EQ(events[0].first, "hissChanged");
    EXPECT_EQ(events[0].second, juce::var(preset.hiss));
    EXPECT_EQ(events[1].first, "presetChanged");
    EXPECT_EQ(events[1].second, juce::var(*c.loads));
}

// 23 factory presets give the valid range 0..22; 21.9 truncates to 21; numbers and numeric text
// beyond an int's range are refused outright instead of wrapping into that range.
INSTANTIATE_TEST_SUITE_P(Payloads, LoadPreset,
                         testing::Values(PresetCase { "0", 0 }, PresetCase { "22", 22 }, PresetCase { "3", 3 },
                                         PresetCase { "23", std::nullopt }, PresetCase { "-1", std::nullopt },
                                         // the framework's conversions: null, false and text that is
                                         // not a number are 0; "5" is 5
                                         PresetCase { "null", 0 }, PresetCase { "false", 0 },
                                         PresetCase { R"("5")", 5 }, PresetCase { R"("soft")", 0 },
                                         PresetCase { "21.9", 21 },
                                         // beyond an int: ignored, not cast
                                         PresetCase { "1e20", std::nullopt }, PresetCase { "-1e20", std::nullopt },
                                         PresetCase { R"("99999999999999999999")", std::nullopt }));

TEST(LoadPresetWithoutAPage, LoadsAndSendsNothing)
{
    VelmoraProcessor p;
    // This overload takes the index directly and a null event callback; the preset still loads and
    // no event is attempted.
    EXPECT_EQ(bridge::loadPreset(p, 4, nullptr), 4);
    EXPECT_EQ(p.presetIndex, 4);
}

// ---- openExternalUrl -----------------------------------------------------------

struct UrlCase
{
    const char* payload;
    // Whether the opener callback should be called once with the unchanged URL.
    bool opens;
};

class OpenExternalUrl : public testing::TestWithParam<UrlCase>
{
};

TEST_P(OpenExternalUrl, OpensOnlyThePagesOfTheProductsSite)
{
    const auto& c = GetParam();
    juce::StringArray opened;
    // The opener is injected, so nothing is launched; the test only sees which URL would have been
    // passed on.
    bridge::openExternalUrl(json(c.payload), [&](const juce::String& url) { opened.add(url); });
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.payload;
    if (c.opens)
    {
        // An accepted URL is passed on exactly as the page sent it, escapes and fragment included.
        EXPECT_EQ(opened[0], json(c.payload)["url"].toString());
    }
}

// Accepted: lowercase https, the site's host or its www form, then a slash. Refused: no trailing
// slash, plain http, uppercase scheme, the host as a prefix or suffix of another host or buried in
// a path, leading space, and any quote, dollar, backtick, space or newline that a shell would act
// on. Non-object payloads and a non-string url are refused as well.
INSTANTIATE_TEST_SUITE_P(
    Payloads, OpenExternalUrl,
    testing::Values(UrlCase { R"({"url": "https://velmora.audio/"})", true },
                    UrlCase { R"({"url": "https://www.velmora.audio/manual?v=1.0.0#presets"})", true },
                    UrlCase { R"({"url": "https://velmora.audio/a%20b"})", true },
                    UrlCase { R"({"url": "https://velmora.audio"})", false },
                    UrlCase { R"({"url": "http://velmora.audio/"})", false },
                    UrlCase { R"({"url": "HTTPS://velmora.audio/"})", false },
                    UrlCase { R"({"url": "https://velmora.audio.evil.example/"})", false },
                    UrlCase { R"({"url": "https://evil.example/https://velmora.audio/"})", false },
                    UrlCase { R"({"url": "https://velmora.audioevil.example/"})", false },
                    UrlCase { R"({"url": " https://velmora.audio/"})", false },
                    // the system's launcher reads the URL through a shell
                    UrlCase { R"({"url": "https://velmora.audio/\"; touch /tmp/x; \""})", false },
                    UrlCase { R"j({"url": "https://velmora.audio/$(touch /tmp/x)"})j", false },
                    UrlCase { R"({"url": "https://velmora.audio/`id`"})", false },
                    UrlCase { R"({"url": "https://velmora.audio/a b"})", false },
                    UrlCase { R"({"url": "https://velmora.audio/\nx"})", false },
                    UrlCase { R"("https://velmora.audio/")", false }, UrlCase { R"({"url": 5})", false },
                    UrlCase { "null", false }, UrlCase { "{}", false }));

// ---- logDpr --------------------------------------------------------------------

TEST(DprReport, DescribesThePageAndThePrimaryDisplay)
{
    juce::Displays::Display display;
    // Scale 1.5 prints with three decimals as 1.500, and the user area prints as x y width height
    // separated by spaces.
    display.scale = 1.5;
    display.userArea = { 0, 27, 1920, 1053 };

    EXPECT_EQ(bridge::describeDpr("dpr=2 w=1000", &display),
              "DPR js=dpr=2 w=1000 systemScale=1.500 systemArea=0 27 1920 1053");
    // With no display both system fields print "?", while the page's own text is still echoed
    // after "js=".
    EXPECT_EQ(bridge::describeDpr("dpr=1", nullptr), "DPR js=dpr=1 systemScale=? systemArea=?");
}

// ---- initialisation data ---------------------------------------------------------

TEST(InitialisationData, CarriesThePageFieldsPresetsAndParameterIndicesInOrder)
{
    VelmoraProcessor p;
    // Every page flag is given a value that differs from its neighbour's, so two keys that swapped
    // their sources would show up as a failure.
    p.hissEnabled = true;
    p.presetIndex = 7;
    p.advancedOpen = true;
    p.autoGainEnabled = true;
    p.ascendDescendLinked = false;
    p.truePeakCeiling = true;

    // With nullptr as the second argument systemDpr comes out as 1.0, as checked below.
    const auto data = bridge::makeInitialisationData(p, nullptr);

    juce::StringArray keys;
    // The data is an ordered list of pairs, and the page relies on that order, so the keys are
    // compared as one joined string.
    for (const auto& [key, value] : data)
        keys.add(key);
    EXPECT_EQ(keys.joinIntoString(","), "hissEnabled,presetNames,presetFolders,presetIndex,systemDpr,pluginVersion,"
                                        "buildChannel,advancedOpen,autoGainEnabled,ascendDescendLinked,highQuality,"
                                        "truePeak,paramIndices");

    // The map is only for lookup; the order check above already shows the thirteen keys are
    // distinct.
    std::map<juce::String, juce::var> byKey(data.begin(), data.end());
    EXPECT_EQ(byKey["hissEnabled"], juce::var(true));
    EXPECT_EQ(byKey["presetIndex"], juce::var(7));
    EXPECT_EQ(byKey["systemDpr"], juce::var(1.0));
    EXPECT_EQ(byKey["pluginVersion"], juce::var(JucePlugin_VersionString)); // the build's one version number
    EXPECT_EQ(byKey["buildChannel"], juce::var("stable"));
    EXPECT_EQ(byKey["advancedOpen"], juce::var(true));
    EXPECT_EQ(byKey["autoGainEnabled"], juce::var(true));
    EXPECT_EQ(byKey["ascendDescendLinked"], juce::var(false));
    // highQuality was never set on this fresh instance, so its default false is sent.
    EXPECT_EQ(byKey["highQuality"], juce::var(false));
    EXPECT_EQ(byKey["truePeak"], juce::var(true));

    const auto* names = byKey["presetNames"].getArray();
    const auto* folders = byKey["presetFolders"].getArray();
    ASSERT_NE(names, nullptr);
    ASSERT_NE(folders, nullptr);
    // 23 names and folders, matching the 0..22 range that loadPreset accepts.
    ASSERT_EQ(names->size(), 23);
    ASSERT_EQ(folders->size(), 23);
    // Folder names come from a PresetManager instance, while names come from the static factory
    // table.
    PresetManager presets;
    for (int i = 0; i < 23; ++i)
    {
        EXPECT_EQ((*names)[i].toString(),
                  juce::String(PresetManager::getFactoryPresets()[static_cast<std::size_t>(i)].name));
        EXPECT_EQ((*folders)[i].toString(), presets.getPresetFolder(i));
    }
    EXPECT_EQ((*folders)[0].toString(), "") << "the first preset sits outside any folder";

    const auto& indices = byKey["paramIndices"];
    // Every ordered id maps to its host index; mix is first at 0 and char_order is last at 30.
    for (const auto* id : velmora::params::kOrderedIds)
        EXPECT_EQ(indices[id], juce::var(p.apvts.getParameter(id)->getParameterIndex())) << id;
    EXPECT_EQ(indices["mix"], juce::var(0));
    EXPECT_EQ(indices["char_order"], juce::var(30));
}

TEST(InitialisationData, HoldsAStoredPresetIndexInsideTheTable)
{
    // The stored index is held inside 0..22 before sending: anything above 22, however large,
    // sends 22, and anything below zero, even INT_MIN, sends 0.
    for (const auto& [stored, sent] : { std::pair { 22, 22 }, { 23, 22 }, { 99999, 22 }, { -1, 0 }, { INT_MIN, 0 } })
    {
        VelmoraProcessor p;
        p.presetIndex = stored;
        const auto data = bridge::makeInitialisationData(p, nullptr);
        // Index 3 is presetIndex, by the key order checked in the test above.
        EXPECT_EQ(data[3].second, juce::var(sent)) << stored;
    }
}
} // namespace
