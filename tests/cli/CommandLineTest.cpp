/*
 * Tests the tool's command-line surface: error messages, per-command help, the full help,
 * parameter values given with units or choice names, and the text and JSON output of params and
 * info. Error and help cases are tables of CliCase run through the CliTest fixture, which runs the
 * tool in-process against a scratch folder and a private home. Parsing cases call parseCommandLine
 * directly and check the fields of the resulting Invocation.
 */
#include "cli/CliFixture.h"

#include "velmora/CommandLine.h"

namespace
{
using velmora::test::CliTest;

class CommandLineErrors : public CliTest, public testing::WithParamInterface<velmora::test::CliCase>
{
};

TEST_P(CommandLineErrors, ExitWithStatusTwoAndSayWhy)
{
    // Every error exits with status 2, and the scratch folder stays empty, so no output file is
    // begun before the arguments are checked.
    expectFailure(GetParam(), 2);
    EXPECT_EQ(filesInFolder(), 0);
}

// The messages must name what was wrong and what is allowed. An unknown id lists known ones such
// as mix and char_order. A range failure shows the range, a choice failure shows the labels, and
// "hpf_freq=2k" is read as 2000 before being held to 30 .. 1000. The same "2k" is refused for
// mod_rate, and --block and --tail reject values on either side of what they take.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineErrors,
    testing::Values(
        velmora::test::CliCase { {}, { "no command" } },
        velmora::test::CliCase { { "fly" }, { "unknown command 'fly'" } },
        velmora::test::CliCase { { "render" }, { "needs an output file" } },
        velmora::test::CliCase { { "render", "a", "b", "c" }, { "at most two files" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "bogus=1" },
                                 { "unknown parameter 'bogus'", "mix", "char_order" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "mix" }, { "ID=VALUE" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "mix=loud" }, { "'loud' is not a number", "0 .. 1" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "mix=1.5" }, { "out of range", "Mix takes 0 .. 1" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "hpf_freq=10" }, { "out of range", "30 .. 1000" } },
        velmora::test::CliCase { { "render", "o.wav", "--set=tilt_eq=-13" }, { "out of range", "-12 .. 12" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "char_order=6" },
                                 { "out of range", "0 (Drive Dream Derez)", "5 (Derez Dream Drive)" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "char_pos=1.5" },
                                 { "not one of the values", "2 (Last)" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "shimmer_path=2" }, { "0 (off) or 1 (on)" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "mix=nan" }, { "not a number" } },
        // with a unit: read as the editor reads it, then held to the range
        velmora::test::CliCase { { "render", "o.wav", "--set", "hpf_freq=2k" },
                                 { "2k (2000) is out of range", "30 .. 1000" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "expanse=7 parsecs" },
                                 { "'7 parsecs' is not a number or a value with a unit" } },
        velmora::test::CliCase { { "render", "o.wav", "--set", "mod_rate=2k" }, { "not a number or a value" } },
        velmora::test::CliCase { { "render", "o.wav", "--set" }, { "--set needs a value" } },
        velmora::test::CliCase { { "render", "o.wav", "--block", "0" }, { "--block", "'0'" } },
        velmora::test::CliCase { { "render", "o.wav", "--block", "64k" }, { "--block", "'64k'" } },
        velmora::test::CliCase { { "render", "o.wav", "--tail", "-1" }, { "--tail", "'-1'" } },
        velmora::test::CliCase { { "render", "o.wav", "--tail", "61" }, { "--tail", "'61'" } },
        velmora::test::CliCase { { "render", "o.wav", "--bits", "12" }, { "--bits takes 16, 24 or 32f" } },
        velmora::test::CliCase { { "render", "o.wav", "--loud" }, { "unknown option '--loud'" } },
        velmora::test::CliCase { { "params", "--xml" }, { "unknown argument '--xml'" } },
        velmora::test::CliCase { { "info", "--rate", "fast" }, { "--rate", "'fast'" } },
        velmora::test::CliCase { { "help", "fly" }, { "help: unknown command 'fly'" } }));

// Here `messageParts` are what the usage on standard output must hold.
class CommandHelp : public CliTest, public testing::WithParamInterface<velmora::test::CliCase>
{
};

// Help goes to standard output with nothing on standard error. The absence of "commands:" shows it
// is one command's usage, not the full listing.
TEST_P(CommandHelp, PrintsThatCommandsUsageAndDoesNothingElse)
{
    const auto result = run(resolve(GetParam().args));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.err.empty()) << result.err;
    for (const auto& part : GetParam().messageParts)
        EXPECT_NE(result.out.find(part), std::string::npos) << "missing '" << part << "' in: " << result.out;
    EXPECT_EQ(result.out.find("commands:"), std::string::npos) << "the usage of every command, not of one";
    EXPECT_EQ(filesInFolder(), 0);
}

// Help wins over arguments that would otherwise fail or write, such as "--bits 12" or a real
// output path. The "@" names point into the scratch folder, so filesInFolder catches any stray
// file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandHelp,
    testing::Values(
        velmora::test::CliCase { { "render", "--help" }, { "usage: velmora render [IN] OUT", "--state-out", "32f" } },
        velmora::test::CliCase { { "render", "-h" }, { "usage: velmora render" } },
        velmora::test::CliCase { { "render", "@in.wav", "@out.wav", "--set", "mix=0.5", "--help" },
                                 { "usage: velmora render" } },
        velmora::test::CliCase { { "render", "@out.mp3", "--bits", "12", "-h" }, { "usage: velmora render" } },
        velmora::test::CliCase { { "params", "--help" }, { "usage: velmora params [--json]" } },
        velmora::test::CliCase { { "presets", "-h" }, { "usage: velmora presets [--json]" } },
        velmora::test::CliCase { { "info", "--rate", "44100", "--help" }, { "usage: velmora info" } },
        velmora::test::CliCase { { "state", "--help" }, { "usage: velmora state dump", "usage: velmora state make" } },
        velmora::test::CliCase { { "state", "dump", "-h" }, { "usage: velmora state dump FILE" } },
        velmora::test::CliCase { { "state", "make", "@s.bin", "--help" }, { "usage: velmora state make OUT" } },
        velmora::test::CliCase { { "help", "render" }, { "usage: velmora render" } },
        velmora::test::CliCase { { "help", "state", "make" }, { "usage: velmora state make" } }));

// "help" and "--help" must both give the listing of every command.
TEST_F(CliTest, HelpAloneListsEveryCommand)
{
    for (const auto& args : { std::vector<std::string> { "help" }, std::vector<std::string> { "--help" } })
    {
        const auto result = run(args);
        EXPECT_EQ(result.status, 0);
        for (const char* part : { "render [IN] OUT", "--state-out FILE", "params", "presets", "state dump",
                                  "state make", "info", "Ogg Vorbis", "exit status" })
            EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }
}

// Choices are taken by name or number: char_pos=last gives 2 and shimmer_path=off gives 0.
// "--set=char_order=4" is the same as "--set char_order=4", and "--bits 32f" is stored as 32.
TEST(CommandLine, TakesParameterValuesInTheirOwnUnitsAndChoicesByName)
{
    const auto parsed =
        velmora::cli::parseCommandLine({ "render", "in.wav", "out.wav", "--set", "mix=0.3", "--set=char_order=4",
                                         "--set", "char_pos=last", "--set", "shimmer_path=off", "--block", "64",
                                         "--tail", "2.5", "--bits", "32f", "--no-latency-compensation", "--quiet" });
    ASSERT_TRUE(std::holds_alternative<velmora::cli::Invocation>(parsed));
    const auto& r = std::get<velmora::cli::Invocation>(parsed).render;
    EXPECT_EQ(r.input, "in.wav");
    EXPECT_EQ(r.output, "out.wav");
    ASSERT_EQ(r.settings.size(), 4u);
    EXPECT_EQ(r.settings[0].id, "mix");
    EXPECT_FLOAT_EQ(r.settings[0].value, 0.3f);
    EXPECT_FLOAT_EQ(r.settings[1].value, 4.0f);
    EXPECT_FLOAT_EQ(r.settings[2].value, 2.0f);
    EXPECT_FLOAT_EQ(r.settings[3].value, 0.0f);
    EXPECT_EQ(r.blockSize, 64);
    EXPECT_EQ(r.tailSeconds, 2.5);
    EXPECT_EQ(r.bits, 32);
    EXPECT_FALSE(r.latencyCompensation);
    EXPECT_TRUE(r.quiet);
}

// What the editor shows can be given as it shows it; a bare number is still
// the raw value scripts have always passed.
TEST(CommandLine, TakesValuesWithTheirUnitsAsTheEditorShowsThem)
{
    struct Case
    {
        const char* assignment;
        float value;
    };
    // A unit selects the editor's reading, not the raw value. "mix=30%" gives 0.09, while
    // "mix=0.3" gives 0.3. "output_gain=0 dB" gives 60/66, about 0.909, the unity point the params
    // text reports. BYPASS and bypass are both accepted.
    for (const auto& c :
         { Case { "mix=30%", 0.09f }, Case { "mix=0.3", 0.3f }, Case { "expanse=7s", 7.0f },
           Case { "expanse=500ms", 0.5f }, Case { "expanse=bypass", 0.0f }, Case { "hpf_freq=0.5k", 500.0f },
           Case { "lpf_freq=2 kHz", 2000.0f }, Case { "lpf_freq=BYPASS", 20000.0f },
           Case { "input_gain=-6dB", 54.0f / 66.0f }, Case { "output_gain=0 dB", 60.0f / 66.0f },
           Case { "tilt_eq=-3dB", -3.0f }, Case { "ducking_amount=9 dB", 0.25f }, Case { "gate=off", -81.0f },
           Case { "dimension=250%", 3.125f }, Case { "mod_rate=2.5 Hz", 2.5f }, Case { "wow_rnd=50%", 1.0f },
           Case { "filter_path=EFFECTS → FILTER", 1.0f }, Case { "char_order=DREAM → DEREZ → DRIVE", 3.0f } })
    {
        const auto parsed = velmora::cli::parseCommandLine({ "state", "make", "s.bin", "--set", c.assignment });
        ASSERT_TRUE(std::holds_alternative<velmora::cli::Invocation>(parsed)) << c.assignment;
        const auto& settings = std::get<velmora::cli::Invocation>(parsed).state.settings;
        ASSERT_EQ(settings.size(), 1u) << c.assignment;
        // The tolerance scales with the value: 1e-6 for values up to 1, and 0.02 for 20000.
        EXPECT_NEAR(settings[0].value, c.value, 1e-6f * std::max(1.0f, std::abs(c.value))) << c.assignment;
    }
}

// There are 31 parameters in host order, with mix first at index 0 and char_order last at index
// 30. Index 27 is a bool defaulting to true, index 28 is a choice whose third label is "Last", and
// index 3 is not automatable.
TEST_F(CliTest, ParamsJsonListsEveryParameterInHostOrder)
{
    const auto result = run({ "params", "--json" });
    ASSERT_EQ(result.status, 0);
    const auto json = juce::JSON::parse(juce::String(result.out));
    ASSERT_TRUE(json.isArray());
    ASSERT_EQ(json.size(), 31);
    EXPECT_EQ(json[0]["id"].toString(), "mix");
    EXPECT_EQ(json[30]["id"].toString(), "char_order");
    for (int i = 0; i < json.size(); ++i)
        for (const char* key : { "id", "name", "kind", "min", "max", "step", "skew", "default", "automatable" })
            EXPECT_TRUE(json[i].hasProperty(key)) << key << " of parameter " << i;
    EXPECT_EQ(json[28]["kind"].toString(), "choice");
    EXPECT_EQ(json[28]["choices"][2].toString(), "Last");
    EXPECT_EQ(json[27]["kind"].toString(), "bool");
    EXPECT_EQ(static_cast<bool>(json[27]["default"]), true);
    // The mix default is the raw 0.164, which the editor shows as "40%", as the defaultText check
    // below confirms.
    EXPECT_DOUBLE_EQ(static_cast<double>(json[0]["default"]), 0.164);
    EXPECT_EQ(static_cast<bool>(json[3]["automatable"]), false);
    // beside the raw values, as the editor shows them
    EXPECT_EQ(json[0]["defaultText"].toString(), "40%");
    // Index 15 shows its ends as BYPASS and 1.0 kHz, the same range the text output prints as 30
    // .. 1000.
    EXPECT_EQ(json[15]["minText"].toString(), "BYPASS");
    EXPECT_EQ(json[15]["maxText"].toString(), "1.0 kHz");
    EXPECT_EQ(json[28]["defaultText"].toString(), "First");
}

TEST_F(CliTest, ParamsTextShowsRangesAndDefaultsAsTheEditorDoes)
{
    const auto result = run({ "params" });
    ASSERT_EQ(result.status, 0);
    // Each range and default appears raw, followed by the editor's text in parentheses. The gain
    // line also names its unity value, 0.909.
    for (const char* part : { "0 .. 1 (0% .. 100%)", "0.164 (40%)", "30 .. 1000 (BYPASS .. 1.0 kHz)", "80 (80 Hz)",
                              "(-∞ dB .. +6.0 dB), unity at 0.909" })
        EXPECT_NE(result.out.find(part), std::string::npos) << part << " in:\n" << result.out;
}

TEST_F(CliTest, InfoJsonGivesTheLatencyAtTheRate)
{
    const auto result = run({ "info", "--json", "--rate", "44100" });
    ASSERT_EQ(result.status, 0);
    const auto json = juce::JSON::parse(juce::String(result.out));
    EXPECT_EQ(json["name"].toString(), "VELMORA");
    // At 44100 Hz the reported latency is 221 samples and the tail is 60 seconds. There are two
    // buses, the first named "Input" with two layouts.
    EXPECT_EQ(static_cast<int>(json["latency"]), 221);
    EXPECT_DOUBLE_EQ(static_cast<double>(json["sampleRate"]), 44100.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(json["tail"]), 60.0);
    EXPECT_TRUE(json.hasProperty("version"));
    ASSERT_EQ(json["buses"].size(), 2);
    EXPECT_EQ(json["buses"][0]["name"].toString(), "Input");
    EXPECT_EQ(json["buses"][0]["layouts"].size(), 2);
}
} // namespace
