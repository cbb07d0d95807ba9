/*
 * Checks how VelmoraProcessor saves and restores its state: the byte envelope and one-line XML it
 * writes, round trips, migration of older documents, and blobs that must change nothing. Tests
 * drive the processor through the support helpers (saveState, loadState, wrapText, setParameter,
 * allParameterValues) and compare parameter maps with a tolerance scaled to each value.
 * Parameterised suites list loading cases, stored fixture files and unusable blobs; a case may
 * pre-set a fresh processor, loads, then checks parameters and PageFields. The unusable-blob cases
 * first play noise through the processor, so an unwanted reset of the engine shows as silence.
 */
#include "support/ProcessorHelpers.h"
#include "support/TestData.h"

#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "state/PageFields.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

namespace
{
using namespace velmora::test;
using velmora::state::PageFields;

// Used only to prepare PlayingProcessor and to size its noise and silence blocks.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Parameters round trip through the normalised range, so a skewed one may
// come back an ulp or two away.
void expectValue(VelmoraProcessor& p, const std::string& id, float expected)
{
    // The tolerance grows with the magnitude: for 0.3 it is 1e-5, for 12346 about 0.12, so large
    // frequency values get the same relative slack as small ones.
    EXPECT_NEAR(parameterValue(p, id), expected, 1e-5f * std::max(1.0f, std::abs(expected))) << id;
}

// Only the ids in `expected` are checked; at() throws if `actual` lacks one, and gtest reports
// that as a failure of the test.
void expectSameParameters(const std::map<std::string, float>& actual, const std::map<std::string, float>& expected)
{
    for (const auto& [id, value] : expected)
        EXPECT_NEAR(actual.at(id), value, 1e-5f * std::max(1.0f, std::abs(value))) << id;
}

// A value other than the default, inside the range, for every parameter.
void setEveryParameterAwayFromItsDefault(VelmoraProcessor& p)
{
    for (const auto& spec : velmora::params::kParameterSpecs)
    {
        // Float parameters go 10% up their range when the default lies above the minimum and 70%
        // up when it sits on it. For a 0 to 1 range with default 0.5 that is 0.1, and with default
        // 0 it is 0.7. Other kinds go to 0 when the default is at least 1, and otherwise to their
        // maximum.
        const float away = spec.kind == velmora::params::Kind::Float
                               ? spec.min + (spec.max - spec.min) * (spec.defaultValue > spec.min ? 0.1f : 0.7f)
                               : (spec.defaultValue >= 1.0f ? 0.0f : spec.max);
        setParameter(p, spec.id, away);
    }
}

// The expected XML in WritesTheEnvelopeAroundOneLineOfXml shows the member order: hissEnabled,
// presetIndex 17, autoGainEnabled, ascendDescendLinked, editorWidth 1234, editorHeight 777, then
// advancedOpen, highQuality and truePeak. Each of the first seven differs from the fields a bare
// document restores in the loading cases.
const PageFields kUnusualFields { false, 17, true, true, 1234, 777, true, true, true };

juce::MemoryBlock readFile(const juce::File& file)
{
    juce::MemoryBlock data;
    // A missing or unreadable file leaves the block empty, so callers check existence or size
    // before relying on the data.
    file.loadFileAsData(data);
    return data;
}

std::string textOf(const juce::MemoryBlock& blob)
{
    // Skips the eight-byte header (four magic bytes and a little-endian length) and drops the
    // closing zero, so a 100-byte blob yields 91 characters. The blob must hold at least those
    // nine bytes.
    return std::string(static_cast<const char*>(blob.getData()) + 8, blob.getSize() - 9);
}

// ---- saving -----------------------------------------------------------------

TEST(StateSaving, WritesTheEnvelopeAroundOneLineOfXml)
{
    VelmoraProcessor p;
    p.setPageFields(kUnusualFields);
    const auto blob = saveState(p);
    const auto* bytes = static_cast<const unsigned char*>(blob.getData());

    // Nine bytes is the header plus the closing zero, so anything larger carries text.
    ASSERT_GT(blob.getSize(), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "VC2!");
    // The length is stored little-endian: bytes 10 00 00 00 give 16. It counts only the text, not
    // the header or the closing zero.
    const auto length = static_cast<std::size_t>(bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24));
    EXPECT_EQ(length, blob.getSize() - 9);
    EXPECT_EQ(bytes[blob.getSize() - 1], 0);

    const auto text = textOf(blob);
    // The saved text must be one line with no embedded zero, because unwrapText ends the text at
    // its first zero.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // Page attributes come before paramSchema, in PageFields order. Schema 141 is the number the
    // loading cases treat as current, with no rescaling.
    EXPECT_TRUE(text.starts_with(std::string(kDeclaration) + "<VelmoraParameters hissEnabled=\"0\" presetIndex=\"17\" "
                                                             "autoGainEnabled=\"1\" ascendDescendLinked=\"1\" "
                                                             "editorWidth=\"1234\" editorHeight=\"777\" "
                                                             "advancedOpen=\"1\" highQuality=\"1\" truePeak=\"1\" "
                                                             "paramSchema=\"141\">"))
        << text.substr(0, 300);
    EXPECT_TRUE(text.ends_with("</VelmoraParameters>"));

    // Every id in kOrderedIds is written, not only those moved from their defaults.
    for (const auto* id : velmora::params::kOrderedIds)
        EXPECT_NE(text.find("<PARAM id=\"" + std::string(id) + "\" value=\""), std::string::npos) << id;
}

// The exact bytes of a fresh instance's state. To accept a deliberate change,
// run the test binary with VELMORA_REGENERATE_GOLDEN=1 and review the diff of
// tests/golden/fresh-state.bin.
TEST(StateSaving, AFreshInstanceSavesTheGoldenBlob)
{
    VelmoraProcessor p;
    const auto blob = saveState(p);
    const auto golden = testData("golden/fresh-state.bin");

    // With the variable set, the saved blob overwrites the golden file and the test is skipped
    // rather than passed, so a regeneration run never counts as a check.
    if (std::getenv("VELMORA_REGENERATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(golden.replaceWithData(blob.getData(), blob.getSize()));
        GTEST_SKIP() << "rewrote " << golden.getFullPathName();
    }

    ASSERT_TRUE(golden.existsAsFile()) << golden.getFullPathName();
    const auto expected = readFile(golden);
    // On a mismatch both texts are printed, so the difference can be read rather than compared
    // byte by byte.
    EXPECT_EQ(blob, expected) << "saved:\n" << textOf(blob) << "\ngolden:\n" << textOf(expected);
}

TEST(StateSaving, ReplacesWhatTheDestinationHeld)
{
    VelmoraProcessor p;
    // The destination already holds five thousand zero bytes. Equality with a plain save shows
    // that getStateInformation replaces the block rather than appending to it.
    juce::MemoryBlock destination(5000, true);
    p.getStateInformation(destination);
    EXPECT_EQ(destination, saveState(p));
}

// ---- round trips --------------------------------------------------------------

TEST(StateRoundTrip, AFreshInstanceIsReproducedInAChangedOne)
{
    // The blob comes from defaults while the target has every parameter and page field moved, so
    // any value the load leaves untouched shows as a mismatch.
    VelmoraProcessor fresh;
    const auto defaults = allParameterValues(fresh);
    const auto blob = saveState(fresh);

    VelmoraProcessor other;
    setEveryParameterAwayFromItsDefault(other);
    other.setPageFields(kUnusualFields);
    loadState(other, blob);

    expectSameParameters(allParameterValues(other), defaults);
    EXPECT_EQ(other.getPageFields(), fresh.getPageFields());
}

TEST(StateRoundTrip, EveryParameterAndPageFieldSurvives)
{
    VelmoraProcessor source;
    setEveryParameterAwayFromItsDefault(source);
    source.setPageFields(kUnusualFields);
    // Read back after setting, so the expectation holds what the parameters actually stored, not
    // what was asked for.
    const auto values = allParameterValues(source);
    const auto blob = saveState(source);

    VelmoraProcessor restored;
    loadState(restored, blob);
    expectSameParameters(allParameterValues(restored), values);
    EXPECT_EQ(restored.getPageFields(), kUnusualFields);

    // And saving again gives the same bytes: loading adds nothing.
    EXPECT_EQ(saveState(restored), blob);
}

// ---- loading older and odd states -------------------------------------------

struct LoadCase
{
    // Becomes the gtest case name through the generator passed to INSTANTIATE_TEST_SUITE_P, so it
    // may contain only letters, digits and underscores.
    const char* name;
    std::string document; // the text after the declaration
    // Parameters checked after loading; ids not listed are not checked.
    std::map<std::string, float> expected;
    // Runs on the fresh processor before the load, so a case can show whether loading keeps or
    // replaces a current value.
    std::function<void(VelmoraProcessor&)> before = {};
    // When empty, page fields are not checked.
    std::optional<PageFields> fields = std::nullopt;
};

class StateLoading : public testing::TestWithParam<LoadCase>
{
};

// Out-of-range and unreadable values end up in range: gate -100 gives -81, char_order 9 gives 5,
// char_pos -3 gives 0, mix inf gives 1, tilt_eq -inf gives -12, expanse 1e999 gives 40 and
// hpf_freq garbage gives 30. A value with trailing junk such as 12345.6abc still loads, as 12346.
TEST_P(StateLoading, GivesTheMigratedValues)
{
    // In EscapedTextIsUnderstood, references resolve inside an id as well as a value (m&#105;x
    // names mix). Single quotes and a PARAM with an end tag also work, and the PARAM inside CDATA
    // is only text, so mix stays 0.25, not 1.
    const auto& c = GetParam();
    VelmoraProcessor p;
    if (c.before)
        c.before(p);
    // The declaration is prepended here, so each case writes only the root element and its
    // contents.
    loadState(p, wrapText(std::string(kDeclaration) + c.document));

    for (const auto& [id, value] : c.expected)
        expectValue(p, id, value);
    // A PageFields braced with seven values leaves its remaining members at their default
    // initialisers, so several cases spell out only the first seven.
    if (c.fields)
    {
        // In PageAttributesAreReadAsLeadingIntegers, " 7abc" reads as 7; "yes", "" and "0x1" read
        // as 0 (false); "2" reads as true; and 99999999999 saturates to INT_MAX.
        EXPECT_EQ(p.getPageFields(), *c.fields);
    }
}

// Builds self-closing PARAM elements in the order given: params({{"mix","0.3"}}) gives <PARAM
// id="mix" value="0.3"/>. The order matters for the duplicate cases.
std::string params(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    std::string s;
    for (const auto& [id, value] : pairs)
        s += std::string("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
    return s;
}

// Returns a `before` hook that sets hiss to the captured value, for cases that check whether a
// load keeps the current hiss.
const auto kHissAt = [](float hiss) { return [hiss](VelmoraProcessor& p) { setParameter(p, "hiss", hiss); }; };

INSTANTIATE_TEST_SUITE_P(
    Cases, StateLoading,
    testing::Values(
        LoadCase { "NoPageAttributesMeansHissOnAndEverythingElseOff",
                   "<VelmoraParameters paramSchema=\"141\">" + params({ { "mix", "0.3" } }) + "</VelmoraParameters>",
                   { { "mix", 0.3f } },
                   [](VelmoraProcessor& p) { p.setPageFields(kUnusualFields); },
                   PageFields { true, 0, false, false, 0, 0, false } },
        LoadCase { "TheEngineSwitchesComeBackOn",
                   "<VelmoraParameters paramSchema=\"141\" highQuality=\"1\" truePeak=\"1\">" +
                       params({ { "mix", "0.3" } }) + "</VelmoraParameters>",
                   { { "mix", 0.3f } },
                   {},
                   PageFields { true, 0, false, false, 0, 0, false, true, true } },
        LoadCase { "UnnumberedStateRescalesHissAndSaturation",
                   "<VelmoraParameters>" + params({ { "hiss", "0" }, { "saturation", "0.5" } }) +
                       "</VelmoraParameters>",
                   { { "hiss", 1.0f }, { "saturation", 0.75f } } },
        LoadCase { "CurrentSchemaKeepsHissAndSaturation",
                   "<VelmoraParameters paramSchema=\"141\">" + params({ { "hiss", "0" }, { "saturation", "0.5" } }) +
                       "</VelmoraParameters>",
                   { { "hiss", 0.0f }, { "saturation", 0.5f } } },
        LoadCase { "AnOlderSchemaNumberIsRescaled",
                   "<VelmoraParameters paramSchema=\"140\">" + params({ { "hiss", "0.2" }, { "saturation", "0" } }) +
                       "</VelmoraParameters>",
                   { { "hiss", 0.6f }, { "saturation", 1.0f } } },
        LoadCase { "AnOldScaledStateWithoutHissGetsFullHiss",
                   "<VelmoraParameters>" + params({ { "mix", "0.2" } }) + "</VelmoraParameters>",
                   { { "hiss", 1.0f } },
                   kHissAt(0.3f) },
        LoadCase { "ACurrentStateWithoutHissKeepsTheCurrentHiss",
                   "<VelmoraParameters paramSchema=\"141\">" + params({ { "mix", "0.2" } }) + "</VelmoraParameters>",
                   { { "hiss", 0.3f } },
                   kHissAt(0.3f) },
        LoadCase { "MissingRoutingParametersMeanCharacterLastAndShimmerOnTop",
                   "<VelmoraParameters paramSchema=\"141\">" + params({ { "mix", "0.2" } }) + "</VelmoraParameters>",
                   { { "shimmer_path", 0.0f }, { "char_pos", 2.0f }, { "derez", 0.0f }, { "char_order", 0.0f } },
                   [](VelmoraProcessor& p)
                   {
                       // Values away from what the load must restore: a schema-141 document
                       // lacking these four ids still sets shimmer_path 0, char_pos 2, derez 0 and
                       // char_order 0.
                       setParameter(p, "shimmer_path", 1.0f);
                       setParameter(p, "char_pos", 0.0f);
                       setParameter(p, "derez", 0.5f);
                       setParameter(p, "char_order", 3.0f);
                   } },
        LoadCase { "TheFormerRootTag",
                   "<OstrelParameters>" +
                       params({ { "immersion", "0.42" }, { "distance", "3.5" }, { "glow", "0.61" } }) +
                       "</OstrelParameters>",
                   { { "mix", 0.42f }, { "dimension", 3.5f }, { "drive", 0.61f } } },
        LoadCase { "TheFormerRootTagInCapitals",
                   "<OSTRELPARAMETERS>" +
                       params({ { "immersion", "0.42" }, { "distance", "3.5" }, { "glow", "0.61" } }) +
                       "</OSTRELPARAMETERS>",
                   { { "mix", 0.42f }, { "dimension", 3.5f }, { "drive", 0.61f } } },
        LoadCase { "TheFormerRootTagInLowerCase",
                   "<ostrelparameters>" +
                       params({ { "immersion", "0.42" }, { "distance", "3.5" }, { "glow", "0.61" } }) +
                       "</ostrelparameters>",
                   { { "mix", 0.42f }, { "dimension", 3.5f }, { "drive", 0.61f } } },
        LoadCase { "TodaysRootTagInAnyCase",
                   "<velmoraPARAMETERS paramSchema=\"141\">" + params({ { "mix", "0.33" } }) + "</velmoraPARAMETERS>",
                   { { "mix", 0.33f } } },
        LoadCase { "DriftModBecomesDream",
                   "<VelmoraParameters paramSchema=\"141\">" + params({ { "drift_mod", "0.11" } }) +
                       "</VelmoraParameters>",
                   { { "dream", 0.11f } } },
        LoadCase { "ReverieModBecomesDream",
                   "<VelmoraParameters paramSchema=\"141\">" + params({ { "reverie_mod", "0.22" } }) +
                       "</VelmoraParameters>",
                   { { "dream", 0.22f } } },
        LoadCase { "DriftBecomesDream",
                   "<VelmoraParameters paramSchema=\"141\">" + params({ { "drift", "0.33" } }) + "</VelmoraParameters>",
                   { { "dream", 0.33f } } },
        LoadCase { "ALaterDuplicateWins",
                   "<VelmoraParameters paramSchema=\"141\">" +
                       params({ { "drift", "0.2" }, { "drift_mod", "0.7" }, { "mix", "0.9" }, { "mix", "0.4" } }) +
                       "</VelmoraParameters>",
                   { { "dream", 0.7f }, { "mix", 0.4f } } },
        LoadCase { "ARenamedIdentifierIsNotRescaled",
                   "<VelmoraParameters>" + params({ { "glow", "0" }, { "hiss", "0.5" } }) + "</VelmoraParameters>",
                   { { "drive", 0.0f }, { "hiss", 0.75f } } },
        LoadCase { "ValuesOutsideTheirRangesAreBroughtIn",
                   "<VelmoraParameters paramSchema=\"141\">" +
                       params({ { "gate", "-100" },
                                { "char_order", "9" },
                                { "char_pos", "-3" },
                                { "hpf_freq", "garbage" },
                                { "mix", "inf" },
                                { "tilt_eq", "-inf" },
                                { "expanse", "1e999" },
                                { "lpf_freq", "12345.6abc" } }) +
                       "</VelmoraParameters>",
                   { { "gate", -81.0f },
                     { "char_order", 5.0f },
                     { "char_pos", 0.0f },
                     { "hpf_freq", 30.0f },
                     { "mix", 1.0f },
                     { "tilt_eq", -12.0f },
                     { "expanse", 40.0f },
                     { "lpf_freq", 12346.0f } } },
        LoadCase { "AValueThatIsNotANumberKeepsTheCurrentValue",
                   "<VelmoraParameters paramSchema=\"141\">" +
                       params({ { "dimension", "nan" }, { "hiss", "NaN" }, { "mix", "0.5" } }) + "</VelmoraParameters>",
                   { { "dimension", 3.3f }, { "hiss", 0.4f }, { "mix", 0.5f } },
                   [](VelmoraProcessor& p)
                   {
                       // The document's nan and NaN must not overwrite these. mix, a valid number
                       // in the same document, still loads, so a NaN skips only its own parameter.
                       setParameter(p, "dimension", 3.3f);
                       setParameter(p, "hiss", 0.4f);
                   } },
        LoadCase { "AnOldScaledValueThatIsNotANumberKeepsTheCurrentValue",
                   "<VelmoraParameters>" + params({ { "saturation", "nan" } }) + "</VelmoraParameters>",
                   { { "saturation", 0.3f } },
                   [](VelmoraProcessor& p) { setParameter(p, "saturation", 0.3f); } },
        LoadCase { "AParameterWithoutAValueGetsItsDefault",
                   "<VelmoraParameters paramSchema=\"141\"><PARAM id=\"mix\"/></VelmoraParameters>",
                   { { "mix", 0.164f } },
                   [](VelmoraProcessor& p) { setParameter(p, "mix", 0.8f); } },
        LoadCase { "PageAttributesAreReadAsLeadingIntegers",
                   "<VelmoraParameters hissEnabled=\"yes\" presetIndex=\" 7abc\" autoGainEnabled=\"2\" "
                   "ascendDescendLinked=\"\" editorWidth=\"99999999999\" editorHeight=\"-40\" advancedOpen=\"0x1\" "
                   "paramSchema=\"141\"/>",
                   {},
                   {},
                   PageFields { false, 7, true, false, INT_MAX, -40, false } },
        LoadCase { "EscapedTextIsUnderstood",
                   "<VelmoraParameters paramSchema=\"141\"><PARAM id=\"m&#105;x\" value=\"&#x30;.25\"/>"
                   "<!-- a comment --><PARAM id='dream' value='0.6'></PARAM><![CDATA[<PARAM id=\"mix\" "
                   "value=\"1\"/>]]></VelmoraParameters>",
                   { { "mix", 0.25f }, { "dream", 0.6f } } },
        LoadCase { "UnknownChildrenAndNestingWithinReasonAreHarmless",
                   "<VelmoraParameters paramSchema=\"141\"><Extra><A><B><C><D/></C></B></A></Extra>" +
                       params({ { "mix", "0.45" }, { "no_such_parameter", "7" } }) + "</VelmoraParameters>",
                   { { "mix", 0.45f } } }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The old-format document still loads, with immersion mapped to mix. Its directMidi attribute and
// the mapping children, in either letter case, are dropped, and a later save writes only today's
// root.
TEST(StateLoading, DropsTheRetiredMidiMappings)
{
    VelmoraProcessor p;
    loadState(p, wrapText(std::string(kDeclaration) +
                          "<OstrelParameters directMidi=\"1\"><PARAM id=\"immersion\" value=\"0.5\"/>"
                          "<MidiMappings><Mapping cc=\"1\"><Curve/></Mapping></MidiMappings>"
                          "<midimappings/></OstrelParameters>"));
    expectValue(p, "mix", 0.5f);

    // Both spellings are searched so that neither the child tags nor the attribute can survive
    // under a different case.
    const auto saved = textOf(saveState(p));
    EXPECT_EQ(saved.find("Midi"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("midi"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Ostrel"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<VelmoraParameters "), std::string::npos) << saved;
}

TEST(StateLoading, ALaterDuplicateWinsAmongThousands)
{
    // Twenty thousand alternating duplicates before the final 0.7 check that the last occurrence
    // wins at a size far above the small cases.
    std::string document = "<VelmoraParameters paramSchema=\"141\">";
    for (int i = 0; i < 20000; ++i)
        document += params({ { "mix", i % 2 == 0 ? "0.1" : "0.2" } });
    document += params({ { "mix", "0.7" } }) + "</VelmoraParameters>";

    VelmoraProcessor p;
    loadState(p, wrapText(std::string(kDeclaration) + document));
    expectValue(p, "mix", 0.7f);
}

struct FixtureCase
{
    // Path under the test data folder; the name generator turns it into the case name.
    const char* file;
    std::map<std::string, float> expected;
    // Compared in full after loading, unlike LoadCase where page fields are optional.
    PageFields fields;
};

class StateFixtures : public testing::TestWithParam<FixtureCase>
{
};

// The processor starts with every parameter and page field moved, so a fixture that omits an id or
// attribute shows what loading fills in for it.
TEST_P(StateFixtures, LoadAsTheirVersionMeantThem)
{
    const auto& c = GetParam();
    const auto blob = readFile(testData(c.file));
    // A missing fixture reads as an empty block, and this stops the case before loadState receives
    // it.
    ASSERT_GT(blob.getSize(), 9u) << c.file;

    VelmoraProcessor p;
    setEveryParameterAwayFromItsDefault(p);
    p.setPageFields(kUnusualFields);
    loadState(p, blob);

    for (const auto& [id, value] : c.expected)
        expectValue(p, id, value);
    EXPECT_EQ(p.getPageFields(), c.fields);
}

// Stored files exercise the same migration rules as the loading cases. legacy-ostrel and
// legacy-bare both restore shimmer_path 0 and char_pos 2, and all three legacy files load with
// hiss 1.0 and hissEnabled true.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, StateFixtures,
    testing::Values(FixtureCase { "fixtures/state/current.bin",
                                  { { "mix", 0.25f },
                                    { "input_gain", 0.8f },
                                    { "output_gain", 0.95f },
                                    { "early_mod", 0.1f },
                                    { "saturation", 0.6f },
                                    { "gate", -65.6f },
                                    { "char_pos", 1.0f },
                                    { "char_order", 4.0f },
                                    { "derez", 0.3f } },
                                  { false, 13, true, true, 1200, 953, true } },
                    FixtureCase { "fixtures/state/legacy-ostrel.bin",
                                  { { "mix", 0.42f },
                                    { "dimension", 3.5f },
                                    { "drive", 0.61f },
                                    { "dream", 0.45f },
                                    { "expanse", 12.5f },
                                    { "hiss", 1.0f },
                                    { "saturation", 0.75f },
                                    { "shimmer_path", 0.0f },
                                    { "char_pos", 2.0f },
                                    { "derez", 0.0f },
                                    { "char_order", 0.0f } },
                                  { true, 4, false, false, 0, 0, false } },
                    FixtureCase { "fixtures/state/legacy-unnumbered.bin",
                                  { { "mix", 0.3f },
                                    { "dream", 0.5f },
                                    { "saturation", 0.6f },
                                    { "hiss", 1.0f },
                                    { "shimmer_path", 1.0f },
                                    { "char_pos", 2.0f } },
                                  { true, 9, false, false, 0, 0, false } },
                    FixtureCase {
                        "fixtures/state/legacy-bare.bin",
                        { { "hiss", 1.0f }, { "shimmer_path", 0.0f }, { "char_pos", 2.0f }, { "char_order", 0.0f } },
                        { true, 0, false, false, 0, 0, false } }),
    [](const auto& testInfo)
    {
        // gtest case names allow only letters, digits and underscores, so hyphens are removed:
        // legacy-ostrel becomes legacyostrel.
        std::string name = juce::File(testInfo.param.file).getFileNameWithoutExtension().toStdString();
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

// ---- blobs that must change nothing ------------------------------------------

// A processor whose dry path holds audio: mix at 0, so after a few blocks of
// noise the output is the input delayed by the latency. Clearing the engine
// empties that delay, which is how a reset shows from outside.
struct PlayingProcessor
{
    PlayingProcessor()
    {
        setParameter(p, "mix", 0.0f);
        setParameter(p, "tilt_eq", 4.0f);
        setParameter(p, "char_order", 2.0f);
        p.setPageFields(kUnusualFields);
        // Eight blocks of noise, seeded 1 to 8, fill the dry path before any state is loaded.
        // `values` is read afterwards, so it holds what the processor settled on.
        prepare(p, kRate, kBlock);
        for (int block = 0; block < 8; ++block)
        {
            auto noise = noiseBlock(2, kBlock, 0.3f, block + 1);
            p.processBlock(noise, midi);
        }
        values = allParameterValues(p);
    }

    // The peak of the next block when silence goes in.
    float peakOfNextSilentBlock()
    {
        juce::AudioBuffer<float> silence(2, kBlock);
        silence.clear();
        p.processBlock(silence, midi);
        // This is the magnitude over both channels. After a reset the delay holds zeros and this
        // stays below 1e-6; otherwise the delayed noise gives well above 0.01.
        return silence.getMagnitude(0, kBlock);
    }

    VelmoraProcessor p;
    juce::MidiBuffer midi;
    std::map<std::string, float> values;
};

TEST(StateLoading, AUsableBlobClearsTheEngineBeforeItsNextBlock)
{
    PlayingProcessor playing;
    // Loading its own state changes no value, so a quiet silent block can only come from the load
    // clearing the engine.
    loadState(playing.p, saveState(playing.p));
    EXPECT_LT(playing.peakOfNextSilentBlock(), 1e-6f);
}

struct UnusableBlob
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
};

class UnusableBlobs : public testing::TestWithParam<UnusableBlob>
{
};

TEST_P(UnusableBlobs, ChangeNothingAndLeaveTheEngineRunning)
{
    PlayingProcessor playing;
    const auto blob = GetParam().make();
    // setStateInformation is called directly with the blob as it is, including empty and
    // header-only blocks.
    playing.p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));

    expectSameParameters(allParameterValues(playing.p), playing.values);
    EXPECT_EQ(playing.p.getPageFields(), kUnusualFields);
    EXPECT_GT(playing.peakOfNextSilentBlock(), 0.01f) << "the engine was reset";
}

// The mix of 0.9 after `inner` means a blob that was wrongly accepted would move mix away from 0
// and fail the parameter comparison.
juce::MemoryBlock validDocumentWith(std::string_view inner)
{
    return wrapText(std::string(kDeclaration) + "<VelmoraParameters paramSchema=\"141\">" + std::string(inner) +
                    params({ { "mix", "0.9" } }) + "</VelmoraParameters>");
}

juce::MemoryBlock bytes(std::initializer_list<unsigned char> list)
{
    return juce::MemoryBlock(list.begin(), list.size());
}

// This document has no paramSchema. Its mix of 0.9 is the value the length tests below expect to
// see when it loads.
const std::string kGoodDocument =
    std::string(kDeclaration) + "<VelmoraParameters>" + params({ { "mix", "0.9" } }) + "</VelmoraParameters>";

juce::MemoryBlock withMagic(juce::uint32 magic)
{
    auto blob = wrapText(kGoodDocument);
    // swapIfBigEndian stores the value little-endian on any host, the same byte order as the
    // length field.
    static_cast<juce::uint32*>(blob.getData())[0] = juce::ByteOrder::swapIfBigEndian(magic);
    return blob;
}

// Writes `depth` openings, then as many closings: nested(2) is <a><a></a></a>. Inside the root,
// each one adds a level.
std::string nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s;
}

// A header length of 0, of 0xFFFFFFFF, with the top bit set, or one byte short of the document
// refuses the whole blob. A length longer than the data is cut to the data (see
// ALengthLargerThanTheDataIsCutToTheData). Text over the size limit, here a comment of 1,100,000
// bytes, is refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableBlobs,
    testing::Values(
        UnusableBlob { "Empty", [] { return juce::MemoryBlock(); } },
        UnusableBlob { "OnlyTheHeader",
                       [] {
                           // A header declaring one byte of text, with no text after it.
                           return bytes({ 'V', 'C', '2', '!', 1, 0, 0, 0 });
                       } },
        UnusableBlob { "FewerBytesThanAHeader",
                       [] {
                           // Three bytes, shorter than the eight-byte header.
                           return bytes({ 'V', 'C', '2' });
                       } },
        UnusableBlob { "WrongMagic", [] { return withMagic(0x21324357); } },
        UnusableBlob { "ZeroLength", [] { return wrapText(kGoodDocument, 0); } },
        UnusableBlob { "NegativeLength", [] { return wrapText(kGoodDocument, 0xFFFFFFFFll); } },
        UnusableBlob { "LengthWithTheTopBitSet", [] { return wrapText(kGoodDocument, 0x80000010ll); } },
        UnusableBlob { "LengthCuttingTheDocumentShort",
                       [] { return wrapText(kGoodDocument, static_cast<long long>(kGoodDocument.size()) - 1); } },
        UnusableBlob { "EmptyText", [] { return wrapText(""); } },
        UnusableBlob { "NotXml", [] { return wrapText("hello, host"); } },
        UnusableBlob { "AnElementLeftOpen",
                       [] {
                           // The root is never closed, though its PARAM is complete.
                           return wrapText("<VelmoraParameters>" + params({ { "mix", "0.9" } }));
                       } },
        UnusableBlob { "MismatchedEndTag", [] { return validDocumentWith("<a></b>"); } },
        UnusableBlob { "AnotherPluginsRoot",
                       [] {
                           // Well-formed XML whose root is neither today's tag nor the former one
                           // is refused whole.
                           return wrapText("<OtherPluginState>" + params({ { "mix", "0.9" } }) + "</OtherPluginState>");
                       } },
        UnusableBlob { "APrefixOfTheRootTag",
                       [] {
                           // Only the full root name counts, in any letter case; a leading part of
                           // it does not.
                           return wrapText("<Velmora>" + params({ { "mix", "0.9" } }) + "</Velmora>");
                       } },
        UnusableBlob { "InvalidUtf8", [] { return validDocumentWith("<a b=\"\xff\xfe\"/>"); } },
        UnusableBlob { "OverlongUtf8", [] { return validDocumentWith("<a b=\"\xc0\xaf\"/>"); } },
        UnusableBlob { "EncodedSurrogate", [] { return validDocumentWith("<a b=\"\xed\xa0\x80\"/>"); } },
        UnusableBlob { "Utf8CutAtTheEnd", [] { return wrapText(kGoodDocument + "\xe2\x82"); } },
        UnusableBlob { "DocumentTypeWithEntities",
                       []
                       {
                           // A document type with entities is refused outright, even though the
                           // expansion here is small.
                           return wrapText("<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
                                           "<VelmoraParameters><PARAM id=\"mix\" value=\"&b;\"/></VelmoraParameters>");
                       } },
        UnusableBlob { "UnknownEntity", [] { return validDocumentWith("<a b=\"&bogus;\"/>"); } },
        UnusableBlob { "NulCharacterReference", [] { return validDocumentWith("<a b=\"&#0;\"/>"); } },
        UnusableBlob { "CharacterReferenceBeyondUnicode", [] { return validDocumentWith("<a b=\"&#x110000;\"/>"); } },
        UnusableBlob { "DuplicateAttribute", [] { return validDocumentWith("<a b=\"1\" b=\"2\"/>"); } },
        UnusableBlob { "UnquotedAttribute", [] { return validDocumentWith("<a b=1/>"); } },
        UnusableBlob { "AngleBracketInAnAttribute", [] { return validDocumentWith("<a b=\"<\"/>"); } },
        UnusableBlob { "NestedJustPastTheLimit", [] { return validDocumentWith(nested(32)); } },
        UnusableBlob { "NestedAHundredThousandDeep", [] { return validDocumentWith(nested(100000)); } },
        UnusableBlob { "TooManyAttributes",
                       []
                       {
                           // Three hundred attributes on one element, above the 256 that the
                           // reader tests show it keeping (their last kept attribute is x255).
                           std::string a = "<a";
                           for (int i = 0; i < 300; ++i)
                               a += " x" + std::to_string(i) + "=\"\"";
                           return validDocumentWith(a + "/>");
                       } },
        UnusableBlob { "MoreTextThanAnyStateHas",
                       [] { return validDocumentWith("<!--" + std::string(1100000, 'x') + "-->"); } }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(StateLoading, NestingUpToTheLimitLoads)
{
    VelmoraProcessor p;
    // Thirty nested elements inside the root still load, while 32 are refused in UnusableBlobs.
    loadState(p, validDocumentWith(nested(30)));
    expectValue(p, "mix", 0.9f);
}

TEST(StateLoading, ALengthLargerThanTheDataIsCutToTheData)
{
    VelmoraProcessor p;
    // A header length of 2^30 is far past the data; the reader takes what is there.
    loadState(p, wrapText(kGoodDocument, 1 << 30));
    expectValue(p, "mix", 0.9f);
}

TEST(StateLoading, ALengthSmallerThanTheDataReadsOnlyThatMuch)
{
    VelmoraProcessor p;
    // The declared length stops exactly at the end of the good document, so the unclosed tag after
    // it is never parsed.
    loadState(p, wrapText(kGoodDocument + "<trailing garbage that is never read",
                          static_cast<long long>(kGoodDocument.size())));
    expectValue(p, "mix", 0.9f);
}

// Any prefix of a good blob either is the whole document or changes nothing.
TEST(StateLoading, EveryTruncationOfAGoodBlobChangesNothing)
{
    // The fixture's text ends one byte before the blob does, at its closing zero.
    const auto blob = readFile(testData("fixtures/state/current.bin"));
    const auto* data = static_cast<const char*>(blob.getData());
    const auto textEnd = blob.getSize() - 1; // the closing zero

    VelmoraProcessor p;
    setParameter(p, "mix", 0.77f);
    const auto before = allParameterValues(p);
    // Every prefix shorter than the whole text must be refused. The maps are compared exactly,
    // because a refused load must leave each value as it was.
    for (std::size_t size = 0; size < textEnd; ++size)
    {
        p.setStateInformation(data, static_cast<int>(size));
        ASSERT_EQ(allParameterValues(p), before) << "a blob cut to " << size << " bytes changed the state";
    }
    // Dropping only the closing zero still loads. The mix of 0.25 comes from the fixture and
    // replaces 0.77.
    p.setStateInformation(data, static_cast<int>(textEnd));
    expectValue(p, "mix", 0.25f);
}

// Whatever one byte of a good blob becomes, every parameter stays a number
// inside its range.
TEST(StateLoading, EveryParameterStaysInRangeWhateverAByteBecomes)
{
    const auto original = readFile(testData("fixtures/state/current.bin"));
    VelmoraProcessor p;
    // Each byte of the fixture, header included, is replaced by each of seven values. One
    // processor loads every variant, so state left by one variant carries into the next.
    for (std::size_t at = 0; at < original.getSize(); ++at)
        for (const unsigned char replacement : std::array<unsigned char, 7> { 0x00, 0xFF, '<', '"', '9', '-', 'n' })
        {
            auto blob = original;
            static_cast<unsigned char*>(blob.getData())[at] = replacement;
            loadState(p, blob);
            for (const auto& spec : velmora::params::kParameterSpecs)
            {
                const float value = parameterValue(p, spec.id);
                // The unary plus promotes the byte to int, so it prints as a number rather than a
                // character.
                ASSERT_TRUE(std::isfinite(value)) << spec.id << " after byte " << at << " became " << +replacement;
                ASSERT_GE(value, spec.min) << spec.id;
                ASSERT_LE(value, spec.max) << spec.id;
            }
        }
}

} // namespace
