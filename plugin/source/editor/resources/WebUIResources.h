#pragma once

#include <juce_core/juce_core.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace velmora::resources
{

// An archive of page files opened once and kept open. The embedded one is
// shared by every editor in the process; an archive with no entries is
// never kept, so each request tries it again.
class ZipCache
{
public:
    ZipCache(const void* archiveData, std::size_t archiveSize);
    ~ZipCache();

    // The process-wide cache over the archive built into the plug-in.
    static ZipCache& embedded();

    // Opens the archive unless an earlier call already has; true once open.
    bool ensureOpen();

    juce::ZipFile* zip() const { return zipFile.get(); }

private:
    const void* data;
    std::size_t size;
    std::unique_ptr<juce::MemoryInputStream> stream;
    std::unique_ptr<juce::ZipFile> zipFile; // reads `stream`, never owns it
    bool valid = false;

    JUCE_DECLARE_NON_COPYABLE(ZipCache)
};

// Answers one request of the web view: the path under the resource root
// ("/" for the page itself). Names are matched exactly; a path that names no
// file and has no dot gets index.html, so the page's own routes work. With
// no usable archive only the page itself is answered, with a built-in page
// that explains how to build the real one.
std::optional<juce::WebBrowserComponent::Resource> serve(ZipCache& cache, const juce::String& path);

} // namespace velmora::resources
