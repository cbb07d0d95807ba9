#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace velmora
{

// The page is laid out 1000 units wide and scales to the window width, so the
// window keeps the page's aspect ratio: 1000 by 494 with the advanced panel
// closed, 1000 by 794 with it open.
namespace editor_size
{
inline constexpr int kDesignWidth = 1000;
inline constexpr int kDesignHeightClosed = 494;
inline constexpr int kDesignHeightOpen = 794;
inline constexpr int kMinWidth = 650;
inline constexpr int kMaxWidth = 2000;
inline constexpr std::array<int, 5> kWidthDetents { 750, 1000, 1250, 1500, 2000 };
inline constexpr int kDetentCapture = 14;
inline constexpr int kCornerSize = 16;

// 794 exactly opens the panel; anything else is the closed height.
constexpr int designHeightFor(int requested)
{
    return requested == kDesignHeightOpen ? kDesignHeightOpen : kDesignHeightClosed;
}

// The height that keeps the aspect ratio at this width (ties to even).
int heightForWidth(int width, int designHeight);

// The width an editor opens at: the stored one when there is one, held
// within the limits, so a hand-edited or foreign state cannot make the
// window absurdly small or large.
int initialWidth(int storedWidth);

// The widest the window may be on a screen with this free area, at this
// design height: at most kMaxWidth, and never wider or taller than the area
// (an empty area, no screen known, limits nothing), but never below kMinWidth.
int maxWidthOnScreen(int designHeight, juce::Rectangle<int> screenArea);
} // namespace editor_size

// Keeps the editor at the page's aspect ratio and within its limits, and lets
// a drag snap to the common widths when it comes within 14 pixels of one.
class AspectConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit AspectConstrainer(int designHeightToUse);

    // Sets the ratio and limits for the panel closed (494) or open (794).
    void applyDesignHeight(int newDesignHeight);

    // The free area of the screen the editor is on; the window never grows
    // past it. Empty: not known.
    void setScreenArea(juce::Rectangle<int> area);

    int getMaxWidth() const { return editor_size::maxWidthOnScreen(designHeight, screenArea); }

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;

    int designHeight = editor_size::kDesignHeightClosed;

private:
    juce::Rectangle<int> screenArea;
};

} // namespace velmora
