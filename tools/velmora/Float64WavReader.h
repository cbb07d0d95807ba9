#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace velmora::cli
{

// JUCE's WAV reader stops at 32 bits, but 64-bit float WAV is what many
// analysis tools and some DAWs export. Reads one (plain IEEE float or
// WAVE_FORMAT_EXTENSIBLE) as 32-bit float; nullptr for anything else.
std::unique_ptr<juce::AudioFormatReader> createFloat64WavReader(const juce::File& file);

} // namespace velmora::cli
