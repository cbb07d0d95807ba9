#include "support/ProcessorHelpers.h"

#include "PluginProcessor.h"
#include "editor/VelmoraEditor.h"
#include "editor/window/ArmClick.h"
#include "editor/window/AspectConstrainer.h"
#include "editor/window/SafeWebBrowser.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using velmora::AspectConstrainer;

// ---- the constrainer -------------------------------------------------------------

struct DragCase
{
    int designHeight;
    int proposedWidth;
    int width;  // 0: no detent, the proposed width within a pixel
    int height; // with a width given
};

class CornerDrag : public testing::TestWithParam<DragCase>
{
};

// A drag of the bottom-right corner, as the corner handles make it: the
// proposal keeps the ratio, as the mouse follows the window's edge.
TEST_P(CornerDrag, KeepsTheAspectRatioAndSnapsToTheDetents)
{
    const auto& c = GetParam();
    AspectConstrainer constrainer(c.designHeight);
    const int proposedHeight = velmora::editor_size::heightForWidth(c.proposedWidth, c.designHeight);
    juce::Rectangle<int> bounds(100, 50, c.proposedWidth, proposedHeight);
    const juce::Rectangle<int> previous(100, 50, 1000, c.designHeight);

    constrainer.checkBounds(bounds, previous, {}, false, false, true, true);

    EXPECT_EQ(bounds.getPosition(), previous.getPosition());
    if (c.width != 0)
    {
        EXPECT_EQ(bounds.getWidth(), c.width) << c.proposedWidth;
        EXPECT_EQ(bounds.getHeight(), c.height) << c.proposedWidth;
        return;
    }
    EXPECT_NEAR(bounds.getWidth(), c.proposedWidth, 1) << c.proposedWidth;
    EXPECT_NEAR(bounds.getHeight(), velmora::editor_size::heightForWidth(bounds.getWidth(), c.designHeight), 1)
        << c.proposedWidth;
}

INSTANTIATE_TEST_SUITE_P(
    Drags, CornerDrag,
    testing::Values(
        // each detent, panel closed and open
        DragCase { 494, 760, 750, 370 }, DragCase { 494, 1010, 1000, 494 }, DragCase { 494, 1262, 1250, 618 },
        DragCase { 494, 1488, 1500, 741 }, DragCase { 494, 1990, 2000, 988 }, DragCase { 794, 740, 750, 596 },
        DragCase { 794, 1000, 1000, 794 }, DragCase { 794, 1250, 1250, 993 }, DragCase { 794, 1500, 1500, 1191 },
        // the capture is 14 either side; there is no detent at 1750
        DragCase { 494, 736, 750, 370 }, DragCase { 494, 764, 750, 370 }, DragCase { 494, 734, 0, 0 },
        DragCase { 494, 766, 0, 0 }, DragCase { 494, 1750, 0, 0 }, DragCase { 794, 1120, 0, 0 },
        // the limits
        DragCase { 494, 600, 650, 321 }, DragCase { 494, 2600, 2000, 988 }, DragCase { 794, 2600, 2000, 1588 },
        DragCase { 794, 500, 650, 516 }));

// A box the host's window gives the editor (no edge dragged): the editor fits
// inside it at its ratio, never past it, whichever way the box is off.
TEST(HostBox, TheEditorFitsInsideWithoutGrowingPastIt)
{
    struct Case
    {
        int designHeight;
        juce::Rectangle<int> box;
        int width, height;
    };
    for (const auto& c : {
             Case { 494, { 0, 0, 1000, 794 }, 1000, 494 }, // the panel closed in a window left at its height
             Case { 794, { 0, 0, 1000, 794 }, 1000, 794 },
             Case { 494, { 0, 0, 1200, 600 }, 1200, 593 },
             Case { 794, { 0, 0, 1300, 900 }, 1133, 900 },
             Case { 494, { 0, 0, 3000, 1000 }, 2000, 988 }, // the largest
             Case { 794, { 0, 0, 1000, 494 }, 650, 516 },   // the smallest, even in a smaller box
             Case { 494, { 0, 0, 400, 200 }, 650, 321 },
         })
    {
        // JUCE's plug-in wrappers pass the box as it is, or as a drag of
        // the edges that changed (an LV2 host's taller window reads as the
        // bottom edge dragged).
        for (const bool asBottomDrag : { false, true })
        {
            AspectConstrainer constrainer(c.designHeight);
            constrainer.sizesComeFromHost = true;
            auto bounds = c.box;
            constrainer.checkBounds(bounds, { 0, 0, 1000, c.designHeight }, {}, false, false, asBottomDrag, false);
            EXPECT_EQ(bounds.getWidth(), c.width) << c.box.toString() << (asBottomDrag ? " as a drag" : "");
            EXPECT_EQ(bounds.getHeight(), c.height) << c.box.toString() << (asBottomDrag ? " as a drag" : "");
        }
    }
}

// The user's own drags keep following the edge dragged, in a host's window
// as in the Standalone's: dragging the bottom widens the editor.
TEST(HostBox, TheUsersDragOfTheCornerStillFollowsTheEdge)
{
    for (const bool inHost : { false, true })
    {
        AspectConstrainer constrainer(494);
        constrainer.sizesComeFromHost = inHost;
        constrainer.userIsDragging = [] { return true; };
        juce::Rectangle<int> bounds { 0, 0, 1000, 600 };
        constrainer.checkBounds(bounds, { 0, 0, 1000, 494 }, {}, false, false, true, false);
        EXPECT_EQ(bounds.getHeight(), 600) << (inHost ? "in a host" : "standalone");
        EXPECT_GT(bounds.getWidth(), 1000) << (inHost ? "in a host" : "standalone");
    }
}

// The window never grows past the screen it is on: a screen too small for
// the largest window narrows it, in width and, for the tall page, in height.
TEST(ScreenArea, LimitsTheWidestWindowToTheScreen)
{
    struct Case
    {
        int designHeight;
        juce::Rectangle<int> screen;
        int maxWidth;
    };
    for (const auto& c : { Case { 494, {}, 2000 }, Case { 494, { 0, 0, 2560, 1440 }, 2000 },
                           Case { 794, { 0, 0, 2560, 1440 }, 1813 }, Case { 794, { 0, 27, 1920, 1053 }, 1326 },
                           Case { 494, { 0, 0, 1280, 1024 }, 1280 }, Case { 794, { 0, 0, 800, 480 }, 650 } })
    {
        EXPECT_EQ(velmora::editor_size::maxWidthOnScreen(c.designHeight, c.screen), c.maxWidth)
            << c.designHeight << " on " << c.screen.toString();
        AspectConstrainer constrainer(c.designHeight);
        constrainer.setScreenArea(c.screen);
        EXPECT_EQ(constrainer.getMaximumWidth(), c.maxWidth);
        if (!c.screen.isEmpty()) // the smallest window is 650 wide, whatever the screen
        {
            EXPECT_LE(constrainer.getMaximumHeight(), std::max(c.screen.getHeight(), 516)) << c.screen.toString();
        }
    }
}

TEST(ScreenArea, ADragPastTheScreenStopsAtItsEdgeWithoutSnappingBeyond)
{
    AspectConstrainer constrainer(794);
    constrainer.setScreenArea({ 0, 0, 1920, 1053 });
    juce::Rectangle<int> bounds(0, 0, 1500, 1191); // the 1500 detent would not fit
    constrainer.checkBounds(bounds, { 0, 0, 1300, 1032 }, {}, false, false, true, true);
    EXPECT_LE(bounds.getHeight(), 1053);
    EXPECT_LE(bounds.getWidth(), 1326);
}

TEST(DesignHeight, SetsTheRatioAndLimitsForThePanelClosedOrOpen)
{
    AspectConstrainer constrainer(494);
    EXPECT_DOUBLE_EQ(constrainer.getFixedAspectRatio(), 1000.0 / 494.0);
    EXPECT_EQ(constrainer.getMinimumHeight(), 321);
    EXPECT_EQ(constrainer.getMaximumHeight(), 988);

    constrainer.applyDesignHeight(794);
    EXPECT_EQ(constrainer.designHeight, 794);
    EXPECT_DOUBLE_EQ(constrainer.getFixedAspectRatio(), 1000.0 / 794.0);
    EXPECT_EQ(constrainer.getMinimumWidth(), 650);
    EXPECT_EQ(constrainer.getMinimumHeight(), 516);
    EXPECT_EQ(constrainer.getMaximumWidth(), 2000);
    EXPECT_EQ(constrainer.getMaximumHeight(), 1588);

    for (const auto& [requested, design] : { std::pair { 794, 794 }, { 494, 494 }, { 600, 494 }, { 0, 494 } })
        EXPECT_EQ(velmora::editor_size::designHeightFor(requested), design) << requested;
}

// ---- the editor, as a host without a display builds it ----------------------------
//
// Plug-in scanners and build tools create the editor with no display; it must
// then start no web view, yet answer everything about its size.

struct OpeningCase
{
    int storedWidth;
    bool advancedOpen;
    int width;
    int height;
};

class EditorOpening : public testing::TestWithParam<OpeningCase>
{
};

TEST_P(EditorOpening, OpensAtTheStoredWidthWithinTheLimits)
{
    const auto& c = GetParam();
    VelmoraProcessor p;
    p.editorWidth = c.storedWidth;
    p.editorHeight = 99999; // never used: the height follows from the width
    p.advancedOpen = c.advancedOpen;

    VelmoraEditor editor(p);

    EXPECT_EQ(editor.getWidth(), c.width);
    EXPECT_EQ(editor.getHeight(), c.height);
    EXPECT_EQ(p.editorWidth, c.width);
    EXPECT_EQ(p.editorHeight, c.height);
    EXPECT_TRUE(editor.isResizable());
    EXPECT_EQ(editor.getConstrainer(), editor.getAspectConstrainer());
}

INSTANTIATE_TEST_SUITE_P(StoredSizes, EditorOpening,
                         testing::Values(OpeningCase { 0, false, 1000, 494 }, OpeningCase { 0, true, 1000, 794 },
                                         OpeningCase { 500, false, 650, 321 }, OpeningCase { 1250, true, 1250, 992 },
                                         OpeningCase { 1337, false, 1337, 660 },
                                         // a hand-edited or foreign state
                                         OpeningCase { -40, false, 1000, 494 },
                                         OpeningCase { 1000000, false, 2000, 988 },
                                         OpeningCase { INT_MAX, true, 2000, 1588 },
                                         OpeningCase { INT_MIN, false, 1000, 494 }));

TEST(EditorWithoutDisplay, StartsNoWebViewAndStillServesThePageRequests)
{
    VelmoraProcessor p;
    VelmoraEditor editor(p);
    EXPECT_EQ(editor.getBrowser(), nullptr);
    EXPECT_FALSE(editor.getWantsKeyboardFocus());
    EXPECT_EQ(editor.getControlParameterIndex(editor), -1);

    editor.handlePageRequest("setAutoGainEnabled", true);
    editor.handlePageRequest("setAscendDescendLinked", true);
    editor.handlePageRequest("setHiss", true);
    editor.handlePageRequest("setHighQuality", true);
    editor.handlePageRequest("setTruePeak", true);
    editor.handlePageRequest("noSuchRequest", 42);
    EXPECT_TRUE(p.autoGainEnabled);
    EXPECT_TRUE(p.ascendDescendLinked);
    EXPECT_TRUE(p.hissEnabled);
    EXPECT_TRUE(p.highQuality);
    EXPECT_TRUE(p.truePeakCeiling);

    editor.handlePageRequest("loadPreset", 14);
    EXPECT_EQ(editor.getLastLoadedPreset(), 14);
    EXPECT_EQ(p.presetIndex, 14);
    EXPECT_TRUE(editor.buildParameterReport().contains("preset           = Cassette Haze\r\n"));

    editor.handlePageRequest("loadPreset", 23);
    EXPECT_EQ(editor.getLastLoadedPreset(), 14);
}

TEST(EditorWithoutDisplay, FollowsTheAdvancedPanelAtTheSameWidthWithoutSnapping)
{
    VelmoraProcessor p;
    p.editorWidth = 1250;
    VelmoraEditor editor(p);
    ASSERT_EQ(editor.getHeight(), 618);

    // (794 / 1000) * 1250 is 992.5: ties go to even, where a drag would snap to 993.
    editor.handlePageRequest("setEditorDesignHeight", 794);
    EXPECT_EQ(editor.getWidth(), 1250);
    EXPECT_EQ(editor.getHeight(), 992);
    EXPECT_TRUE(p.advancedOpen);
    EXPECT_EQ(editor.getAspectConstrainer()->designHeight, 794);
    EXPECT_EQ(p.editorHeight, 992);

    for (const auto* request : { "600", "500", "\"wide\"", "null", "793.9", "1e20", "-1e300" })
    {
        editor.handlePageRequest("setEditorDesignHeight", 794);
        editor.handlePageRequest("setEditorDesignHeight", juce::JSON::fromString(request));
        EXPECT_EQ(editor.getHeight(), 618) << request;
        EXPECT_FALSE(p.advancedOpen) << request;
        EXPECT_EQ(editor.getAspectConstrainer()->designHeight, 494) << request;
    }
}

TEST(EditorWithoutDisplay, OpensAndClosesManyTimesOverOneProcessor)
{
    VelmoraProcessor p;
    velmora::test::prepare(p, 48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
    {
        auto editor = std::unique_ptr<juce::AudioProcessorEditor>(p.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        p.processBlock(buffer, midi);
        p.editorBeingDeleted(editor.get());
    }
    EXPECT_EQ(p.getActiveEditor(), nullptr);
}

// ---- keys and clicks ---------------------------------------------------------------

TEST(SafeWebBrowserKeys, KeepsOnlyAPlainEscape)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    EXPECT_TRUE(korvane::SafeWebBrowser::isPlainEscape(KeyPress(KeyPress::escapeKey)));
    for (const auto mods : { ModifierKeys::shiftModifier, ModifierKeys::ctrlModifier, ModifierKeys::altModifier,
                             ModifierKeys::commandModifier })
        EXPECT_FALSE(korvane::SafeWebBrowser::isPlainEscape(KeyPress(KeyPress::escapeKey, mods, 0))) << mods;
    EXPECT_FALSE(korvane::SafeWebBrowser::isPlainEscape(KeyPress(KeyPress::spaceKey)));
    EXPECT_FALSE(korvane::SafeWebBrowser::isPlainEscape(KeyPress('a')));
}

TEST(ArmClick, LandsOnThePointGivenHeldInsideTheBrowserOrOnItsCentre)
{
    const juce::Rectangle<int> browser(0, 0, 1000, 494);
    const auto at = [&](const char* payload)
    { return korvane::armClickPoint(browser, juce::JSON::fromString(payload)); };

    EXPECT_EQ(at("{}"), juce::Point<float>(500.0f, 247.0f));
    EXPECT_EQ(at("null"), juce::Point<float>(500.0f, 247.0f));
    EXPECT_EQ(at(R"({"x": 12.5, "y": 30})"), juce::Point<float>(12.5f, 30.0f));
    EXPECT_EQ(at(R"({"x": -40, "y": 9000})"), juce::Point<float>(0.0f, 493.0f));
    EXPECT_EQ(at(R"({"x": 5000})"), juce::Point<float>(999.0f, 247.0f));
}

TEST(ArmClick, FocusAndClickRequestsWithoutAWindowDoNothing)
{
    VelmoraProcessor p;
    VelmoraEditor editor(p);
    editor.handlePageRequest("proToolsArmClick", juce::JSON::fromString(R"({"x": 10, "y": 10})"));
    editor.handlePageRequest("releaseKeyboardToHost", juce::var());
    EXPECT_EQ(editor.getPeer(), nullptr);
}
} // namespace
