// Links from the page open in the user's browser through xdg-open: found on
// PATH but never in the working folder or a folder anyone may write to, run
// without a shell, holding nothing of the host's, once per click.
#include "editor/window/ExternalBrowser.h"
#include "editor/bridge/PageRequests.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace
{
// A private folder with a few programs and folders to search.
class SearchFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile("velmora-path");
        ASSERT_TRUE(root.createDirectory());
        chmod(root.getFullPathName().toRawUTF8(), 0700);
    }
    void TearDown() override { root.deleteRecursively(); }

    std::string folder(const char* name, int mode = 0755)
    {
        const auto f = root.getChildFile(name);
        EXPECT_TRUE(f.createDirectory());
        chmod(f.getFullPathName().toRawUTF8(), static_cast<mode_t>(mode));
        return f.getFullPathName().toStdString();
    }

    static void program(const std::string& path, const std::string& text, int mode = 0755)
    {
        ASSERT_TRUE(juce::File(path).replaceWithText(text, false, false, "\n"));
        chmod(path.c_str(), static_cast<mode_t>(mode));
    }

    juce::File root;
};

TEST_F(SearchFolders, FindTheFirstExecutableInAnAbsoluteFolderNobodyElseMayWriteTo)
{
    const auto empty = folder("empty");
    const auto notExecutable = folder("not-executable");
    program(notExecutable + "/xdg-open", "#!/bin/sh\n", 0644);
    const auto folderNamed = folder("folder-named");
    ASSERT_TRUE(juce::File(folderNamed + "/xdg-open").createDirectory());
    const auto shared = folder("shared", 01777);
    program(shared + "/xdg-open", "#!/bin/sh\n");
    const auto first = folder("first");
    program(first + "/xdg-open", "#!/bin/sh\n");
    const auto second = folder("second");
    program(second + "/xdg-open", "#!/bin/sh\n");

    // The working folder holds one too: it must never be taken.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(juce::File(first).setAsCurrentWorkingDirectory());

    const std::string relative = "first";
    for (const auto& [searchPath, found] :
         { std::pair<std::string, std::string> { empty + ":" + first + ":" + second, first + "/xdg-open" },
           { "::.:" + relative + ":" + notExecutable + ":" + folderNamed + ":" + shared + ":" + second,
             second + "/xdg-open" },
           { first + "/:" + second, first + "/xdg-open" },
           { ".", "" },
           { "", "" },
           { shared, "" } })
    {
        const auto result = korvane::findProgram("xdg-open", searchPath);
        EXPECT_EQ(result.value_or(""), found) << searchPath;
    }
    previous.setAsCurrentWorkingDirectory();
}

// Waits for a file the launched program writes last, up to 10 s.
juce::String awaitFile(const juce::File& file)
{
    for (int i = 0; i < 1000 && !file.existsAsFile(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return file.loadFileAsString();
}

TEST_F(SearchFolders, LaunchRunsTheProgramWithItsArgumentsAsTheyAreAndNothingOfTheHosts)
{
    const auto bin = folder("bin");
    const auto report = root.getChildFile("report");
    const auto marker = root.getChildFile("host-descriptor");
    // Writes its arguments one per line, then where each of its descriptors
    // points and its session, then renames the report into place.
    program(bin + "/xdg-open",
            "#!/bin/sh\n"
            "out=\"" +
                report.getFullPathName().toStdString() +
                "\"\n"
                "for a in \"$@\"; do printf 'arg %s\\n' \"$a\"; done >\"$out.tmp\"\n"
                "for fd in /proc/$$/fd/*; do printf 'fd %s\\n' \"$(readlink \"$fd\")\"; done >>\"$out.tmp\"\n"
                "printf 'session %s\\n' \"$(cut -d' ' -f6 /proc/$$/stat)\" >>\"$out.tmp\"\n"
                "mv \"$out.tmp\" \"$out\"\n");

    // A descriptor of the host that a launched browser must not keep open,
    // as a JACK client's socket would be.
    const int held = open(marker.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(held, 0);

    const std::string url = "https://velmora.audio/a?b=1&c='d'$(touch x);e";
    ASSERT_TRUE(korvane::launchDetached({ bin + "/xdg-open", url }));
    const auto text = awaitFile(report);
    close(held);

    juce::StringArray arguments;
    for (const auto& line : juce::StringArray::fromLines(text))
        if (line.startsWith("arg "))
            arguments.add(line.substring(4));
    EXPECT_EQ(arguments, juce::StringArray(juce::String(url))) << text;
    EXPECT_FALSE(text.contains(marker.getFullPathName())) << text;
    EXPECT_FALSE(root.getChildFile("x").exists()) << "no shell read the URL";
    EXPECT_FALSE(text.contains("session " + juce::String(getsid(0)) + "\n")) << text;
}

TEST(LaunchDetached, RefusesAProgramWithoutAnAbsolutePath)
{
    EXPECT_FALSE(korvane::launchDetached({}));
    EXPECT_FALSE(korvane::launchDetached({ "xdg-open", "https://velmora.audio/" }));
}

// ---- once per click ------------------------------------------------------------------

TEST(OncePerGesture, LetsOneActionThroughPerSecondAcrossTheCountersWrap)
{
    struct Case
    {
        juce::uint32 at;
        bool allowed;
    };
    constexpr juce::uint32 start = 0xffffff00u; // the counter wraps 256 ms later
    velmora::bridge::OncePerGesture gate;
    for (const auto& c : { Case { start, true }, Case { start + 1, false }, Case { start + 999, false },
                           Case { start + 1000, true }, Case { start + 1500, false }, Case { start + 2600, true } })
        EXPECT_EQ(gate.allow(c.at), c.allowed) << c.at - start << " ms in";
}
} // namespace
