#pragma once

#include "ParameterTable.h"

#include <array>
#include <optional>
#include <string>

// One complete setting of the plug-in as the preset workflow sees it: every
// parameter, the page-side hiss switch that presets carry, and which preset
// it came from. Two of them are compared (A/B); the undo history moves
// between them.
namespace velmora::session
{

// The preset a setting came from: a user preset by its path under the user
// folder ("Sub/Name"), otherwise the factory preset of that index.
struct PresetRef
{
    int factoryIndex = 0;
    std::string userPath;

    bool isUser() const { return !userPath.empty(); }
    bool operator==(const PresetRef&) const = default;
};

struct Setting
{
    std::array<float, params::kNumParameters> values {}; // normalised, as the parameters hold them
    bool hissEnabled = false;
    PresetRef preset;

    bool operator==(const Setting&) const = default;
};

// The setting in use is the plug-in's own; the other waits here. Without
// one, the other is the same as the one in use (a fresh instance, an older
// state).
struct Comparison
{
    bool bActive = false;
    std::optional<Setting> other;

    bool operator==(const Comparison&) const = default;
};

struct Snapshot
{
    Setting live;
    Comparison comparison;

    bool operator==(const Snapshot&) const = default;
};

} // namespace velmora::session
