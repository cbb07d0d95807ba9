#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <optional>

class VelmoraProcessor;

// What the page asks of the plug-in, one function per request, callable with
// no web view. Every payload comes from the page's JSON; a payload of the
// wrong shape does nothing, silently, as the page expects no replies.
namespace velmora::bridge
{

using EmitEvent = std::function<void(const juce::Identifier& event, const juce::var& payload)>;

// A payload as a number, the way the framework reads one: a number as it
// is, true as 1, text by its leading number, anything else as 0.
double payloadNumber(const juce::var& payload);

// The same as a whole number, towards zero; nothing when it is not finite or
// beyond an int (the framework's own cast of those is undefined).
std::optional<int> payloadInt(const juce::var& payload);
using OpenUrl = std::function<void(const juce::String& url)>;

// The diagnostic line for the page's pixel-ratio report.
juce::String describeDpr(const juce::var& payload, const juce::Displays::Display* primaryDisplay);

// Sets the shimmer path and the character position from
// { shimmerLoop, charPos }, and the packed routing word at once so that the
// audio follows without waiting for the processor's timer.
void setRackOrder(VelmoraProcessor& processor, const juce::var& payload);

// Loads factory preset `payload` and tells the page the preset's hiss switch
// (hissChanged) and then its index (presetChanged); `emit` may be empty when
// there is no page. Returns the preset loaded, or nothing when the index is
// outside the table.
std::optional<int> loadPreset(VelmoraProcessor& processor, const juce::var& payload, const EmitEvent& emit);

// Only pages of the product's own site open, and only URLs that cannot be
// misread on their way to the system's browser launcher.
bool isAllowedExternalUrl(const juce::String& url);

void openExternalUrl(const juce::var& payload, const OpenUrl& open);

// One click on a link opens one browser window. The plug-in sees only the
// page's requests, not the clicks (they happen in the web view's own
// process), so a request that comes sooner after the last one opened than a
// person clicks twice is dropped.
class OncePerGesture
{
public:
    static constexpr juce::uint32 kGapMs = 1000;

    // Whether an action may go ahead at this time of the millisecond counter
    // (which wraps); when it may, the time is kept.
    bool allow(juce::uint32 nowMs);

private:
    std::optional<juce::uint32> lastMs;
};

} // namespace velmora::bridge
