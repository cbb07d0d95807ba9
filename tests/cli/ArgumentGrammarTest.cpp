/*
 * Tests the corners of the command-line grammar: an option left without its value, a switch given
 * a value, a command name used as a plain word, help after a dangling option, and repeated
 * options. Failure cases go through the fixture's expectFailure, must exit with status 2, and must
 * leave the scratch folder empty. The repeat case calls parseCommandLine directly and inspects the
 * parsed Invocation.
 */
#include "cli/CliFixture.h"

#include "velmora/CommandLine.h"

// The corners of the grammar where the parsing library's own habits differ
// from this tool's: optional values, switches given a value, repeats.
namespace
{
using velmora::test::CliCase;
using velmora::test::CliTest;

class MisplacedValues : public CliTest, public testing::WithParamInterface<CliCase>
{
};

TEST_P(MisplacedValues, ExitWithStatusTwoAndNameTheOption)
{
    expectFailure(GetParam(), 2);
    // Even when an output name such as o.wav is given, a rejected command line must create
    // nothing.
    EXPECT_EQ(filesInFolder(), 0);
}

// "--tail=" counts as a missing value rather than an empty one. "--set --block 64" fails on --set,
// because --block is not taken as its value.
INSTANTIATE_TEST_SUITE_P(Cases, MisplacedValues,
                         testing::Values(
                             // A value is never taken from the next option.
                             CliCase { { "render", "o.wav", "--set", "--block", "64" }, { "--set needs a value" } },
                             CliCase { { "info", "--rate", "--json" }, { "--rate needs a value" } },
                             CliCase { { "render", "o.wav", "--tail=" }, { "--tail needs a value" } },
                             CliCase { { "state", "make", "s.bin", "--preset" }, { "--preset needs a value" } },
                             // A switch given a value would otherwise count as given, whatever the value.
                             CliCase { { "render", "o.wav", "--quiet=false" }, { "--quiet takes no value" } },
                             CliCase { { "render", "o.wav", "--no-latency-compensation=0" },
                                       { "--no-latency-compensation takes no value" } },
                             CliCase { { "state", "dump", "s.bin", "--json=no" }, { "--json takes no value" } },
                             CliCase { { "render", "o.wav", "--hq=0" }, { "--hq takes no value" } },
                             CliCase { { "state", "make", "s.bin", "--true-peak=off" },
                                       { "--true-peak takes no value" } },
                             // A command's name after another command is only a word.
                             CliCase { { "params", "render" }, { "params: unknown argument 'render'" } },
                             CliCase { { "state", "dump", "a", "b", "make" }, { "one state file" } }));

// Help wins even when the option before it lacks its value: status 0 and the usage of the command
// named first.
TEST_F(CliTest, HelpAfterAnOptionWithoutItsValueIsStillHelp)
{
    for (const auto& args : { std::vector<std::string> { "render", "o.wav", "--set", "--help" },
                              std::vector<std::string> { "info", "--rate", "-h" } })
    {
        const auto result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("usage: velmora " + args[0]), std::string::npos) << result.out;
    }
    EXPECT_EQ(filesInFolder(), 0);
}

// --block ends at 128 and --preset at 1, the last of each. The two --set values accumulate in
// order, and giving both --quiet and -q is accepted.
TEST(CommandLine, ARepeatedOptionKeepsItsLastValueAndEverySetInOrder)
{
    const auto parsed =
        velmora::cli::parseCommandLine({ "render", "out.wav", "--block", "64", "--preset", "0", "--set", "mix=0.2",
                                         "--block=128", "--preset", "1", "--set", "mix=0.4", "--quiet", "-q" });
    ASSERT_TRUE(std::holds_alternative<velmora::cli::Invocation>(parsed));
    const auto& r = std::get<velmora::cli::Invocation>(parsed).render;
    EXPECT_EQ(r.blockSize, 128);
    EXPECT_EQ(r.preset, 1);
    ASSERT_EQ(r.settings.size(), 2u);
    EXPECT_FLOAT_EQ(r.settings[0].value, 0.2f);
    EXPECT_FLOAT_EQ(r.settings[1].value, 0.4f);
    EXPECT_TRUE(r.quiet);
    // With only one file named, it is the output, so no input is set.
    EXPECT_FALSE(r.input.has_value());
}
} // namespace
