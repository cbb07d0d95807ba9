/*
 * Checks the text report that buildParameterReport writes from the parameter tree, the page state
 * and a clock. The report runs in a fixed order with CRLF line ends: a header with the version and
 * time, a preset-table row in C++ initialiser form with padded columns, an optional comment line
 * of trailing fields, a dump of every parameter, and then the non-parameter state. Tests pass a
 * fixed clock so the header never changes between runs. One test compares the whole text for a
 * fresh instance with a golden file; the rest pin single sections.
 */
#include "support/ProcessorHelpers.h"
#include "support/TestData.h"

#include "PluginProcessor.h"
#include "editor/bridge/ParameterReport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace velmora::test;
using velmora::report::buildParameterReport;
using velmora::report::floatLit;
using velmora::report::PageState;

// A fixed instant keeps the header reproducible; juce::Time counts months from zero.
const juce::Time kClock(2026, 11, 12, 21, 30, 5); // 12 December 2026, 21:30 local

juce::StringArray linesOf(const juce::String& text)
{
    juce::StringArray lines;
    // Splitting only on "\n" leaves a "\r" at the end of each line, which callers trim off.
    lines.addTokens(text, "\n", "");
    return lines;
}

// Returns the first line with the prefix, or an empty string when none matches, so the assertions
// that use it fail instead of reading a missing line.
juce::String lineStartingWith(const juce::String& text, const juce::String& start)
{
    for (const auto& line : linesOf(text))
        if (line.startsWith(start))
            return line.trimCharactersAtEnd("\r");
    return {};
}

TEST(FloatLiteral, WritesWholeNumbersWithOneDecimalAndOthersWithUpToFour)
{
    // Values round to four decimals with trailing zeros dropped, keeping one: 0.12345 gives
    // 0.1235, and -80.9996 gives -81.0. A value that rounds to zero loses its sign, so -0.0003
    // gives 0.0f.
    for (const auto& [value, text] : std::initializer_list<std::pair<float, const char*>> {
             { 3.0f, "3.0f" },
             { 0.0003f, "0.0f" },
             { -0.0003f, "0.0f" },
             { -80.9996f, "-81.0f" },
             { 0.164f, "0.164f" },
             { 2.5f, "2.5f" },
             { 0.12345f, "0.1235f" },
             { 0.0006f, "0.0006f" },
             { 20000.0f, "20000.0f" },
             { -2.24f, "-2.24f" },
             { 0.1f, "0.1f" },
         })
        EXPECT_EQ(floatLit(value), juce::String(text)) << value;
}

// The exact text for a fresh instance. To accept a deliberate change, run the
// test binary with VELMORA_REGENERATE_GOLDEN=1 and review the diff of
// tests/golden/parameter-report-default.txt.
TEST(ParameterReport, AFreshInstanceGivesTheGoldenText)
{
    VelmoraProcessor p;
    const auto report = buildParameterReport(p.apvts, PageState {}, kClock);
    const auto golden = testData("golden/parameter-report-default.txt");

    // Regeneration writes the file and then skips, so a run that only rewrote the golden text is
    // not counted as a pass.
    if (std::getenv("VELMORA_REGENERATE_GOLDEN") != nullptr)
    {
        // Neither UTF-16 nor a byte-order mark is written, and a null line-ending argument keeps
        // the report's own CRLF line ends.
        ASSERT_TRUE(golden.replaceWithText(report, false, false, nullptr));
        GTEST_SKIP() << "rewrote " << golden.getFullPathName();
    }
    ASSERT_TRUE(golden.existsAsFile()) << golden.getFullPathName();
    EXPECT_EQ(report, golden.loadFileAsString());
}

TEST(ParameterReport, EveryLineEndsInCrLf)
{
    VelmoraProcessor p;
    const auto report = buildParameterReport(p.apvts, PageState {}, kClock);
    ASSERT_TRUE(report.endsWith("\r\n"));
    int bareLineFeeds = 0;
    for (int i = 1; i < report.length(); ++i)
        bareLineFeeds += report[i] == '\n' && report[i - 1] != '\r' ? 1 : 0;
    EXPECT_EQ(bareLineFeeds, 0);
    // The build's one version number.
    EXPECT_TRUE(report.startsWith("// VELMORA " JucePlugin_VersionString " - parameter snapshot 2026-12-12 21:30\r\n"))
        << report.substring(0, 60);
}

TEST(ParameterReport, TheDefaultRowHoldsTheDefaultsInTheirCells)
{
    VelmoraProcessor p;
    // Eight spaces of indent and an opening brace mark the preset row, which is the only line of
    // that shape.
    const auto row = lineStartingWith(buildParameterReport(p.apvts, PageState {}, kClock), "        { ");

    juce::StringArray cells;
    // The cells between the braces are split on commas, with the double quote as the quote
    // character so the preset name stays one cell.
    cells.addTokens(row.fromFirstOccurrenceOf("{ ", false, false).upToLastOccurrenceOf(" },", false, false), ",", "\"");
    cells.trim();
    // Cells appear in table order: the name, then 25 values, and last the signal order.
    EXPECT_EQ(cells.joinIntoString("|"),
              "\"New Preset\"|0.164f|2.0f|3.99f|0.5f|0.0f|0.0f|0.2f|0.304f|0.0f|0.5f|1.0f|1.0f|0.903f|80.0f|"
              "4000.0f|0.0f|false|-100.0f|0.0f|0.0f|1.0f|0.1f|1.0f|false|false|SignalOrder::CharacterShimmerReverb");

    // The name cell is 27 wide, then each cell its column's width.
    EXPECT_TRUE(row.startsWith("        { \"New Preset\",              0.164f,  2.0f,    3.99f, 0.5f,  0.0f,  "))
        << row;
    EXPECT_TRUE(row.contains(" 0.903f, 80.0f,   4000.0f,  0.0f,  false, -100.0f, 0.0f,  0.0f,  1.0f,   0.1f,   "
                             "1.0f,    false, false, SignalOrder::CharacterShimmerReverb },"))
        << row;
}

TEST(ParameterReport, ACellLongerThanItsColumnStillGetsOneSpace)
{
    VelmoraProcessor p;
    // 19999.0f is wider than its column, which was sized for 4000.0f, yet it is still followed by
    // exactly one space.
    setParameter(p, "expanse", 12.34f); // "12.34f," is 7, as wide as the column
    setParameter(p, "lpf_freq", 19999.0f);
    const auto row = lineStartingWith(buildParameterReport(p.apvts, PageState {}, kClock), "        { ");
    EXPECT_TRUE(row.contains(" 12.34f, 0.5f,")) << row;
    EXPECT_TRUE(row.contains(" 19999.0f, 0.0f,")) << row;
}

struct TrailingCase
{
    float derez;
    float charOrder;
    // The trailing comment line expected after the row, written in full.
    const char* trailing; // empty: no trailing part
};

class TrailingFields : public testing::TestWithParam<TrailingCase>
{
};

// The line appears when either derez or char_order is not zero. derez is then always written, and
// char_order is added as a whole number only when it is not zero.
TEST_P(TrailingFields, FollowTheRowOnlyWhenDerezOrTheOrderIsSet)
{
    const auto& c = GetParam();
    VelmoraProcessor p;
    setParameter(p, "derez", c.derez);
    setParameter(p, "char_order", c.charOrder);
    const auto report = buildParameterReport(p.apvts, PageState {}, kClock);

    const auto trailing = lineStartingWith(report, "        //     ..., ");
    EXPECT_EQ(trailing, juce::String(c.trailing));
    EXPECT_EQ(report.contains("        // ^ non-default trailing fields. Insert INSIDE the row above, after the order "
                              "value:\r\n"),
              juce::String(c.trailing).isNotEmpty());
    // In every variant the row, or the trailing comment, is followed by one blank line and then
    // the dump header.
    EXPECT_TRUE(report.contains(" },\r\n\r\n--- every parameter (id = raw value) ---\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, TrailingFields,
    testing::Values(TrailingCase { 0.0f, 0.0f, "" },
                    TrailingCase { 0.25f, 0.0f, "        //     ..., 0.25f /*derez*/ }," },
                    TrailingCase { 0.0f, 3.0f, "        //     ..., 0.0f /*derez*/, 3 /*charOrder*/ }," },
                    TrailingCase { 1.0f, 5.0f, "        //     ..., 1.0f /*derez*/, 5 /*charOrder*/ }," }));

// At -81 the gate is written as off in the row (false, -100.0f), while the dump still shows the
// exact -81.0000.
TEST(ParameterReport, AGateAtTheBottomOfItsTravelIsOffInTheRowButExactInTheDump)
{
    VelmoraProcessor p;
    setParameter(p, "gate", -81.0f);
    const auto report = buildParameterReport(p.apvts, PageState {}, kClock);
    EXPECT_TRUE(lineStartingWith(report, "        { ").contains(" false, -100.0f, 0.0f, ")) << report;
    EXPECT_TRUE(lineStartingWith(report, "gate ").startsWith("gate             = -81.0000   (")) << report;

    setParameter(p, "gate", -60.0f);
    // At -60 the row keeps the real value, padded with an extra space to the column's width.
    EXPECT_TRUE(lineStartingWith(buildParameterReport(p.apvts, PageState {}, kClock), "        { ")
                    .contains(" false, -60.0f,  0.0f, "));
}

TEST(ParameterReport, TheOrderNameFollowsTheRouting)
{
    // shimmer_path and char_pos together choose the order name; position 2 gives a short
    // three-letter name rather than a SignalOrder enumerator.
    for (const auto& [shimmer, position, name] : std::initializer_list<std::tuple<float, float, const char*>> {
             { 1.0f, 0.0f, "SignalOrder::CharacterShimmerReverb" },
             { 0.0f, 0.0f, "SignalOrder::CharacterReverbShimmer" },
             { 1.0f, 1.0f, "SignalOrder::ShimmerCharacterReverb" },
             { 0.0f, 1.0f, "SignalOrder::ReverbCharacterShimmer" },
             { 1.0f, 2.0f, "SRC" },
             { 0.0f, 2.0f, "RSC" },
         })
    {
        VelmoraProcessor p;
        setParameter(p, "shimmer_path", shimmer);
        setParameter(p, "char_pos", position);
        const auto row = lineStartingWith(buildParameterReport(p.apvts, PageState {}, kClock), "        { ");
        EXPECT_TRUE(row.endsWith(juce::String(" ") + name + " },")) << row;
    }
}

TEST(ParameterReport, ThePageStateClosesTheReport)
{
    VelmoraProcessor p;
    // Returns only the text after the last state header, so each case checks the page state on its
    // own.
    const auto tail = [&](PageState page)
    {
        return buildParameterReport(p.apvts, page, kClock)
            .fromLastOccurrenceOf("--- non-parameter state ---\r\n", false, false);
    };

    EXPECT_EQ(tail({ 0, false, false, false }), "preset           = Default\r\n"
                                                "autoGain         = off\r\n"
                                                "ascDescLink      = free\r\n"
                                                "hissEnabled      = 0\r\n");
    EXPECT_EQ(tail({ 22, true, true, true }), "preset           = Half Remembered\r\n"
                                              "autoGain         = on\r\n"
                                              "ascDescLink      = linked\r\n"
                                              "hissEnabled      = 1\r\n");
    // An index outside 0..22, above or below, gives an empty preset name, not an error.
    EXPECT_TRUE(tail({ 23, false, false, false }).startsWith("preset           = \r\n"));
    EXPECT_TRUE(tail({ -1, false, false, false }).startsWith("preset           = \r\n"));
}

TEST(ParameterReport, DumpsEveryParameterInHostOrderWithItsText)
{
    VelmoraProcessor p;
    const auto report = buildParameterReport(p.apvts, PageState {}, kClock);
    // The dump runs from its header to the next blank line.
    const auto dump = report.fromFirstOccurrenceOf("--- every parameter (id = raw value) ---\r\n", false, false)
                          .upToFirstOccurrenceOf("\r\n\r\n", false, false);
    const auto lines = linesOf(dump);
    // One line per parameter, 31 in all, in the kOrderedIds order.
    ASSERT_EQ(lines.size(), 31);
    for (int i = 0; i < 31; ++i)
    {
        const juce::String id(velmora::params::kOrderedIds[static_cast<std::size_t>(i)]);
        auto* parameter = p.apvts.getParameter(id);
        // Each line is the id padded to 16, " = ", the value with four decimals, and then the
        // parameter's own text, at most 32 characters, in parentheses.
        const auto expected = id.paddedRight(' ', 16) + " = " +
                              juce::String(static_cast<double>(parameterValue(p, id.toStdString())), 4) + "   (" +
                              parameter->getText(parameter->getValue(), 32) + ")";
        EXPECT_EQ(lines[i].trimCharactersAtEnd("\r"), expected);
    }
    EXPECT_TRUE(dump.startsWith("mix              = 0.1640   ("));
}
} // namespace
