// The tool stopped in the middle of a render, as a user or a session stops
// it: the built program itself, in a process of its own.
#include "cli/CliFixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
using velmora::test::CliTest;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(60);

class StoppedRender : public CliTest
{
protected:
    // Two minutes of noise: seconds of work, which a stop cuts short.
    void SetUp() override
    {
        CliTest::SetUp();
        constexpr double rate = 48000.0;
        constexpr int chunk = 48000;
        auto stream = std::make_unique<juce::FileOutputStream>(folder.getChildFile("noise.wav"));
        ASSERT_TRUE(stream->openedOk());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 1, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        stream.release();
        juce::Random random(7);
        juce::AudioBuffer<float> noise(1, chunk);
        for (int second = 0; second < 120; ++second)
        {
            for (int i = 0; i < chunk; ++i)
                noise.setSample(0, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            ASSERT_TRUE(writer->writeFromAudioSampleBuffer(noise, 0, chunk));
        }
    }

    pid_t startRender() const
    {
        const std::vector<std::string> args { VELMORA_TOOL, "render", path("noise.wav"), path("out.wav"), "--quiet" };
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        return failed == 0 ? pid : -1;
    }

    std::vector<std::string> partialFiles() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.getFullPathName().toStdString()))
            if (entry.path().filename().string().rfind(".out.wav.partial-", 0) == 0)
                found.push_back(entry.path().filename().string());
        return found;
    }

    // Waits until the render has its partial file open and writes to it.
    bool waitForPartialFile() const
    {
        for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline;)
        {
            if (const auto partial = partialFiles(); !partial.empty() && folder.getChildFile(partial[0]).getSize() > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The process's wait status, or nothing if it does not end in time (it
    // is then killed).
    static std::optional<int> waitForExit(pid_t pid)
    {
        for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline;)
        {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
};

class StopSignals : public StoppedRender, public testing::WithParamInterface<int>
{
};

// Ctrl+C, kill and a closed terminal: the render gives up, removes its
// partial file and leaves with 128 + the signal's number.
TEST_P(StopSignals, EndARenderWithNothingLeftAndTheSignalsStatus)
{
    const int signal = GetParam();
    const auto pid = startRender();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForPartialFile()) << "the render never started writing";
    ::kill(pid, signal);
    const auto status = waitForExit(pid);
    ASSERT_TRUE(status.has_value()) << "the render did not stop";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by the signal itself rather than leaving";
    ASSERT_NE(WEXITSTATUS(*status), 0) << "the render was done before it could be stopped";
    EXPECT_EQ(WEXITSTATUS(*status), 128 + signal);
    EXPECT_EQ(filesInFolder(), 1) << "a stopped render left a file behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, StopSignals, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& testInfo) { return std::string("SIG") + sigabbrev_np(testInfo.param); });

// SIGKILL cannot be caught: its partial file stays, until the next run in
// that folder, which finds its process gone and removes it.
TEST_F(StoppedRender, APartialFileLeftByAKilledRunIsRemovedByTheNext)
{
    const auto pid = startRender();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForPartialFile()) << "the render never started writing";
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(waitForExit(pid).has_value());
    ASSERT_EQ(partialFiles().size(), 1u);

    const auto next = run({ "state", "make", path("state.bin") });
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(partialFiles().empty());
    EXPECT_FALSE(folder.getChildFile("out.wav").exists());
}
} // namespace
