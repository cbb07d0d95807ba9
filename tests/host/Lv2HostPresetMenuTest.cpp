// The user presets as an LV2 host that never shows our editor sees them:
// lilv (the library jalv, Carla and Ardour's LV2 support read bundles with)
// must list a preset the tool saved, and follow when it is renamed or
// deleted. The tool has no rename or delete of its own, so those go through
// the store, as the editor's do. Everything runs in a throwaway home whose
// ~/.lv2 and the built bundle are the only LV2 folders in sight.

#include "presets/user/UserPresetStore.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using velmora::presets::PresetPath;
using velmora::presets::UserPresetStore;

constexpr const char* kPluginUri = "https://velmora.audio/plugins/velmora";

struct Run
{
    bool started = false;
    int status = -1;
    juce::String output;
};

Run runProgram(const juce::StringArray& command)
{
    Run run;
    juce::ChildProcess child;
    run.started = child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    if (!run.started)
        return run;
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish(60000);
    run.status = static_cast<int>(child.getExitCode());
    return run;
}

juce::File onPath(const juce::String& program)
{
    for (const auto& folder :
         juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", ""))
        if (const auto file = juce::File(folder).getChildFile(program); file.existsAsFile())
            return file;
    return {};
}

class Lv2HostPresetMenu : public testing::Test
{
protected:
    juce::TemporaryFile homeHolder;
    juce::File home = homeHolder.getFile();
    juce::File lv2info;

    void SetUp() override
    {
        lv2info = onPath("lv2info");
        ASSERT_NE(lv2info, juce::File())
            << "lv2info is missing: install the package lilv-utils (scripts/setup.sh does)";
        ASSERT_TRUE(home.createDirectory());
        for (const char* name : { "HOME", "XDG_DATA_HOME", "LV2_PATH" })
            if (const char* value = std::getenv(name))
                savedEnvironment.emplace_back(name, value);
        const auto built = juce::File(VELMORA_ARTEFACTS_DIR).getChildFile("LV2");
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_DATA_HOME", home.getChildFile("data").getFullPathName().toRawUTF8(), 1);
        // The built plug-in and the user's own LV2 folder, where the store
        // keeps the presets' bundle; nothing installed.
        ::setenv("LV2_PATH", (built.getFullPathName() + ":" + home.getChildFile(".lv2").getFullPathName()).toRawUTF8(),
                 1);
    }

    void TearDown() override
    {
        home.deleteRecursively();
        for (const char* name : { "HOME", "XDG_DATA_HOME", "LV2_PATH" })
            ::unsetenv(name);
        for (const auto& [name, value] : savedEnvironment)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    // The names under "Presets:" in lv2info's report of our plug-in, which
    // lists one per line, indented, up to an empty line.
    std::vector<std::string> presetsTheHostLists()
    {
        const auto run = runProgram({ lv2info.getFullPathName(), kPluginUri });
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<std::string> names;
        bool inPresets = false;
        for (const auto& line : juce::StringArray::fromLines(run.output))
        {
            if (line.trim() == "Presets:")
                inPresets = true;
            else if (inPresets && line.trim().isEmpty())
                break;
            else if (inPresets)
                names.push_back(line.trim().toStdString());
        }
        EXPECT_FALSE(names.empty()) << "no presets in lv2info's report:\n" << run.output;
        return names;
    }

    static bool lists(const std::vector<std::string>& names, const std::string& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

private:
    std::vector<std::pair<std::string, std::string>> savedEnvironment;
};

TEST_F(Lv2HostPresetMenu, ListsWhatTheToolSavedAndFollowsRenameAndDelete)
{
    for (const auto& [name, folder] : { std::pair { "Night Hall", "Halls/Large" }, std::pair { "Tight Plate", "" } })
    {
        juce::StringArray command { VELMORA_TOOL, "preset", "save", name, "--set", "expanse=9s" };
        if (*folder != '\0')
            command.addArray({ "--folder", folder });
        const auto saved = runProgram(command);
        ASSERT_EQ(saved.status, 0) << saved.output;
    }

    auto names = presetsTheHostLists();
    EXPECT_TRUE(lists(names, "Night Hall"));
    EXPECT_TRUE(lists(names, "Tight Plate"));
    EXPECT_TRUE(lists(names, "Big Cinema")) << "the factory presets stay listed beside them";

    auto store = UserPresetStore::forThisUser();
    const auto renamed = store.rename(PresetPath { { "Halls", "Large" }, "Night Hall" }, "Morning Hall");
    ASSERT_TRUE(renamed.ok) << renamed.message;
    names = presetsTheHostLists();
    EXPECT_TRUE(lists(names, "Morning Hall"));
    EXPECT_FALSE(lists(names, "Night Hall")) << "a renamed preset is listed once, by its new name";
    EXPECT_TRUE(lists(names, "Tight Plate"));

    const auto removed = store.remove(PresetPath { {}, "Tight Plate" });
    ASSERT_TRUE(removed.ok) << removed.message;
    names = presetsTheHostLists();
    EXPECT_FALSE(lists(names, "Tight Plate"));
    EXPECT_TRUE(lists(names, "Morning Hall")) << "deleting one preset leaves the others";

    ASSERT_TRUE(store.remove(PresetPath { { "Halls", "Large" }, "Morning Hall" }).ok);
    names = presetsTheHostLists();
    EXPECT_FALSE(lists(names, "Morning Hall"));
    EXPECT_TRUE(lists(names, "Big Cinema"));
    EXPECT_FALSE(home.getChildFile(".lv2/VELMORA-user-presets.lv2").exists())
        << "no bundle is left behind once the last user preset has gone";
}

} // namespace
