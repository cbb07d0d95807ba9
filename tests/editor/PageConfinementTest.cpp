// The web view shows only our page, and keeps WebKit's files in folders of
// ours that stay the same from one opening to the next.
#include "editor/window/SafeWebBrowser.h"
#include "editor/window/WebViewSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using korvane::SafeWebBrowser;

struct NavigationCase
{
    const char* url;
    const char* allowedOrigin;
    bool shows;
};

class Navigation : public testing::TestWithParam<NavigationCase>
{
};

TEST_P(Navigation, ShowsOnlyOurPageTheDevelopmentServersWhenAllowedAndTheBlankPage)
{
    const auto& c = GetParam();
    EXPECT_EQ(SafeWebBrowser::mayShow(c.url, c.allowedOrigin), c.shows)
        << c.url << " with origin '" << c.allowedOrigin << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Urls, Navigation,
    testing::Values(NavigationCase { "juce://juce.backend/", "", true },
                    NavigationCase { "juce://juce.backend/index.html?glow=on#x", "", true },
                    NavigationCase { "about:blank", "", true },
                    // another site, another scheme, a longer host, a data page
                    NavigationCase { "https://velmora.audio/", "", false },
                    NavigationCase { "file:///etc/passwd", "", false },
                    NavigationCase { "juce://juce.backend.evil.example/", "", false },
                    NavigationCase { "juce://juce.backend", "", false },
                    NavigationCase { "JUCE://juce.backend/", "", false },
                    NavigationCase { "data:text/html,<script>1</script>", "", false },
                    NavigationCase { "about:blank#x", "", false }, NavigationCase { "about:srcdoc", "", false },
                    NavigationCase { "", "", false },
                    // the development server only when the options allow its origin
                    NavigationCase { "http://127.0.0.1:5173/", "", false },
                    NavigationCase { "http://127.0.0.1:5173/", "http://127.0.0.1:5173", true },
                    NavigationCase { "http://127.0.0.1:5173/src/main.tsx", "http://127.0.0.1:5173", true },
                    NavigationCase { "http://127.0.0.1:51730/", "http://127.0.0.1:5173", false },
                    NavigationCase { "http://127.0.0.1:5173@evil.example/", "http://127.0.0.1:5173", false },
                    NavigationCase { "juce://juce.backend/", "http://127.0.0.1:5173", true }));

// ---- WebKit's folders ----------------------------------------------------------------

struct FolderCase
{
    std::map<std::string, std::string> environment;
    const char* data;
    const char* cache;
};

class WebViewFolders : public testing::TestWithParam<FolderCase>
{
};

TEST_P(WebViewFolders, AreOurFolderInTheUsersXdgDataAndCacheFolders)
{
    const auto& c = GetParam();
    const auto folders = korvane::webViewFolders(
        [&](const char* name)
        {
            const auto found = c.environment.find(name);
            return found != c.environment.end() ? juce::String(found->second) : juce::String();
        });
    EXPECT_EQ(folders.data.getFullPathName(), c.data);
    EXPECT_EQ(folders.cache.getFullPathName(), c.cache);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, WebViewFolders,
    testing::Values(FolderCase { { { "HOME", "/home/ann" } },
                                 "/home/ann/.local/share/VELMORA/webview",
                                 "/home/ann/.cache/VELMORA/webview" },
                    FolderCase { { { "HOME", "/home/ann" }, { "XDG_DATA_HOME", "/d" }, { "XDG_CACHE_HOME", "/c" } },
                                 "/d/VELMORA/webview",
                                 "/c/VELMORA/webview" },
                    // relative values are not XDG folders, and never the working folder
                    FolderCase { { { "HOME", "/home/ann" }, { "XDG_DATA_HOME", "d" }, { "XDG_CACHE_HOME", "~/c" } },
                                 "/home/ann/.local/share/VELMORA/webview",
                                 "/home/ann/.cache/VELMORA/webview" }));

TEST(WebViewFoldersWithoutHome, FallBackToTheAccountsHomeFolder)
{
    const auto folders = korvane::webViewFolders([](const char*) { return juce::String(); });
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    EXPECT_EQ(folders.data, home.getChildFile(".local/share/VELMORA/webview"));
    EXPECT_EQ(folders.cache, home.getChildFile(".cache/VELMORA/webview"));
}
} // namespace
