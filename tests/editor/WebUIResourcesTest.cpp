/*
 * Tests how the editor's page files are served from a zip archive held in memory. serve looks up a
 * request path in a ZipCache and returns the entry's bytes, with a MIME type taken from the path's
 * extension through mimeTypeForExtension. Paths that name no entry and have no extension get
 * index.html, so the page's own routes load the page. When the archive cannot be used, a built-in
 * placeholder page answers only the root. Test archives are built at run time with
 * juce::ZipFile::Builder, and the last test pins the generated lookup for the archive the build
 * embeds.
 */
#include "editor/resources/WebUIResources.h"
#include "WebUIBinaryData.h"
#include "editor/resources/MimeTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{
using velmora::resources::mimeTypeForExtension;
using velmora::resources::serve;
using velmora::resources::ZipCache;

struct Entry
{
    const char* name;
    std::string content;
    // The level is passed straight to ZipFile::Builder::addEntry.
    int compression; // 0 stored, 9 deflated
};

// A page archive as the build packs one, with the awkward entries a hand-made
// or foreign archive may hold.
const std::vector<Entry> kEntries {
    { "index.html", "<!doctype html><title>page</title>", 9 },
    { "assets/", "", 0 },
    { "assets/app.js", std::string(5000, 'x') + "console.log('app');", 9 },
    { "assets/style.css", "body { color: red }", 0 },
    { "assets/LEGACY.CSS", "p { margin: 0 }", 9 },
    { "fonts/inter.woff2", std::string("wOF2\0\1\2", 7), 0 },
    { "LICENSE", "GPL", 0 },
    { "v1.2/notes", "dot in a folder", 0 },
};

juce::MemoryBlock makeArchive(const std::vector<Entry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& e : entries)
        builder.addEntry(new juce::MemoryInputStream(e.content.data(), e.content.size(), true), e.compression, e.name,
                         juce::Time(2026, 0, 1, 0, 0));
    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    return out.getMemoryBlock();
}

std::string bytesOf(const juce::WebBrowserComponent::Resource& r)
{
    // Resource data is a byte vector, so it is viewed as chars to compare with the entry text.
    return std::string(reinterpret_cast<const char*>(r.data.data()), r.data.size());
}

struct ResourceCase
{
    const char* path;
    std::optional<std::string> servedEntry; // nothing: not found
    const char* mimeType;
};

class ResourceProvider : public testing::TestWithParam<ResourceCase>
{
protected:
    // Members are initialised in declaration order, so the archive exists before the cache takes
    // its pointer and size.
    juce::MemoryBlock archive = makeArchive(kEntries);
    ZipCache cache { archive.getData(), archive.getSize() };
};

TEST_P(ResourceProvider, ServesEntriesByExactNameWithTheirType)
{
    const auto& c = GetParam();
    const auto resource = serve(cache, c.path);

    if (!c.servedEntry)
    {
        EXPECT_FALSE(resource.has_value()) << c.path;
        return;
    }
    ASSERT_TRUE(resource.has_value()) << c.path;
    EXPECT_EQ(resource->mimeType, juce::String(c.mimeType)) << c.path;
    const auto entry =
        std::find_if(kEntries.begin(), kEntries.end(), [&](const Entry& e) { return *c.servedEntry == e.name; });
    ASSERT_NE(entry, kEntries.end());
    EXPECT_EQ(bytesOf(*resource), entry->content) << c.path;
}

const char* const kHtml = "text/html; charset=utf-8";

// Only one leading slash is removed. The empty path and "/" both give index.html. A path that
// matches nothing falls back to index.html only when it has no dot. "/assets/" returns the empty
// folder entry as octet-stream.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResourceProvider,
    testing::Values(ResourceCase { "/", "index.html", kHtml }, ResourceCase { "", "index.html", kHtml },
                    ResourceCase { "/index.html", "index.html", kHtml },
                    // one slash is dropped; "/index.html" names no entry and has a dot
                    ResourceCase { "//index.html", std::nullopt, "" },
                    ResourceCase { "/assets/app.js", "assets/app.js", "application/javascript; charset=utf-8" },
                    ResourceCase { "assets/style.css", "assets/style.css", "text/css; charset=utf-8" },
                    // names are case-sensitive, extensions are not
                    ResourceCase { "/ASSETS/STYLE.CSS", std::nullopt, "" },
                    ResourceCase { "/assets/LEGACY.CSS", "assets/LEGACY.CSS", "text/css; charset=utf-8" },
                    ResourceCase { "/fonts/inter.woff2", "fonts/inter.woff2", "font/woff2" },
                    // the page's own routes get the page
                    ResourceCase { "/settings", "index.html", kHtml }, ResourceCase { "/missing.js", std::nullopt, "" },
                    ResourceCase { "/assets/", "assets/", "application/octet-stream" },
                    ResourceCase { "/LICENSE", "LICENSE", "application/octet-stream" },
                    // the extension starts at the last dot, even in a folder name
                    ResourceCase { "/v1.2/notes", "v1.2/notes", "application/octet-stream" }));

TEST(ResourceProviderFallback, WithoutAUsableArchiveOnlyThePageItselfIsAnswered)
{
    const juce::MemoryBlock empty = makeArchive({});
    const std::string corrupt = "PK\x03\x04 this is not a zip archive at all";

    // The cases are an empty but valid archive, text that begins with a zip signature but is not a
    // zip, and a null pointer with size 0.
    for (const auto& [data, size] : { std::pair<const void*, std::size_t> { empty.getData(), empty.getSize() },
                                      { corrupt.data(), corrupt.size() },
                                      { nullptr, 0 } })
    {
        ZipCache cache(data, size);
        for (const auto* root : { "/", "", "/index.html" })
        {
            const auto page = serve(cache, root);
            ASSERT_TRUE(page.has_value()) << root;
            EXPECT_EQ(page->mimeType, juce::String(kHtml));
            // The placeholder is HTML, names the page as not built, and mentions the webui/
            // folder.
            EXPECT_NE(bytesOf(*page).find("<title>VELMORA - WebUI not built</title>"), std::string::npos);
            EXPECT_NE(bytesOf(*page).find("webui/"), std::string::npos);
        }
        // Without a usable archive even extensionless routes get nothing; only the three root
        // forms answer.
        EXPECT_FALSE(serve(cache, "/assets/app.js").has_value());
        EXPECT_FALSE(serve(cache, "/settings").has_value());
    }
}

TEST(ResourceProviderFallback, AnArchiveWithoutIndexHtmlAnswersNothingForRoutes)
{
    const auto archive = makeArchive({ { "app.js", "1", 0 } });
    ZipCache cache(archive.getData(), archive.getSize());
    // A readable archive without index.html gets no placeholder, so the root and routes both come
    // back empty, while real entries are still served.
    EXPECT_FALSE(serve(cache, "/").has_value());
    EXPECT_FALSE(serve(cache, "/settings").has_value());
    EXPECT_TRUE(serve(cache, "/app.js").has_value());
}

TEST(ResourceProviderFallback, TheEmbeddedArchiveAlwaysAnswersThePage)
{
    // Whether the embedded archive was built or not, the root must give a non-empty HTML page.
    const auto page = serve(ZipCache::embedded(), "/");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->mimeType, juce::String(kHtml));
    EXPECT_FALSE(page->data.empty());
}

struct MimeCase
{
    const char* extension;
    const char* type;
};

class MimeTable : public testing::TestWithParam<MimeCase>
{
};

TEST_P(MimeTable, MapsEachExtensionInAnyCase)
{
    const auto& c = GetParam();
    EXPECT_EQ(mimeTypeForExtension(c.extension), juce::String(c.type));
    // The lookup ignores case but needs the leading dot, which is why "html" falls through to
    // octet-stream.
    EXPECT_EQ(mimeTypeForExtension(juce::String(c.extension).toUpperCase()), juce::String(c.type));
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, MimeTable,
    testing::Values(
        MimeCase { ".html", "text/html; charset=utf-8" }, MimeCase { ".htm", "text/html; charset=utf-8" },
        MimeCase { ".css", "text/css; charset=utf-8" }, MimeCase { ".js", "application/javascript; charset=utf-8" },
        MimeCase { ".mjs", "application/javascript; charset=utf-8" },
        MimeCase { ".map", "application/json; charset=utf-8" }, MimeCase { ".json", "application/json; charset=utf-8" },
        MimeCase { ".svg", "image/svg+xml" }, MimeCase { ".png", "image/png" }, MimeCase { ".jpg", "image/jpeg" },
        MimeCase { ".jpeg", "image/jpeg" }, MimeCase { ".gif", "image/gif" }, MimeCase { ".webp", "image/webp" },
        MimeCase { ".ico", "image/x-icon" }, MimeCase { ".woff", "font/woff" }, MimeCase { ".woff2", "font/woff2" },
        MimeCase { ".ttf", "font/ttf" }, MimeCase { ".otf", "font/otf" }, MimeCase { ".wasm", "application/wasm" },
        MimeCase { ".txt", "text/plain; charset=utf-8" },
        // not in the table
        MimeCase { ".zip", "application/octet-stream" }, MimeCase { "", "application/octet-stream" },
        MimeCase { "html", "application/octet-stream" }));

// The generated lookup over the embedded archive: one name, found by a
// 31-multiplier hash of its signed bytes.
TEST(EmbeddedArchive, IsFoundByItsOneName)
{
    // Each byte is taken as signed before widening, so bytes above 0x7f would add a sign-extended
    // value; this name is plain ASCII, so only the 31-multiplier steps matter.
    std::uint32_t hash = 0;
    for (const char* p = "webui_zip"; *p != 0; ++p)
        hash = hash * 31u + static_cast<std::uint32_t>(static_cast<signed char>(*p));
    EXPECT_EQ(hash, 0xf564a74au);

    int size = -1;
    EXPECT_EQ(WebUIBinaryData::getNamedResource("webui_zip", size), WebUIBinaryData::webui_zip);
    EXPECT_EQ(size, WebUIBinaryData::webui_zipSize);
    EXPECT_STREQ(WebUIBinaryData::getNamedResourceOriginalFilename("webui_zip"), "webui.zip");
    EXPECT_EQ(WebUIBinaryData::namedResourceListSize, 1);
    EXPECT_STREQ(WebUIBinaryData::namedResourceList[0], "webui_zip");
    EXPECT_STREQ(WebUIBinaryData::originalFilenames[0], "webui.zip");

    // size is reset to -1 before each call so that writing 0 for an unknown name is observed; a
    // null name is included here.
    for (const char* other : { "webui.zip", "WEBUI_ZIP", "", static_cast<const char*>(nullptr) })
    {
        size = -1;
        EXPECT_EQ(WebUIBinaryData::getNamedResource(other, size), nullptr);
        EXPECT_EQ(size, 0);
    }
    // A null name is not passed here; the three other unknown names give no original file name.
    for (const char* other : { "webui.zip", "WEBUI_ZIP", "" })
        EXPECT_EQ(WebUIBinaryData::getNamedResourceOriginalFilename(other), nullptr);
}
} // namespace
