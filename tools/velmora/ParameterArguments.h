#pragma once

#include "ParameterTable.h"

#include <string>
#include <utility>
#include <variant>

namespace velmora::cli
{

// Reads "ID=VALUE": a bare number in the parameter's real units, or a value
// with a unit as the editor shows it ("30%", "7s", "500ms", "2k", "-6dB",
// "bypass"). Choices take their index or their text, switches 0/1, on/off,
// true/false or their names. The error names the id and its range.
std::variant<std::pair<std::string, float>, std::string> parseAssignment(const std::string& text);

// "0 .. 1", "First (0), Middle (1), Last (2)", "0 (off) or 1 (on)".
std::string describeRange(const params::ParameterSpec& spec);

std::string formatNumber(float value);

} // namespace velmora::cli
