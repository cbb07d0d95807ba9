#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a user preset or a folder of them may be called. A name becomes a file
// or folder name as it is, so a name that cannot be one is refused with the
// reason, never changed behind the user's back.
namespace velmora::presets
{

inline constexpr std::size_t kMaxNameCharacters = 100;
// A file name holds 255 bytes; the extension and the partial file's
// suffixes need the rest.
inline constexpr std::size_t kMaxNameBytes = 200;

enum class NameKind
{
    Preset,
    Folder
};

// Why `name` cannot be a preset's or a folder's name: "A preset name cannot
// hold '/'". Nothing when it can.
std::optional<std::string> checkName(std::string_view name, NameKind kind);

// A preset's place under the user folder: "Sub/Name", or "Name" at its top.
struct PresetPath
{
    std::vector<std::string> folders;
    std::string name;

    std::string folder() const; // "Sub/Deeper", "" at the top
    std::string text() const;   // "Sub/Deeper/Name"
    bool operator==(const PresetPath&) const = default;
};

// Deepest sub-folder the browser lists, so that a loop of links ends.
inline constexpr std::size_t kMaxFolderDepth = 8;

// Splits a folder path ("Sub/Deeper", "" for the top) and checks every piece.
std::optional<std::string> checkFolderPath(std::string_view folder, std::vector<std::string>& pieces);

// Reads "Sub/Name" as a preset's place, refusing any piece that is not a
// name (so "..", an empty piece or a control character never reach the file
// system). The message says which piece and why.
std::optional<std::string> parsePresetPath(std::string_view text, PresetPath& path);

} // namespace velmora::presets
