/*
 * Keeps the editor at the design aspect ratio within width limits that also fit the screen, and
 * snaps a resize onto preset widths. The editor_size helpers derive heights and width limits from
 * kDesignWidth and a design height; AspectConstrainer reapplies its ratio and limits whenever the
 * design height or screen area changes, then adjusts each resize in checkBounds.
 */
#include "editor/window/AspectConstrainer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora
{

int editor_size::heightForWidth(int width, int designHeight)
{
    // Scales by the design ratio: a width of kDesignWidth gives designHeight exactly, half of it
    // gives half the height, rounded.
    return juce::roundToInt((designHeight / static_cast<double>(kDesignWidth)) * width);
}

int editor_size::initialWidth(int storedWidth)
{
    // Zero or negative means nothing was stored, so the design width is used before clamping.
    const int width = storedWidth > 0 ? storedWidth : kDesignWidth;
    return std::clamp(width, kMinWidth, kMaxWidth);
}

int editor_size::maxWidthOnScreen(int designHeight, juce::Rectangle<int> screenArea)
{
    // With no screen known, only the fixed cap applies.
    if (screenArea.isEmpty())
        return kMaxWidth;
    const int fitsHeight = static_cast<int>(
        std::floor(screenArea.getHeight() * static_cast<double>(kDesignWidth) / static_cast<double>(designHeight)));
    // The smallest of the cap, the screen width and the width whose height fits the screen, but
    // never below kMinWidth.
    return std::max(kMinWidth, std::min({ kMaxWidth, screenArea.getWidth(), fitsHeight }));
}

AspectConstrainer::AspectConstrainer(int designHeightToUse)
{
    applyDesignHeight(designHeightToUse);
}

void AspectConstrainer::applyDesignHeight(int newDesignHeight)
{
    designHeight = newDesignHeight;
    setFixedAspectRatio(editor_size::kDesignWidth / static_cast<double>(designHeight));
    const int maxWidth = getMaxWidth();
    // Minimum height is 65% of the design height; the maximum height is twice it under the fixed
    // cap, otherwise the height matching the width cap.
    setSizeLimits(editor_size::kMinWidth, juce::roundToInt(0.65 * designHeight), maxWidth,
                  maxWidth == editor_size::kMaxWidth ? 2 * designHeight
                                                     : editor_size::heightForWidth(maxWidth, designHeight));
}

void AspectConstrainer::setScreenArea(juce::Rectangle<int> area)
{
    // Limits depend on the screen area, so they are rebuilt with the current design height.
    screenArea = area;
    applyDesignHeight(designHeight);
}

void AspectConstrainer::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                    const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                    bool isStretchingBottom, bool isStretchingRight)
{
    // The base class first applies the ratio and size limits; snapping then adjusts that result.
    ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                            isStretchingBottom, isStretchingRight);

    const int width = bounds.getWidth();
    for (const int detent : editor_size::kWidthDetents)
    {
        // Only a detent within kDetentCapture of the width and not past the width cap qualifies;
        // the first in list order wins.
        if (std::abs(width - detent) > editor_size::kDetentCapture || detent > getMaxWidth())
            continue;

        // Height follows from the detent through the same width-to-height ratio set in
        // applyDesignHeight.
        const int height = juce::roundToInt(detent / (editor_size::kDesignWidth / static_cast<double>(designHeight)));
        // A drag from the left or top keeps the opposite edge where it is.
        const int x = isStretchingLeft ? bounds.getRight() - detent : bounds.getX();
        const int y = isStretchingTop ? bounds.getBottom() - height : bounds.getY();
        bounds.setBounds(x, y, detent, height);
        return;
    }
}

} // namespace velmora
