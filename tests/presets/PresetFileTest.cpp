/*
 * Checks the preset file format from both ends. It writes a captured processor setting, reads it
 * back and applies it to a second processor, and expects every parameter to return exactly. It
 * reads hand-built documents and checks which ones load and which note each one raises. It also
 * checks how preset names and slash-separated preset paths are checked. readPresetText returns
 * optional data plus a list of notes for the user, checkName returns an optional refusal message,
 * and parsePresetPath returns true when it refuses a path.
 */
#include "support/ProcessorHelpers.h"

#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "presets/user/PresetFile.h"
#include "presets/user/PresetNames.h"
#include "session/EditSession.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace velmora;
using namespace velmora::test;

// Every parameter at its bottom, its top and an odd value between, through a
// file and into another instance: each comes back as the very value the
// parameter held.
class PresetFileRoundTrip : public testing::TestWithParam<float>
{
};

TEST_P(PresetFileRoundTrip, EveryParameterComesBackAsItWas)
{
    // The position is a normalised 0..1 value handed to setValueNotifyingHost, so each parameter
    // lands at that fraction of its own range.
    const float position = GetParam();
    VelmoraProcessor source;
    for (const auto* id : params::kOrderedIds)
    {
        auto* parameter = source.apvts.getParameter(id);
        parameter->setValueNotifyingHost(position);
    }
    // hissEnabled is not among the listed parameters, so it is turned on separately to show that
    // it travels in the file too.
    source.hissEnabled = true;

    const auto text = presets::writePresetText(session::currentAsPreset(source));
    const auto read = presets::readPresetText(text);
    ASSERT_TRUE(read.data.has_value());
    // gtest builds the message after << only when the check fails, so front() is read only when
    // notes holds at least one entry.
    EXPECT_TRUE(read.notes.empty()) << read.notes.front();

    VelmoraProcessor target;
    // Without this switch applyUserPreset leaves mix and the gains alone, and those parameters
    // would then not match the source.
    target.presetsSetMixAndGains = true;
    session::applyUserPreset(target, "Round Trip", *read.data);
    for (const auto* id : params::kOrderedIds)
        EXPECT_EQ(parameterValue(target, id), parameterValue(source, id)) << id << " at " << position;
    EXPECT_TRUE(target.hissEnabled.load());
}

// Both ends of the range, a value with many digits, the midpoint and a value just below the top.
INSTANTIATE_TEST_SUITE_P(Positions, PresetFileRoundTrip, testing::Values(0.0f, 1.0f, 0.3137f, 0.5f, 0.999f));

TEST(PresetFile, IsOneParameterToALineWithItsValueAsAPersonWritesIt)
{
    presets::PresetData preset;
    preset.name = "Big & \"Dark\"";
    // values are indexed in kParameterSpecs order. The float nearest 6.01 must still be written as
    // the short "6.01".
    preset.values[2] = 6.0099998f; // expanse, as its float holds 6.01
    preset.values[15] = 74.0f;     // hpf_freq
    const auto text = presets::writePresetText(preset);
    // Each parameter sits on its own line, indented two spaces. A whole number such as 74 is
    // written with no decimal point.
    EXPECT_NE(text.find("\n  <PARAM id=\"expanse\" value=\"6.01\"/>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  <PARAM id=\"hpf_freq\" value=\"74\"/>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("format=\"1\""), std::string::npos);
    // Line ends are a bare '\n'; no '\r' appears anywhere in the text.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // A name holding '&' and double quotes must be escaped on writing and come back unchanged on
    // reading.
    EXPECT_EQ(presets::readPresetText(text).data->name, preset.name);
}

struct FileCase
{
    const char* what;
    std::string text;
    bool loads;
    // The note is matched as a substring of all the notes joined together.
    const char* note; // a part of the note the user is told, or "" for none
};

// Wraps the given root attributes and child text in a VelmoraPreset document with an XML
// declaration.
std::string presetText(const std::string& attributes, const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelmoraPreset " + attributes + ">\n" + children +
           "</VelmoraPreset>\n";
}

// Writes every parameter at its default in spec order, optionally skipping one id. std::to_string
// writes six decimals, for example "0.500000".
std::string allParameters(const std::string& except = {})
{
    std::string out;
    for (const auto& spec : params::kParameterSpecs)
        if (spec.id != except)
            out +=
                "  <PARAM id=\"" + std::string(spec.id) + "\" value=\"" + std::to_string(spec.defaultValue) + "\"/>\n";
    return out;
}

class PresetFileReading : public testing::TestWithParam<FileCase>
{
};

TEST_P(PresetFileReading, LoadsWhatItCanAndSaysWhatIsWrong)
{
    const auto& c = GetParam();
    const auto read = presets::readPresetText(c.text);
    EXPECT_EQ(read.data.has_value(), c.loads);
    // An empty expected note means the file must raise no note at all.
    if (std::string(c.note).empty())
    {
        EXPECT_TRUE(read.notes.empty()) << read.notes.front();
        return;
    }
    ASSERT_FALSE(read.notes.empty());
    std::string all;
    // The notes are joined with newlines so that a single find can search every note at once.
    for (const auto& n : read.notes)
        all += n + "\n";
    EXPECT_NE(all.find(c.note), std::string::npos) << all;
}

// Broken input (empty, cut at 300 bytes, binary bytes, nesting too deep) is refused as damaged. A
// missing or zero format is refused. A newer format, an unknown id, a missing id, an unreadable
// value and an out-of-range value all still load, each with its own note. The former name "glow"
// loads with no note. A root with no PARAM, or 300 KiB of padding, is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, PresetFileReading,
    testing::Values(
        FileCase { "whole", presetText("format=\"1\" name=\"x\"", allParameters()), true, "" },
        FileCase { "empty", "", false, "damaged" },
        FileCase { "cut short", presetText("format=\"1\"", allParameters()).substr(0, 300), false, "damaged" },
        FileCase { "binary", std::string("\x00\x01\xff\xfe", 4), false, "damaged" },
        FileCase { "another document", "<?xml version=\"1.0\"?><VelmoraParameters paramSchema=\"141\"/>", false,
                   "not a VELMORA preset" },
        FileCase { "no format", presetText("name=\"x\"", allParameters()), false, "no format version" },
        FileCase { "format zero", presetText("format=\"0\"", allParameters()), false, "no format version" },
        FileCase { "newer format", presetText("format=\"7\"", allParameters() + "  <WARP depth=\"3\"/>\n"), true,
                   "newer version of VELMORA (format 7)" },
        FileCase { "unknown setting",
                   presetText("format=\"1\"", allParameters() + "  <PARAM id=\"warp\" value=\"1\"/>\n"), true,
                   "unknown settings ignored: warp" },
        FileCase { "missing setting", presetText("format=\"1\"", allParameters("expanse")), true,
                   "settings missing, left as they were: expanse" },
        FileCase { "unreadable value",
                   presetText("format=\"1\"", allParameters("mix") + "  <PARAM id=\"mix\" value=\"0.5x\"/>\n"), true,
                   "unreadable values, left as they were: mix" },
        FileCase { "out of range",
                   presetText("format=\"1\"", allParameters("expanse") + "  <PARAM id=\"expanse\" value=\"900\"/>\n"),
                   true, "brought into range: expanse" },
        FileCase { "former name",
                   presetText("format=\"1\"", allParameters("drive") + "  <PARAM id=\"glow\" value=\"0.7\"/>\n"), true,
                   "" },
        FileCase { "no parameters", presetText("format=\"1\"", ""), false, "sets no parameter" },
        FileCase { "nested too deep",
                   presetText("format=\"1\"",
                              []
                              {
                                  // Builds forty nested <a> elements, deeper than the reader
                                  // accepts, so the file is treated as damaged.
                                  std::string s;
                                  for (int i = 0; i < 40; ++i)
                                      s += "<a>";
                                  for (int i = 0; i < 40; ++i)
                                      s += "</a>";
                                  return s;
                              }()),
                   false, "damaged" },
        FileCase { "far too large", presetText("format=\"1\"", std::string(300 * 1024, ' ')), false, "far too large" }),
    [](const testing::TestParamInfo<FileCase>& param)
    {
        // gtest test names may hold only letters, digits and '_', so every other character becomes
        // '_'; for example, "cut short" becomes "cut_short". The cast to unsigned char keeps
        // isalnum defined for bytes above 127.
        std::string name = param.param.what;
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(PresetFile, AFormerParameterNameLoadsIntoTheParameterItBecame)
{
    // "glow" replaces the skipped "drive" line, so drive appears only under its former name.
    const auto read = presets::readPresetText(
        presetText("format=\"1\"", allParameters("drive") + "  <PARAM id=\"glow\" value=\"0.7\"/>\n"));
    ASSERT_TRUE(read.data);
    const auto* spec = params::findSpec("drive");
    // Subtracting the table's start pointer from the spec pointer gives drive's index into values,
    // which follow kParameterSpecs order.
    EXPECT_FLOAT_EQ(*read.data->values[static_cast<std::size_t>(spec - params::kParameterSpecs.data())], 0.7f);
}

struct NameCase
{
    std::string name;
    const char* message; // "" when the name is fine
};

class PresetNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(PresetNames, AreRefusedWithTheReasonNeverChanged)
{
    const auto& c = GetParam();
    // An empty optional means the name is accepted; otherwise the optional holds the reason for
    // refusing it.
    const auto error = presets::checkName(c.name, presets::NameKind::Preset);
    if (std::string(c.message).empty())
        EXPECT_FALSE(error) << *error;
    else
    {
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->find(c.message), std::string::npos) << *error;
    }
}

// Accented letters, punctuation and a symbol are all accepted, and so are exactly 100 characters,
// while 101 are refused. The seventy-cloud case shows that a name can be refused for its size on
// disk even when its character count is under the limit.
INSTANTIATE_TEST_SUITE_P(
    Names, PresetNames,
    testing::Values(NameCase { "Big Cinema (dark)", "" }, NameCase { "Écho – ströme ☁", "" },
                    NameCase { std::string(100, 'x'), "" }, NameCase { "", "cannot be empty" },
                    NameCase { "a/b", "cannot hold '/'" }, NameCase { "a\nb", "control characters" },
                    NameCase { "tab\there", "control characters" }, NameCase { std::string("nul\0x", 5), "control" },
                    NameCase { ".", "cannot be '.'" }, NameCase { "..", "cannot be '..'" },
                    NameCase { ".hidden", "cannot begin with '.'" }, NameCase { " lead", "space" },
                    NameCase { "trail ", "space" }, NameCase { std::string(101, 'x'), "at most 100 characters" },
                    NameCase { []
                               {
                                   // Each "☁" takes three bytes in UTF-8, so seventy of them make
                                   // 70 characters but 210 bytes.
                                   std::string s;
                                   for (int i = 0; i < 70; ++i)
                                       s += "☁";
                                   return s;
                               }(),
                               "too long for a file name" },
                    NameCase { "\xff\xfe", "valid text" }));

TEST(PresetPaths, AreCheckedPieceByPiece)
{
    presets::PresetPath path;
    // false means the path was accepted; the last piece becomes the name and the pieces before it
    // become the folder.
    EXPECT_FALSE(presets::parsePresetPath("Pads/Soft/Warm", path));
    EXPECT_EQ(path.folder(), "Pads/Soft");
    EXPECT_EQ(path.name, "Warm");
    // Each refused path has a ".." or "." piece, a leading slash, an empty piece or a trailing
    // slash.
    for (const char* bad : { "../x", "Pads/../x", "/x", "Pads//x", "Pads/", "a/./b" })
        EXPECT_TRUE(presets::parsePresetPath(bad, path)) << bad;
    // Nine folders deep plus a name is refused.
    EXPECT_TRUE(presets::parsePresetPath("a/b/c/d/e/f/g/h/i/Name", path)) << "deeper than the browser lists";
}

} // namespace
