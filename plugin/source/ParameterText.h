#pragma once

// Each parameter's value as text, and text back to a value, for hosts'
// generic editors, automation lanes and typed entry: the page's readouts
// ("300 Hz", "4.0 kHz", "0 dB", "3.9s", "40%"), so a value reads the same
// in the host as on the page. Values are in real units (the gains in their
// 0..1 travel). Plain C++ on the parameter table.

#include <optional>
#include <string>
#include <string_view>

namespace velmora::params
{

std::string valueToText(std::string_view id, float value);

// Accepts the readouts above, with or without their units ("2k", "2 kHz",
// "-6 dB", "-6", "50%", "BYPASS", "OFF"), and a choice's or switch's name.
// Nothing for text that names no value; the caller keeps the value then.
// The result is not held to the parameter's range: the host does that.
std::optional<float> textToValue(std::string_view id, std::string_view text);

} // namespace velmora::params
