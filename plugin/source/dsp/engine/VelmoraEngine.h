#pragma once

#include "character/DerezStage.h"
#include "character/DreamEffect.h"
#include "character/DriveEffect.h"
#include "character/MasterWow.h"
#include "dynamics/DryDelay.h"
#include "dynamics/Ducker.h"
#include "dynamics/OutputLimiter.h"
#include "engine/EngineSmoothers.h"
#include "engine/ParameterSnapshot.h"
#include "engine/RoutingLatch.h"
#include "filters/FilterTone.h"
#include "pitch/SpectralPitchShifter.h"
#include "reverb/DryChorus.h"
#include "reverb/KorvaneReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// The stereo signal processor. Its owner writes `params` before every block
// and calls processBlock on the audio thread; the engine knows nothing of
// hosts or editors. Audio is double precision throughout; every buffer is
// sized in prepare and nothing is allocated, locked or waited for afterwards.
class VelmoraEngine
{
public:
    VelmoraEngine();
    ~VelmoraEngine();

    VelmoraEngine(const VelmoraEngine&) = delete;
    VelmoraEngine& operator=(const VelmoraEngine&) = delete;

    // Sizes everything for the rate and the largest block, and starts the
    // smoothers and the routing from the snapshot as it stands.
    void prepare(double sampleRate, int maximumBlockSize);

    // Clears the audio state (lines, tails, envelopes); the smoothers, the
    // character order and the high- and low-pass histories are kept.
    void reset();

    // Processes channels 0 and 1 in place. A block with fewer than two
    // channels, no samples, or more samples than prepared is left untouched.
    void processBlock(juce::AudioBuffer<float>& buffer);

    // The most samples processed in one go: 512 at 48 kHz, a power of two
    // near the same time at other rates. Longer host blocks are split.
    static int chunkSizeForRate(double sampleRate);

    // The whole output's delay in samples: 5 ms, shared between the ducker's
    // lookahead and the output limiter's.
    static constexpr double kLatencySeconds = 0.005;
    int getLatencySamples() const { return ducker.lookahead + outputLimiter.lookahead; }

    static int latencyForRate(double sampleRate)
    {
        return std::max(1, static_cast<int>(std::lround(kLatencySeconds * sampleRate)));
    }

    ParameterSnapshot params;

    // The arithmetic as it was before the fast paths: plain libm calls, both
    // layers of every shifter and its original transforms. The fast paths are
    // checked against it; set it before prepare, which hands it to the stages.
    bool referenceArithmetic = false;

    // ---- idling --------------------------------------------------------------
    // Once the input has been silent and the output below -120 dBFS for a
    // second, nothing that is left inside can be heard: the engine stops
    // running and puts out exact zeros, keeping only its settings current,
    // until a block brings sound again, which it processes at once. The
    // reference arithmetic never idles.
    static constexpr double kIdleLevel = 1.0e-6;
    static constexpr double kIdleSeconds = 1.0;
    bool idle = false;
    int quietSamples = 0;

    // ---- frame -------------------------------------------------------------
    double sampleRate = 44100.0;
    int maxBlockSize = 0;
    int chunkSize = 512;
    EngineSmoothers smoothers;
    RoutingLatch routing;

    std::vector<double> inLeft, inRight;       // gained input: the ducker's key, then the delayed dry
    std::vector<double> wetLeft, wetRight;     // the wet path, processed in place by every stage
    std::vector<double> pitchLeft, pitchRight; // the octave layers of the current block
    // The octave-up layer on its way back into the reverb: a ring one chunk
    // long, so every pitched sample returns exactly one chunk later whatever
    // the host's block size. Read and cleared before it is written.
    std::vector<double> shimmerFeedLeft, shimmerFeedRight;
    size_t shimmerFeedPosition = 0;
    std::vector<double> chorusLeft, chorusRight; // the reverb input's chorus copy; later scratch
    std::vector<double> fadeWeight;              // the routing fade's weight per sample of the mix
    bool blockFaded = false;                     // whether any sample of this block's mix was faded

    // ---- filters and tone --------------------------------------------------
    FilterTone filterTone;
    void applyFilterBlock(double* left, double* right, int numSamples);

    // ---- reverb ------------------------------------------------------------
    KorvaneReverb reverb;
    DryChorus dryChorus;
    float tailBlend = 0.0f; // the reverb's share of the stage output at the end of the last block

    // ---- octave layers and shimmer -----------------------------------------
    // Each shifter turns its synthesis phases by its own small amount per
    // frame, so the four layers never line up. Order: ascendLeft, ascendRight,
    // descendLeft, descendRight.
    static constexpr std::array<float, 4> kPhaseSpins { 0.42f, 1.37f, 2.01f, 3.17f };
    SpectralPitchShifter ascendLeft, ascendRight, descendLeft, descendRight;
    bool ascendCleared = false; // a layer switched off is cleared once, then skipped
    bool descendCleared = false;
    // Peak limiter on the octave-up feed into the reverb: holds the feed's
    // envelope near 0.5 so the recirculating shimmer cannot run away.
    double shimmerEnvelope = 0.0;
    double shimmerGain = 1.0;
    double shimmerEnvRise = 0.0;  // 10 ms
    double shimmerEnvFall = 0.0;  // 200 ms
    double shimmerGainFall = 0.0; // 30 ms
    double shimmerGainRise = 0.0; // 400 ms
    // No injected feed sample is larger than this.
    static constexpr double kShimmerFeedCeiling = 4.0;
    void applyDescendStage(float amount, int numSamples);
    // Inject the octave-up layer of one chunk ago (the shimmer feed) into wet
    // and consume it: on top of the reverb at the shimmer amount, or into the
    // reverb through the limiter.
    void plainShimmerFeed(int numSamples);
    void limitedShimmerFeed(int numSamples);
    size_t feedIndex(size_t i) const
    {
        const size_t f = shimmerFeedPosition + i;
        return f < shimmerFeedLeft.size() ? f : f - shimmerFeedLeft.size();
    }

    // ---- dynamics ----------------------------------------------------------
    Ducker ducker;
    DryDelay dryDelay;
    OutputLimiter outputLimiter;

    // ---- character chain: order, drive, derez, master wow --------------------
    // Rows of stage codes (0 drive, 1 dream, 2 derez), indexed by char_order.
    static const std::array<std::array<int, 3>, 6> kCharOrderTable;
    void runCharacterOrdered(int numSamples);
    DriveEffect driveEffect;
    velmora::DerezStage derez;
    MasterWow masterWow;
    // The dream ramp's value at the end of the current block, left by the dream
    // pass; the wow pass takes its depth from it.
    float dreamEnd = 0.0f;

    // ---- character chain: dream ---------------------------------------------
    void characterDream(int numSamples);
    DreamEffect dreamEffect;
    bool dreamWasActive = false; // the effect restarts from rest whenever it comes back on
    // Peak envelopes of the dream pass's input and output; their ratio is the
    // level match, so turning dream up changes the colour, not the loudness.
    double inputEnvelope = 0.0;
    double outputEnvelope = 0.0;
    double envelopeAttack = 0.0;                                                  // 2 ms
    double envelopeRelease = 0.0;                                                 // 200 ms
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> levelMatchGain; // 100 ms ramps

private:
    using Route = RoutingLatch::Route;

    Route requestedRoute() const;
    static bool isQuiet(const float* samples, int numSamples);
    void processChunk(float* left, float* right, int numSamples);
    // The high-quality and true-peak switches, from the snapshot to the stages.
    void takeSwitches();
    void readInput(const float* left, const float* right, int numSamples);
    void mixDryAndWet(int numSamples);

    // Stage steps of the block, in the order the block runs them.
    void updateFilterCoefficients();
    void updateReverbSettings();
    void updateTilt();
    void runReverbStage(int numSamples);
    void runAscendStage(bool shimmerIntoReverb, int numSamples);
    void driveStage(int numSamples);
    void derezStage(int numSamples);
    void dreamPassBegin(int numSamples);
    void dreamPassApply(double* left, double* right, int numSamples);
    void wowPassBegin();
    void wowPassApply(double* left, double* right, int numSamples);
    void runCharacterAtEnd(int numSamples, bool dreamAfterMix);
    void finishCharacterAtEnd(int numSamples);
    void runDreamAfterMix(int numSamples);

    void prepareFilters();
    void resetFilters();
    void prepareReverb();
    void resetReverb();
    void preparePitch();
    void resetPitch();
    void prepareCharacter();
    void resetCharacter();
    void prepareDream();
    void resetDream();
};
