// Our CPU cost beside open reverbs a user might reach for instead, each
// loaded as a host loads it (the built LV2 of ours, the peers' installed
// LV2s through JUCE's plug-in hosting) and fed the same minute of music-like
// stereo audio at 48 kHz. Only the processBlock calls are timed; each figure
// is the best of several runs, so a busy machine inflates it less.
//
//   velmora_compare BUNDLE [--runs N] [--seconds S]
//
// BUNDLE is our built VELMORA.lv2 (or VELMORA.vst3); N runs per plug-in and
// block size (default 5); S seconds of audio per run (default 60). The peers
// are found by their LV2 URIs among the system's bundles
// (bench/compare/install-peers.sh installs them).

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr std::array<int, 2> kBlocks { 512, 64 };
constexpr juce::int64 kInputSeed = 20261213;

constexpr const char* kDragonflyHallUri = "https://github.com/michaelwillis/dragonfly-reverb";
constexpr const char* kShimmizitaUri = "http://guitarix.sourceforge.net/plugins/gx_shimmizita_#_shimmizita_";

struct Setting
{
    std::string_view id;
    float value;
};

// Every stage that costs something, at full tilt. Each is a plain 0..1
// travel, so its normalised position is its value (checked below).
constexpr std::array<Setting, 9> kEverythingOn { {
    { "ascend", 1.0f },
    { "descend", 1.0f },
    { "shimmer", 1.0f },
    { "drive", 1.0f },
    { "dream", 1.0f },
    { "hiss", 1.0f },
    { "derez", 1.0f },
    { "ducking_amount", 1.0f },
    { "mod_depth", 1.0f },
} };

constexpr bool isPlainUnitTravel(std::string_view id)
{
    const auto* entry = velmora::params::findSpec(id);
    return entry != nullptr && entry->kind == velmora::params::Kind::Float &&
           entry->travel == velmora::params::Travel::Skewed && entry->min == 0.0f && entry->max == 1.0f &&
           entry->skew == 1.0f;
}

static_assert(std::all_of(kEverythingOn.begin(), kEverythingOn.end(),
                          [](const Setting& s) { return isPlainUnitTravel(s.id); }),
              "an everything-on setting names no parameter, or one whose position is not its value");

struct Options
{
    juce::File bundle;
    int runs = 5;
    double seconds = 60.0;
};

std::optional<Options> parse(const juce::StringArray& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto next = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };
        if (a == "--runs")
            o.runs = next().getIntValue();
        else if (a == "--seconds")
            o.seconds = next().getDoubleValue();
        else if (o.bundle == juce::File() && !a.startsWith("--"))
            o.bundle = juce::File::getCurrentWorkingDirectory().getChildFile(a);
        else
            return std::nullopt;
    }
    if (o.bundle == juce::File() || o.runs < 1 || o.seconds <= 0.0)
        return std::nullopt;
    return o;
}

// Plucked notes of a pentatonic scale over three octaves, each with two
// overtones that fade faster than the fundamental, panned at random and
// overlapping, over a faint noise floor; -6 dBFS at the peak. The same seed
// gives the same audio on every machine (juce::Random is a plain LCG).
juce::AudioBuffer<float> makeInput(double seconds)
{
    const int length = static_cast<int>(std::lround(seconds * kRate));
    juce::AudioBuffer<float> input(2, length);
    input.clear();
    juce::Random random(kInputSeed);
    constexpr std::array<int, 5> kScale { 0, 3, 5, 7, 10 };
    constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

    for (double onset = 0.05; onset < seconds; onset += 0.15 + 0.6 * random.nextDouble())
    {
        const double frequency =
            110.0 * std::pow(2.0, random.nextInt(3) + kScale[static_cast<std::size_t>(random.nextInt(5))] / 12.0);
        const double decay = 0.4 + 1.6 * random.nextDouble(); // seconds to fall by 1/e
        const double pan = random.nextDouble() * juce::MathConstants<double>::halfPi;
        const double gain = 0.15 + 0.15 * random.nextDouble();
        const int start = static_cast<int>(onset * kRate);
        const int samples = std::min(length - start, static_cast<int>(5.0 * decay * kRate));

        // Each partial as a rotating phasor: a sine a sample for one multiply.
        std::array<std::complex<double>, 3> phasor {}, step {};
        for (std::size_t k = 0; k < phasor.size(); ++k)
        {
            phasor[k] = 1.0;
            step[k] = std::polar(1.0, kTwoPi * frequency * static_cast<double>(k + 1) / kRate);
        }
        const double bodyFall = std::exp(-1.0 / (decay * kRate));
        const double brightFall = std::exp(-1.0 / (0.3 * decay * kRate));
        double body = gain, bright = gain;
        for (int i = 0; i < samples; ++i)
        {
            const double attack = std::min(1.0, i / (0.002 * kRate)); // no click at the onset
            const double x =
                attack * (body * phasor[0].imag() + bright * (0.5 * phasor[1].imag() + 0.25 * phasor[2].imag()));
            input.addSample(0, start + i, static_cast<float>(x * std::cos(pan)));
            input.addSample(1, start + i, static_cast<float>(x * std::sin(pan)));
            for (std::size_t k = 0; k < phasor.size(); ++k)
                phasor[k] *= step[k];
            body *= bodyFall;
            bright *= brightFall;
        }
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            input.addSample(c, i, 0.001f * (2.0f * random.nextFloat() - 1.0f));
    input.applyGain(0.5f / std::max(input.getMagnitude(0, length), 1.0e-6f));
    return input;
}

struct Subject
{
    juce::String label;
    juce::String identifier; // a bundle's path or an LV2 URI
    const std::array<Setting, kEverythingOn.size()>* settings = nullptr;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::map<int, std::vector<double>> seconds; // timed seconds of each run, by block size
    std::map<int, double> outputRms;
};

// The plug-in a bundle's path or an LV2 URI names. Looked up once per
// identifier: lilv warns when a bundle it holds is loaded again.
std::optional<juce::PluginDescription> describe(juce::AudioPluginFormatManager& formats, const juce::String& identifier)
{
    const juce::String wanted = identifier.endsWith(".vst3") ? "VST3" : "LV2";
    for (auto* format : formats.getFormats())
        if (format->getName() == wanted)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile(found, identifier);
            if (!found.isEmpty())
                return *found[0];
        }
    return std::nullopt;
}

// An LV2 host sees JUCE's patch properties as "<plug-in URI>:<id>", the VST3
// host a number, so the display name from the table is the fallback.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, std::string_view id)
{
    const juce::String wantedId(id.data(), id.size());
    const auto* entry = velmora::params::findSpec(id);
    const juce::String wantedName(entry->name.data(), entry->name.size());
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p))
        {
            const auto pid = hosted->getParameterID();
            if (pid == wantedId || pid.endsWith(":" + wantedId))
                return p;
        }
    for (auto* p : plugin.getParameters())
        if (p->getName(256) == wantedName)
            return p;
    return nullptr;
}

bool applySettings(Subject& s)
{
    if (s.settings == nullptr)
        return true;
    for (const auto& setting : *s.settings)
    {
        auto* p = findParameter(*s.plugin, setting.id);
        if (p == nullptr)
        {
            std::cerr << s.label << ": the host sees no parameter " << setting.id << "\n";
            return false;
        }
        p->beginChangeGesture();
        p->setValueNotifyingHost(setting.value);
        p->endChangeGesture();
    }
    return true;
}

// One run at one block size: a fresh instance state (an LV2 host
// instantiates again on prepare), then the whole input, timing only the
// plug-in's own processing.
double run(Subject& s, const juce::AudioBuffer<float>& input, int block, double& outputRms)
{
    auto& plugin = *s.plugin;
    plugin.releaseResources();
    plugin.setRateAndBufferSizeDetails(kRate, block);
    plugin.prepareToPlay(kRate, block);
    plugin.reset();
    // After the prepare, so the new instance hears them in its first block.
    applySettings(s);

    const int ins = plugin.getTotalNumInputChannels();
    const int outs = plugin.getTotalNumOutputChannels();
    juce::AudioBuffer<float> work(std::max({ 2, ins, outs }), block);
    juce::MidiBuffer midi;
    const int length = input.getNumSamples();
    std::chrono::steady_clock::duration timed {};
    double sumOfSquares = 0.0;

    // A host's audio thread flushes denormals; so does this one.
    const juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < length; start += block)
    {
        const int n = std::min(block, length - start);
        juce::AudioBuffer<float> view(work.getArrayOfWritePointers(), work.getNumChannels(), n);
        view.clear();
        if (ins == 1)
        {
            view.copyFrom(0, 0, input, 0, start, n);
            view.addFrom(0, 0, input, 1, start, n);
            view.applyGain(0, 0, n, 0.5f);
        }
        else
            for (int c = 0; c < std::min(ins, 2); ++c)
                view.copyFrom(c, 0, input, c, start, n);
        midi.clear();

        const auto before = std::chrono::steady_clock::now();
        plugin.processBlock(view, midi);
        timed += std::chrono::steady_clock::now() - before;

        for (int c = 0; c < std::min(outs, 2); ++c)
            for (int i = 0; i < n; ++i)
            {
                const auto y = static_cast<double>(view.getSample(c, i));
                sumOfSquares += y * y;
            }
    }
    outputRms = std::sqrt(sumOfSquares / (static_cast<double>(length) * std::min(outs, 2)));
    return std::chrono::duration<double>(timed).count();
}

double best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const auto mid = v.size() / 2;
    return v.size() % 2 == 1 ? v[mid] : 0.5 * (v[mid - 1] + v[mid]);
}

juce::String describeLayout(const juce::AudioPluginInstance& plugin)
{
    const int ins = plugin.getTotalNumInputChannels(), outs = plugin.getTotalNumOutputChannels();
    juce::String text = juce::String(ins) + " in / " + juce::String(outs) + " out";
    if (ins == 1)
        text << " (mono input: fed the mid of the stereo input)";
    if (outs == 1)
        text << " (mono output)";
    return text;
}

// Over the first `channels` channels together, in double.
double rmsOf(const juce::AudioBuffer<float>& buffer, int channels, int length)
{
    double sumOfSquares = 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const auto y = static_cast<double>(buffer.getSample(c, i));
            sumOfSquares += y * y;
        }
    return std::sqrt(sumOfSquares / (static_cast<double>(length) * channels));
}

double dbfs(double rms)
{
    return 20.0 * std::log10(std::max(rms, 1.0e-12));
}
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    const auto options = parse(args);
    if (!options)
    {
        std::cerr << "usage: velmora_compare BUNDLE [--runs N] [--seconds S]\n";
        return 2;
    }

    const auto started = std::chrono::steady_clock::now();
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    std::vector<Subject> subjects;
    const auto ours = options->bundle.getFullPathName();
    subjects.push_back({ "VELMORA defaults", ours, nullptr, {}, {}, {} });
    subjects.push_back({ "VELMORA everything on", ours, &kEverythingOn, {}, {}, {} });
    subjects.push_back({ "Dragonfly Hall Reverb", kDragonflyHallUri, nullptr, {}, {}, {} });
    subjects.push_back({ "GxShimmizita", kShimmizitaUri, nullptr, {}, {}, {} });
    constexpr std::size_t kReference = 2; // Dragonfly Hall, the yardstick

    std::map<juce::String, juce::PluginDescription> descriptions;
    for (auto& s : subjects)
    {
        if (!descriptions.contains(s.identifier))
        {
            const auto found = describe(formats, s.identifier);
            if (!found)
            {
                std::cerr << s.label << ": no plug-in found at " << s.identifier
                          << (s.identifier == ours ? " (is it built? a copy of the same URI in ~/.lv2 hides it)\n"
                                                   : " (bench/compare/install-peers.sh installs the peers)\n");
                return 1;
            }
            descriptions.emplace(s.identifier, *found);
        }
        juce::String error;
        s.plugin = formats.createPluginInstance(descriptions.at(s.identifier), kRate, kBlocks.front(), error);
        if (s.plugin == nullptr)
        {
            std::cerr << s.label << ": " << error << "\n";
            return 1;
        }
        s.plugin->enableAllBuses();
        if (!applySettings(s))
            return 1;
    }

    const auto input = makeInput(options->seconds);
    std::printf("processBlock CPU per second of audio: %.0f s of stereo audio at %.0f Hz (plucked sine notes over "
                "faint noise, seed %lld, %.1f dBFS RMS), best of %d runs, each after a fresh prepare and reset\n\n",
                options->seconds, kRate, static_cast<long long>(kInputSeed),
                dbfs(rmsOf(input, 2, input.getNumSamples())), options->runs);

    // Runs take turns across plug-ins and block sizes, so a burst of other
    // work on the machine spoils one run of each rather than every run of one.
    for (int r = 0; r < options->runs; ++r)
        for (const int block : kBlocks)
            for (auto& s : subjects)
            {
                double rms = 0.0;
                s.seconds[block].push_back(run(s, input, block, rms));
                s.outputRms[block] = rms;
            }

    std::printf("plug-ins (all LV2 unless a .vst3 is named; peers at their own defaults)\n");
    for (const auto& s : subjects)
        std::printf("  %-24s %s, latency %d samples\n      %s\n", s.label.toRawUTF8(),
                    describeLayout(*s.plugin).toRawUTF8(), s.plugin->getLatencySamples(), s.identifier.toRawUTF8());

    std::printf("\nVELMORA everything on, as the host reads the values back after the runs\n");
    for (const auto& s : subjects)
        if (s.settings != nullptr)
            for (const auto& setting : *s.settings)
            {
                auto* p = findParameter(*s.plugin, setting.id);
                std::printf("  %-16s %-10s (set %.3g)\n", std::string(setting.id).c_str(),
                            p->getCurrentValueAsText().toRawUTF8(), static_cast<double>(setting.value));
            }

    const auto perSecond = [&](const std::vector<double>& timedSeconds)
    { return 1000.0 * best(timedSeconds) / options->seconds; };

    std::printf("\n%-24s %6s %10s %12s %14s %10s\n", "plug-in / configuration", "block", "ms/s best", "ms/s median",
                "vs Dragonfly", "out dBFS");
    for (const int block : kBlocks)
        for (const auto& s : subjects)
        {
            const auto& t = s.seconds.at(block);
            const double cost = perSecond(t);
            const double reference = perSecond(subjects[kReference].seconds.at(block));
            std::printf("%-24s %6d %10.2f %12.2f %13.2fx %10.1f\n", s.label.toRawUTF8(), block, cost,
                        1000.0 * median(t) / options->seconds, cost / reference, dbfs(s.outputRms.at(block)));
        }

    std::printf("\n%-24s %9d vs %d\n", "plug-in / configuration", kBlocks[1], kBlocks[0]);
    for (const auto& s : subjects)
        std::printf("%-24s %15.2fx\n", s.label.toRawUTF8(),
                    perSecond(s.seconds.at(kBlocks[1])) / perSecond(s.seconds.at(kBlocks[0])));
    std::printf("\n(ms/s: milliseconds of processBlock per second of audio; 10 ms/s is 1%% of one core)\n");
    std::printf("the whole comparison took %.0f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());

    for (auto& s : subjects)
        s.plugin->releaseResources();
    return 0;
}
