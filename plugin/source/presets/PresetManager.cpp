/*
 * Holds the factory presets as one table row each. factoryPresetData() turns a row into a
 * PresetData slotted by parameter spec, and applyValues then pushes that data to the processor's
 * parameters. applyFactoryPreset() chains the two, copies the hiss switch, which lives outside the
 * parameters, records the preset reference and tells the host its program changed. Folder names
 * sit in a second table indexed in step with the presets. They are served as a juce::String and,
 * through the C function, as raw pointers.
 */
#include "presets/PresetManager.h"

#include "PluginProcessor.h"

#include <algorithm>

namespace
{
// clang-format off
// name, mix, dim, exp, timb, asc, desc, drive, dream, shim, modD, modR, diff, damp,
// hpf, lpf, duck, hiss, gate, tilt, hissP, satP, wowR, wowN, fP, dP, order, derez, charOrder
constexpr std::array<FactoryPreset, PresetManager::numFactoryPresets> kFactoryPresets { {
    { "Default", 0.164f, 2.0f, 3.99f, 0.5f, 0.0f, 0.0f, 0.2f, 0.304f, 0.0f, 0.5f, 1.0f, 1.0f, 0.903f, 80.0f, 4000.0f, 0.0f, false, -100.0f, 0.0f, 0.0f, 1.0f, 0.1f, 1.0f, false, false, SignalOrder::CharacterShimmerReverb, 0.0f, 0 },
    { "Big Cinema", 0.164f, 1.99f, 6.01f, 0.5f, 0.15f, 0.0f, 0.241f, 0.0f, 0.4f, 0.75f, 1.2f, 1.0f, 1.0f, 74.0f, 2000.0f, 0.083f, true, -100.0f, -1.04f, 1.0f, 1.0f, 0.1f, 1.0f, false, false, SignalOrder::SRC, 0.0f, 0 },
    { "Scoring Stage", 0.16f, 1.0f, 1.4f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 2.2f, 0.902f, 0.879f, 114.0f, 907.0f, 0.0f, true, -100.0f, -1.0f, 1.0f, 1.0f, 0.1f, 1.0f, false, false, SignalOrder::CharacterShimmerReverb, 0.0f, 0 },
    { "Dark Room", 1.0f, 1.0f, 0.95f, 0.5f, 0.0f, 0.0f, 0.123f, 0.0f, 0.0f, 0.2f, 2.2f, 0.702f, 1.0f, 265.0f, 820.0f, 0.0f, true, -100.0f, -3.0f, 1.0f, 1.0f, 0.1f, 1.0f, true, false, SignalOrder::CharacterShimmerReverb, 0.0f, 0 },
    { "Cinque Terre", 0.16f, 2.75f, 2.05f, 0.5f, 0.0f, 0.0f, 0.6f, 0.65f, 0.0f, 1.0f, 2.14f, 1.0f, 0.99f, 60.0f, 2239.0f, 0.0f, true, -100.0f, 0.0f, 0.579f, 1.0f, 0.1f, 1.868f, true, false, SignalOrder::RSC, 0.108f, 1 },
    { "Mariana Trench", 0.16f, 2.0f, 30.74f, 0.5f, 0.0f, 1.0f, 0.15f, 0.0f, 0.0f, 0.667f, 0.8f, 0.762f, 1.0f, 60.0f, 6956.0f, 0.0f, false, -100.0f, -2.24f, 0.0f, 1.0f, 0.029f, 0.514f, false, false, SignalOrder::ShimmerCharacterReverb, 0.0f, 0 },
    { "Shadow", 0.16f, 1.16f, 1.14f, 0.5f, 0.0f, 0.0f, 0.558f, 0.0f, 0.0f, 0.5f, 1.0f, 0.475f, 0.58f, 150.0f, 2957.0f, 0.0f, true, -100.0f, 4.0f, 1.0f, 1.0f, 0.1f, 1.0f, true, false, SignalOrder::SRC, 0.375f, 0 },
    { "Reflections", 0.16f, 2.75f, 5.98f, 0.5f, 0.3f, 0.0f, 0.3f, 0.554f, 0.0f, 0.3f, 1.18f, 0.5f, 0.8f, 108.0f, 2001.0f, 0.0f, true, -100.0f, 12.0f, 0.99f, 1.0f, 0.159f, 0.16f, false, false, SignalOrder::CharacterShimmerReverb, 0.508f, 0 },
    { "Drifting Horizon", 0.16f, 2.4f, 6.14f, 0.5f, 0.489f, 0.58f, 0.28f, 0.2f, 0.6f, 0.3f, 1.3f, 1.0f, 0.75f, 100.0f, 1383.0f, 0.0f, false, -100.0f, 5.0f, 0.0f, 0.5f, 0.1f, 1.0f, true, false, SignalOrder::SRC, 0.3f, 0 },
    { "Decayed Memory", 0.16f, 2.23f, 4.23f, 0.5f, 0.314f, 0.0f, 0.501f, 0.883f, 0.454f, 0.3f, 1.3f, 1.0f, 1.0f, 100.0f, 4111.0f, 0.0f, false, -100.0f, -1.8f, 0.0f, 0.5f, 0.003f, 2.275f, false, false, SignalOrder::RSC, 0.604f, 4 },
    { "Tenerife", 0.16f, 2.11f, 1.88f, 0.5f, 0.222f, 0.0f, 1.0f, 0.562f, 0.304f, 0.508f, 2.08f, 1.0f, 0.946f, 100.0f, 9072.0f, 0.0f, false, -100.0f, 1.7f, 0.0f, 0.5f, 0.003f, 1.192f, false, false, SignalOrder::RSC, 0.283f, 5 },
    { "The Other Side", 0.16f, 1.97f, 1.17f, 0.5f, 0.0f, 0.0f, 0.404f, 0.0f, 0.0f, 0.6f, 2.08f, 0.784f, 0.759f, 100.0f, 1965.0f, 0.0f, false, -100.0f, 1.7f, 0.0f, 0.5f, 0.003f, 1.192f, true, false, SignalOrder::RSC, 0.0f, 5 },
    { "Lo-Fi Slap", 0.276f, 1.6f, 0.6f, 0.5f, 0.0f, 0.0f, 0.08f, 0.4f, 0.19f, 0.5f, 4.0f, 0.0f, 0.0f, 700.0f, 1600.0f, 0.0f, false, -100.0f, 0.0f, 0.0f, 1.0f, 0.1f, 1.0f, false, false, SignalOrder::RSC, 0.0f, 0 },
    { "VHS Tape", 1.0f, 0.58f, 0.42f, 0.5f, 0.37f, 0.0f, 0.7f, 1.0f, 0.395f, 0.505f, 3.18f, 0.3f, 0.365f, 100.0f, 3003.0f, 0.0f, true, -65.6f, -2.52f, 0.8f, 1.0f, 0.052f, 1.988f, true, true, SignalOrder::SRC, 0.0f, 4 },
    { "Cassette Haze", 1.0f, 2.41f, 1.02f, 0.5f, 1.0f, 0.21f, 0.5f, 0.75f, 0.0f, 0.76f, 1.19f, 0.3f, 1.0f, 335.0f, 1000.0f, 0.0f, true, -100.0f, 0.0f, 1.0f, 1.0f, 0.1f, 1.69f, false, true, SignalOrder::RSC, 0.0f, 0 },
    { "Diamonds", 1.0f, 4.49f, 0.21f, 0.5f, 1.0f, 0.0f, 0.6f, 0.4f, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f, 61.0f, 20000.0f, 0.0f, false, -100.0f, 12.0f, 0.0f, 1.0f, 0.1f, 1.0f, false, false, SignalOrder::RSC, 0.0f, 1 },
    { "Digital Dreams", 1.0f, 5.0f, 3.31f, 0.5f, 1.0f, 0.0f, 1.0f, 0.3f, 1.0f, 1.0f, 2.0f, 1.0f, 0.0f, 61.0f, 1923.0f, 0.0f, false, -100.0f, 12.0f, 0.0f, 1.0f, 0.1f, 1.0f, false, false, SignalOrder::ShimmerCharacterReverb, 1.0f, 1 },
    { "Afterglow", 1.0f, 2.0f, 0.35f, 0.5f, 0.0f, 0.38f, 0.305f, 1.0f, 0.08f, 0.0f, 2.0f, 0.535f, 0.64f, 61.0f, 20000.0f, 0.0f, true, -100.0f, -3.6f, 0.515f, 1.0f, 0.646f, 1.988f, false, false, SignalOrder::RSC, 0.425f, 1 },
    { "Smoke and Static", 0.349f, 2.0f, 2.36f, 0.5f, 0.55f, 0.53f, 1.0f, 1.0f, 0.7f, 1.0f, 1.48f, 0.8f, 0.755f, 40.0f, 7977.0f, 0.0f, false, -100.0f, 0.0f, 0.0f, 1.0f, 0.072f, 0.922f, false, false, SignalOrder::SRC, 0.56f, 1 },
    { "Low-Tech", 0.349f, 2.0f, 3.32f, 0.5f, 0.345f, 0.345f, 0.435f, 0.455f, 0.34f, 0.63f, 1.48f, 1.0f, 1.0f, 40.0f, 4714.0f, 0.0f, false, -100.0f, 2.16f, 0.0f, 1.0f, 0.037f, 1.69f, true, false, SignalOrder::CharacterShimmerReverb, 0.2f, 1 },
    { "Light Leak", 1.0f, 2.41f, 5.22f, 0.5f, 0.475f, 0.436f, 0.693f, 0.374f, 0.718f, 1.0f, 1.05f, 0.526f, 0.706f, 250.0f, 20000.0f, 0.0f, false, -100.0f, 8.72f, 0.0f, 1.0f, 0.1f, 1.69f, false, true, SignalOrder::CharacterShimmerReverb, 0.491f, 3 },
    { "Warped Room", 1.0f, 2.21f, 1.65f, 0.5f, 0.06f, 0.0f, 0.552f, 0.739f, 0.0f, 0.538f, 1.85f, 0.526f, 1.0f, 90.0f, 2422.0f, 0.0f, true, -100.0f, -1.74f, 0.342f, 1.0f, 0.1f, 2.612f, false, true, SignalOrder::RSC, 0.226f, 4 },
    { "Half Remembered", 1.0f, 1.41f, 0.68f, 0.5f, 0.0f, 0.53f, 0.761f, 0.466f, 0.398f, 0.302f, 0.85f, 0.804f, 0.675f, 285.0f, 900.0f, 0.0f, true, -100.0f, -1.95f, 0.731f, 1.0f, 0.1f, 4.0f, true, true, SignalOrder::RSC, 0.0f, 3 },
} };
// clang-format on

constexpr std::array<const char*, PresetManager::numFactoryPresets> kPresetFolders {
    "",
    "Spaces",
    "Spaces",
    "Spaces",
    "Spaces",
    "Spaces",
    "Spaces",
    "Spaces",
    "Spaces",
    "Spaces",
    "Spaces",
    "Spaces",
    "Tape & Lo-Fi",
    "Tape & Lo-Fi",
    "Tape & Lo-Fi",
    "Tape & Lo-Fi",
    "Tape & Lo-Fi",
    "Tape & Lo-Fi",
    "Tape & Lo-Fi",
    "Tape & Lo-Fi",
    "Tape & Lo-Fi",
    "Tape & Lo-Fi",
    "Tape & Lo-Fi",
};

// The gate's range starts at -81 dB; the table's -100 means "fully open".
constexpr float kGateMin = -81.0f;
// Table values outside [kGateMin, kGateMax] are clamped: -100 becomes -81, the bottom of the
// range, while VHS Tape's -65.6 passes through unchanged.
constexpr float kGateMax = 0.0f;

} // namespace

// Sets every parameter the preset has a value for, in kOrderedIds order. Parameters the processor
// lacks, or that have no value in the preset, keep theirs.
void PresetManager::applyValues(VelmoraProcessor& processor, const velmora::presets::PresetData& preset)
{
    for (std::size_t i = 0; i < velmora::params::kNumParameters; ++i)
    {
        auto* parameter = processor.apvts.getParameter(velmora::params::kOrderedIds[i]);
        if (parameter == nullptr || !preset.values[i])
            continue;
        // Each set gets its own begin/end gesture pair, so the host sees one complete edit per
        // parameter.
        parameter->beginChangeGesture();
        // The preset holds plain values, such as a frequency in Hz; convertTo0to1 maps each one
        // into the parameter's normalised range before it is sent.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(*preset.values[i]));
        parameter->endChangeGesture();
    }
}

const std::array<FactoryPreset, PresetManager::numFactoryPresets>& PresetManager::getFactoryPresets()
{
    // A reference to the constexpr table, valid for the whole run of the program.
    return kFactoryPresets;
}

juce::String PresetManager::getPresetFolder(int index) const
{
    if (index < 0 || index >= numFactoryPresets)
        return {};
    // Converted from UTF-8 into a juce::String; the table itself stays as C literals so that
    // juceLV2ProgramBank can hand them out directly.
    return juce::String::fromUTF8(kPresetFolders[static_cast<size_t>(index)]);
}

extern "C" const char* juceLV2ProgramBank(int index)
{
    // The same bounds as getPresetFolder, checked here too because a C caller may pass any int.
    if (index < 0 || index >= PresetManager::numFactoryPresets)
        return nullptr;
    // The literals are static, so the returned pointer stays valid; an index out of range gives
    // nullptr.
    return kPresetFolders[static_cast<size_t>(index)];
}

std::optional<velmora::presets::PresetData> PresetManager::factoryPresetData(int index)
{
    // This is the only empty result, so a caller that has checked the index may dereference it.
    if (index < 0 || index >= numFactoryPresets)
        return std::nullopt;
    const auto& p = kFactoryPresets[static_cast<size_t>(index)];
    // The row's single signal order becomes the shimmer_path switch and the char_pos value set
    // below.
    const auto routing = velmora::presets::routingFor(p.order);
    // Booleans become 0 or 1, the plain values of a switch.
    const auto flag = [](bool on) { return on ? 1.0f : 0.0f; };
    // In host order, which is the order they are set in.
    const std::pair<const char*, float> values[] = {
        { "dimension", p.dim },
        { "expanse", p.exp },
        { "timbre", 0.5f },
        { "ascend", p.asc },
        { "descend", p.desc },
        { "drive", p.drive },
        { "dream", p.dream },
        { "shimmer", p.shim },
        { "mod_depth", p.modD },
        { "mod_rate", p.modR },
        { "diffusion", p.diff },
        { "damping", p.damp },
        { "hpf_freq", p.hpf },
        { "lpf_freq", p.lpf },
        { "ducking_amount", p.duck },
        { "tilt_eq", p.tilt },
        { "hiss", p.hissP },
        { "saturation", p.satP },
        { "gate", std::clamp(p.gate, kGateMin, kGateMax) },
        { "wow_rate", p.wowR },
        { "wow_rnd", p.wowN },
        { "filter_path", flag(p.fP) },
        { "dream_path", flag(p.dP) },
        { "shimmer_path", flag(routing.shimmerPath) },
        { "char_pos", static_cast<float>(routing.charPos) },
        { "derez", p.derez },
        { "char_order", static_cast<float>(p.charOrder) },
    };
    velmora::presets::PresetData data;
    data.name = p.name;
    // The hiss switch is not one of the parameters; applyFactoryPreset copies it to the processor
    // separately.
    data.hissEnabled = p.hiss;
    for (const auto& [id, value] : values)
        if (const auto* spec = velmora::params::findSpec(id))
            data.values[static_cast<size_t>(spec - velmora::params::kParameterSpecs.data())] = value;
    return data;
}

bool PresetManager::applyFactoryPreset(VelmoraProcessor& processor, int index)
{
    // Checked here, so factoryPresetData below always returns a value to dereference.
    if (index < 0 || index >= numFactoryPresets)
        return false;

    const auto data = factoryPresetData(index);
    // Parameters are set first, then the hiss flag and the preset reference, and only then is the
    // host told.
    applyValues(processor, *data);
    processor.hissEnabled = data->hissEnabled;
    processor.setPresetRef({ index, {} }); // no longer a user preset
    // The host's program menu shows the preset chosen, wherever it was chosen.
    processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withProgramChanged(true));
    // True once the preset is applied; the false path above leaves the processor untouched.
    return true;
}
