#pragma once

#include <juce_core/juce_core.h>

namespace velmora::test
{

// A file under tests/: fixtures and golden files.
inline juce::File testData(const char* relative)
{
    return juce::File(VELMORA_TEST_DATA_DIR).getChildFile(relative);
}

} // namespace velmora::test
