#pragma once

#include <juce_core/juce_core.h>

namespace velmora::resources
{

// The content type the page's files are served with, by extension (leading
// dot included, any letter case); "application/octet-stream" when unknown.
juce::String mimeTypeForExtension(const juce::String& extension);

} // namespace velmora::resources
