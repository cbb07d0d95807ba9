#pragma once

#include "velmora/Run.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test
{

// A quiet sawtooth, for inputs whose content does not matter.
inline std::vector<float> ramp(size_t length)
{
    std::vector<float> x(length);
    for (size_t i = 0; i < length; ++i)
        x[i] = 0.1f * static_cast<float>(i % 100) / 100.0f;
    return x;
}

struct CliResult
{
    int status;
    std::string out, err;
};

// A command line and the parts its error message must contain. An argument
// "@name" stands for the file "name" in the test's scratch folder.
struct CliCase
{
    std::vector<std::string> args;
    std::vector<std::string> messageParts;
};

inline juce::var parseJson(const std::string& text)
{
    return juce::JSON::parse(juce::String::fromUTF8(text.c_str()));
}

// Runs the tool in-process, in a scratch folder of its own, with a home and
// a data folder of its own too: the user's presets are never read or written.
class CliTest : public testing::Test
{
protected:
    juce::TemporaryFile scratchHolder, homeHolder;
    juce::File folder, home;

    void SetUp() override
    {
        folder = scratchHolder.getFile();
        folder.createDirectory();
        home = homeHolder.getFile();
        home.createDirectory();
        for (const char* name : { "HOME", "XDG_DATA_HOME" })
            if (const char* value = std::getenv(name))
                savedEnvironment.emplace_back(name, value);
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_DATA_HOME", home.getChildFile("data").getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        home.deleteRecursively();
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        for (const auto& [name, value] : savedEnvironment)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    // The user presets' folder of this test's own home.
    juce::File userPresets() const { return home.getChildFile("data/VELMORA/Presets"); }

    std::string path(const std::string& name) const
    {
        return folder.getChildFile(name).getFullPathName().toStdString();
    }

    std::vector<std::string> resolve(const std::vector<std::string>& args) const
    {
        std::vector<std::string> resolved;
        for (const auto& a : args)
            resolved.push_back(a.rfind("@", 0) == 0 ? path(a.substr(1)) : a);
        return resolved;
    }

    // Runs a case that must fail with `status`, saying what its message parts say.
    CliResult expectFailure(const CliCase& c, int status) const
    {
        const auto result = run(resolve(c.args));
        EXPECT_EQ(result.status, status);
        for (const auto& part : c.messageParts)
            EXPECT_NE(result.err.find(part), std::string::npos) << "missing '" << part << "' in: " << result.err;
        return result;
    }

    CliResult run(const std::vector<std::string>& args) const
    {
        std::ostringstream out, err;
        cli::Io io { out, err, false };
        const int status = cli::run(args, io);
        return { status, out.str(), err.str() };
    }

    // Writes a WAV of the given channels (all the same length) at the rate.
    void writeWav(const std::string& name, const std::vector<std::vector<float>>& channels, double rate) const
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream>(folder.getChildFile(name));
        ASSERT_TRUE(stream->openedOk());
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), rate, static_cast<unsigned>(channels.size()), 32, {}, 0));
        ASSERT_NE(writer, nullptr);
        stream.release();
        std::vector<const float*> pointers;
        for (const auto& c : channels)
            pointers.push_back(c.data());
        ASSERT_TRUE(writer->writeFromFloatArrays(pointers.data(), static_cast<int>(pointers.size()),
                                                 static_cast<int>(channels[0].size())));
    }

    juce::AudioBuffer<float> readWav(const std::string& name, double* rate = nullptr) const
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // By content, whatever the name says.
        std::unique_ptr<juce::AudioFormatReader> reader(
            formats.createReaderFor(folder.getChildFile(name).createInputStream()));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels),
                                        static_cast<int>(reader->lengthInSamples));
        reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
        if (rate != nullptr)
            *rate = reader->sampleRate;
        return buffer;
    }

    // Everything in the scratch folder, hidden files included.
    int filesInFolder() const { return folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories); }

private:
    std::vector<std::pair<std::string, std::string>> savedEnvironment;
};

} // namespace velmora::test
