/*
 * Serves the web view's files out of a zip archive embedded in the plug-in. ZipCache holds the
 * archive's memory stream and ZipFile, opening them on first use and retrying on each call while
 * the archive has no entries. serve normalises the requested path, finds the entry by exact name,
 * reads it whole and attaches a content type from its extension, falling back to index.html for
 * dotless routes and to a built-in page when no archive can be used.
 */
#include "editor/resources/WebUIResources.h"

#include "WebUIBinaryData.h"
#include "editor/resources/FallbackPage.h"
#include "editor/resources/MimeTypes.h"

namespace velmora::resources
{
namespace
{
// The lookup's diagnostic lines; debug builds show them.
void trace([[maybe_unused]] const juce::String& line)
{
    // DBG expands to nothing outside debug builds, hence the maybe_unused.
    DBG("[WebUIResources] " << line);
}

juce::WebBrowserComponent::Resource fallbackResource()
{
    const juce::String page(kFallbackPage);
    const auto* bytes = reinterpret_cast<const std::byte*>(page.toRawUTF8());
    // Copies the page's UTF-8 bytes without the terminating NUL.
    return { std::vector<std::byte>(bytes, bytes + page.getNumBytesAsUTF8()), mimeTypeForExtension(".html") };
}

const juce::ZipFile::ZipEntry* findEntry(const juce::ZipFile& zip, const juce::String& name)
{
    // A linear, case-sensitive scan; the first entry with that exact name is returned.
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (const auto* entry = zip.getEntry(i); entry != nullptr && entry->filename == name)
            return entry;
    return nullptr;
}
} // namespace

ZipCache::ZipCache(const void* archiveData, std::size_t archiveSize) : data(archiveData), size(archiveSize)
{
}

ZipCache::~ZipCache()
{
    // The ZipFile reads from the stream, so it is released before the stream.
    zipFile.reset();
    stream.reset();
}

ZipCache& ZipCache::embedded()
{
    // Built on first call and kept until process exit; the archive bytes are not copied.
    static ZipCache cache(WebUIBinaryData::webui_zip, static_cast<std::size_t>(WebUIBinaryData::webui_zipSize));
    return cache;
}

bool ZipCache::ensureOpen()
{
    if (valid)
        return true;

    // A ZipFile from an earlier failed try is dropped before its stream is replaced.
    zipFile.reset();
    stream = std::make_unique<juce::MemoryInputStream>(data, size, false);
    auto opened = std::make_unique<juce::ZipFile>(*stream);
    // An archive with no entries is discarded and valid stays false, so the next call builds a
    // fresh stream and ZipFile.
    if (opened->getNumEntries() > 0)
    {
        zipFile = std::move(opened);
        valid = true;
    }
    return valid;
}

std::optional<juce::WebBrowserComponent::Resource> serve(ZipCache& cache, const juce::String& path)
{
    const bool valid = cache.ensureOpen();
    trace("GET " + path + " (zip valid=" + (valid ? "yes" : "no") + ")");

    // "/" becomes "" and so index.html; "/assets/app.js" becomes "assets/app.js".
    auto name = path.startsWithChar('/') ? path.substring(1) : path;
    if (name.isEmpty())
        name = "index.html";

    if (!valid)
    {
        trace("  -> zip invalid; fallback for " + name);
        if (name == "index.html")
            return fallbackResource();
        return std::nullopt;
    }

    auto& zip = *cache.zip();
    const auto* entry = findEntry(zip, name);
    if (entry == nullptr)
    {
        trace("  -> entry not found: '" + name + "'");
        // A missing file name such as "app.js" gets nothing, while a route such as "settings/eq"
        // is answered with index.html.
        if (name.containsChar('.'))
            return std::nullopt;
        entry = findEntry(zip, "index.html");
        if (entry == nullptr)
            return std::nullopt;
        trace("  -> falling back to index.html");
    }

    std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(*entry));
    if (in == nullptr)
    {
        trace("  -> createStreamForEntry returned null");
        return std::nullopt;
    }

    // The entry's full size is served whatever the stream yields; reading
    // until the stream runs dry covers inflaters that return short reads.
    std::vector<std::byte> bytes(static_cast<std::size_t>(entry->uncompressedSize));
    std::size_t filled = 0;
    while (filled < bytes.size())
    {
        const auto got =
            in->read(bytes.data() + filled, static_cast<int>(std::min<std::size_t>(bytes.size() - filled, 1u << 30)));
        // A short or failed read ends the loop, leaving the unread tail zero-filled at full size.
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }

    const auto dot = entry->filename.lastIndexOfChar('.');
    // Taken from the last dot, dot included: "app.min.js" gives ".js"; no dot gives an empty
    // extension and octet-stream.
    const auto extension = dot >= 0 ? entry->filename.substring(dot) : juce::String();
    auto mimeType = mimeTypeForExtension(extension);

    trace("  -> OK " + entry->filename + " (" + juce::String(static_cast<juce::int64>(bytes.size())) + "B, " +
          mimeType + ")");
    return juce::WebBrowserComponent::Resource { std::move(bytes), std::move(mimeType) };
}

} // namespace velmora::resources
