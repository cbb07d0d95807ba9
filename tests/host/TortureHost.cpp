// A rough host for the built bundles: loads the VST3 or the LV2 through
// JUCE's plug-in hosting and, at every rate and largest block size, runs
// audio through it in blocks of random sizes while it moves every parameter,
// saves and restores the state, resets, bypasses, and feeds it silence,
// full-scale noise, DC, impulses, a 0 dBFS 20 kHz sine and denormals. Every
// output sample must be finite and bounded, and once the output limiter has
// settled after a change it must not stay above full scale. A failure prints
// the seed and block that lead to it, so the case can be replayed.
//
//   velmora_torture BUNDLE [--seconds S] [--seed N] [--rates R,R,...] [--blocks B,B,...]
//                   [--settled-ceiling C]
//   velmora_torture BUNDLE --restores T [--seed N]
//   velmora_torture BUNDLE --endurance MINUTES [--seed N]
//
// S is the audio per rate and block size (default 2); N = 0 picks a seed;
// C is the bound once the limiter has settled (default 1.05; 0 checks only
// that the output is finite and under +24 dBFS). --restores checks T state
// restores as the host sees them, on seeds N, N + 1, ...

#include "host/AudioThreadWatch.h"
#include "host/BuiltBundle.h"

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
constexpr double kBurstCeiling = 15.85; // +24 dBFS: never above, even at a sudden burst
// A change is complete once the plug-in's longest glide has run: a routing
// change fades the wet path out over 25 ms, held to the end of the block it
// ends in, and in again over 25 ms (gains, filters and the bypass take 5 to
// 20 ms). The limiter has settled 20 ms after that.
constexpr double kLongestGlideSeconds = 0.05; // plus one block
constexpr double kSettleSeconds = kLongestGlideSeconds + 0.02;
constexpr int kSustainedWindows = 5; // of 1 ms each

enum class Signal
{
    Silence,
    Noise,
    Dc,
    Impulse,
    Sine20k,
    Denormal,
    Count
};

const char* nameOf(Signal s)
{
    switch (s)
    {
    case Signal::Silence: return "silence";
    case Signal::Noise: return "full-scale noise";
    case Signal::Dc: return "DC";
    case Signal::Impulse: return "impulse";
    case Signal::Sine20k: return "0 dBFS 20 kHz sine";
    case Signal::Denormal: return "denormals";
    case Signal::Count: break;
    }
    return "?";
}

struct Options
{
    juce::File bundle;
    double seconds = 2.0;
    juce::int64 seed = 0;
    double settledCeiling = 1.05; // once the limiter has settled; 0 for no such check
    std::vector<double> rates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    std::vector<int> blocks { 32, 512, 4096 };
    double enduranceMinutes = 0.0; // the long run instead of the torture
    int restoreTrials = 0;         // the restore as the host sees it instead of the torture
};

std::optional<Options> parse(const juce::StringArray& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto next = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };
        if (a == "--seconds")
            o.seconds = next().getDoubleValue();
        else if (a == "--seed")
            o.seed = next().getLargeIntValue();
        else if (a == "--endurance")
            o.enduranceMinutes = next().getDoubleValue();
        else if (a == "--restores")
            o.restoreTrials = next().getIntValue();
        else if (a == "--settled-ceiling")
            o.settledCeiling = next().getDoubleValue();
        else if (a == "--rates" || a == "--blocks")
        {
            const auto list = juce::StringArray::fromTokens(next(), ",", "");
            if (a == "--rates")
                o.rates.clear();
            else
                o.blocks.clear();
            for (const auto& item : list)
                a == "--rates" ? o.rates.push_back(item.getDoubleValue()) : o.blocks.push_back(item.getIntValue());
        }
        else if (o.bundle == juce::File())
            o.bundle = juce::File::getCurrentWorkingDirectory().getChildFile(a);
        else
            return std::nullopt;
    }
    if (o.bundle == juce::File() || o.seconds <= 0.0 || o.rates.empty() || o.blocks.empty())
        return std::nullopt;
    if (o.seed == 0)
        o.seed = juce::Time::currentTimeMillis();
    return o;
}

std::unique_ptr<juce::AudioPluginInstance> load(const juce::File& bundle, double rate, int block)
{
    juce::String error;
    auto plugin = velmora::test::loadBuiltBundle(bundle, rate, block, error);
    if (plugin == nullptr)
        std::cerr << error << "\n";
    else
        plugin->enableAllBuses();
    return plugin;
}

int expectedLatency(double rate)
{
    return std::max(1, static_cast<int>(std::lround(0.005 * rate)));
}

class Torture
{
public:
    Torture(juce::AudioPluginInstance& p, const Options& o) : plugin(p), options(o), random(o.seed) {}

    // One rate and largest block; false at the first fault, described on stderr.
    bool run(double rate, int maxBlock)
    {
        sampleRate = rate;
        plugin.releaseResources();
        // Every other run with a mono input, where the plug-in takes one; a
        // host changes the layout only while the plug-in is not running.
        auto layout = plugin.getBusesLayout();
        layout.inputBuses.getReference(0) =
            (runs++ % 2 == 1) ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        if (!plugin.setBusesLayout(layout))
            layout.inputBuses.getReference(0) = juce::AudioChannelSet::stereo();
        inputChannels = plugin.getMainBusNumInputChannels();
        plugin.setRateAndBufferSizeDetails(rate, maxBlock);
        plugin.prepareToPlay(rate, maxBlock);
        maxBlockSize = maxBlock;
        buffer.setSize(std::max(2, plugin.getTotalNumOutputChannels()), maxBlock);
        monoRuns += inputChannels == 1 ? 1 : 0;
        windowSamples = std::max(1, static_cast<int>(std::lround(0.001 * rate)));
        markChange("prepare");
        phase = 0.0;

        const auto total = static_cast<juce::int64>(options.seconds * rate);
        const auto saveEvery = static_cast<juce::int64>(rate * 0.7);
        juce::int64 done = 0, nextSave = saveEvery;
        for (block = 0; done < total; ++block)
        {
            if (block % 97 == 0)
                changeSignal();
            if (block % 5 == 0)
                moveParameters();
            if (block % 151 == 0)
                toggleBypass();
            if (block % 211 == 0)
            {
                plugin.reset();
                markChange("reset");
            }
            if (done >= nextSave)
            {
                saveAndRestore();
                nextSave += saveEvery;
            }

            const int n = random.nextInt(10) == 0 ? 0 : 1 + random.nextInt(maxBlock);
            if (!processBlock(n))
                return false;
            done += n;

            // The host sees the latency after the first block at the latest (an
            // LV2 reports it through a port).
            if (block == 0 && plugin.getLatencySamples() != expectedLatency(rate))
                return fail("reported latency " + juce::String(plugin.getLatencySamples()) + ", expected " +
                            juce::String(expectedLatency(rate)));
        }
        return true;
    }

    double worstPeak = 0.0;
    juce::String worstPeakWhere;
    // Once the limiter has settled after the last change.
    double worstSettledPeak = 0.0;
    juce::String worstSettledWhere;
    juce::int64 samplesOverCeiling = 0;
    int monoRuns = 0;

private:
    bool processBlock(int n)
    {
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        for (int i = 0; i < n; ++i)
        {
            const float x = nextInput();
            buffer.setSample(0, i, x);
            if (buffer.getNumChannels() > 1 && inputChannels > 1)
                buffer.setSample(1, i, signal == Signal::Noise ? random.nextFloat() * 2.0f - 1.0f : x);
        }
        {
            const audio_thread_watch::Scope watch;
            plugin.processBlock(buffer, midi);
        }

        const auto settleSamples = static_cast<juce::int64>(kSettleSeconds * sampleRate) + maxBlockSize;
        for (int i = 0; i < n; ++i, ++sinceChange)
            for (int c = 0; c < std::min(2, buffer.getNumChannels()); ++c)
            {
                const double y = buffer.getSample(c, i);
                if (!std::isfinite(y))
                    return fail("a non-finite sample at " + juce::String(i) + " on channel " + juce::String(c));
                if (std::abs(y) > worstPeak)
                {
                    worstPeak = std::abs(y);
                    worstPeakWhere = describe() + ", " + juce::String(sinceChange) + " samples after " + lastChange;
                }
                if (std::abs(y) > kBurstCeiling)
                    return fail("a sample of " + juce::String(y) + " (above +24 dBFS)");
                if (sinceChange <= settleSamples || options.settledCeiling <= 0.0)
                    continue;
                // Settled. The limiter has no look-ahead: a peak above the
                // last 50 ms's (full-scale noise makes them all the time, a
                // modulated tail now and then) passes at the gain the old ones
                // left until its 1 ms attack has caught it. Such excursions
                // are counted and the worst reported; the output staying above
                // the ceiling through five 1 ms windows in a row, which the
                // attack would have ended, fails.
                if (std::abs(y) > worstSettledPeak)
                {
                    worstSettledPeak = std::abs(y);
                    worstSettledWhere = describe() + ", " + juce::String(sinceChange) + " samples after " + lastChange;
                }
                if (std::abs(y) > options.settledCeiling)
                    ++samplesOverCeiling;
                windowPeak = std::max(windowPeak, std::abs(y));
                if (c == 0 && ++windowFill >= windowSamples)
                {
                    windowsOverCeiling = windowPeak > options.settledCeiling ? windowsOverCeiling + 1 : 0;
                    windowPeak = 0.0;
                    windowFill = 0;
                    if (windowsOverCeiling >= kSustainedWindows)
                        return fail("the output above " + juce::String(options.settledCeiling) + " for " +
                                    juce::String(kSustainedWindows) + " ms, " + juce::String(sinceChange) +
                                    " samples after " + lastChange + ", when the limiter has settled");
                }
            }
        return true;
    }

    float nextInput()
    {
        switch (signal)
        {
        case Signal::Silence: return 0.0f;
        case Signal::Noise: return random.nextFloat() * 2.0f - 1.0f;
        case Signal::Dc: return 0.7f;
        case Signal::Impulse: return std::exchange(impulsePending, false) ? 1.0f : 0.0f;
        case Signal::Sine20k:
            phase += 2.0 * juce::MathConstants<double>::pi * 20000.0 / sampleRate;
            return static_cast<float>(std::sin(phase));
        case Signal::Denormal: return (random.nextBool() ? 1.0f : -1.0f) * 1.0e-39f;
        case Signal::Count: break;
        }
        return 0.0f;
    }

    void changeSignal()
    {
        signal = static_cast<Signal>(random.nextInt(static_cast<int>(Signal::Count)));
        impulsePending = true;
        markChange(juce::String("the input became ") + nameOf(signal));
    }

    // As automation does: through the host's parameter objects, sometimes a
    // step across the whole range, choices and switches included.
    void moveParameters()
    {
        auto params = plugin.getParameters();
        const int moves = 1 + random.nextInt(4);
        for (int m = 0; m < moves && !params.isEmpty(); ++m)
        {
            auto* p = params[random.nextInt(params.size())];
            if (p == plugin.getBypassParameter())
                continue;
            const float v = random.nextInt(4) == 0 ? (random.nextBool() ? 0.0f : 1.0f) : random.nextFloat();
            p->beginChangeGesture();
            p->setValueNotifyingHost(v);
            p->endChangeGesture();
        }
        markChange("a parameter move");
    }

    void toggleBypass()
    {
        if (auto* bypass = plugin.getBypassParameter())
        {
            bypass->setValueNotifyingHost(bypass->getValue() >= 0.5f ? 0.0f : 1.0f);
            markChange("a bypass switch");
        }
    }

    void saveAndRestore()
    {
        juce::MemoryBlock state;
        plugin.getStateInformation(state);
        plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        markChange("a state restore");
    }

    void markChange(const juce::String& what)
    {
        sinceChange = 0;
        windowPeak = 0.0;
        windowFill = 0;
        windowsOverCeiling = 0;
        lastChange = what;
    }

    juce::String describe() const
    {
        return juce::String(sampleRate, 0) + " Hz, " + (inputChannels == 1 ? "mono" : "stereo") + " in, block " +
               juce::String(block) + ", input " + nameOf(signal);
    }

    bool fail(const juce::String& what)
    {
        std::cerr << "FAIL (" << plugin.getPluginDescription().pluginFormatName << ", seed " << options.seed << ", "
                  << describe() << "): " << what << "\n  parameters:";
        for (auto* p : plugin.getParameters())
            std::cerr << " " << p->getName(32) << "=" << p->getCurrentValueAsText();
        std::cerr << std::endl;
        return false;
    }

    juce::AudioPluginInstance& plugin;
    const Options& options;
    juce::Random random;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double sampleRate = 48000.0;
    int block = 0;
    int runs = 0;
    int inputChannels = 2;
    Signal signal = Signal::Silence;
    bool impulsePending = false;
    double phase = 0.0;
    juce::int64 sinceChange = 0;
    int maxBlockSize = 512;
    int windowSamples = 48; // 1 ms
    int windowFill = 0, windowsOverCeiling = 0;
    double windowPeak = 0.0;
    juce::String lastChange = "the start";
};
} // namespace

// The long run: every stage on, the octave-up layer at full, the longest
// decay and the shimmer on top of the reverb, fed bursts of noise at 48 kHz
// in 512-sample blocks. Every sample must be finite and within +24 dBFS;
// the cost of each minute is printed, so any creep shows.
int endurance(juce::AudioPluginInstance& plugin, const Options& options)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    plugin.setRateAndBufferSizeDetails(rate, blockSize);
    plugin.prepareToPlay(rate, blockSize);

    // By display name: an LV2 host and a VST3 host name a parameter alike.
    const std::pair<std::string_view, float> settings[] {
        { "ascend", 1.0f }, { "descend", 1.0f },   { "shimmer", 1.0f },        { "expanse", 1.0f },
        { "drive", 1.0f },  { "dream", 1.0f },     { "hiss", 1.0f },           { "derez", 1.0f },
        { "mix", 1.0f },    { "mod_depth", 1.0f }, { "ducking_amount", 1.0f }, { "shimmer_path", 0.0f },
    };
    for (const auto& [id, value] : settings)
    {
        const auto* entry = velmora::params::findSpec(id);
        const juce::String name(entry->name.data(), entry->name.size());
        bool found = false;
        for (auto* p : plugin.getParameters())
            if (p->getName(256) == name)
            {
                p->setValueNotifyingHost(value);
                found = true;
            }
        if (!found)
        {
            std::cerr << "the host sees no parameter named " << name << "\n";
            return 1;
        }
    }

    juce::Random random(options.seed);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const auto blocksPerMinute = static_cast<int>(60.0 * rate / blockSize);
    const auto minutes = static_cast<int>(std::ceil(options.enduranceMinutes));
    double firstMinute = 0.0, lastMinute = 0.0, worstPeak = 0.0;
    juce::int64 sample = 0;
    float burstLevel = 0.0f;
    for (int minute = 0; minute < minutes; ++minute)
    {
        double seconds = 0.0, peak = 0.0;
        for (int b = 0; b < blocksPerMinute; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
            {
                // Half a second of noise at a random level every four seconds.
                const auto phase = sample % static_cast<juce::int64>(4.0 * rate);
                if (phase == 0)
                    burstLevel = 0.05f + 0.95f * random.nextFloat();
                const float level = phase < static_cast<juce::int64>(0.5 * rate) ? burstLevel : 0.0f;
                buffer.setSample(0, i, level * (random.nextFloat() * 2.0f - 1.0f));
                buffer.setSample(1, i, level * (random.nextFloat() * 2.0f - 1.0f));
            }
            const auto start = std::chrono::steady_clock::now();
            plugin.processBlock(buffer, midi);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float y = buffer.getSample(c, i);
                    if (!std::isfinite(y) || static_cast<double>(std::abs(y)) > kBurstCeiling)
                    {
                        std::cerr << "FAIL (seed " << options.seed << "): a sample of " << y << " in minute "
                                  << minute + 1 << "\n";
                        return 1;
                    }
                    peak = std::max(peak, static_cast<double>(std::abs(y)));
                }
        }
        // Milliseconds of processing per second of audio.
        const double cost = 1000.0 * seconds / 60.0;
        if (minute == 0)
            firstMinute = cost;
        lastMinute = cost;
        worstPeak = std::max(worstPeak, peak);
        std::printf("minute %d: %.2f ms per second of audio, peak %.3f\n", minute + 1, cost, peak);
        std::fflush(stdout);
    }
    plugin.releaseResources();
    std::printf("%s: %d minutes of audio, seed %lld, all finite, worst peak %.3f (%+.1f dBFS); first minute %.2f ms/s, "
                "last %.2f ms/s (%.2fx)\n",
                plugin.getPluginDescription().pluginFormatName.toRawUTF8(), minutes,
                static_cast<long long>(options.seed), worstPeak, 20.0 * std::log10(std::max(worstPeak, 1e-12)),
                firstMinute, lastMinute, lastMinute / std::max(firstMinute, 1e-9));
    return 0;
}

// A restore as the host sees it, one trial per seed. A state is saved after
// random moves; the host then sets every parameter at random, switches and
// lists between their steps as often as on them, runs a block and restores
// the state. Every value the host then holds must be the one a second
// instance, whose host never set a value, holds after loading the same
// state: the stored value, in the host's own terms. Switches and lists a
// VST3 host set between steps must read back on their steps after the block.
int restoresAsTheHostSeesThem(const Options& options)
{
    using velmora::params::Kind;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    auto played = load(options.bundle, rate, blockSize);
    auto fresh = load(options.bundle, rate, blockSize);
    if (played == nullptr || fresh == nullptr)
        return 1;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (auto* p : { played.get(), fresh.get() })
    {
        p->setRateAndBufferSizeDetails(rate, blockSize);
        p->prepareToPlay(rate, blockSize);
    }
    const auto runBlock = [&](juce::AudioPluginInstance& p)
    {
        buffer.clear();
        p.processBlock(buffer, midi);
    };

    // Our parameters, found by their names; a host adds others (a VST3's
    // program list, the bypass), which no state of ours holds.
    struct Watched
    {
        const velmora::params::ParameterSpec* spec;
        juce::AudioProcessorParameter* played;
        juce::AudioProcessorParameter* fresh;
        int steps; // 0 for a continuous parameter
    };
    const auto byName = [](juce::AudioPluginInstance& p, const juce::String& name) -> juce::AudioProcessorParameter*
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName(256) == name)
                return parameter;
        return nullptr;
    };
    std::vector<Watched> watched;
    for (const auto& spec : velmora::params::kParameterSpecs)
    {
        const juce::String name(spec.name.data(), spec.name.size());
        const int steps =
            spec.kind == Kind::Bool ? 1 : (spec.kind == Kind::Choice ? static_cast<int>(spec.numChoices) - 1 : 0);
        watched.push_back({ &spec, byName(*played, name), byName(*fresh, name), steps });
        if (watched.back().played == nullptr || watched.back().fresh == nullptr)
        {
            std::cerr << "the host sees no parameter named " << name << "\n";
            return 1;
        }
    }
    const auto onItsStep = [](const Watched& w, float value)
    {
        const float position = value * static_cast<float>(w.steps);
        return w.steps == 0 || std::abs(position - std::round(position)) < 1.0e-5f;
    };
    const auto setAtRandom = [&](juce::Random& random)
    {
        for (const auto& w : watched)
        {
            const float value = w.steps > 0 && random.nextBool()
                                    ? static_cast<float>(random.nextInt(w.steps + 1)) / static_cast<float>(w.steps)
                                    : random.nextFloat();
            w.played->beginChangeGesture();
            w.played->setValueNotifyingHost(value);
            w.played->endChangeGesture();
        }
    };

    // A VST3 host sends normalised values as they are, and hears the step
    // the plug-in took in the same block. An LV2 host sends a switch as a
    // boolean and a list as an integer (JUCE's truncates), so the plug-in
    // never sees a value between steps and the host keeps the one it set.
    const bool echoesSteps = played->getPluginDescription().pluginFormatName == "VST3";

    for (int trial = 0; trial < options.restoreTrials; ++trial)
    {
        const auto seed = options.seed + trial;
        juce::Random random(seed);
        const auto fail = [&](const juce::String& what)
        {
            std::cerr << "FAIL (" << played->getPluginDescription().pluginFormatName << ", --restores 1 --seed " << seed
                      << "): " << what << std::endl;
            return 1;
        };

        setAtRandom(random);
        runBlock(*played);
        juce::MemoryBlock state;
        played->getStateInformation(state);
        fresh->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        runBlock(*fresh);

        setAtRandom(random);
        runBlock(*played);
        for (const auto& w : watched)
            if (echoesSteps && !onItsStep(w, w.played->getValue()))
                return fail(w.played->getName(64) + " reads " + juce::String(w.played->getValue()) +
                            " a block after the host set it, not a value on one of its " + juce::String(w.steps) +
                            " steps");

        played->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        runBlock(*played);
        for (const auto& w : watched)
            if (!juce::exactlyEqual(w.played->getValue(), w.fresh->getValue()) || !onItsStep(w, w.fresh->getValue()))
                return fail("after the restore the host reads " + w.played->getName(64) + " as " +
                            juce::String(w.played->getValue(), 9) + ", but the state holds " +
                            juce::String(w.fresh->getValue(), 9));
    }
    std::printf("%s: %d restores as the host sees them (seeds %lld to %lld), every value the stored one\n",
                played->getPluginDescription().pluginFormatName.toRawUTF8(), options.restoreTrials,
                static_cast<long long>(options.seed), static_cast<long long>(options.seed + options.restoreTrials - 1));
    return 0;
}

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    const auto options = parse(args);
    if (!options)
    {
        std::cerr << "usage: velmora_torture BUNDLE [--seconds S] [--seed N] [--rates R,...] [--blocks B,...] "
                     "[--settled-ceiling C] [--endurance MINUTES] [--restores TRIALS]\n";
        return 2;
    }

    if (options->restoreTrials > 0)
        return restoresAsTheHostSeesThem(*options);

    auto plugin = load(options->bundle, options->rates.front(), options->blocks.front());
    if (plugin == nullptr)
        return 1;
    // The plug-in's shared object lives inside its bundle.
    static const std::string bundlePath = options->bundle.getFullPathName().toStdString() + "/";
    audio_thread_watch::setPluginLibrary(bundlePath.c_str());

    if (options->enduranceMinutes > 0.0)
        return endurance(*plugin, *options);

    Torture torture(*plugin, *options);
    for (const double rate : options->rates)
        for (const int block : options->blocks)
            if (!torture.run(rate, block))
                return 1;
    plugin->releaseResources();

    // Nothing the plug-in does on the audio thread may allocate or wait.
    // Free locks are reported, not refused: the framework's wrappers take the
    // processor's callback lock every block (it keeps a host's prepare from
    // racing the callback) and its parameters' listener locks for each change
    // the host sends; with the host on one thread they never wait.
    const auto seen = audio_thread_watch::counted();
    const auto u = [](std::uint64_t x) { return static_cast<unsigned long long>(x); };
    std::printf("inside %llu processBlock calls, by the plug-in: %llu allocations, %llu frees, %llu waits, %llu "
                "free locks taken (%.2f a call); by the host's side: %llu allocations, %llu frees, %llu waits, %llu "
                "free locks\n",
                u(seen.calls), u(seen.allocations), u(seen.frees), u(seen.waits), u(seen.locks),
                static_cast<double>(seen.locks) / static_cast<double>(std::max<std::uint64_t>(seen.calls, 1)),
                u(seen.hostAllocations), u(seen.hostFrees), u(seen.hostWaits), u(seen.hostLocks));
    if (seen.allocations + seen.frees + seen.waits > 0)
    {
        std::cerr << "FAIL: the plug-in allocated, freed or waited on the audio thread\n";
        return 1;
    }
    std::printf("%s: %.0f s of audio per rate and block size, seed %lld, worst peak %.3f (%+.1f dBFS) at %s\n",
                plugin->getPluginDescription().pluginFormatName.toRawUTF8(), options->seconds,
                static_cast<long long>(options->seed), torture.worstPeak,
                20.0 * std::log10(std::max(torture.worstPeak, 1e-12)), torture.worstPeakWhere.toRawUTF8());
    std::printf(
        "once settled (70 ms and a block after a change): worst peak %.4f (%+.2f dBFS) at %s; %lld samples above %.2f, "
        "none for 5 ms\n",
        torture.worstSettledPeak, 20.0 * std::log10(std::max(torture.worstSettledPeak, 1e-12)),
        torture.worstSettledWhere.toRawUTF8(), static_cast<long long>(torture.samplesOverCeiling),
        options->settledCeiling);
    std::printf("runs with a mono input: %d\n", torture.monoRuns);
    return 0;
}
