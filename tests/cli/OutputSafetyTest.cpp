// What the tool does to files it was not asked to destroy, and to output
// that cannot be written.
#include "cli/CliFixture.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
using velmora::test::CliTest;
using velmora::test::ramp;

// With only OUT given, `render` writes the demo, so the one path here is the output and there is
// no input to compare against.
TEST_F(CliTest, RenderingTheDemoOverAnExistingFileNeedsOverwrite)
{
    folder.getChildFile("song.wav").replaceWithText("precious");
    const auto refused = run({ "render", path("song.wav") });
    // Status 2 is the refusal for an argument problem, and it comes before the tool touches the
    // file, so the content is still "precious" below.
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--overwrite"), std::string::npos) << refused.err;
    EXPECT_EQ(folder.getChildFile("song.wav").loadFileAsString(), "precious");

    // `--tail 0` keeps the render short and `--quiet` keeps the output to the result, so the only
    // difference from the refused run is `--overwrite`.
    const auto allowed = run({ "render", "--overwrite", path("song.wav"), "--tail", "0", "--quiet" });
    ASSERT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_GT(readWav("song.wav").getNumSamples(), 0);
}

TEST_F(CliTest, AStateThatCannotBeSavedLeavesNoRenderBehind)
{
    // The state goes into a folder that does not exist, so saving it must fail; the render to
    // out.wav is part of the same run.
    const auto result = run({ "render", path("out.wav"), "--tail", "0", "--state-out", path("missing/state.bin") });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("missing"), std::string::npos) << result.err;
    EXPECT_FALSE(folder.getChildFile("out.wav").exists());
    // A count of zero shows that neither out.wav nor any partial file was left in the folder when
    // the state could not be saved.
    EXPECT_EQ(filesInFolder(), 0);
}

TEST_F(CliTest, AFileShorterThanItsHeaderSaysRendersTheFramesItHolds)
{
    writeWav("in.wav", { ramp(48000), ramp(48000) }, 48000.0);
    const auto file = folder.getChildFile("in.wav");
    juce::MemoryBlock whole;
    ASSERT_TRUE(file.loadFileAsData(whole));
    // Keeping the first quarter of the bytes leaves the header, which still declares 48000 frames,
    // with only about a quarter of the sample data behind it.
    ASSERT_TRUE(file.replaceWithData(whole.getData(), whole.getSize() / 4)); // cut short, header intact

    const auto result = run({ "render", path("in.wav"), path("out.wav"), "--tail", "0", "--quiet" });
    ASSERT_EQ(result.status, 0) << result.err;
    // The shortfall is reported on the error stream as a warning, yet the status stays 0.
    EXPECT_NE(result.err.find("fewer frames than its header says"), std::string::npos) << result.err;
    const auto frames = readWav("out.wav").getNumSamples();
    // The bound assumes 8 bytes per stereo frame, so the output may hold no more frames than the
    // kept bytes could carry.
    EXPECT_LE(frames, static_cast<int>(whole.getSize() / 4 / 8));
    // A quarter of 48000 is 12000, and allowing 100 frames for the header's share gives the lower
    // bound of 11900.
    EXPECT_GT(frames, 48000 / 4 - 100);
}

// Writing to a device goes into the device; it is never replaced by a file.
TEST_F(CliTest, ADeviceAsOutputIsWrittenAndKept)
{
    const auto device = folder.getChildFile("null-device");
    // `mknod` usually needs root, so where it fails the test is skipped rather than failed; the
    // node is a character device that discards writes.
    if (::mknod(device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (not root)";

    // Both commands that write an output are run against the same device, one after the other.
    for (const std::vector<std::string>& args :
         { std::vector<std::string> { "render", "--overwrite", path("null-device"), "--tail", "0", "--quiet" },
           std::vector<std::string> { "state", "make", path("null-device") } })
    {
        const auto result = run(args);
        EXPECT_EQ(result.status, 0) << args[0] << ": " << result.err;
        struct stat info
        {
        };
        // `stat` is called on the path again after each run, because a replaced node would show up
        // as a regular file here.
        ASSERT_EQ(::stat(device.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << args[0] << " replaced the device with a file";
    }
    // Only one entry is expected, the device itself, so no partial file from either run may remain
    // beside it.
    EXPECT_EQ(filesInFolder(), 1);
}

struct PathClash
{
    const char* what;
    std::vector<std::string> args; // "@name" is a file in the scratch folder, which is also the working folder
    std::vector<std::string> messageParts;
};

// An output that is an input, or the other output, under any of its names.
class OutputsThatAreInputs : public CliTest, public testing::WithParamInterface<PathClash>
{
protected:
    // The working folder the test process had before SetUp, kept so that TearDown can put it back.
    juce::File workingFolder;

    void SetUp() override
    {
        CliTest::SetUp();
        workingFolder = juce::File::getCurrentWorkingDirectory();
        // Making the scratch folder the working folder lets the bare and `./` paths in the cases
        // name the same files as their `@` forms.
        folder.setAsCurrentWorkingDirectory();

        writeWav("in.wav", { ramp(4800), ramp(4800) }, 48000.0);
        // A usable state, under an audio name so that only the clash can stop
        // a render that is given it as OUT.
        ASSERT_EQ(run({ "state", "make", path("state.wav"), "--set", "mix=0.5" }).status, 0);
        folder.getChildFile("old.wav").replaceWithText("an earlier render");
        // A relative symbolic link, so link.wav resolves to in.wav in the same folder.
        ASSERT_EQ(::symlink("in.wav", path("link.wav").c_str()), 0);
        // A hard link shares in.wav's file, so only a comparison of file identity, not of names,
        // can see that the two are the same.
        ASSERT_EQ(::link(path("in.wav").c_str(), path("hard.wav").c_str()), 0);
        // `here` points at the folder itself, so `here/in.wav` reaches in.wav through a folder
        // link.
        ASSERT_EQ(::symlink(".", path("here").c_str()), 0);
    }

    void TearDown() override
    {
        // The old working folder is restored before the base TearDown runs, so later tests do not
        // start inside the scratch folder.
        workingFolder.setAsCurrentWorkingDirectory();
        CliTest::TearDown();
    }

    // Every file in the folder, hidden ones included, with its bytes.
    std::map<std::string, juce::MemoryBlock> contents() const
    {
        std::map<std::string, juce::MemoryBlock> files;
        // Not recursive: only the scratch folder's own files are read.
        for (const auto& f : folder.findChildFiles(juce::File::findFiles, false))
            f.loadFileAsData(files[f.getFileName().toStdString()]);
        return files;
    }
};

TEST_P(OutputsThatAreInputs, AreRefusedWithStatusTwoBeforeAnythingIsWritten)
{
    // A snapshot of every file's bytes, compared after the failed run to show that nothing was
    // written.
    const auto before = contents();
    expectFailure({ GetParam().args, GetParam().messageParts }, 2);
    const auto after = contents();
    // Comparing sizes first catches an added or removed file, which the loop over `before` alone
    // would miss when a file is added.
    ASSERT_EQ(after.size(), before.size()) << "files were added or removed";
    for (const auto& [name, bytes] : before)
        EXPECT_TRUE(after.count(name) == 1 && after.at(name) == bytes) << name << " changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputsThatAreInputs,
    testing::Values(
        PathClash {
            "same path", { "render", "@in.wav", "@in.wav" }, { "OUT", "same file as IN", "destroy the input" } },
        PathClash { "dot slash", { "render", "in.wav", "./in.wav" }, { "OUT './in.wav'", "IN 'in.wav'" } },
        PathClash { "symlink to the input", { "render", "@in.wav", "@link.wav" }, { "link.wav'", "in.wav'" } },
        PathClash { "hard link to the input", { "render", "@in.wav", "@hard.wav" }, { "hard.wav'", "in.wav'" } },
        PathClash { "through a symlinked folder", { "render", "@in.wav", "@here/in.wav" }, { "here/in.wav'" } },
        PathClash { "state out is IN",
                    { "render", "@in.wav", "@out.wav", "--state-out", "./in.wav" },
                    { "--state-out './in.wav' is the same file as IN", "destroy the input" } },
        PathClash { "state out is a new OUT",
                    { "render", "@in.wav", "out.wav", "--state-out", "./out.wav" },
                    { "--state-out './out.wav' is the same file as OUT 'out.wav'" } },
        PathClash { "state out is a new OUT through a symlinked folder",
                    { "render", "@in.wav", "@here/new.wav", "--state-out", "@new.wav" },
                    { "--state-out", "OUT", "new.wav'" } },
        PathClash { "state out is an existing OUT",
                    { "render", "@in.wav", "@old.wav", "--state-out", "@old.wav" },
                    { "--state-out", "OUT", "old.wav'" } },
        PathClash { "state in is OUT",
                    { "render", "@in.wav", "@state.wav", "--state-in", "./state.wav" },
                    { "OUT", "--state-in './state.wav'", "destroy the saved state" } },
        PathClash { "state in is state out",
                    { "render", "@in.wav", "@out.wav", "--state-in", "@state.wav", "--state-out", "state.wav" },
                    { "--state-out 'state.wav' is the same file as --state-in" } },
        PathClash { "demo over its own state",
                    { "render", "@state.wav", "--state-in", "@state.wav", "--overwrite" },
                    { "OUT", "--state-in" } }),
    [](const auto& testInfo)
    {
        // Spaces become underscores, because gtest allows only letters, digits and underscores in
        // parameter names; "same path" becomes "same_path".
        std::string name = testInfo.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(CliTest, OutputThatCannotBeWrittenIsAnError)
{
    // A stream with no buffer sets its bad bit on the first write, so anything the command prints
    // fails.
    std::ostream broken(nullptr); // every write fails
    std::ostringstream err;
    velmora::cli::Io io { broken, err, false };
    // Failing to write the JSON is a run error with status 1, and the message on the error stream
    // names the standard output.
    EXPECT_EQ(velmora::cli::run({ "params", "--json" }, io), 1);
    EXPECT_NE(err.str().find("standard output"), std::string::npos);
}
} // namespace
