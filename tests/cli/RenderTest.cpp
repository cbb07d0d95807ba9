/*
 * Drives the command-line tool's render command end to end through the CliTest fixture. Each test
 * writes input audio into the scratch folder with writeWav, runs the tool with run or
 * expectFailure, and then checks three things: the exit status, the printed text, and the written
 * file, read back with readWav or as raw bytes. Two local helpers build a single-impulse signal
 * and find a channel's loudest sample, so timing checks come down to comparing indices.
 * Parameterised suites cover output formats told by extension, 64-bit float WAV inputs built byte
 * by byte, and file problems that must fail without leaving any file behind.
 */
#include "cli/CliFixture.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using velmora::test::CliTest;
using velmora::test::parseJson;

// Sample rate for inputs whose rate a test does not vary; frame counts below are derived from it,
// so 0.25 s of tail is 12000 frames.
constexpr double kRate = 48000.0;

// Returns length zeros with one sample set to level at index at; at must be below length, since
// operator[] does no bounds check. For example, impulseAt(24000, 4800, 0.5f) holds a single 0.5 at
// index 4800.
std::vector<float> impulseAt(size_t length, size_t at, float level)
{
    std::vector<float> x(length, 0.0f);
    x[at] = level;
    return x;
}

// Scans every sample of the channel and keeps the index of the largest magnitude. The comparison
// is strict, so ties keep the earlier index, and an all-silent channel gives 0.
int peakIndex(const juce::AudioBuffer<float>& b, int channel)
{
    int best = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs(b.getSample(channel, i)) > std::abs(b.getSample(channel, best)))
            best = i;
    return best;
}

TEST_F(CliTest, RenderLinesTheOutputUpWithTheInputAndAddsTheTail)
{
    const auto impulse = impulseAt(24000, 4800, 0.5f);
    writeWav("in.wav", { impulse, impulse }, kRate);

    // mix=0 renders only the dry signal, so the output can be compared sample for sample with the
    // impulse; --bits 32f keeps 0.5 exact in the file.
    const auto result =
        run({ "render", path("in.wav"), path("out.wav"), "--set", "mix=0", "--tail", "0.25", "--bits", "32f" });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("out.wav"), std::string::npos);

    double rate = 0.0;
    const auto out = readWav("out.wav", &rate);
    EXPECT_EQ(rate, kRate);
    ASSERT_EQ(out.getNumChannels(), 2);
    // The 0.25 s tail at 48000 Hz adds 12000 frames after the 24000 input frames.
    EXPECT_EQ(out.getNumSamples(), 24000 + 12000);
    // The peak at the input's own index shows that no processing delay is left in the output.
    EXPECT_EQ(peakIndex(out, 0), 4800);
    EXPECT_EQ(peakIndex(out, 1), 4800);
    EXPECT_EQ(out.getSample(0, 4800), 0.5f) << "both gains at rest are exactly unity";
}

// --true-peak holds a loud render under the true-peak ceiling; --hq and
// --true-peak are kept in the saved state.
TEST_F(CliTest, TheEngineSwitchesReachTheRenderAndItsState)
{
    // A 1 kHz sine at amplitude 0.9, about -0.9 dBFS, loud enough with output_gain=1 to reach the
    // output ceiling.
    std::vector<float> loud(24000);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = static_cast<float>(0.9 * std::sin(2.0 * 3.14159265358979 * 1000.0 * static_cast<double>(i) / kRate));
    writeWav("in.wav", { loud, loud }, kRate);

    // Reads a rendered file and returns the larger of its two channels' absolute peaks.
    const auto peakOf = [this](const char* name)
    {
        const auto out = readWav(name);
        return std::max(out.getMagnitude(0, 0, out.getNumSamples()), out.getMagnitude(1, 0, out.getNumSamples()));
    };
    const std::vector<std::string> common { "render", path("in.wav"),  "--set",  "mix=0",
                                            "--set",  "output_gain=1", "--tail", "0",
                                            "--bits", "32f",           "--quiet" };
    // Both runs share the common arguments and differ only in their output and the switches, so
    // any difference in peak comes from --hq and --true-peak.
    auto plain = common, switched = common;
    plain.push_back(path("plain.wav"));
    switched.insert(switched.end(), { path("switched.wav"), "--hq", "--true-peak", "--state-out", path("s.bin") });
    ASSERT_EQ(run(plain).status, 0);
    ASSERT_EQ(run(switched).status, 0);
    // The plain render must come within 0.5 % of full scale but not pass it, while the switched
    // render must stay at or below 0.99.
    EXPECT_GT(peakOf("plain.wav"), 0.995f) << "+6 dB on a -1 dBFS sine meets the ceiling";
    EXPECT_LE(peakOf("plain.wav"), 1.0f);
    EXPECT_LE(peakOf("switched.wav"), 0.99f);

    // The saved state is read back through state dump --json, so the switches are checked as
    // stored fields rather than as audio.
    const auto json = parseJson(run({ "state", "dump", path("s.bin"), "--json" }).out);
    EXPECT_TRUE(static_cast<bool>(json["fields"]["highQuality"]));
    EXPECT_TRUE(static_cast<bool>(json["fields"]["truePeak"]));
}

TEST_F(CliTest, RenderCanKeepTheLatency)
{
    const auto impulse = impulseAt(9600, 4800, 0.5f);
    writeWav("in.wav", { impulse, impulse }, kRate);
    // With --no-latency-compensation and no tail, the file keeps the input length of 9600 frames,
    // and the impulse lands 240 frames (5 ms at 48 kHz) late.
    const auto result = run({ "render", path("in.wav"), path("out.wav"), "--set", "mix=0", "--tail", "0",
                              "--no-latency-compensation", "--quiet" });
    ASSERT_EQ(result.status, 0) << result.err;
    // --quiet leaves standard output empty.
    EXPECT_TRUE(result.out.empty());
    const auto out = readWav("out.wav");
    EXPECT_EQ(out.getNumSamples(), 9600);
    EXPECT_EQ(peakIndex(out, 0), 4800 + 240);
}

TEST_F(CliTest, AnAutomaticTailEndsWhereTheSoundDoes)
{
    const auto impulse = impulseAt(24000, 4800, 0.5f);
    writeWav("in.wav", { impulse, impulse }, kRate);
    // With no --tail, the tail is measured from the sound. A block of 333 frames does not divide
    // 24000, so the last block is partial, and the length must still match the input exactly.
    const auto result = run({ "render", path("in.wav"), path("out.wav"), "--set", "mix=0", "--block", "333" });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readWav("out.wav").getNumSamples(), 24000) << "a dry render has nothing after the input";
}

// A click through the reverb rings as long at every rate: the automatic tail
// of the same 5 ms burst, at the start of the file and at the default
// settings, lasts as long at 44.1 and 96 kHz as at 48 kHz.
TEST_F(CliTest, AnAutomaticTailLastsAsLongAtEveryRate)
{
    // Renders a 2 s file holding a 5 ms 1 kHz burst, fully wet with an automatic tail, and returns
    // the seconds added after the input. At 44100 Hz that is 88200 input frames, with the burst
    // covering the first 220.
    const auto tailSeconds = [this](double rate)
    {
        const auto inputFrames = static_cast<size_t>(2.0 * rate);
        std::vector<float> click(inputFrames, 0.0f);
        for (size_t i = 0; i < static_cast<size_t>(0.005 * rate); ++i)
            click[i] = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * 1000.0 * double(i) / rate));
        // Each rate gets its own input name, for example click44100.wav, while out.wav is reused;
        // that reuse is why --overwrite is passed.
        const auto name = "click" + std::to_string(static_cast<int>(rate)) + ".wav";
        writeWav(name, { click, click }, rate);
        const auto result = run({ "render", "--overwrite", path(name), path("out.wav"), "--set", "mix=1", "--quiet" });
        EXPECT_EQ(result.status, 0) << result.err;
        return static_cast<double>(readWav("out.wav").getNumSamples() - static_cast<int>(inputFrames)) / rate;
    };
    const double reference = tailSeconds(48000.0);
    // A reference of more than 1 s keeps the 5 % ratio check from passing on a near-zero tail.
    ASSERT_GT(reference, 1.0);
    for (const double rate : { 44100.0, 96000.0 })
        EXPECT_NEAR(tailSeconds(rate) / reference, 1.0, 0.05) << rate << " Hz against " << reference << " s at 48 kHz";
}

TEST_F(CliTest, AMonoFileIsRenderedToStereo)
{
    // A one-channel input at 44.1 kHz; the 0.1 s tail adds 4410 frames, and the output must have
    // two identical channels at the input's rate.
    writeWav("mono.wav", { impulseAt(9600, 100, 0.5f) }, 44100.0);
    const auto result = run({ "render", path("mono.wav"), path("out.wav"), "--set", "mix=0", "--tail", "0.1" });
    ASSERT_EQ(result.status, 0) << result.err;
    double rate = 0.0;
    const auto out = readWav("out.wav", &rate);
    EXPECT_EQ(rate, 44100.0);
    ASSERT_EQ(out.getNumChannels(), 2);
    EXPECT_EQ(out.getNumSamples(), 9600 + 4410);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ(out.getSample(0, i), out.getSample(1, i));
}

TEST_F(CliTest, WithoutAnInputRendersTheDemo)
{
    // Given only an output path, render produces the demo at 48 kHz. The checks ask for more than
    // 5 s of stereo audio with a peak above 0.1.
    const auto result = run({ "render", path("demo.wav"), "--tail", "1", "--bits", "16" });
    ASSERT_EQ(result.status, 0) << result.err;
    double rate = 0.0;
    const auto out = readWav("demo.wav", &rate);
    EXPECT_EQ(rate, 48000.0);
    EXPECT_EQ(out.getNumChannels(), 2);
    EXPECT_GT(out.getNumSamples(), 5 * 48000);
    EXPECT_GT(out.getMagnitude(0, out.getNumSamples()), 0.1f);
}

// Every random generator in the signal path is seeded, so a render can be
// reproduced exactly: the same input and settings give the same file.
TEST_F(CliTest, RendersAreRepeatableBitForBit)
{
    // These settings switch on several noise and modulation stages, so repeatability is tested
    // where randomness could enter.
    const std::vector<std::string> settings = { "--set", "dream=1",    "--set", "hiss=0.6",    "--set",  "derez=0.3",
                                                "--set", "ascend=0.5", "--set", "shimmer=0.6", "--tail", "1" };
    for (const char* name : { "a.wav", "b.wav" })
    {
        std::vector<std::string> args = { "render", path(name) };
        args.insert(args.end(), settings.begin(), settings.end());
        const auto result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
    }
    // The two files are compared as raw bytes, headers included, not as decoded samples.
    juce::MemoryBlock a, b;
    ASSERT_TRUE(folder.getChildFile("a.wav").loadFileAsData(a));
    ASSERT_TRUE(folder.getChildFile("b.wav").loadFileAsData(b));
    // More than 288000 bytes rules out two equal but trivially empty files.
    EXPECT_GT(a.getSize(), 48000u * 6u);
    EXPECT_TRUE(a == b) << "two renders of the same input and settings differ";
}

struct OutputFormatCase
{
    // Output file name; its extension and letter case decide the format.
    const char* output;
    const char* bits;
    const char* magic; // "RIFF....WAVE", "FORM....AIFF" or "fLaC", '.' for any byte
    // Bits per sample the decoder must report; "32f" is expected as 32.
    int bitsPerSample;
};

class OutputFormats : public CliTest, public testing::WithParamInterface<OutputFormatCase>
{
};

// What is written is what the name says, told by the bytes, not the name.
TEST_P(OutputFormats, TheExtensionNamesTheFormatWritten)
{
    const auto& c = GetParam();
    const auto impulse = impulseAt(9600, 4800, 0.5f);
    writeWav("in.wav", { impulse, impulse }, kRate);
    const auto result =
        run({ "render", path("in.wav"), path(c.output), "--set", "mix=0", "--tail", "0", "--bits", c.bits });
    ASSERT_EQ(result.status, 0) << result.err;

    const auto file = folder.getChildFile(c.output);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    // Each character of magic that is not '.' must match the file's byte at the same offset, so
    // the length check comes first: 4 bytes for FLAC, 12 for the other two.
    const size_t magicLength = std::strlen(c.magic);
    ASSERT_GE(bytes.getSize(), magicLength);
    for (size_t i = 0; i < magicLength; ++i)
    {
        if (c.magic[i] != '.')
        {
            ASSERT_EQ(static_cast<const char*>(bytes.getData())[i], c.magic[i]) << "byte " << i << " of " << c.output;
        }
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The format is detected by JUCE's registered readers from the stream contents, independent of
    // the extension.
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file.createInputStream()));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(static_cast<int>(reader->bitsPerSample), c.bitsPerSample);
    EXPECT_EQ(reader->sampleRate, kRate);
    const auto out = readWav(c.output);
    ASSERT_EQ(out.getNumChannels(), 2);
    ASSERT_EQ(out.getNumSamples(), 9600);
    EXPECT_EQ(peakIndex(out, 1), 4800);
    // The 1e-3 tolerance allows for 16- and 24-bit quantisation of the 0.5 impulse.
    EXPECT_NEAR(out.getSample(1, 4800), 0.5f, 1e-3f);
}

// Cases mix extension letter cases; a name with no extension is expected to be written as WAV.
INSTANTIATE_TEST_SUITE_P(Cases, OutputFormats,
                         testing::Values(OutputFormatCase { "out.flac", "16", "fLaC", 16 },
                                         OutputFormatCase { "out.FLAC", "24", "fLaC", 24 },
                                         OutputFormatCase { "out.aiff", "24", "FORM....AIFF", 24 },
                                         OutputFormatCase { "out.Aif", "16", "FORM....AIFF", 16 },
                                         OutputFormatCase { "out.WAV", "32f", "RIFF....WAVE", 32 },
                                         OutputFormatCase { "out", "16", "RIFF....WAVE", 16 }),
                         [](const auto& testInfo)
                         {
                             // Builds a test name from output and bits with dots replaced, so
                             // "out.flac" and "16" become out_flac_16.
                             std::string name = std::string(testInfo.param.output) + "_" + testInfo.param.bits;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_F(CliTest, AnOutputNamedForAnotherFormatIsRefusedBeforeAnythingIsRead)
{
    writeWav("in.wav", { impulseAt(4800, 0, 0.5f) }, kRate);
    // Files are counted before the failures, so an equal count afterwards shows that none of the
    // refused renders created an output.
    const int before = filesInFolder();
    // "@" marks a name in the scratch folder. Each refusal must exit with status 2, and its
    // message must contain the listed parts.
    expectFailure({ { "render", "@in.wav", "@out.mp3" }, { "out.mp3'", ".flac" } }, 2);
    expectFailure({ { "render", "@in.wav", "@out.flac", "--bits", "32f" }, { "FLAC", "24-bit", ".wav" } }, 2);
    expectFailure({ { "render", "@in.wav", "@out.aiff", "--bits", "32" }, { "AIFF", "24-bit", ".wav" } }, 2);
    EXPECT_EQ(filesInFolder(), before);
}

// A 64-bit float WAV, as analysis tools write it: the plain IEEE float tag,
// or WAVE_FORMAT_EXTENSIBLE with the IEEE float subtype.
juce::MemoryBlock float64Wav(const std::vector<std::vector<double>>& channels, int rate, bool extensible)
{
    const auto numChannels = static_cast<int>(channels.size());
    const auto frames = static_cast<int>(channels[0].size());
    const int dataBytes = frames * numChannels * 8;
    const int formatBytes = extensible ? 40 : 16;

    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    // The RIFF size counts "WAVE", the fmt chunk header and body, and the data chunk header and
    // body. For plain stereo with 9600 frames: 4 + 8 + 16 + 8 + 153600 = 153636.
    out.writeInt(4 + 8 + formatBytes + 8 + dataBytes);
    out.write("WAVEfmt ", 8);
    out.writeInt(formatBytes);
    out.writeShort(static_cast<short>(extensible ? 0xfffe : 3));
    out.writeShort(static_cast<short>(numChannels));
    out.writeInt(rate);
    // Byte rate and block align follow from 8 bytes per sample per channel; for stereo at 44100 Hz
    // that is 705600 bytes per second and 16 bytes per frame.
    out.writeInt(rate * numChannels * 8);
    out.writeShort(static_cast<short>(numChannels * 8));
    out.writeShort(64);
    if (extensible)
    {
        // 22 extension bytes follow: 2 for valid bits, a 4-byte field chosen by channel count, and
        // the 16-byte subtype.
        out.writeShort(22);
        out.writeShort(64);
        out.writeInt(numChannels == 1 ? 4 : 3);
        const unsigned char ieeeFloat[] = { 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.write(ieeeFloat, sizeof(ieeeFloat));
    }
    out.write("data", 4);
    out.writeInt(dataBytes);
    // Samples are written frame by frame, one value from each channel in turn.
    for (int i = 0; i < frames; ++i)
        for (const auto& c : channels)
            out.writeDouble(c[static_cast<size_t>(i)]);
    return out.getMemoryBlock();
}

struct Float64Case
{
    const char* what;
    bool extensible;
    int channels;
};

class Float64Input : public CliTest, public testing::WithParamInterface<Float64Case>
{
};

TEST_P(Float64Input, IsReadAndRendered)
{
    const auto& c = GetParam();
    // The two channels carry different values at the same index, so a swapped or mixed channel
    // would show up.
    std::vector<double> left(9600, 0.0), right(9600, 0.0);
    left[4800] = 0.5;
    right[4800] = -0.25;
    std::vector<std::vector<double>> channels = { left };
    if (c.channels == 2)
        channels.push_back(right);
    const auto wav = float64Wav(channels, 44100, c.extensible);
    // The input is written as raw bytes, because the file is built by float64Wav rather than
    // through writeWav.
    ASSERT_TRUE(folder.getChildFile("in.wav").replaceWithData(wav.getData(), wav.getSize()));

    const auto result =
        run({ "render", path("in.wav"), path("out.wav"), "--set", "mix=0", "--tail", "0", "--bits", "32f" });
    ASSERT_EQ(result.status, 0) << result.err;
    // Besides succeeding, the render must print nothing on standard error for these inputs.
    EXPECT_TRUE(result.err.empty()) << result.err;
    double rate = 0.0;
    const auto out = readWav("out.wav", &rate);
    EXPECT_EQ(rate, 44100.0);
    ASSERT_EQ(out.getNumSamples(), 9600);
    EXPECT_EQ(peakIndex(out, 0), 4800);
    EXPECT_NEAR(out.getSample(0, 4800), 0.5f, 1e-3f);
    // A mono input is expected on both output channels, so the right channel then holds the left's
    // 0.5.
    EXPECT_NEAR(out.getSample(1, 4800), c.channels == 2 ? -0.25f : 0.5f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Float64Input,
                         testing::Values(Float64Case { "stereo", false, 2 }, Float64Case { "extensible", true, 2 },
                                         Float64Case { "mono", false, 1 }),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

// The output limiter holds full scale, so even a hot input gives an integer
// file nothing to clip: no note, and the same audio as the float render.
TEST_F(CliTest, AHotRenderLeavesAnIntegerFileNothingToClip)
{
    // A sine at twice full scale, so every integer format would clip without the limiter.
    std::vector<float> hot(24000);
    for (size_t i = 0; i < hot.size(); ++i)
        hot[i] = 2.0f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    writeWav("hot.wav", { hot, hot }, kRate);
    const std::vector<std::string> settings = { "--set", "mix=0", "--tail", "0" };
    // Renders hot.wav to name at the given bit depth with the shared dry settings; quiet adds
    // --quiet.
    const auto render = [&](const char* name, const char* bits, bool quiet)
    {
        std::vector<std::string> args = { "render", path("hot.wav"), path(name), "--bits", bits };
        args.insert(args.end(), settings.begin(), settings.end());
        if (quiet)
            args.push_back("--quiet");
        return run(args);
    };

    const auto wide = render("float.wav", "32f", false);
    ASSERT_EQ(wide.status, 0) << wide.err;
    const auto kept = readWav("float.wav");
    // The float render shows where the limiter holds the signal: above 0.99 but not above 1.0.
    EXPECT_GT(kept.getMagnitude(0, kept.getNumSamples()), 0.99f) << "the render reaches the ceiling";
    EXPECT_LE(kept.getMagnitude(0, kept.getNumSamples()), 1.0f);

    const auto narrow = render("short.wav", "16", false);
    ASSERT_EQ(narrow.status, 0) << narrow.err;
    // The 16-bit render must print no clipping note, and each of its samples must be within
    // 1/16384, two 16-bit steps, of the float render's.
    EXPECT_EQ(narrow.out.find("clipped"), std::string::npos) << narrow.out;
    const auto clipped = readWav("short.wav");
    ASSERT_EQ(clipped.getNumSamples(), kept.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kept.getNumSamples(); ++i)
            ASSERT_NEAR(clipped.getSample(c, i), kept.getSample(c, i), 1.0f / 16384.0f)
                << "channel " << c << ", frame " << i;

    // A quiet 24-bit FLAC render of the same input must write nothing to either stream.
    const auto quiet = render("quiet.flac", "24", true);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_TRUE(quiet.out.empty()) << quiet.out;
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;
}

// A long reverb at a low rate rings past the automatic tail's limit cheaply.
TEST_F(CliTest, AnAutomaticTailCutAtItsLimitSaysSo)
{
    // A low rate keeps the 60 s limit's 480000 frames cheap to render; the 800-frame burst lasts
    // 0.1 s.
    constexpr double rate = 8000.0;
    std::vector<float> burst(800, 0.0f);
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = 0.5f * static_cast<float>(std::sin(0.3 * static_cast<double>(i)));
    writeWav("in.wav", { burst, burst }, rate);

    // Full wet, a large expanse and no damping keep the reverb sounding past the limit, so the
    // tail is cut at exactly 60 s.
    const auto ringing = run({ "render", path("in.wav"), path("long.wav"), "--set", "mix=1", "--set", "expanse=40",
                               "--set", "damping=0", "--bits", "32f" });
    ASSERT_EQ(ringing.status, 0) << ringing.err;
    EXPECT_EQ(readWav("long.wav").getNumSamples(), 800 + static_cast<int>(60.0 * rate));
    EXPECT_NE(ringing.out.find("(tail 60.00 s, cut at the 60 s limit while still sounding)"), std::string::npos)
        << ringing.out;

    // A dry render of the same burst has no tail to cut, so its report must not mention the limit.
    const auto dry = run({ "render", path("in.wav"), path("dry.wav"), "--set", "mix=0", "--bits", "32f" });
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out.find("limit"), std::string::npos) << dry.out;
}

struct FileProblem
{
    // Test name; spaces become underscores in the generated name.
    const char* what;
    std::vector<std::string> args; // "@name" is a file in the scratch folder
    // Texts that must all appear in the failure message.
    std::vector<std::string> messageParts;
};

class RenderFileErrors : public CliTest, public testing::WithParamInterface<FileProblem>
{
};

TEST_P(RenderFileErrors, ExitWithStatusOneNamingTheFileAndLeaveNothingBehind)
{
    // Every case gets the same prepared files: plain text, a zero-byte file, a WAV with no frames,
    // a read-only file and a link to a missing file. All are made before the count is taken.
    folder.getChildFile("notes.txt").replaceWithText("not audio at all");
    folder.getChildFile("empty.wav").create();
    writeWav("header-only.wav", { {}, {} }, 48000.0);
    folder.getChildFile("locked.wav").replaceWithText("an earlier render");
    // Mode 0444 makes locked.wav read-only for its owner, which the write-protected cases expect
    // to be reported.
    ASSERT_EQ(::chmod(path("locked.wav").c_str(), 0444), 0);
    ASSERT_EQ(::symlink("gone.wav", path("dangling.wav").c_str()), 0);
    const int before = filesInFolder();
    // Each case must exit with status 1 and name its problem; an unchanged file count shows that
    // no output or temporary file remained.
    expectFailure({ GetParam().args, GetParam().messageParts }, 1);
    EXPECT_EQ(filesInFolder(), before) << "a failed render left a file behind";
}

// A bare "@" names the scratch folder itself, used both as an input that is a folder and as an
// output that is one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFileErrors,
    testing::Values(
        FileProblem { "missing input", { "render", "@absent.wav", "@out.wav" }, { "absent.wav", "no such file" } },
        FileProblem { "not audio", { "render", "@notes.txt", "@out.wav" }, { "notes.txt", "not a WAV" } },
        FileProblem { "input is a folder", { "render", "@", "@out.wav" }, { "folder" } },
        FileProblem { "output folder missing", { "render", "@nowhere/out.wav" }, { "nowhere", "does not exist" } },
        FileProblem { "output is a folder", { "render", "@" }, { "is a folder" } },
        FileProblem { "empty input", { "render", "@empty.wav", "@out.wav" }, { "empty.wav", "holds no audio" } },
        FileProblem { "header only input",
                      { "render", "@header-only.wav", "@out.wav" },
                      { "header-only.wav", "holds no audio" } },
        // As cp refuses: a file its owner made read-only, and a link to nowhere.
        FileProblem { "write protected output",
                      { "render", "--overwrite", "@locked.wav" },
                      { "locked.wav", "write-protected (mode 0444)" } },
        FileProblem { "write protected state output",
                      { "render", "@out.wav", "--state-out", "@locked.wav" },
                      { "locked.wav", "write-protected" } },
        FileProblem { "output is a dangling link",
                      { "render", "@dangling.wav" },
                      { "dangling.wav", "symbolic link to", "gone.wav", "does not exist" } }),
    [](const auto& testInfo)
    {
        std::string name = testInfo.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });
} // namespace
