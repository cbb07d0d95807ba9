#include "editor/window/AspectConstrainer.h"

#include <algorithm>
#include <cstdlib>

namespace velmora
{

int editor_size::heightForWidth(int width, int designHeight)
{
    return juce::roundToInt((designHeight / static_cast<double>(kDesignWidth)) * width);
}

int editor_size::initialWidth(int storedWidth)
{
    const int width = storedWidth > 0 ? storedWidth : kDesignWidth;
    return std::clamp(width, kMinWidth, kMaxWidth);
}

AspectConstrainer::AspectConstrainer(int designHeightToUse)
{
    applyDesignHeight(designHeightToUse);
}

void AspectConstrainer::applyDesignHeight(int newDesignHeight)
{
    designHeight = newDesignHeight;
    setFixedAspectRatio(editor_size::kDesignWidth / static_cast<double>(designHeight));
    setSizeLimits(editor_size::kMinWidth, juce::roundToInt(0.65 * designHeight), editor_size::kMaxWidth,
                  2 * designHeight);
}

void AspectConstrainer::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                    const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                    bool isStretchingBottom, bool isStretchingRight)
{
    ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                            isStretchingBottom, isStretchingRight);

    const int width = bounds.getWidth();
    for (const int detent : editor_size::kWidthDetents)
    {
        if (std::abs(width - detent) > editor_size::kDetentCapture)
            continue;

        const int height = juce::roundToInt(detent / (editor_size::kDesignWidth / static_cast<double>(designHeight)));
        // A drag from the left or top keeps the opposite edge where it is.
        const int x = isStretchingLeft ? bounds.getRight() - detent : bounds.getX();
        const int y = isStretchingTop ? bounds.getBottom() - height : bounds.getY();
        bounds.setBounds(x, y, detent, height);
        return;
    }
}

} // namespace velmora
