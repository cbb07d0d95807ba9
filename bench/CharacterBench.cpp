// The character chain's drive, derez and master wow, each alone on its own
// buffers, as the engine drives them.
#include "character/DerezStage.h"
#include "character/DriveEffect.h"
#include "character/MasterWow.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
using namespace velmora::bench;

// A steady amount: the coefficients are set once per block. With hq=1 the
// saturator runs oversampled 16x.
void BM_DriveSteady(benchmark::State& state)
{
    DriveEffect drive;
    drive.highQuality = state.range(0) != 0;
    drive.prepare(kRate);
    runSecond(state,
              [&drive](double* left, double* right, int)
              {
                  drive.setCoefficients(0.5);
                  drive.startAmount = drive.endAmount = 0.5;
                  drive.process(left, right, kBlock);
              });
}
BENCHMARK(BM_DriveSteady)->Arg(0)->Arg(1)->ArgName("hq")->Unit(benchmark::kMillisecond);

// A moving amount: the coefficients are recomputed every 32 samples.
void BM_DriveGliding(benchmark::State& state)
{
    DriveEffect drive;
    drive.prepare(kRate);
    runSecond(state,
              [&drive](double* left, double* right, int block)
              {
                  const double start = (block % 2 == 0) ? 0.2 : 0.8;
                  drive.setCoefficients(start);
                  drive.startAmount = start;
                  drive.endAmount = 1.0 - start;
                  drive.process(left, right, kBlock);
              });
}
BENCHMARK(BM_DriveGliding)->Unit(benchmark::kMillisecond);

// Both branches blended, the dearest setting. With hq=1, oversampled 4x with
// exact holds.
void BM_Derez(benchmark::State& state)
{
    velmora::DerezStage derez;
    derez.highQuality = state.range(0) != 0;
    derez.prepare(kRate, kBlock);
    runSecond(state,
              [&derez](double* left, double* right, int) { derez.processStereo(left, right, kBlock, 0.75f, 0.75f); });
}
BENCHMARK(BM_Derez)->Arg(0)->Arg(1)->ArgName("hq")->Unit(benchmark::kMillisecond);

// The wow at full dream depth with its random wander.
void BM_MasterWow(benchmark::State& state)
{
    MasterWow wow;
    wow.prepare(kRate);
    wow.depth = MasterWow::depthForDreamAmount(1.0);
    wow.rate = 0.5;
    wow.randomAmount = 1.0;
    runSecond(state, [&wow](double* left, double* right, int) { wow.processStereo(left, right, kBlock); });
}
BENCHMARK(BM_MasterWow)->Unit(benchmark::kMillisecond);
} // namespace
