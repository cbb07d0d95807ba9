#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

// Runs a GUI test as a list of steps on the message thread. Each step starts
// something, then is polled until its condition holds; a step that does not
// get there within its time is a failure. Nothing waits on a fixed sleep.
class StepRunner : private juce::Timer
{
public:
    struct Step
    {
        juce::String name;
        std::function<void()> start;
        std::function<bool()> done;
        int timeoutMs = 30000;
    };

    using Finished = std::function<void(bool passed, const juce::String& failedStep)>;

    void add(Step step) { steps.push_back(std::move(step)); }

    // A step that only waits for a condition.
    void waitFor(const juce::String& name, std::function<bool()> condition, int timeoutMs = 30000)
    {
        add({ name, nullptr, std::move(condition), timeoutMs });
    }

    // A step that only does something.
    void then(const juce::String& name, std::function<void()> action)
    {
        add({ name, std::move(action), [] { return true; }, 1000 });
    }

    void run(Finished onFinished)
    {
        finished = std::move(onFinished);
        current = 0;
        started = false;
        startTimer(15);
    }

private:
    void timerCallback() override
    {
        if (current >= steps.size())
            return finish(true, {});

        auto& step = steps[current];
        if (!started)
        {
            started = true;
            deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(step.timeoutMs);
            juce::Logger::writeToLog("step: " + step.name);
            if (step.start)
                step.start();
        }

        if (step.done())
        {
            ++current;
            started = false;
            return;
        }

        if (juce::Time::getMillisecondCounter() > deadline)
            finish(false, step.name);
    }

    void finish(bool passed, const juce::String& failedStep)
    {
        stopTimer();
        if (finished)
            finished(passed, failedStep);
    }

    std::vector<Step> steps;
    std::size_t current = 0;
    bool started = false;
    juce::uint32 deadline = 0;
    Finished finished;
};
