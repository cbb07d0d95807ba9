/*
 * Covers the preset listing, `state make` and `state dump`, and a render that loads, changes and
 * saves a state, all through the CliTest fixture's `run`, `path`, `expectFailure` and
 * `filesInFolder`. Where the state tests check what a state holds, they make a file with `state
 * make` or take a stored fixture, then read it back with `state dump --json` and inspect the
 * parsed object. Two parameterised suites cover failures: problems with a state file exit with
 * status 1 and leave the folder's file count unchanged, while bad arguments exit with status 2 and
 * create no file at all.
 */
#include "cli/CliFixture.h"

#include "ParameterTable.h"

#include <algorithm>

namespace
{
using velmora::test::CliTest;
using velmora::test::parseJson;

// Resolves a stored state file under the test data folder's `fixtures/state`.
juce::File fixture(const char* name)
{
    return juce::File(VELMORA_TEST_DATA_DIR).getChildFile("fixtures/state").getChildFile(name);
}

TEST_F(CliTest, PresetsJsonListsIndexNameAndFolder)
{
    const auto result = run({ "presets", "--json" });
    ASSERT_EQ(result.status, 0) << result.err;
    const auto json = parseJson(result.out);
    ASSERT_TRUE(json.isArray());
    // There are 23 factory presets, so valid indices run from 0 to 22, the range the argument
    // errors quote further down.
    ASSERT_EQ(json.size(), 23);
    for (int i = 0; i < json.size(); ++i)
    {
        // Each entry's index equals its position in the array.
        EXPECT_EQ(static_cast<int>(json[i]["index"]), i);
        EXPECT_TRUE(json[i]["name"].isString());
        EXPECT_TRUE(json[i]["folder"].isString());
    }
    EXPECT_EQ(json[0]["name"].toString(), "Default");
    // The default preset is the one entry expected with an empty folder name.
    EXPECT_EQ(json[0]["folder"].toString(), "");
    EXPECT_EQ(json[13]["name"].toString(), "VHS Tape");
    EXPECT_EQ(json[13]["folder"].toString(), "Tape & Lo-Fi");
    EXPECT_EQ(json[1]["folder"].toString(), "Spaces");
}

TEST_F(CliTest, PresetsTextShowsEveryPreset)
{
    const auto result = run({ "presets" });
    ASSERT_EQ(result.status, 0);
    // The text listing has one line more than the 23 entries of the JSON listing.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 24);
    EXPECT_NE(result.out.find("Half Remembered"), std::string::npos);
}

TEST_F(CliTest, StateMakeThenDumpShowsThePresetWithTheSettingsOnTop)
{
    // The preset name is given in a different case from its listed "VHS Tape" and is still found,
    // and a `--set` placed before `--preset` still applies after it.
    const auto made =
        run({ "state", "make", path("s.bin"), "--set", "char_order=1", "--preset", "vhs TAPE", "--set", "mix=0.25" });
    ASSERT_EQ(made.status, 0) << made.err;

    const auto dumped = run({ "state", "dump", path("s.bin"), "--json" });
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    const auto json = parseJson(dumped.out);
    const auto& parameters = json["parameters"];
    ASSERT_TRUE(parameters.isObject());
    for (const auto* id : velmora::params::kOrderedIds)
        EXPECT_TRUE(parameters.hasProperty(id)) << id;
    // Exactly 31 parameters, every ordered id among them, so the dump holds no extra entries.
    EXPECT_EQ(parameters.getDynamicObject()->getProperties().size(), 31);

    EXPECT_NEAR(static_cast<double>(parameters["mix"]), 0.25, 1e-6);
    // Nothing sets `gate`, so this value comes from the preset.
    EXPECT_NEAR(static_cast<double>(parameters["gate"]), -65.6, 1e-4);
    EXPECT_EQ(static_cast<double>(parameters["char_order"]), 1.0) << "a --set wins over the preset";
    EXPECT_EQ(static_cast<double>(parameters["dream_path"]), 1.0);

    const auto& fields = json["fields"];
    // The nine fields are the seven checked by name below plus the two editor sizes.
    EXPECT_EQ(fields.getDynamicObject()->getProperties().size(), 9);
    EXPECT_TRUE(static_cast<bool>(fields["hissEnabled"]));
    // Checks the JSON type: the field is written as a boolean, not as a number.
    EXPECT_TRUE(fields["hissEnabled"].isBool());
    EXPECT_EQ(static_cast<int>(fields["presetIndex"]), 13);
    for (const char* key : { "autoGainEnabled", "ascendDescendLinked", "advancedOpen", "highQuality", "truePeak" })
        EXPECT_TRUE(fields[key].isBool()) << key;
    for (const char* key : { "editorWidth", "editorHeight" })
        EXPECT_EQ(static_cast<int>(fields[key]), 0) << key;
}

TEST_F(CliTest, StateMakeTurnsTheEngineSwitchesOnOnlyWhenAsked)
{
    ASSERT_EQ(run({ "state", "make", path("plain.bin") }).status, 0);
    ASSERT_EQ(run({ "state", "make", path("switched.bin"), "--hq", "--true-peak" }).status, 0);
    // highQuality and truePeak are false in a plain state and true only when `--hq` and
    // `--true-peak` are given.
    for (const auto& [file, on] : { std::pair { "plain.bin", false }, std::pair { "switched.bin", true } })
    {
        const auto json = parseJson(run({ "state", "dump", path(file), "--json" }).out);
        EXPECT_EQ(static_cast<bool>(json["fields"]["highQuality"]), on) << file;
        EXPECT_EQ(static_cast<bool>(json["fields"]["truePeak"]), on) << file;
    }
}

TEST_F(CliTest, StateDumpShowsWhatAHostGetsFromAnOlderState)
{
    // The legacy fixture is read as it would reach a host after loading, with its old values
    // carried over into the current parameters.
    const auto result =
        run({ "state", "dump", fixture("legacy-ostrel.bin").getFullPathName().toStdString(), "--json" });
    ASSERT_EQ(result.status, 0) << result.err;
    const auto json = parseJson(result.out);
    EXPECT_NEAR(static_cast<double>(json["parameters"]["mix"]), 0.42, 1e-6);
    EXPECT_NEAR(static_cast<double>(json["parameters"]["hiss"]), 1.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(json["parameters"]["saturation"]), 0.75, 1e-6);
    EXPECT_EQ(static_cast<double>(json["parameters"]["char_pos"]), 2.0);
    EXPECT_EQ(static_cast<int>(json["fields"]["presetIndex"]), 4);
}

TEST_F(CliTest, StateDumpTextNamesChoicesAndFields)
{
    const auto result = run({ "state", "dump", fixture("current.bin").getFullPathName().toStdString() });
    ASSERT_EQ(result.status, 0) << result.err;
    // Choice parameters are shown as their number followed by the choice's label, and fields as
    // plain values.
    for (const char* part : { "char_order", "4 (Derez Drive Dream)", "char_pos", "1 (Middle)", "editorWidth", "1200",
                              "hissEnabled", "false" })
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
}

// Values given as the editor shows them come back, beside their raw values,
// as the editor shows them.
TEST_F(CliTest, StateDumpShowsEachValueAsTheEditorDoes)
{
    // Values are given as display text: a percentage, the word bypass, a level in dB and the word
    // on.
    ASSERT_EQ(run({ "state", "make", path("s.bin"), "--set", "mix=40%", "--set", "lpf_freq=bypass", "--set",
                    "tilt_eq=-1dB", "--set", "filter_path=on" })
                  .status,
              0);
    const auto text = run({ "state", "dump", path("s.bin") });
    ASSERT_EQ(text.status, 0) << text.err;
    // `mix` given as 40% is stored as the raw 0.16, and `lpf_freq=bypass` as 20000; the last part
    // is a parameter left unset, shown with its own display text.
    for (const char* part :
         { "0.16 (40%)", "20000 (BYPASS)", "-1 (-1.0 dB)", "1 (on, EFFECTS → FILTER)", "0.909 (0 dB)" })
        EXPECT_NE(text.out.find(part), std::string::npos) << part << " in:\n" << text.out;

    const auto json = parseJson(run({ "state", "dump", path("s.bin"), "--json" }).out);
    const auto& texts = json["texts"];
    ASSERT_TRUE(texts.isObject());
    // One text entry for each of the 31 parameters, including those that were not set, such as
    // `char_pos` showing "First".
    EXPECT_EQ(texts.getDynamicObject()->getProperties().size(), 31);
    EXPECT_EQ(texts["mix"].toString(), "40%");
    EXPECT_EQ(texts["tilt_eq"].toString(), "-1.0 dB");
    EXPECT_EQ(texts["char_pos"].toString(), "First");
    EXPECT_NEAR(static_cast<double>(json["parameters"]["mix"]), 0.16, 1e-6) << "the raw values stay as they were";
}

TEST_F(CliTest, RenderLoadsAStateAppliesThePresetAndSettingsAndSavesTheResult)
{
    // A single impulse of 0.5 in the middle of 9600 silent frames, so any change or shift in the
    // output is easy to see.
    std::vector<float> impulse(9600, 0.0f);
    impulse[4800] = 0.5f;
    writeWav("in.wav", { impulse, impulse }, 48000.0);
    ASSERT_EQ(run({ "state", "make", path("start.bin"), "--set", "mix=0.8", "--set", "derez=0.4" }).status, 0);

    // The state is loaded first, then preset 13 is applied, then the two settings; `--tail 0`
    // keeps the output the same length as the input.
    const auto result =
        run({ "render", path("in.wav"), path("out.wav"), "--state-in", path("start.bin"), "--preset", "13", "--set",
              "mix=0", "--set", "dream_path=0", "--tail", "0", "--state-out", path("end.bin") });
    ASSERT_EQ(result.status, 0) << result.err;
    // The standard output names the saved state file.
    EXPECT_NE(result.out.find("end.bin"), std::string::npos);

    // mix=0 won over the state's 0.8, and the dream stage is kept off the dry
    // path: the output is the dry impulse.
    const auto out = readWav("out.wav");
    ASSERT_EQ(out.getNumSamples(), 9600);
    // The dry impulse comes out at the same sample, within 0.01, so the path adds no delay here.
    EXPECT_NEAR(out.getSample(0, 4800), 0.5f, 0.01f);

    const auto json = parseJson(run({ "state", "dump", path("end.bin"), "--json" }).out);
    EXPECT_EQ(static_cast<double>(json["parameters"]["mix"]), 0.0);
    // The preset overwrote the state's derez of 0.4, while the `--set mix=0` applied after the
    // preset kept mix at 0.
    EXPECT_EQ(static_cast<double>(json["parameters"]["derez"]), 0.0) << "the preset replaced the state's derez";
    EXPECT_EQ(static_cast<int>(json["fields"]["presetIndex"]), 13);
}

struct StateFileProblem
{
    const char* what;
    std::vector<std::string> args; // "@name" is a file in the scratch folder
    std::vector<std::string> messageParts;
};

class StateFileErrors : public CliTest, public testing::WithParamInterface<StateFileProblem>
{
};

TEST_P(StateFileErrors, ExitWithStatusOneAndWriteNothing)
{
    // A text blob that is not a usable state, used by the cases that name junk.bin.
    folder.getChildFile("junk.bin").replaceWithText("VC2! but not a state");
    std::vector<float> impulse(4800, 0.0f);
    writeWav("in.wav", { impulse, impulse }, 48000.0);
    // The count includes junk.bin and in.wav, so the check below catches any added file and any
    // removed one.
    const int before = filesInFolder();
    expectFailure({ GetParam().args, GetParam().messageParts }, 1);
    EXPECT_EQ(filesInFolder(), before);
}

// A bare `@` names the scratch folder itself, which is how the case for dumping a folder is built.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateFileErrors,
    testing::Values(
        StateFileProblem {
            "dump of an unusable blob", { "state", "dump", "@junk.bin" }, { "junk.bin", "not a usable" } },
        StateFileProblem { "dump of a missing file", { "state", "dump", "@absent.bin" }, { "absent.bin", "no such" } },
        StateFileProblem { "dump of a folder", { "state", "dump", "@" }, { "folder" } },
        StateFileProblem { "make into a missing folder", { "state", "make", "@nowhere/s.bin" }, { "does not exist" } },
        StateFileProblem { "render from an unusable state",
                           { "render", "@in.wav", "@out.wav", "--state-in", "@junk.bin" },
                           { "junk.bin", "not a usable" } },
        StateFileProblem { "render saving into a missing folder",
                           { "render", "@in.wav", "@out.wav", "--state-out", "@nowhere/s.bin" },
                           { "does not exist" } }),
    [](const auto& testInfo)
    {
        std::string name = testInfo.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

class StateArgumentErrors : public CliTest, public testing::WithParamInterface<velmora::test::CliCase>
{
};

TEST_P(StateArgumentErrors, ExitWithStatusTwoAndSayWhy)
{
    // Argument errors are caught before any work starts, so they exit with status 2 and leave the
    // folder empty.
    expectFailure(GetParam(), 2);
    EXPECT_EQ(filesInFolder(), 0);
}

// `-1` and `23` fall just outside the range 0 to 22, `--state-out=` with nothing after the equals
// sign counts as a missing value, and `mix=2` is outside the parameter's range.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateArgumentErrors,
    testing::Values(
        velmora::test::CliCase { { "render", "o.wav", "--preset", "23" }, { "no factory preset '23'", "0 to 22" } },
        velmora::test::CliCase { { "render", "o.wav", "--preset", "-1" }, { "no factory preset '-1'" } },
        velmora::test::CliCase { { "render", "o.wav", "--preset", "Cathedral" }, { "no factory preset 'Cathedral'" } },
        velmora::test::CliCase { { "render", "o.wav", "--preset" }, { "--preset needs a value" } },
        velmora::test::CliCase { { "render", "o.wav", "--state-in" }, { "--state-in needs a value" } },
        velmora::test::CliCase { { "render", "o.wav", "--state-out=" }, { "--state-out needs a value" } },
        velmora::test::CliCase { { "presets", "--all" }, { "presets: unknown argument '--all'" } },
        velmora::test::CliCase { { "state" }, { "dump or make" } },
        velmora::test::CliCase { { "state", "print", "x" }, { "unknown subcommand 'print'" } },
        velmora::test::CliCase { { "state", "dump" }, { "one state file" } },
        velmora::test::CliCase { { "state", "dump", "a", "b" }, { "one state file" } },
        velmora::test::CliCase { { "state", "dump", "a", "--xml" }, { "unknown option '--xml'" } },
        velmora::test::CliCase { { "state", "make" }, { "one output file" } },
        velmora::test::CliCase { { "state", "make", "s.bin", "--set", "mix=2" }, { "out of range" } },
        velmora::test::CliCase { { "state", "make", "s.bin", "--preset", "99" }, { "no factory preset" } }));

} // namespace
