/*
 * Turns a modifier-click reported by the page into a native left-button press and release sent to
 * the editor's window peer. armClickPoint picks the point inside the browser's bounds;
 * replayArmClick acts only under AAX and Standalone and only when a peer and browser exist.
 */
#include "editor/window/ArmClick.h"

#include <algorithm>

namespace korvane
{

juce::Point<float> armClickPoint(juce::Rectangle<int> browserBounds, const juce::var& payload)
{
    const auto left = static_cast<double>(browserBounds.getX());
    const auto top = static_cast<double>(browserBounds.getY());
    const auto width = static_cast<double>(browserBounds.getWidth());
    const auto height = static_cast<double>(browserBounds.getHeight());

    // A payload without x or y uses the centre on that axis.
    const auto x = static_cast<double>(payload.getProperty("x", left + 0.5 * width));
    const auto y = static_cast<double>(payload.getProperty("y", top + 0.5 * height));
    // Clamped to the last pixel, e.g. left 10, width 100 and x 500 give 109; the max keeps the
    // upper bound at least left for a zero-sized browser.
    return { static_cast<float>(std::clamp(x, left, std::max(left, left + width - 1.0))),
             static_cast<float>(std::clamp(y, top, std::max(top, top + height - 1.0))) };
}

void replayArmClick(juce::AudioProcessorEditor& editor, const juce::Component* browser, const juce::var& payload)
{
    const auto wrapper = editor.processor.wrapperType;
    if (wrapper != juce::AudioProcessor::wrapperType_AAX && wrapper != juce::AudioProcessor::wrapperType_Standalone)
        return;

    auto* peer = editor.getPeer();
    if (peer == nullptr || browser == nullptr)
        return;

    const auto inEditor = armClickPoint(browser->getBounds(), payload);
    // Peer events take coordinates in the peer's component, not the editor's.
    const auto inPeer = peer->getComponent().getLocalPoint(&editor, inEditor);
    // Real button state is stripped so only the replayed left button appears.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime().withoutMouseButtons();
    const auto time = juce::Time::currentTimeMillis();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;

    // A press with the left button, then a release with none, at the same point and time.
    peer->handleMouseEvent(mouse, inPeer, mods.withFlags(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, time);
    peer->handleMouseEvent(mouse, inPeer, mods, 0.0f, 0.0f, time);
}

} // namespace korvane
