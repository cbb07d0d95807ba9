/*
 * Carries out the page's requests without needing a web view. payloadNumber and payloadInt read
 * the page's numbers, and setRackOrder and loadPreset change the processor and tell the page
 * through an optional emitter. isAllowedExternalUrl and OncePerGesture limit which links reach the
 * system browser, and how often.
 */
#include "editor/bridge/PageRequests.h"

#include "PluginProcessor.h"
#include "presets/PresetManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace velmora::bridge
{
namespace
{
constexpr std::array<const char*, 2> kAllowedUrlPrefixes { "https://velmora.audio/", "https://www.velmora.audio/" };

// Sets a parameter from the message thread as one host gesture, unless it is
// already there.
void setIfChanged(juce::RangedAudioParameter& parameter, float normalised)
{
    // Skipping an unchanged value keeps the host from recording a gesture that changes nothing.
    // Differences under 1e-6 of the normalised range count as equal.
    if (std::abs(parameter.getValue() - normalised) < 1.0e-6f)
        return;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(normalised);
    parameter.endChangeGesture();
}

// The URL characters of RFC 3986 less those a shell reads inside double
// quotes ($ and `) and the quote and backslash themselves: the system's
// browser launcher hands the URL to /bin/sh.
bool isPlainUrlCharacter(juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return juce::String("-._~:/?#[]@!&'()*+,;=%").containsChar(c);
}
} // namespace

double payloadNumber(const juce::var& payload)
{
    if (payload.isDouble() || payload.isInt() || payload.isInt64() || payload.isBool())
        return static_cast<double>(payload);
    // Text with no leading number, such as "abc", reads as 0.
    if (payload.isString())
        return payload.toString().getDoubleValue();
    return 0.0;
}

std::optional<int> payloadInt(const juce::var& payload)
{
    const double number = payloadNumber(payload);
    // The bounds are one past each end of int, so any number kept truncates into range:
    // 2147483647.9 becomes 2147483647.
    if (!std::isfinite(number) || number <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0 ||
        number >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
        return std::nullopt;
    return static_cast<int>(number);
}

juce::String describeDpr(const juce::var& payload, const juce::Displays::Display* primaryDisplay)
{
    juce::String line = "DPR js=" + payload.toString() + " systemScale=";
    if (primaryDisplay == nullptr)
        return line + "? systemArea=?";

    const auto area = primaryDisplay->userArea;
    return line + juce::String(primaryDisplay->scale, 3) + " systemArea=" + juce::String(area.getX()) + " " +
           juce::String(area.getY()) + " " + juce::String(area.getWidth()) + " " + juce::String(area.getHeight());
}

void setRackOrder(VelmoraProcessor& processor, const juce::var& payload)
{
    if (payload.getDynamicObject() == nullptr) // arrays are not objects here
        return;

    const bool shimmerLoop = static_cast<bool>(payload.getProperty("shimmerLoop", false));
    const double position = payloadNumber(payload.getProperty("charPos", 2));
    // Fractions truncate after the clamp, so 1.7 gives position 1 and -4 gives 0. A missing
    // charPos reads as 2.
    const int charPos = std::isnan(position) ? 0 : static_cast<int>(std::clamp(position, 0.0, 2.0));

    if (auto* parameter = processor.apvts.getParameter("shimmer_path"))
        setIfChanged(*parameter, parameter->convertTo0to1(shimmerLoop ? 1.0f : 0.0f));
    if (auto* parameter = processor.apvts.getParameter("char_pos"))
        setIfChanged(*parameter, parameter->convertTo0to1(static_cast<float>(charPos)));

    // The position takes the low bits and the shimmer loop adds 16: position 2 with the loop on
    // stores 18.
    processor.routingCode.store(charPos | (shimmerLoop ? 16 : 0), std::memory_order_relaxed);
}

std::optional<int> loadPreset(VelmoraProcessor& processor, const juce::var& payload, const EmitEvent& emit)
{
    const auto index = payloadInt(payload);
    // An index that fails to parse, or that applyFactoryPreset refuses, leaves the page untold.
    if (!index || !PresetManager::applyFactoryPreset(processor, *index))
        return std::nullopt;

    if (emit)
    {
        emit("hissChanged", processor.hissEnabled.load());
        emit("presetChanged", *index);
    }
    return index;
}

bool isAllowedExternalUrl(const juce::String& url)
{
    const bool onOurSite = std::any_of(kAllowedUrlPrefixes.begin(), kAllowedUrlPrefixes.end(),
                                       [&](const char* prefix) { return url.startsWith(prefix); });
    if (!onOurSite)
        return false;

    // Every character is checked, the prefix's included; a space or a double quote anywhere
    // rejects the whole URL.
    for (auto p = url.getCharPointer(); !p.isEmpty(); ++p)
        if (!isPlainUrlCharacter(*p))
            return false;
    return true;
}

void openExternalUrl(const juce::var& payload, const OpenUrl& open)
{
    const auto url = payload.getProperty("url", juce::String()).toString();
    if (isAllowedExternalUrl(url) && open)
        open(url);
}

bool OncePerGesture::allow(juce::uint32 nowMs)
{
    // Unsigned subtraction keeps the gap right across a counter wrap. A dropped request does not
    // move the kept time: allowed at 5000 ms, a request at 5800 ms is dropped and one at 6000 ms
    // goes ahead.
    if (lastMs && nowMs - *lastMs < kGapMs)
        return false;
    lastMs = nowMs;
    return true;
}

} // namespace velmora::bridge
