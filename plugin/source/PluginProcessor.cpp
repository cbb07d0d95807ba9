#include "PluginProcessor.h"

#include "ParameterLayout.h"
#include "RoutingCode.h"
#include "editor/VelmoraEditor.h"
#include "host/QuitOnTerminate.h"
#include "presets/PresetManager.h"
#include "state/StateCodec.h"

#include <algorithm>
#include <cmath>

namespace
{
struct ForwardSpec
{
    const char* id;
    float ParameterSnapshot::*field;
    float scale;
};

// Continuous parameters handed to the engine every block. Shimmer and damping
// are scaled into the ranges the engine's stages are voiced for.
constexpr std::array<ForwardSpec, 24> kForwardSpecs { {
    { "mix", &ParameterSnapshot::mix, 1.0f },
    { "dimension", &ParameterSnapshot::dimension, 1.0f },
    { "expanse", &ParameterSnapshot::expanse, 1.0f },
    { "timbre", &ParameterSnapshot::timbre, 1.0f },
    { "ascend", &ParameterSnapshot::ascend, 1.0f },
    { "descend", &ParameterSnapshot::descend, 1.0f },
    { "drive", &ParameterSnapshot::drive, 1.0f },
    { "dream", &ParameterSnapshot::dream, 1.0f },
    { "shimmer", &ParameterSnapshot::shimmer, 0.9f },
    { "input_gain", &ParameterSnapshot::input_gain, 1.0f },
    { "output_gain", &ParameterSnapshot::output_gain, 1.0f },
    { "diffusion", &ParameterSnapshot::diffusion, 1.0f },
    { "damping", &ParameterSnapshot::damping, 0.8f },
    { "mod_depth", &ParameterSnapshot::mod_depth, 1.0f },
    { "mod_rate", &ParameterSnapshot::mod_rate, 1.0f },
    { "hpf_freq", &ParameterSnapshot::hpf_freq, 1.0f },
    { "lpf_freq", &ParameterSnapshot::lpf_freq, 1.0f },
    { "ducking_amount", &ParameterSnapshot::ducking_amount, 1.0f },
    { "tilt_eq", &ParameterSnapshot::tilt_eq, 1.0f },
    { "hiss", &ParameterSnapshot::hiss, 1.0f },
    { "saturation", &ParameterSnapshot::saturation, 1.0f },
    { "wow_rate", &ParameterSnapshot::wow_rate, 1.0f },
    { "wow_rnd", &ParameterSnapshot::wow_rnd, 1.0f },
    { "derez", &ParameterSnapshot::derez, 1.0f },
} };

constexpr int kTimerMilliseconds = 16;
} // namespace

VelmoraProcessor::VelmoraProcessor() :
    AudioProcessor(BusesProperties()
                       .withInput("Input", juce::AudioChannelSet::stereo(), true)
                       .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
    apvts(*this, nullptr, "VelmoraParameters", velmora::params::createParameterLayout())
{
    for (size_t i = 0; i < kForwardSpecs.size(); ++i)
    {
        forwarded[i].value = apvts.getRawParameterValue(kForwardSpecs[i].id);
        forwarded[i].field = kForwardSpecs[i].field;
        forwarded[i].scale = kForwardSpecs[i].scale;
        jassert(forwarded[i].value != nullptr);
    }
    filterPath = apvts.getRawParameterValue("filter_path");
    dreamPath = apvts.getRawParameterValue("dream_path");
    charOrder = apvts.getRawParameterValue("char_order");
    shimmerPath = apvts.getRawParameterValue("shimmer_path");
    charPos = apvts.getRawParameterValue("char_pos");

    refreshRoutingCode();
    hostSync.attach(*this);
    if (wrapperType == wrapperType_Standalone)
        velmora::host::catchQuitSignals();
    startTimer(kTimerMilliseconds);
}

VelmoraProcessor::~VelmoraProcessor()
{
    stopTimer();
}

const juce::String VelmoraProcessor::getName() const
{
    return "VELMORA";
}

void VelmoraProcessor::refreshRoutingCode()
{
    routingCode.store(velmora::routing_code::make(shimmerPath->load(), charPos->load()), std::memory_order_relaxed);
}

void VelmoraProcessor::timerCallback()
{
    refreshRoutingCode();
    if (const int program = pendingProgram.exchange(-1); program >= 0 && program != getCurrentProgram())
        PresetManager::applyFactoryPreset(*this, program);
    if (wrapperType == wrapperType_Standalone && velmora::host::takeQuitRequest())
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
}

void VelmoraProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The engine starts from where the parameters stand, so the first block
    // after a prepare already sounds as the user set it.
    refreshRoutingCode();
    writeSnapshot();

    engine.prepare(sampleRate, maximumExpectedSamplesPerBlock);

    const int latency = engine.getLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples(latency);
    bypass.prepare(sampleRate, latency, maximumExpectedSamplesPerBlock);

    analysis.prepare(sampleRate);
}

void VelmoraProcessor::releaseResources()
{
    engine.reset();
}

void VelmoraProcessor::writeSnapshot()
{
    auto& p = engine.params;
    for (const auto& f : forwarded)
        p.*f.field = f.value->load(std::memory_order_relaxed) * f.scale;

    p.char_order = static_cast<int>(std::clamp(std::lround(charOrder->load(std::memory_order_relaxed)), 0L, 5L));
    p.filter_path = filterPath->load(std::memory_order_relaxed) >= 0.5f;
    p.dream_path = dreamPath->load(std::memory_order_relaxed) >= 0.5f;
    p.high_quality = highQuality.load(std::memory_order_relaxed);
    p.true_peak = truePeakCeiling.load(std::memory_order_relaxed);

    // The routing pair is packed into one word, so both change together at
    // one block boundary. The block packs it from the parameters itself: left
    // to the message thread's timer, a routing move would be heard whenever
    // that timer next ran, which in an offline bounce (faster than real time)
    // is a different block every time, and in a host that never runs the
    // plug-in's message loop is never. A pair caught half-written is no
    // matter: the routing latch takes a new route only at the end of its
    // fade, so the next block's whole pair is the one that stays.
    const auto code = velmora::routing_code::make(shimmerPath->load(std::memory_order_relaxed),
                                                  charPos->load(std::memory_order_relaxed));
    routingCode.store(code, std::memory_order_relaxed);
    p.shimmer_path = velmora::routing_code::shimmerPath(code);
    p.char_pos = velmora::routing_code::charPos(code);
}

void VelmoraProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process(buffer, false);
}

void VelmoraProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process(buffer, true);
}

void VelmoraProcessor::process(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;
    analysis.heartbeat.fetch_add(1, std::memory_order_relaxed);
    hostSync.sendSnappedValues();

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();

    if (numInputs == 1 && numOutputs >= 2 && numSamples > 0 && buffer.getNumChannels() >= 2)
        buffer.copyFrom(1, 0, buffer, 0, 0, numSamples);

    for (int channel = std::max(2, numInputs); channel < numOutputs; ++channel)
        if (channel < buffer.getNumChannels())
            buffer.clear(channel, 0, numSamples);

    writeSnapshot();
    if (engineResetPending.exchange(false, std::memory_order_acquire))
        engine.reset();

    // The bypass blends channels 0 and 1 of blocks the engine takes; any
    // other block passes as the engine leaves it.
    const bool blended = numSamples > 0 && buffer.getNumChannels() >= 2 && numSamples <= bypass.getMaximumBlockSize();
    if (blended)
        bypass.capture(buffer.getReadPointer(0), buffer.getReadPointer(1), numSamples);

    analysis.measureInput(buffer);
    if (!(blended && bypassed && bypass.isFullyBypassed()))
    {
        // Coming back from a bypass, the tail from before it is not resumed.
        if (blended && bypass.isFullyBypassed())
        {
            engine.reset();
            bypass.holdWhileProcessingRefills();
        }
        engine.processBlock(buffer);
    }
    if (blended)
        bypass.blend(buffer.getWritePointer(0), buffer.getWritePointer(1), numSamples, bypassed);
    analysis.measureOutput(buffer);
    analysis.feedSpectrum(buffer);
}

double VelmoraProcessor::getTailLengthSeconds() const
{
    return kTailSeconds;
}

bool VelmoraProcessor::acceptsMidi() const
{
    return false;
}

bool VelmoraProcessor::producesMidi() const
{
    return false;
}

bool VelmoraProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* VelmoraProcessor::createEditor()
{
    return new VelmoraEditor(*this);
}

bool VelmoraProcessor::hasEditor() const
{
    return true;
}

int VelmoraProcessor::getNumPrograms()
{
    return PresetManager::numFactoryPresets;
}

int VelmoraProcessor::getCurrentProgram()
{
    return std::clamp(presetIndex.load(), 0, PresetManager::numFactoryPresets - 1);
}

void VelmoraProcessor::setCurrentProgram(int index)
{
    if (index < 0 || index >= PresetManager::numFactoryPresets)
        return;
    // Off the message thread the latest choice waits for the timer, which
    // compares it with the current program then, not now: a choice queued
    // before it may still change what is current.
    if (const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && !messageManager->isThisTheMessageThread())
    {
        pendingProgram.store(index);
        return;
    }
    pendingProgram.store(-1); // a choice made here outdates any queued one
    if (index != getCurrentProgram())
        PresetManager::applyFactoryPreset(*this, index);
}

const juce::String VelmoraProcessor::getProgramName(int index)
{
    if (index < 0 || index >= PresetManager::numFactoryPresets)
        return {};
    return juce::String::fromUTF8(PresetManager::getFactoryPresets()[static_cast<size_t>(index)].name);
}

void VelmoraProcessor::changeProgramName(int, const juce::String&)
{
}

velmora::state::PageFields VelmoraProcessor::getPageFields() const
{
    return { hissEnabled.load(), presetIndex.load(), autoGainEnabled,    ascendDescendLinked,   editorWidth,
             editorHeight,       advancedOpen,       highQuality.load(), truePeakCeiling.load() };
}

void VelmoraProcessor::setPageFields(const velmora::state::PageFields& fields)
{
    hissEnabled = fields.hissEnabled;
    presetIndex = fields.presetIndex;
    autoGainEnabled = fields.autoGainEnabled;
    ascendDescendLinked = fields.ascendDescendLinked;
    editorWidth = fields.editorWidth;
    editorHeight = fields.editorHeight;
    advancedOpen = fields.advancedOpen;
    highQuality = fields.highQuality;
    truePeakCeiling = fields.truePeak;
}

void VelmoraProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    velmora::state::encodeState(apvts.copyState(), getPageFields(), destData);
}

// A blob that cannot be used changes nothing at all: it is decoded and
// migrated completely before any field, parameter or the engine is touched.
void VelmoraProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;
    auto decoded = velmora::state::decodeState(data, static_cast<std::size_t>(sizeInBytes));
    if (!decoded)
        return;

    // The framework gives a parameter without a child its default; a state
    // that does not mention a parameter must leave it as it is instead.
    auto& tree = decoded->parameters;
    for (const auto* id : velmora::params::kOrderedIds)
        if (!tree.getChildWithProperty("id", id).isValid())
            tree.appendChild(
                juce::ValueTree("PARAM", { { "id", id },
                                           { "value", static_cast<double>(apvts.getRawParameterValue(id)->load()) } }),
                nullptr);

    // The reset is asked for before the swap, so the old tail stops as soon
    // as possible, and again after it, so the engine starts clean under the
    // new parameters.
    engineResetPending.store(true, std::memory_order_release);
    pendingProgram.store(-1); // a program asked for before the state does not override it
    setPageFields(decoded->fields);
    apvts.replaceState(tree);
    velmora::host::HostParameterSync::announceAll(*this);
    engineResetPending.store(true, std::memory_order_release);
}

bool VelmoraProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() &&
           (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraProcessor();
}
