/*
 * Maps a file extension to the content type the page's files are served with, by a
 * case-insensitive lookup in a fixed table, with a generic binary type for anything unknown.
 */
#include "editor/resources/MimeTypes.h"

#include <array>
#include <string_view>
#include <utility>

namespace velmora::resources
{
namespace
{
// Shared by the extensions that alias each other (.html/.htm, .js/.mjs, .map/.json).
constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kJavaScript = "application/javascript; charset=utf-8";
constexpr std::string_view kJson = "application/json; charset=utf-8";

constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kMimeTypes { {
    { ".html", kHtml },
    { ".htm", kHtml },
    { ".css", "text/css; charset=utf-8" },
    { ".js", kJavaScript },
    { ".mjs", kJavaScript },
    { ".map", kJson },
    { ".json", kJson },
    { ".svg", "image/svg+xml" },
    { ".png", "image/png" },
    { ".jpg", "image/jpeg" },
    { ".jpeg", "image/jpeg" },
    { ".gif", "image/gif" },
    { ".webp", "image/webp" },
    { ".ico", "image/x-icon" },
    { ".woff", "font/woff" },
    { ".woff2", "font/woff2" },
    { ".ttf", "font/ttf" },
    { ".otf", "font/otf" },
    { ".wasm", "application/wasm" },
    { ".txt", "text/plain; charset=utf-8" },
} };
} // namespace

juce::String mimeTypeForExtension(const juce::String& extension)
{
    // Lowercasing the key makes ".PNG" find ".png"; the table keys are all lower case.
    const auto key = extension.toLowerCase();
    // Whole-string match with the dot: "png" without it falls through to octet-stream.
    for (const auto& [ext, type] : kMimeTypes)
        if (key == juce::String(ext.data(), ext.size()))
            return juce::String(type.data(), type.size());
    return "application/octet-stream";
}

} // namespace velmora::resources
