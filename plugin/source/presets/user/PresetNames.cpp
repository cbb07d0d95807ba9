/*
 * Checks user-chosen preset and folder names and splits a slash-separated preset path into checked
 * pieces. checkName holds the rules; checkFolderPath applies them to each piece of a folder path
 * and caps its depth, and parsePresetPath splits off the last piece as the name and hands the rest
 * to checkFolderPath. PresetPath joins its pieces back with '/', so a path that parses prints back
 * through text() as the same text.
 */
#include "presets/user/PresetNames.h"

#include <juce_core/juce_core.h>

namespace velmora::presets
{
namespace
{
std::string what(NameKind kind)
{
    return kind == NameKind::Preset ? "A preset name" : "A folder name";
}

std::string inQuotes(std::string_view text)
{
    std::string out(1, '\'');
    out.append(text);
    out += '\'';
    return out;
}
} // namespace

std::optional<std::string> checkName(std::string_view name, NameKind kind)
{
    // Empty is tested first, and UTF-8 validity before the byte scan, so later checks see only
    // well-formed text.
    if (name.empty())
        return what(kind) + " cannot be empty";
    if (!juce::CharPointer_UTF8::isValidString(name.data(), static_cast<int>(name.size())))
        return what(kind) + " must be valid text (UTF-8)";
    for (const unsigned char c : name)
    {
        if (c == '/')
            return what(kind) + " cannot hold '/'";
        // Bytes below 0x20 and DEL; bytes of multi-byte UTF-8 characters are all 0x80 or above and
        // pass.
        if (c < 0x20 || c == 0x7f)
            return what(kind) + " cannot hold control characters (a line break, a tab)";
    }
    if (name == "." || name == "..")
        return what(kind) + " cannot be " + inQuotes(name);
    // Runs after the "." and ".." test, so those get their own message.
    if (name.front() == '.')
        return what(kind) + " cannot begin with '.' (such files are hidden)";
    if (name.front() == ' ' || name.back() == ' ')
        return what(kind) + " cannot begin or end with a space";

    std::size_t characters = 0;
    for (const unsigned char c : name)
        characters += (c & 0xc0) != 0x80 ? 1 : 0; // each character's first byte
    if (characters > kMaxNameCharacters)
        return what(kind) + " can be at most " + std::to_string(kMaxNameCharacters) +
               " characters long (this one has " + std::to_string(characters) + ")";
    // Bytes are capped apart from characters: 100 three-byte characters pass the count but are 300
    // bytes and are refused.
    if (name.size() > kMaxNameBytes)
        return what(kind) + " is too long for a file name";
    return std::nullopt;
}

std::string PresetPath::folder() const
{
    std::string out;
    for (const auto& piece : folders)
        out += (out.empty() ? "" : "/") + piece;
    return out;
}

std::string PresetPath::text() const
{
    const auto f = folder();
    return f.empty() ? name : f + "/" + name;
}

std::optional<std::string> checkFolderPath(std::string_view folder, std::vector<std::string>& pieces)
{
    pieces.clear();
    // pieces is cleared first, so an empty folder (the top) leaves no stale pieces.
    if (folder.empty())
        return std::nullopt;
    std::size_t from = 0;
    while (true)
    {
        const auto slash = folder.find('/', from);
        // Each piece runs to the next slash or the end; "A//B" yields an empty middle piece that
        // checkName refuses.
        const auto piece = folder.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
        if (auto error = checkName(piece, NameKind::Folder))
            return *error + (piece.empty() ? "" : ": " + inQuotes(piece));
        pieces.emplace_back(piece);
        if (slash == std::string_view::npos)
            break;
        from = slash + 1;
    }
    // Depth is checked only after every piece is valid: nine valid pieces are refused here.
    if (pieces.size() > kMaxFolderDepth)
        return "Folders can be at most " + std::to_string(kMaxFolderDepth) + " deep";
    return std::nullopt;
}

std::optional<std::string> parsePresetPath(std::string_view text, PresetPath& path)
{
    // The last slash splits name from folder: "A/B/Name" gives folder "A/B" and name "Name", while
    // "/Name" has an empty folder and is refused.
    const auto slash = text.rfind('/');
    const auto name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    const auto folder = slash == std::string_view::npos ? std::string_view() : text.substr(0, slash);
    if (slash != std::string_view::npos && folder.empty())
        return "A folder name cannot be empty";
    // path.folders is filled even if the name then fails; path.name is set only on success.
    if (auto error = checkFolderPath(folder, path.folders))
        return error;
    if (auto error = checkName(name, NameKind::Preset))
        return error;
    path.name = std::string(name);
    return std::nullopt;
}

} // namespace velmora::presets
