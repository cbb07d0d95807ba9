// The whole engine, at its defaults and with its heaviest stages all on.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace velmora::bench;

void BM_EngineDefaults(benchmark::State& state)
{
    runEngineSecond(state, ParameterSnapshot {});
}
BENCHMARK(BM_EngineDefaults)->Unit(benchmark::kMillisecond);

// Silence at default settings: while the tail still rings (a block of noise
// opens every second) the engine runs as for sound; once the tail is gone it
// idles and the cost is a check of the input.
void BM_EngineSilence(benchmark::State& state)
{
    const bool tailGone = state.range(0) != 0;
    VelmoraEngine engine;
    engine.prepare(kRate, kBlock);
    const auto sound = noiseBlock(0.1);
    juce::AudioBuffer<float> buffer(2, kBlock);
    const auto fill = [&buffer, &sound](bool loud)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const auto s = static_cast<std::size_t>(i);
            buffer.setSample(0, i, loud ? static_cast<float>(sound.left[s]) : 0.0f);
            buffer.setSample(1, i, loud ? static_cast<float>(sound.right[s]) : 0.0f);
        }
    };
    fill(true);
    engine.processBlock(buffer);
    for (int b = 0; tailGone && b < 60 * kBlocksPerSecond && !engine.idle; ++b)
    {
        fill(false);
        engine.processBlock(buffer);
    }
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocksPerSecond; ++b)
        {
            fill(!tailGone && b == 0);
            engine.processBlock(buffer);
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerSecond * kBlock);
}
BENCHMARK(BM_EngineSilence)->ArgName("tail_gone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The cost of a second of audio rises with the rate: more samples, and
// longer reverb lines to walk.
void BM_EngineDefaultsAtRate(benchmark::State& state)
{
    runEngineSecond(state, ParameterSnapshot {}, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_EngineDefaultsAtRate)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMillisecond);

// Every character stage active: full drive, full dream with hiss, derez.
ParameterSnapshot characterAll()
{
    ParameterSnapshot p;
    p.drive = 1.0f;
    p.dream = 1.0f;
    p.hiss = 0.5f;
    p.derez = 0.5f;
    return p;
}

void BM_EngineCharacterAll(benchmark::State& state)
{
    ParameterSnapshot p = characterAll();
    p.high_quality = state.range(0) != 0;
    runEngineSecond(state, p);
}
BENCHMARK(BM_EngineCharacterAll)->Arg(0)->Arg(1)->ArgName("hq")->Unit(benchmark::kMillisecond);

// Everything at once: the character chain, both octave layers, the shimmer
// into the reverb, ducking and the filters after the effects.
void BM_EngineEverything(benchmark::State& state)
{
    ParameterSnapshot p = characterAll();
    p.ascend = p.descend = 1.0f;
    p.shimmer = 0.9f;
    p.ducking_amount = 0.5f;
    p.filter_path = true;
    p.high_quality = state.range(0) != 0;
    runEngineSecond(state, p);
}
BENCHMARK(BM_EngineEverything)->Arg(0)->Arg(1)->ArgName("hq")->Unit(benchmark::kMillisecond);
} // namespace
