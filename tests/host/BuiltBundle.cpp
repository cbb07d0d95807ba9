/*
 * Picks JUCE's VST3 or LV2 hosting by the bundle's extension, loads the first plug-in description
 * it finds there, and then reads /proc/self/maps to check what was actually loaded. Every file
 * mapped from a folder with the bundle's name must lie inside this bundle's resolved path, and at
 * least one such file must be mapped.
 */
#include "host/BuiltBundle.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

namespace velmora::test
{
namespace
{
// The files mapped into this process from inside a folder of the given
// name (VELMORA.lv2, VELMORA.vst3) wherever it is.
juce::StringArray mappedFromBundlesNamed(const juce::String& bundleName)
{
    juce::StringArray paths;
    // The slashes on both sides keep "VELMORA.lv2" from matching a folder such as "VELMORA.lv2x".
    const auto marker = "/" + bundleName + "/";
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        // A maps line's path starts at its first '/'; anonymous mappings have none and are
        // skipped.
        const auto slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const auto path = juce::String::fromUTF8(line.c_str() + slash);
        // One library is mapped in several segments, so each path is kept only once.
        if (path.contains(marker))
            paths.addIfNotAlreadyThere(path);
    }
    return paths;
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadBuiltBundle(const juce::File& bundle, double rate, int block,
                                                           juce::String& error)
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    if (bundle.getFileExtension() == ".vst3")
        format = std::make_unique<juce::VST3PluginFormat>();
    else if (bundle.getFileExtension() == ".lv2")
        format = std::make_unique<juce::LV2PluginFormat>();
    else
    {
        error = "not a .vst3 or .lv2 bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName() + " (a copy installed with the same URI?)";
        return nullptr;
    }
    // Only the first description found is loaded.
    auto instance = format->createInstanceFromDescription(*found[0], rate, block, error);
    if (instance == nullptr)
    {
        error = "the plug-in in " + bundle.getFullPathName() + " did not load: " + error;
        return nullptr;
    }

    // Whatever was loaded from a bundle of this name must be from this one:
    // the plug-in's binary and anything shipped beside it.
    char resolved[PATH_MAX];
    // The kernel lists resolved paths, so a bundle reached through a symlink would otherwise fail
    // isAChildOf. If realpath fails, the path as given is used instead.
    const juce::File real(::realpath(bundle.getFullPathName().toRawUTF8(), resolved) != nullptr
                              ? juce::String::fromUTF8(resolved)
                              : bundle.getFullPathName());
    const auto mapped = mappedFromBundlesNamed(bundle.getFileName());
    for (const auto& path : mapped)
        if (!juce::File(path).isAChildOf(real))
        {
            error = "loaded " + path + " rather than the plug-in in " + bundle.getFullPathName();
            return nullptr;
        }
    // This is checked after the loop, so a foreign copy is reported before an empty result.
    if (mapped.isEmpty())
    {
        error = "nothing from " + bundle.getFullPathName() + " is mapped after loading it";
        return nullptr;
    }
    return instance;
}

} // namespace velmora::test
