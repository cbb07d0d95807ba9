/*
 * Turns user presets into an LV2 preset bundle on disk: each preset becomes a Turtle file carrying
 * its parameters as a base64 state blob, and a manifest lists every preset and one bank per
 * folder. writeLv2Bundle drives the rest: it checks or makes the bundle folder, writes each preset
 * file and then the manifest only where the text on disk differs, deletes preset files no longer
 * wanted, and removes the bundle once it holds none. A preset's file name comes from a hash of its
 * path, so the same path maps to the same file and a rename shows up as one file dropped and one
 * added.
 */
#include "presets/user/Lv2UserPresets.h"

#include "files/PartialFile.h"
#include "state/BlobWrapper.h"
#include "state/SessionFields.h"
#include "state/StateMigration.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::presets
{
namespace
{
// Base of every URI written here; preset and bank URIs are this plus a suffix, so they stay under
// the plug-in's own URI.
constexpr const char* kPluginUri = JucePlugin_LV2URI;

constexpr const char* kPrefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

// Every byte but the unreserved URI characters as %XX, so that any name
// makes a valid IRI.
std::string percentEncoded(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text)
    {
        // Only letters, digits and - . _ ~ pass through unchanged.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            // High nibble then low nibble: a space (0x20) becomes "%20", and the UTF-8 bytes C3 A9
            // of "é" become "%C3%A9".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A Turtle string literal's contents; names hold no control characters.
std::string turtleString(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        // Quote and backslash get a backslash before them, so Say "hi" becomes Say \"hi\" inside
        // the literal.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string bankLabel(const PresetPath& path)
{
    const auto folder = path.folder();
    // Top-level presets land in bank "User"; a preset in folder "Pads/Warm" lands in
    // "User/Pads/Warm".
    return folder.empty() ? "User" : "User/" + folder;
}

std::string bankUri(const PresetPath& path)
{
    // The label is percent-encoded whole, so "User/Pads" becomes one segment "User%2FPads".
    return std::string(kPluginUri) + ":user-bank/" + percentEncoded(bankLabel(path));
}

// Each preset's file is named for its path, briefly: FNV-1a of it.
std::string fileNameFor(const PresetPath& path)
{
    // 64-bit FNV-1a over the path text's bytes; the multiply wraps modulo 2^64 because the
    // arithmetic is unsigned.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : path.text())
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char digits[17];
    // Zero-padded to 16 lowercase hex digits, so every name is exactly 27 characters, the shape
    // isOurPresetFile checks for.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("preset-") + digits + ".ttl";
}

bool isOurPresetFile(const std::string& name)
{
    // Only names of that exact shape count, so the cleanup below leaves manifest.ttl and any
    // differently named file alone.
    return name.size() == 7 + 16 + 4 && name.rfind("preset-", 0) == 0 && name.compare(name.size() - 4, 4, ".ttl") == 0;
}

std::optional<std::string> readSmallFile(const std::string& path)
{
    juce::File file(juce::String::fromUTF8(path.c_str()));
    // A missing file, or one over 1 MiB, gives nothing, which writeIfChanged treats as differing.
    if (!file.existsAsFile() || file.getSize() > (1 << 20))
        return std::nullopt;
    return file.loadFileAsString().toStdString();
}

std::optional<std::string> writeIfChanged(const std::string& bundle, const std::string& name, const std::string& text)
{
    // A file whose text already matches is left untouched; a missing file compares unequal and is
    // written.
    if (readSmallFile(bundle + "/" + name) == text)
        return std::nullopt;
    // A failure is reported as the file name with the error's strerror text.
    if (const auto failure = files::writeWhole(bundle, name, text.data(), text.size(), files::modeForNewFile(), true))
        return name + ": " + std::strerror(failure->error);
    return std::nullopt;
}

juce::String formatValue(float value)
{
    char buffer[32];
    // to_chars gives the shortest text that reads back as the same float; it writes no terminator,
    // hence the length from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return juce::String(buffer, static_cast<std::size_t>(result.ptr - buffer));
}
} // namespace

std::string lv2PresetUri(const PresetPath& path)
{
    // Percent-encoding the whole path keeps distinct paths distinct, since '%' itself is encoded:
    // "Pads/Warm" gives ":user-preset/Pads%2FWarm".
    return std::string(kPluginUri) + ":user-preset/" + percentEncoded(path.text());
}

void lv2PresetState(const Lv2Preset& preset, juce::MemoryBlock& blob)
{
    // The root carries the state's type, the schema, and the path text under the apply-as-preset
    // attribute; only parameters the preset holds become PARAM children.
    juce::XmlElement root { juce::String(state::kStateType.data()) };
    root.setAttribute("hissEnabled", preset.data.hissEnabled ? 1 : 0);
    root.setAttribute(juce::String(state::kParamSchemaAttribute.data()), state::kParamSchema);
    root.setAttribute(juce::String(state::kApplyAsPresetAttribute.data()),
                      juce::String::fromUTF8(preset.path.text().c_str()));
    for (std::size_t i = 0; i < params::kNumParameters; ++i)
        if (preset.data.values[i])
        {
            auto* child = root.createNewChildElement("PARAM");
            child->setAttribute("id", params::kOrderedIds[i]);
            child->setAttribute("value", formatValue(*preset.data.values[i]));
        }
    state::wrapXml(root, blob);
}

std::string lv2PresetTurtle(const Lv2Preset& preset)
{
    juce::MemoryBlock blob;
    lv2PresetState(preset, blob);
    std::ostringstream text;
    // The blob goes in base64, so its bytes sit safely in a Turtle string literal.
    text << kPrefixes << '<' << lv2PresetUri(preset.path) << ">\n"
         << "\ta pset:Preset ;\n"
         << "\tlv2:appliesTo <" << kPluginUri << "> ;\n"
         << "\trdfs:label \"" << turtleString(preset.path.name) << "\" ;\n"
         << "\tpset:bank <" << bankUri(preset.path) << "> ;\n"
         << "\tstate:state [\n"
         << "\t\t<" << kPluginUri << ":StateString> \"" << blob.toBase64Encoding().toStdString() << "\"\n"
         << "\t] .\n";
    return text.str();
}

// The manifest lists every preset with rdfs:seeAlso naming its file relative to the bundle, and
// declares each bank once.
std::string lv2ManifestTurtle(const std::vector<Lv2Preset>& presets)
{
    std::ostringstream text;
    text << kPrefixes;
    std::set<std::string> banks;
    for (const auto& preset : presets)
    {
        text << '<' << lv2PresetUri(preset.path) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << kPluginUri << "> ;\n"
             << "\trdfs:label \"" << turtleString(preset.path.name) << "\" ;\n"
             << "\trdfs:seeAlso <" << fileNameFor(preset.path) << "> .\n\n";
        // insert reports true only the first time a label is seen, so each bank is declared once
        // however many presets share it.
        if (banks.insert(bankLabel(preset.path)).second)
            text << '<' << bankUri(preset.path) << ">\n"
                 << "\ta pset:Bank ;\n"
                 << "\trdfs:label \"" << turtleString(bankLabel(preset.path)) << "\" .\n\n";
    }
    return text.str();
}

std::optional<std::string> writeLv2Bundle(const std::string& bundle, const std::vector<Lv2Preset>& presets)
{
    struct stat info
    {
    };
    // lstat does not follow a link, so a link at the bundle's path is not a directory and is
    // refused.
    if (::lstat(bundle.c_str(), &info) == 0)
    {
        // Never written through a link someone put in its place.
        if (!S_ISDIR(info.st_mode))
            return bundle + " is not a folder";
    }
    else if (presets.empty())
        return std::nullopt;
    else
    {
        // The parent (the LV2 folder) is made first; its result is not checked, as a failure shows
        // up when the bundle's own mkdir fails.
        const auto parent = bundle.substr(0, bundle.rfind('/'));
        ::mkdir(parent.c_str(), 0777);
        if (::mkdir(bundle.c_str(), 0777) != 0)
            return "cannot make " + bundle + ": " + std::strerror(errno);
    }

    std::set<std::string> wanted;
    for (const auto& preset : presets)
    {
        const auto name = fileNameFor(preset.path);
        wanted.insert(name);
        // The first failing write stops the run; the manifest is then not rewritten.
        if (auto error = writeIfChanged(bundle, name, lv2PresetTurtle(preset)))
            return error;
    }
    // With no presets no manifest is written; it is removed below.
    if (!presets.empty())
        if (auto error = writeIfChanged(bundle, "manifest.ttl", lv2ManifestTurtle(presets)))
            return error;

    // Presets gone or renamed since, and with none left the bundle itself,
    // so that hosts find no empty bundle.
    if (DIR* dir = ::opendir(bundle.c_str()))
    {
        // Names are gathered first and unlinked after closedir, so the folder is not changed while
        // it is being read.
        std::vector<std::string> stale;
        while (const auto* entry = ::readdir(dir))
            if (isOurPresetFile(entry->d_name) && wanted.count(entry->d_name) == 0)
                stale.emplace_back(entry->d_name);
        ::closedir(dir);
        for (const auto& name : stale)
            ::unlink((bundle + "/" + name).c_str());
    }
    if (presets.empty())
    {
        ::unlink((bundle + "/manifest.ttl").c_str());
        ::rmdir(bundle.c_str());
    }
    // Flushes the folder's entries so the written and removed files persist.
    files::syncFolder(bundle);
    return std::nullopt;
}

} // namespace velmora::presets
