#include "PluginProcessor.h"

#include "ParameterLayout.h"
#include "RoutingCode.h"
#include "editor/VelmoraEditor.h"
#include "host/QuitOnTerminate.h"
#include "presets/PresetManager.h"
#include "presets/user/PresetNames.h"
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

// A program queued for the timer: its index, and whether it is applied even
// when it is already the current one.
constexpr int packProgramRequest(int index, bool reapply)
{
    return index * 2 + (reapply ? 1 : 0);
}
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
    if (const int request = pendingProgram.exchange(-1); request >= 0)
        if (const int program = request / 2; request % 2 != 0 || program != getCurrentProgram())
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
    // An LV2 host gets here only by restoring one of our presets, which the
    // user picked from its preset menu (its saved sessions carry the whole
    // state instead). Picking the current preset again must take the user's
    // edits back, so there it is applied even when it is already current.
    const bool reapply = wrapperType == wrapperType_LV2;
    // Off the message thread the latest choice waits for the timer, which
    // compares it with the current program then, not now: a choice queued
    // before it may still change what is current.
    if (const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && !messageManager->isThisTheMessageThread())
    {
        pendingProgram.store(packProgramRequest(index, reapply));
        return;
    }
    pendingProgram.store(-1); // a choice made here outdates any queued one
    if (reapply || index != getCurrentProgram())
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

velmora::session::PresetRef VelmoraProcessor::getPresetRef() const
{
    const std::lock_guard lock(sessionMutex);
    return { presetIndex.load(), userPreset };
}

void VelmoraProcessor::setPresetRef(const velmora::session::PresetRef& preset)
{
    const std::lock_guard lock(sessionMutex);
    presetIndex = preset.factoryIndex;
    userPreset = preset.userPath;
}

velmora::session::Comparison VelmoraProcessor::getComparison() const
{
    const std::lock_guard lock(sessionMutex);
    return comparison;
}

void VelmoraProcessor::setComparison(velmora::session::Comparison newComparison)
{
    const std::lock_guard lock(sessionMutex);
    comparison = std::move(newComparison);
}

namespace
{
juce::RangedAudioParameter* parameterAt(juce::AudioProcessorValueTreeState& apvts, std::size_t index)
{
    return apvts.getParameter(velmora::params::kOrderedIds[index]);
}

// A user preset named in a state is used only if it could be one: the name
// goes to the file system.
std::string checkedPresetPath(const std::string& text)
{
    velmora::presets::PresetPath path;
    return velmora::presets::parsePresetPath(text, path) ? std::string() : text;
}
} // namespace

void VelmoraProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    velmora::state::SessionFields session;
    session.presetsSetMixAndGains = presetsSetMixAndGains.load();
    {
        const std::lock_guard lock(sessionMutex);
        session.userPreset = userPreset;
        if (const auto& other = comparison.other)
        {
            velmora::state::StoredSlot slot;
            slot.isB = !comparison.bActive;
            slot.hissEnabled = other->hissEnabled;
            slot.presetIndex = other->preset.factoryIndex;
            slot.userPreset = other->preset.userPath;
            for (std::size_t i = 0; i < velmora::params::kNumParameters; ++i)
                if (auto* parameter = parameterAt(apvts, i))
                    slot.values[i] = parameter->convertFrom0to1(other->values[i]);
            session.otherSlot = std::move(slot);
        }
    }
    velmora::state::encodeState(apvts.copyState(), getPageFields(), session, destData);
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

    // A user preset chosen in an LV2 host's own menu comes as a blob of its
    // own: it sets the parameters it holds (mix and the gains only if user
    // presets are to) and its hiss switch, and becomes the preset loaded;
    // the rest of the plug-in's state stays.
    auto& session = decoded->session;
    const bool asPreset = !session.applyAsPreset.empty();
    if (asPreset)
    {
        if (checkedPresetPath(session.applyAsPreset).empty())
            return;
        if (!presetsSetMixAndGains.load())
            for (const auto* id : { "mix", "input_gain", "output_gain" })
                decoded->parameters.removeChild(decoded->parameters.getChildWithProperty("id", id), nullptr);
        const bool hiss = decoded->fields.hissEnabled;
        decoded->fields = getPageFields();
        decoded->fields.hissEnabled = hiss;
    }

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

    if (asPreset)
        setPresetRef({ presetIndex.load(), session.applyAsPreset });
    else
        restoreSession(session);
    stateLoads.fetch_add(1);
}

void VelmoraProcessor::restoreSession(const velmora::state::SessionFields& session)
{
    presetsSetMixAndGains = session.presetsSetMixAndGains;
    velmora::session::Comparison restored;
    if (const auto& slot = session.otherSlot)
    {
        // A setting stored without some parameter has it as the one in use does.
        velmora::session::Setting other;
        for (std::size_t i = 0; i < velmora::params::kNumParameters; ++i)
            if (auto* parameter = parameterAt(apvts, i))
                other.values[i] = slot->values[i] ? parameter->convertTo0to1(*slot->values[i]) : parameter->getValue();
        other.hissEnabled = slot->hissEnabled;
        other.preset = { slot->presetIndex, checkedPresetPath(slot->userPreset) };
        restored.bActive = !slot->isB;
        restored.other = std::move(other);
    }
    const std::lock_guard lock(sessionMutex);
    userPreset = checkedPresetPath(session.userPreset);
    comparison = std::move(restored);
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
