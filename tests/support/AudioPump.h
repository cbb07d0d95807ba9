#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <pthread.h>
#include <sched.h>
#include <thread>

// Plays the part of a host's audio thread: calls processBlock at the pace of
// real time with a quiet chord, and keeps the longest call it saw. Like a
// host's, the thread asks for real-time scheduling (granted to root or with
// an rtprio limit), so the longest call shows waiting, not a busy machine.
class AudioPump
{
public:
    // Plays two tones, or silence when `silent` (an open editor with nothing
    // to show).
    AudioPump(juce::AudioProcessor& processorToRun, double sampleRate, int blockSize, bool silent = false) :
        processor(processorToRun), rate(sampleRate), block(blockSize), level(silent ? 0.0 : 0.1)
    {
        processor.setPlayConfigDetails(2, 2, rate, block);
        processor.prepareToPlay(rate, block);
        thread = std::thread([this] { run(); });
    }

    ~AudioPump()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    std::int64_t blocksProcessed() const { return blocks.load(); }
    double longestBlockMs() const { return longestMs.load(); }
    void resetLongest() { longestMs = 0.0; }
    bool isRealtime() const { return realtime.load(); }
    // False once any output sample was a NaN or an infinity.
    bool allOutputFinite() const { return !nonFinite.load(); }

private:
    void run()
    {
        sched_param param {};
        param.sched_priority = 70;
        realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;

        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double>(block / rate);
        auto next = std::chrono::steady_clock::now();
        double phase = 0.0;

        while (!stop)
        {
            for (int i = 0; i < block; ++i, phase += 1.0 / rate)
            {
                const auto s = level * (std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * phase) +
                                        std::sin(2.0 * juce::MathConstants<double>::pi * 330.0 * phase));
                buffer.setSample(0, i, static_cast<float>(s));
                buffer.setSample(1, i, static_cast<float>(s));
            }

            const auto before = std::chrono::steady_clock::now();
            processor.processBlock(buffer, midi);
            const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before);
            if (took.count() > longestMs.load())
                longestMs = took.count();
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < block; ++i)
                    if (!std::isfinite(buffer.getSample(c, i)))
                        nonFinite = true;
            ++blocks;

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    }

    juce::AudioProcessor& processor;
    double rate;
    int block;
    double level;
    std::atomic<bool> stop { false };
    std::atomic<std::int64_t> blocks { 0 };
    std::atomic<double> longestMs { 0.0 };
    std::atomic<bool> realtime { false };
    std::atomic<bool> nonFinite { false };
    std::thread thread;
};
