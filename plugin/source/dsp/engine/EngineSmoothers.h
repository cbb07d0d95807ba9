#pragma once

#include "engine/ParameterSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// One linear smoother per continuous snapshot field. Each is advanced exactly
// once per chunk the engine processes, in one of three places: per sample in
// the mix loop, by the stage that uses it, or at the end of the chunk.
struct EngineSmoothers
{
    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    Smoothed mix, expanse, dimension, timbre, ascend, descend, drive, dream, shimmer;
    Smoothed input_gain, output_gain, diffusion, damping, mod_depth, mod_rate;
    Smoothed hpf_freq, lpf_freq, ducking_amount, tilt_eq, hiss, saturation;
    Smoothed wow_rate, wow_rnd, derez;

    enum class Advance
    {
        PerSample, // the mix loop, and the two gains where they are applied
        InStage,   // the character stage that reads it
        AtBlockEnd // everything else
    };

    struct Spec
    {
        Smoothed EngineSmoothers::*smoother;
        float ParameterSnapshot::*field;
        float startValue;
        bool startsFromSnapshot; // starts where the parameter stands, not at startValue
        double rampSeconds;
        Advance advance;
    };

    // A prepare is not a change: whatever shapes the first sound of a bounce
    // starts where its parameter stands, so a burst at the very start sounds as
    // it does later. A gliding size would Doppler-shift the whole tail; the
    // gains and the mix would pass the first block at unity or dry; the input
    // filters and tilt would let the first milliseconds ring unfiltered; a
    // first block at other loop settings, or with the dream stage fading in
    // from dry, changes how the whole tail decays. Only the octave layers and
    // the shimmer (silent for longer than their glide), drive, derez and
    // timbre still glide in from their start values.
    // The modulation depth moves the reads inside the reverb's loop by up to
    // 160 samples: over 5 ms that would bend the whole tail's pitch by a
    // third, and its start and stop would be heard as corners. Over this
    // long the bend stays under a few per cent.
    static constexpr double kModDepthRampSeconds = 0.08;

    static constexpr std::array<Spec, 24> kSpecs { {
        { &EngineSmoothers::mix, &ParameterSnapshot::mix, 0.08f, true, 0.005, Advance::PerSample },
        { &EngineSmoothers::expanse, &ParameterSnapshot::expanse, 3.2f, true, 0.020, Advance::AtBlockEnd },
        { &EngineSmoothers::dimension, &ParameterSnapshot::dimension, 1.0f, true, 0.020, Advance::AtBlockEnd },
        { &EngineSmoothers::timbre, &ParameterSnapshot::timbre, 0.5f, false, 0.005, Advance::AtBlockEnd },
        { &EngineSmoothers::ascend, &ParameterSnapshot::ascend, 0.0f, false, 0.005, Advance::AtBlockEnd },
        { &EngineSmoothers::descend, &ParameterSnapshot::descend, 0.0f, false, 0.005, Advance::AtBlockEnd },
        { &EngineSmoothers::drive, &ParameterSnapshot::drive, 0.0f, false, 0.005, Advance::InStage },
        { &EngineSmoothers::dream, &ParameterSnapshot::dream, 0.0f, true, 0.005, Advance::InStage },
        { &EngineSmoothers::shimmer, &ParameterSnapshot::shimmer, 0.0f, false, 0.005, Advance::AtBlockEnd },
        { &EngineSmoothers::input_gain, &ParameterSnapshot::input_gain, 0.909f, true, 0.020, Advance::PerSample },
        { &EngineSmoothers::output_gain, &ParameterSnapshot::output_gain, 0.909f, true, 0.020, Advance::PerSample },
        { &EngineSmoothers::diffusion, &ParameterSnapshot::diffusion, 1.0f, true, 0.005, Advance::AtBlockEnd },
        { &EngineSmoothers::damping, &ParameterSnapshot::damping, 0.5f, true, 0.005, Advance::AtBlockEnd },
        { &EngineSmoothers::mod_depth, &ParameterSnapshot::mod_depth, 0.0f, true, kModDepthRampSeconds,
          Advance::AtBlockEnd },
        { &EngineSmoothers::mod_rate, &ParameterSnapshot::mod_rate, 0.1f, true, 0.005, Advance::AtBlockEnd },
        { &EngineSmoothers::hpf_freq, &ParameterSnapshot::hpf_freq, 20.0f, true, 0.010, Advance::AtBlockEnd },
        { &EngineSmoothers::lpf_freq, &ParameterSnapshot::lpf_freq, 20000.0f, true, 0.010, Advance::AtBlockEnd },
        { &EngineSmoothers::ducking_amount, &ParameterSnapshot::ducking_amount, 0.0f, true, 0.020,
          Advance::AtBlockEnd },
        { &EngineSmoothers::tilt_eq, &ParameterSnapshot::tilt_eq, 0.0f, true, 0.010, Advance::AtBlockEnd },
        { &EngineSmoothers::hiss, &ParameterSnapshot::hiss, 0.0f, true, 0.020, Advance::InStage },
        { &EngineSmoothers::saturation, &ParameterSnapshot::saturation, 0.0f, true, 0.020, Advance::InStage },
        { &EngineSmoothers::wow_rate, &ParameterSnapshot::wow_rate, 0.1f, true, 0.020, Advance::AtBlockEnd },
        { &EngineSmoothers::wow_rnd, &ParameterSnapshot::wow_rnd, 1.0f, true, 0.020, Advance::AtBlockEnd },
        { &EngineSmoothers::derez, &ParameterSnapshot::derez, 0.0f, false, 0.020, Advance::InStage },
    } };

    void prepare(double sampleRate, const ParameterSnapshot& snapshot)
    {
        for (const auto& spec : kSpecs)
        {
            auto& s = this->*spec.smoother;
            s.reset(sampleRate, spec.rampSeconds);
            s.setCurrentAndTargetValue(spec.startsFromSnapshot ? snapshot.*spec.field : spec.startValue);
        }
    }

    void setTargets(const ParameterSnapshot& snapshot)
    {
        for (const auto& spec : kSpecs)
            (this->*spec.smoother).setTargetValue(snapshot.*spec.field);
    }

    // Every smoother, wherever it is normally advanced: for blocks the
    // engine does not run.
    void advanceAll(int numSamples)
    {
        for (const auto& spec : kSpecs)
            (this->*spec.smoother).skip(numSamples);
    }

    void advanceAtBlockEnd(int numSamples)
    {
        for (const auto& spec : kSpecs)
            if (spec.advance == Advance::AtBlockEnd)
                (this->*spec.smoother).skip(numSamples);
    }
};
