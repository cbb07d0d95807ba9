// The web view shows only our page.
#include "editor/window/SafeWebBrowser.h"

#include <gtest/gtest.h>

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

} // namespace
