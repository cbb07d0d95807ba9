// How the tool puts its output files in place: through a partial file nobody
// can plant a link for, with the mode the file has or would get, written
// through a symbolic link as cp does, and cleaning up after runs that were
// killed before they could.
#include "cli/CliFixture.h"

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using velmora::test::CliResult;
using velmora::test::CliTest;
using velmora::test::ramp;

mode_t modeOf(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

bool isLink(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A process number that was in use a moment ago and is not any more.
pid_t finishedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

class OutputFiles : public CliTest
{
protected:
    // Every name in the folder, hidden files and dangling links included.
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.getFullPathName().toStdString()))
            found.insert(entry.path().filename().string());
        return found;
    }

    // Runs the tool with the process's umask set to `mask` for the call.
    CliResult runWithUmask(mode_t mask, const std::vector<std::string>& args) const
    {
        const auto previous = ::umask(mask);
        auto result = run(args);
        ::umask(previous);
        return result;
    }
};

// The partial files of earlier versions had names anyone could predict, and
// were opened through whatever stood there. Links planted at those names, for
// this very process, must lead nowhere.
TEST_F(OutputFiles, LinksPlantedAtPredictableNamesAreNeverFollowed)
{
    writeWav("in.wav", { ramp(4800), ramp(4800) }, 48000.0);
    folder.getChildFile("victim.txt").replaceWithText("someone else's file");
    const auto pid = std::to_string(::getpid());
    for (const std::string name : { "out.wav", "state.bin" })
        ASSERT_EQ(::symlink(path("victim.txt").c_str(), path("." + name + ".partial-" + pid).c_str()), 0);

    const auto result =
        run({ "render", path("in.wav"), path("out.wav"), "--tail", "0", "--quiet", "--state-out", path("state.bin") });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder.getChildFile("victim.txt").loadFileAsString(), "someone else's file");
    EXPECT_GT(readWav("out.wav").getNumSamples(), 0);
    for (const std::string name : { "out.wav", "state.bin" })
    {
        EXPECT_FALSE(isLink(path(name))) << name;
        EXPECT_TRUE(isLink(path("." + name + ".partial-" + pid))) << "the planted link was replaced or removed";
    }
}

struct ModeCase
{
    const char* what;
    std::optional<mode_t> existing; // the output's mode before, if it exists
    mode_t expected;                // under a umask of 027
};

class OutputModes : public OutputFiles, public testing::WithParamInterface<ModeCase>
{
};

// An existing file keeps its mode, as if it had been written in place; a new
// one gets what the umask gives any new file (a state saved as 0600 stays
// private).
TEST_P(OutputModes, AreThoseOfTheFileOrOfTheUmask)
{
    const auto& c = GetParam();
    for (const auto& args :
         { std::vector<std::string> { "render", "--overwrite", path("out"), "--tail", "0", "--quiet" },
           std::vector<std::string> { "state", "make", path("out") } })
    {
        folder.getChildFile("out").deleteFile();
        if (c.existing)
        {
            folder.getChildFile("out").replaceWithText("before");
            ASSERT_EQ(::chmod(path("out").c_str(), *c.existing), 0);
        }
        const auto result = runWithUmask(027, args);
        ASSERT_EQ(result.status, 0) << args[0] << ": " << result.err;
        EXPECT_NE(folder.getChildFile("out").loadFileAsString(), "before") << args[0];
        EXPECT_EQ(modeOf(path("out")), c.expected) << args[0] << ": mode " << std::oct << modeOf(path("out"));
        EXPECT_EQ(names(), std::set<std::string> { "out" }) << args[0] << " left something behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputModes,
                         testing::Values(ModeCase { "new", std::nullopt, 0640 }, ModeCase { "private", 0600, 0600 },
                                         ModeCase { "shared", 0664, 0664 }, ModeCase { "executable", 0750, 0750 }),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

// OUT as a symbolic link: the file it points to gets the render (keeping its
// mode), and the link stays a link.
TEST_F(OutputFiles, AnOutputThatIsALinkIsWrittenThrough)
{
    ASSERT_TRUE(folder.getChildFile("renders").createDirectory());
    folder.getChildFile("renders/take.wav").replaceWithText("an earlier render");
    ASSERT_EQ(::chmod(path("renders/take.wav").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("renders/take.wav", path("latest.wav").c_str()), 0);

    const auto result = run({ "render", "--overwrite", path("latest.wav"), "--tail", "0", "--quiet" });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(isLink(path("latest.wav")));
    EXPECT_EQ(folder.getChildFile("latest.wav").getLinkedTarget(), folder.getChildFile("renders/take.wav"));
    EXPECT_GT(readWav("renders/take.wav").getNumSamples(), 0);
    EXPECT_EQ(modeOf(path("renders/take.wav")), 0600u);
    EXPECT_EQ(names(), (std::set<std::string> { "latest.wav", "renders" }));
}

// A run that was killed (SIGKILL, a power cut) left its partial file; the
// next run in that folder removes it once its process is gone. Only files of
// ours: our names, regular files, our own, and not of a process still there.
TEST_F(OutputFiles, PartialFilesOfFinishedRunsAreRemovedAndNothingElse)
{
    const auto gone = std::to_string(finishedProcess());
    const auto alive = std::to_string(::getpid());
    const std::set<std::string> stale { ".take.wav.partial-" + gone, ".take.wav.partial-" + gone + "-a1B2c3",
                                        ".other name.flac.partial-" + gone + "-XyZ789" };
    const std::set<std::string> kept { ".take.wav.partial-" + alive + "-a1B2c3", // a run still going
                                       "take.wav.partial-" + gone,               // not hidden: not our name
                                       ".take.wav.partial-" + gone + "-toolong1",
                                       ".take.wav.partial-",
                                       ".partial-" + gone,
                                       ".take.wav.partial-" + gone + "x" };
    for (const auto& name : stale)
        folder.getChildFile(name).replaceWithText("half a render");
    for (const auto& name : kept)
        folder.getChildFile(name).replaceWithText("not ours to remove");
    folder.getChildFile("elsewhere.txt").replaceWithText("a file a link points to");
    const auto link = ".linked.wav.partial-" + gone;
    ASSERT_EQ(::symlink(path("elsewhere.txt").c_str(), path(link).c_str()), 0);

    const auto result = run({ "state", "make", path("state.bin") });
    ASSERT_EQ(result.status, 0) << result.err;
    auto expected = kept;
    expected.insert({ link, "elsewhere.txt", "state.bin" });
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(folder.getChildFile("elsewhere.txt").loadFileAsString(), "a file a link points to");
}

} // namespace
