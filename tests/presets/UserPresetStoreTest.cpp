/*
 * Runs UserPresetStore against real folders under a temporary base. There is a user preset folder
 * and, under a fake home, an LV2 bundle folder that the store keeps in step with the presets. The
 * tests cover saving, listing, reading, renaming and removing presets, and refusing bad names and
 * overwrites. Snapshots of the whole tree prove that a refused or failed operation changed
 * nothing. Forked children imitate a writer killed mid-write and a full disk, and planted symlinks
 * check that links are replaced rather than written through.
 */
#include "presets/user/UserPresetStore.h"
#include "files/PartialFile.h"
#include "presets/user/Lv2UserPresets.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace velmora::presets;

std::string slurp(const std::string& path)
{
    // Reads a whole file into a string, given a UTF-8 path.
    return juce::File(juce::String::fromUTF8(path.c_str())).loadFileAsString().toStdString();
}

// Every file under a folder, hidden ones too, with its contents.
std::map<std::string, std::string> everything(const juce::File& folder)
{
    // Keyed by the path relative to folder, so comparing two maps catches any file added, removed
    // or changed.
    std::map<std::string, std::string> files;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, true, "*"))
        files[f.getRelativePathFrom(folder).toStdString()] = f.loadFileAsString().toStdString();
    return files;
}

// A whole preset, as the editor saves one: every parameter at its default
// but the first (mix), so presets can be told apart.
PresetData presetWith(float mix)
{
    PresetData preset;
    for (std::size_t i = 0; i < preset.values.size(); ++i)
        preset.values[i] = velmora::params::kParameterSpecs[i].defaultValue;
    preset.values[0] = mix;
    return preset;
}

PresetPath at(const std::string& text)
{
    // Fails the calling test when the text is refused; parsePresetPath returns false on success.
    PresetPath path;
    EXPECT_FALSE(parsePresetPath(text, path)) << text;
    return path;
}

// A user folder and an LV2 folder of their own, thrown away afterwards.
class UserPresetStoreTest : public testing::Test
{
protected:
    juce::TemporaryFile holder;
    // holder only supplies a fresh, unused path; the tree built under it is removed in TearDown.
    juce::File base = holder.getFile();
    std::string presets, bundle;
    std::unique_ptr<UserPresetStore> store;

    void SetUp() override
    {
        // The home exists, as a user's does; its .lv2 folder need not.
        ASSERT_TRUE(base.getChildFile("home").createDirectory());
        // The store's preset folder and bundle path are both derived from base, so each test gets
        // folders of its own.
        presets = base.getChildFile("data/VELMORA/Presets").getFullPathName().toStdString();
        bundle = base.getChildFile("home/.lv2")
                     .getChildFile(juce::String(kLv2BundleName.data()))
                     .getFullPathName()
                     .toStdString();
        store = std::make_unique<UserPresetStore>(presets, bundle);
    }
    void TearDown() override { base.deleteRecursively(); }

    std::vector<std::string> listed() const
    {
        std::vector<std::string> paths;
        for (const auto& entry : store->list().presets)
            paths.push_back(entry.path.text());
        return paths;
    }
};

TEST_F(UserPresetStoreTest, SavesListsAndReadsPresetsInTheirFolders)
{
    // "Pad 10" and "Pad 2" are saved so the listing order can be checked.
    for (const auto* name : { "Pad 10", "Pad 2", "Lead", "Pads/Soft/Warm", "Pads/Airy" })
        ASSERT_TRUE(store->save(at(name), presetWith(0.25f), false).ok) << name;
    ASSERT_TRUE(juce::File(juce::String(presets)).getChildFile("Empty").createDirectory());

    // "Pad 2" comes before "Pad 10", so numbers in names compare by value. Presets in folders come
    // after the top-level ones.
    EXPECT_EQ(listed(), (std::vector<std::string> { "Lead", "Pad 2", "Pad 10", "Pads/Airy", "Pads/Soft/Warm" }));
    // Folders are listed in full, including a folder with no preset in it.
    EXPECT_EQ(store->list().folders, (std::vector<std::string> { "Empty", "Pads", "Pads/Soft" }));
    const auto read = store->read(at("Pads/Soft/Warm"));
    ASSERT_TRUE(read.data);
    EXPECT_EQ(read.data->name, "Warm");
    EXPECT_FLOAT_EQ(*read.data->values[0], 0.25f);
    EXPECT_TRUE(juce::File(juce::String(presets + "/Pads/Soft/Warm.velmorapreset")).existsAsFile());
}

TEST_F(UserPresetStoreTest, NeverReplacesAPresetUnlessAskedTo)
{
    ASSERT_TRUE(store->save(at("Keep"), presetWith(0.1f), false).ok);
    // Snapshot of every file under base, to show that the refused save wrote nothing anywhere.
    const auto before = everything(base);

    const auto refused = store->save(at("Keep"), presetWith(0.9f), false);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("already exists"), std::string::npos) << refused.message;
    EXPECT_EQ(everything(base), before);

    // With replace set to true, the same save succeeds and the new mix is read back.
    EXPECT_TRUE(store->save(at("Keep"), presetWith(0.9f), true).ok);
    EXPECT_FLOAT_EQ(*store->read(at("Keep")).data->values[0], 0.9f);
}

TEST_F(UserPresetStoreTest, ABadNameSaysWhyAndChangesNothing)
{
    ASSERT_TRUE(store->save(at("Other"), presetWith(0.1f), false).ok);
    const auto before = everything(base);
    // Each bad name (empty, with a slash, with a tab, "..", or 101 characters) is refused with a
    // message, both for save and for rename.
    for (const auto& name :
         { std::string(), std::string("a/b"), std::string("a\tb"), std::string(".."), std::string(101, 'n') })
    {
        PresetPath path { {}, name };
        const auto outcome = store->save(path, presetWith(0.5f), true);
        EXPECT_FALSE(outcome.ok) << name;
        EXPECT_FALSE(outcome.message.empty());
        EXPECT_FALSE(store->rename(at("Other"), name).ok) << name;
    }
    // A bad folder piece gets its own message, naming the folder rather than the preset.
    const auto badFolder = store->save(PresetPath { { ".." }, "x" }, presetWith(0.5f), true);
    EXPECT_NE(badFolder.message.find("folder name"), std::string::npos) << badFolder.message;
    EXPECT_EQ(everything(base), before);
}

// A writer killed between writing and putting the file in place (a crash, a
// power cut) leaves the old preset whole; its partial file is cleared away by
// the next write, once its process is gone.
TEST_F(UserPresetStoreTest, ACrashBetweenWriteAndRenameLeavesTheOldPresetWhole)
{
    ASSERT_TRUE(store->save(at("Song"), presetWith(0.1f), false).ok);
    const auto file = store->fileOf(at("Song"));
    const auto old = slurp(file);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // In the child process only. create returning true means it failed, reported as exit code
        // 2.
        velmora::files::PartialFile partial;
        if (partial.create(presets, "Song.velmorapreset"))
            ::_exit(2);
        const std::string half = "<?xml version=\"1.0\"?>\n<VelmoraPreset format=\"1\">\n  <PARAM id=";
        partial.write(half.data(), half.size());
        ::_exit(0); // killed before the rename
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 0 means the child created the partial file and wrote to it.
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(slurp(file), old);
    // Partial files are hidden, starting with '.', and are named after their target, so ".Song*"
    // finds the killed writer's file.
    const auto leftovers = juce::File(juce::String(presets)).findChildFiles(juce::File::findFiles, false, ".Song*");
    ASSERT_EQ(leftovers.size(), 1) << "the killed writer's partial file";
    EXPECT_EQ(listed(), std::vector<std::string> { "Song" }) << "a partial file is never listed";

    // This save must clear the leftover, because the process that made it no longer exists.
    ASSERT_TRUE(store->save(at("Song"), presetWith(0.7f), true).ok);
    EXPECT_FALSE(leftovers[0].exists());
    EXPECT_FLOAT_EQ(*store->read(at("Song")).data->values[0], 0.7f);
}

// A full disk: the write fails, the old preset stays and nothing is left.
TEST_F(UserPresetStoreTest, AWriteThatFailsLeavesTheOldPresetAndNoPartialFile)
{
    ASSERT_TRUE(store->save(at("Song"), presetWith(0.1f), false).ok);
    const auto before = everything(juce::File(juce::String(presets)));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Files may grow to 64 bytes: a preset is far larger.
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are both 64 bytes, and they apply only in the child, so the
        // parent's checks run without the limit.
        const rlimit limit { 64, 64 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto outcome = store->save(at("Song"), presetWith(0.9f), true);
        ::_exit(!outcome.ok && outcome.message.find("nothing was changed") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save must fail, saying so";
    // The preset folder must be exactly as before: the old file whole, and no partial file left.
    EXPECT_EQ(everything(juce::File(juce::String(presets))), before);
}

TEST_F(UserPresetStoreTest, ALinkPlantedUnderAPresetsNameIsReplacedNotWrittenThrough)
{
    ASSERT_TRUE(store->save(at("Other"), presetWith(0.1f), false).ok);
    const auto victim = base.getChildFile("victim.txt");
    ASSERT_TRUE(victim.replaceWithText("precious"));
    // A symlink to a file outside the store is planted where Trap's preset file would go.
    ASSERT_EQ(::symlink(victim.getFullPathName().toRawUTF8(), store->fileOf(at("Trap")).c_str()), 0);

    // Without replace, the link counts as an existing preset.
    EXPECT_FALSE(store->save(at("Trap"), presetWith(0.5f), false).ok) << "something has that name";
    EXPECT_TRUE(store->save(at("Trap"), presetWith(0.5f), true).ok);
    EXPECT_EQ(victim.loadFileAsString(), "precious");
    struct stat info
    {
    };
    // lstat does not follow links, so a regular file here shows the link itself was replaced.
    ASSERT_EQ(::lstat(store->fileOf(at("Trap")).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(UserPresetStoreTest, DamagedAndOddFilesAreListedWithWhatIsWrongAndHarmNoOther)
{
    ASSERT_TRUE(store->save(at("Good"), presetWith(0.3f), false).ok);
    const juce::File folder { juce::String(presets) };
    // A truncated preset, a FIFO, a file with the wrong extension, and a file whose name holds a
    // tab.
    ASSERT_TRUE(folder.getChildFile("Broken.velmorapreset").replaceWithText("<VelmoraPreset format=\"1\"><PARAM"));
    ASSERT_EQ(::mkfifo((presets + "/Pipe.velmorapreset").c_str(), 0600), 0);
    ASSERT_TRUE(folder.getChildFile("notes.txt").replaceWithText("not a preset"));
    ASSERT_TRUE(folder.getChildFile("tab\there.velmorapreset").replaceWithText("unnameable"));

    // The pipe is no file to read (a read would wait for ever); the file
    // whose name could not be a preset's cannot be chosen: neither is listed.
    const auto listing = store->list();
    // Only Good and Broken are listed; notes.txt has the wrong extension for a preset.
    ASSERT_EQ(listing.presets.size(), 2u);
    for (const auto& entry : listing.presets)
    {
        const bool good = entry.path.name == "Good";
        // Broken is listed as unusable, with notes saying what is wrong; Good has no notes.
        EXPECT_EQ(entry.usable, good) << entry.path.name;
        EXPECT_EQ(entry.notes.empty(), good) << entry.path.name;
    }
    EXPECT_TRUE(store->read(at("Good")).data);
    const auto broken = store->read(at("Broken"));
    EXPECT_FALSE(broken.data);
    EXPECT_NE(broken.notes.front().find("damaged"), std::string::npos);
}

TEST_F(UserPresetStoreTest, RenameMovesThePresetAndItsNameButNeverOverAnother)
{
    ASSERT_TRUE(store->save(at("Pads/Old"), presetWith(0.3f), false).ok);
    ASSERT_TRUE(store->save(at("Pads/Taken"), presetWith(0.6f), false).ok);

    // Renaming onto a name that is taken is refused, and the preset already there keeps its value.
    const auto refused = store->rename(at("Pads/Old"), "Taken");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("already exists"), std::string::npos);
    EXPECT_FLOAT_EQ(*store->read(at("Pads/Taken")).data->values[0], 0.6f);

    ASSERT_TRUE(store->rename(at("Pads/Old"), "New").ok);
    EXPECT_EQ(listed(), (std::vector<std::string> { "Pads/New", "Pads/Taken" }));
    // The name stored inside the file follows the rename, not only the file name.
    EXPECT_EQ(store->read(at("Pads/New")).data->name, "New");
    // Renaming a preset that does not exist fails.
    EXPECT_FALSE(store->rename(at("Pads/Gone"), "Any").ok);
}

TEST_F(UserPresetStoreTest, DeleteRemovesOnlyThatPreset)
{
    ASSERT_TRUE(store->save(at("A"), presetWith(0.3f), false).ok);
    ASSERT_TRUE(store->save(at("B"), presetWith(0.3f), false).ok);
    ASSERT_TRUE(store->remove(at("A")).ok);
    EXPECT_EQ(listed(), std::vector<std::string> { "B" });
    // Removing the same preset a second time fails with a message.
    const auto again = store->remove(at("A"));
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.message.find("no such preset"), std::string::npos);
}

// Hosts that never show the editor see each preset through the LV2 bundle,
// which follows every save, rename and delete.
TEST_F(UserPresetStoreTest, TheLv2BundleFollowsThePresets)
{
    const juce::File lv2 { juce::String(bundle) };
    // Counts the preset-*.ttl files at the top of the bundle folder.
    const auto ttlFiles = [&] { return lv2.findChildFiles(juce::File::findFiles, false, "preset-*.ttl").size(); };

    for (const auto* name : { "Pads/Soft \"Warm\"", "Lead" })
    {
        const auto saved = store->save(at(name), presetWith(0.3f), false);
        ASSERT_TRUE(saved.ok);
        // An empty message means the LV2 copy was updated without trouble; trouble would add a
        // message, as the last test shows.
        EXPECT_EQ(saved.message, "") << "the LV2 copy is kept up";
    }
    const auto manifest = lv2.getChildFile("manifest.ttl").loadFileAsString().toStdString();
    // The label is the preset's name with its quotes escaped in Turtle, that is: Soft \"Warm\".
    EXPECT_NE(manifest.find("rdfs:label \"Soft \\\"Warm\\\"\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(lv2PresetUri(at("Lead"))), std::string::npos);
    // The preset's folder appears as a bank labelled "User/Pads".
    EXPECT_NE(manifest.find("rdfs:label \"User/Pads\""), std::string::npos) << "the folder as the host's bank";
    EXPECT_EQ(ttlFiles(), 2);

    // Renaming replaces the old URI with the new one, and the number of .ttl files stays at two.
    ASSERT_TRUE(store->rename(at("Lead"), "Solo").ok);
    const auto renamed = lv2.getChildFile("manifest.ttl").loadFileAsString().toStdString();
    EXPECT_EQ(renamed.find(lv2PresetUri(at("Lead"))), std::string::npos);
    EXPECT_NE(renamed.find(lv2PresetUri(at("Solo"))), std::string::npos);
    EXPECT_EQ(ttlFiles(), 2);

    ASSERT_TRUE(store->remove(at("Solo")).ok);
    ASSERT_TRUE(store->remove(at("Pads/Soft \"Warm\"")).ok);
    // Removing the last preset removes the bundle folder itself.
    EXPECT_FALSE(lv2.exists()) << "no empty bundle is left for hosts to find";
}

TEST_F(UserPresetStoreTest, ABundleFolderThatIsALinkIsNotWrittenThrough)
{
    const auto elsewhere = base.getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    // Creates the .lv2 folder, so that the link can take the bundle's own name.
    ASSERT_TRUE(juce::File(juce::String(bundle)).getParentDirectory().createDirectory());
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), bundle.c_str()), 0);

    const auto outcome = store->save(at("Lead"), presetWith(0.3f), false);
    EXPECT_TRUE(outcome.ok) << "the preset itself is saved";
    // The preset is saved, but the message reports the LV2 trouble, and nothing is written into
    // the link's target.
    EXPECT_NE(outcome.message.find("LV2"), std::string::npos) << outcome.message;
    EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFiles), 0);
}

} // namespace
