/*
 * Tests preset save and how render, state make and presets find and use user presets in the
 * fixture's user preset folder (userPresets). Tests save presets with run, then compare renders
 * byte for byte, state dumps as JSON, preset listings, or the preset files themselves. The render
 * helper renders the same stereo ramp with a 0.5 s tail and then deletes its output, so successive
 * calls can reuse one name and compare only the bytes returned.
 */
#include "cli/CliFixture.h"

#include <algorithm>

namespace
{
using velmora::test::CliTest;

// Parses the tool's JSON output, taken as UTF-8, into a juce::var for field lookups.
juce::var parseJson(const std::string& text)
{
    return juce::JSON::parse(juce::String::fromUTF8(text.c_str()));
}

class UserPresetCommands : public CliTest
{
protected:
    // Writes a two-channel 48 kHz ramp as in.wav before each test, so every render shares one
    // input.
    void SetUp() override
    {
        CliTest::SetUp();
        writeWav("in.wav", { velmo_ramp(), velmo_ramp() }, 48000.0);
    }

    static std::vector<float> velmo_ramp() { return velmora::test::ramp(4800); }

    // The setup arguments are appended after the base arguments. A failed run is recorded with
    // EXPECT so the test goes on, and the output is deleted after reading so that the next call
    // can write the same name.
    juce::MemoryBlock render(std::vector<std::string> setup, const std::string& out = "out.wav")
    {
        std::vector<std::string> args { "render", path("in.wav"), path(out), "--tail", "0.5", "--quiet" };
        args.insert(args.end(), setup.begin(), setup.end());
        const auto result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        juce::MemoryBlock data;
        folder.getChildFile(out).loadFileAsData(data);
        folder.getChildFile(out).deleteFile();
        return data;
    }
};

// A user preset saved from some settings renders as those settings do.
TEST_F(UserPresetCommands, SaveThenRenderWithItAsWithTheSettingsItHolds)
{
    // Saves a preset in the nested folder Tapes/Old, starting from a factory preset and changing
    // two parameters.
    const auto saved = run({ "preset", "save", "Dark Tape", "--folder", "Tapes/Old", "--preset", "VHS Tape", "--set",
                             "derez=0.5", "--set", "expanse=9s" });
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_NE(saved.out.find("User/Tapes/Old/Dark Tape"), std::string::npos) << saved.out;
    ASSERT_TRUE(userPresets().getChildFile("Tapes/Old/Dark Tape.velmorapreset").existsAsFile());

    // The reference is rendered from factory preset 13 with the same two --set values. The saved
    // preset must give identical bytes whether it is named plainly, by its User/ path, or in lower
    // case.
    const auto expected = render({ "--preset", "13", "--set", "derez=0.5", "--set", "expanse=9s" });
    EXPECT_EQ(render({ "--preset", "Dark Tape" }), expected);
    EXPECT_EQ(render({ "--preset", "User/Tapes/Old/Dark Tape" }), expected);
    EXPECT_EQ(render({ "--preset", "dark tape" }), expected) << "a name in any letter case, as factory ones";
    EXPECT_NE(render({ "--preset", "Dark Tape", "--set", "derez=0" }), expected) << "--set still wins";
}

TEST_F(UserPresetCommands, AUserPresetKeepsMixAndTheGainsUnlessTheStateSaysPresetsSetThem)
{
    // The preset stores mix=1 and -12 dB of output gain, yet the state made from it shows the
    // test's expected values for both, not the saved ones.
    ASSERT_EQ(run({ "preset", "save", "Wet", "--set", "mix=1", "--set", "output_gain=-12dB" }).status, 0);
    ASSERT_EQ(run({ "state", "make", path("s.bin"), "--preset", "Wet" }).status, 0);
    const auto dump = parseJson(run({ "state", "dump", path("s.bin"), "--json" }).out);
    EXPECT_NEAR(static_cast<double>(dump["parameters"]["mix"]), 0.164, 1e-6);
    EXPECT_NEAR(static_cast<double>(dump["parameters"]["output_gain"]), 0.909, 1e-6);
}

TEST_F(UserPresetCommands, PresetsListsTheUserFolderAfterTheFactoryOnes)
{
    ASSERT_EQ(run({ "preset", "save", "Lead" }).status, 0);
    ASSERT_EQ(run({ "preset", "save", "Soft", "--folder", "Pads" }).status, 0);
    // Writes an unfinished preset file next to the saved ones; the folder already exists from the
    // saves above.
    ASSERT_TRUE(userPresets().getChildFile("Broken.velmorapreset").replaceWithText("<VelmoraPreset"));

    const auto text = run({ "presets" });
    EXPECT_NE(text.out.find("Lead"), std::string::npos);
    EXPECT_NE(text.out.find("User/Pads"), std::string::npos);
    EXPECT_NE(text.out.find("cannot be loaded"), std::string::npos) << text.out;

    const auto json = parseJson(run({ "presets", "--json" }).out);
    // 26 entries in all: factory entries at indices 0 to 22 followed by three user entries, listed
    // as Broken, Lead, then Pads/Soft.
    ASSERT_EQ(json.size(), 26);
    EXPECT_EQ(static_cast<int>(json[22]["index"]), 22) << "the factory entries keep their shape";
    std::vector<std::string> user;
    for (int i = 23; i < json.size(); ++i)
    {
        EXPECT_TRUE(static_cast<bool>(json[i]["user"]));
        user.push_back((json[i]["folder"].toString() + "/" + json[i]["name"].toString()).toStdString());
    }
    EXPECT_EQ(user, (std::vector<std::string> { "User/Broken", "User/Lead", "User/Pads/Soft" }));
    // The broken file is still listed but marked as not usable.
    EXPECT_FALSE(static_cast<bool>(json[23]["usable"]));
}

TEST_F(UserPresetCommands, SaveRefusesToReplaceAPresetWithoutOverwrite)
{
    ASSERT_EQ(run({ "preset", "save", "Keep", "--set", "mix=0.2" }).status, 0);
    const auto file = userPresets().getChildFile("Keep.velmorapreset");
    const auto before = file.loadFileAsString();

    const auto refused = run({ "preset", "save", "Keep", "--set", "mix=0.9" });
    // Saving over an existing name fails with status 2, points to --overwrite, and leaves the
    // file's text unchanged.
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--overwrite"), std::string::npos) << refused.err;
    EXPECT_EQ(file.loadFileAsString(), before);

    EXPECT_EQ(run({ "preset", "save", "Keep", "--set", "mix=0.9", "--overwrite" }).status, 0);
    EXPECT_NE(file.loadFileAsString(), before);
}

TEST_F(UserPresetCommands, SaveStartsFromASavedState)
{
    ASSERT_EQ(run({ "state", "make", path("s.bin"), "--set", "expanse=30s" }).status, 0);
    ASSERT_EQ(run({ "preset", "save", "From State", "--state-in", path("s.bin") }).status, 0);
    // The preset file's text must hold the expanse value taken from the state, 30.
    EXPECT_NE(
        userPresets().getChildFile("From State.velmorapreset").loadFileAsString().indexOf("\"expanse\" value=\"30\""),
        -1);
}

TEST_F(UserPresetCommands, PresetsOfOneNameInTwoFoldersMustBeNamedWithTheirFolder)
{
    ASSERT_EQ(run({ "preset", "save", "Soft", "--folder", "A" }).status, 0);
    ASSERT_EQ(run({ "preset", "save", "Soft", "--folder", "B" }).status, 0);
    const auto result = run({ "render", path("in.wav"), path("o.wav"), "--preset", "Soft" });
    EXPECT_EQ(result.status, 2);
    // An ambiguous name is refused with status 2, the message lists both folder-qualified names,
    // and no output is written.
    EXPECT_NE(result.err.find("'User/A/Soft' 'User/B/Soft'"), std::string::npos) << result.err;
    EXPECT_FALSE(folder.getChildFile("o.wav").exists());
}

TEST_F(UserPresetCommands, ADamagedPresetIsAFileThatCannotBeUsed)
{
    // No save has run in this test, so the user folder must be created before the broken file can
    // be written.
    ASSERT_TRUE(userPresets().createDirectory());
    ASSERT_TRUE(userPresets().getChildFile("Broken.velmorapreset").replaceWithText("<VelmoraPreset format=\"1\">"));
    const auto result = run({ "render", path("in.wav"), path("o.wav"), "--preset", "Broken" });
    // A damaged preset fails with status 1, not the status 2 used for refused arguments.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("damaged"), std::string::npos) << result.err;
    EXPECT_FALSE(folder.getChildFile("o.wav").exists());
}

class PresetSaveErrors : public CliTest, public testing::WithParamInterface<velmora::test::CliCase>
{
};

TEST_P(PresetSaveErrors, ExitWithStatusTwoAndWriteNothing)
{
    // Each case must exit with status 2, and neither the user preset folder nor a .lv2 folder
    // under home may be created.
    expectFailure(GetParam(), 2);
    EXPECT_FALSE(userPresets().exists());
    EXPECT_FALSE(home.getChildFile(".lv2").exists());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetSaveErrors,
    testing::Values(velmora::test::CliCase { { "preset", "save" }, { "one name" } },
                    velmora::test::CliCase { { "preset", "save", "a", "b" }, { "one name" } },
                    velmora::test::CliCase { { "preset", "save", "Pads/Soft" }, { "cannot hold '/'", "--folder" } },
                    velmora::test::CliCase { { "preset", "save", "" }, { "cannot be empty" } },
                    velmora::test::CliCase { { "preset", "save", ".." }, { "cannot be '..'" } },
                    velmora::test::CliCase { { "preset", "save", "a\nb" }, { "control characters" } },
                    velmora::test::CliCase { { "preset", "save", std::string(101, 'x') }, { "at most 100" } },
                    velmora::test::CliCase { { "preset", "save", "x", "--folder", "../up" }, { "--folder", "'..'" } },
                    velmora::test::CliCase { { "preset", "save", "x", "--set", "mix=7" }, { "out of range" } },
                    velmora::test::CliCase { { "preset", "save", "x", "--preset", "Nowhere" },
                                             { "no factory preset" } },
                    velmora::test::CliCase { { "preset", "load", "x" }, { "unknown subcommand 'load'" } },
                    velmora::test::CliCase { { "preset" }, { "save" } },
                    velmora::test::CliCase { { "render", "@o.wav", "--preset", "User/../x" }, { "'..'" } }));

} // namespace
