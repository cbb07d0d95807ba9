// The built plug-in as a host loads it: opens the VST3 or LV2 bundle through
// JUCE's plug-in hosting, runs audio through it on a real-time thread, opens
// its editor in a window and waits until the page shows, several times over.
// The page is seen on screen, since a host cannot reach into the plug-in:
// the colour at a point of the editor must become the page's.
//
// With --rough S it then plays a rough host for S seconds with the editor
// open: automation of every parameter, state saves and restores, program
// changes, bypass switches and the editor closed and opened again, all on
// the message thread while the audio thread runs. The audio must stay finite
// and the page must show again at the end.
//
// With --hold it opens the editor once, says "editor open" when the page
// shows, and keeps it open until the process is ended from outside.
// --page-wait MS says how long it waits for the page there (default 30 s).
// With --silence the audio it plays is silence instead of two tones.
//
//   velmora_plugin_window BUNDLE [--openings N] [--expect-colour RRGGBB] [--tolerance T] [--at X,Y]
//                        [--screenshot FILE] [--rough S] [--hold [--page-wait MS]] [--silence]

#include "host/BuiltBundle.h"
#include "support/AudioPump.h"
#include "support/GuiTestApp.h"
#include "support/StepRunner.h"
#include "support/X11Probe.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <utility>

namespace
{
juce::String argumentAfter(const juce::StringArray& args, const juce::String& flag, const juce::String& fallback)
{
    const auto i = args.indexOf(flag);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

class PluginWindow : public juce::DocumentWindow
{
public:
    explicit PluginWindow(juce::AudioProcessorEditor* editorToShow) :
        juce::DocumentWindow("VELMORA (hosted)", juce::Colours::black, 0, false), editor(editorToShow)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(editorToShow, true);
        setTopLeftPosition(60, 60);
        addToDesktop();
        setVisible(true);
    }

    juce::AudioProcessorEditor* const editor;
};

class Session
{
public:
    static constexpr const char* kName = "velmora_plugin_window";
    static juce::StringArray defaultArguments() { return { "" }; }

    explicit Session(const juce::StringArray& arguments) : args(arguments) {}

    void start()
    {
        const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile(args[0]);
        juce::String error;
        instance = velmora::test::loadBuiltBundle(bundle, 48000.0, 512, error);
        if (instance == nullptr)
            return finish(false, error);
        pump = std::make_unique<AudioPump>(*instance, 48000.0, 512, args.contains("--silence"));
        std::cout << "loaded " << instance->getName() << " (" << instance->getPluginDescription().pluginFormatName
                  << "), latency " << instance->getLatencySamples() << " samples" << std::endl;

        const auto expected =
            juce::Colour(static_cast<juce::uint32>(argumentAfter(args, "--expect-colour", "181617").getHexValue32()))
                .withAlpha(1.0f);
        const auto at = juce::StringArray::fromTokens(argumentAfter(args, "--at", "12,12"), ",", "");
        point = { at[0].getIntValue(), at[1].getIntValue() };
        expectedColour = expected;
        tolerance = argumentAfter(args, "--tolerance", "0").getIntValue();
        const int openings = argumentAfter(args, "--openings", "3").getIntValue();
        const double roughSeconds = argumentAfter(args, "--rough", "0").getDoubleValue();

        if (args.contains("--hold"))
        {
            runner.then("open the editor", [this] { openEditor(); });
            runner.waitFor(
                "the page shows", [this] { return pageShows(); },
                argumentAfter(args, "--page-wait", "30000").getIntValue());
            runner.then("say so", [] { std::cout << "editor open" << std::endl; });
            runner.waitFor(
                "the end from outside (an hour at most)", [] { return false; }, 3600 * 1000);
            runner.run([this](bool passed, const juce::String& failed) { finish(passed, failed); });
            return;
        }

        for (int opening = 1; opening <= openings; ++opening)
        {
            runner.then("open the editor, time " + juce::String(opening), [this] { openEditor(); });
            runner.waitFor("the editor opens at the page's size", [this] { return editorAtPageSize(); });
            runner.waitFor("the page shows", [this] { return pageShows(); });
            if (opening == 1 && args.contains("--screenshot"))
            {
                const auto file = argumentAfter(args, "--screenshot", "plugin.png");
                runner.waitFor("the screenshot is written",
                               [this, file] {
                                   return saveWindowScreenshot(
                                       *window->editor, juce::File::getCurrentWorkingDirectory().getChildFile(file));
                               });
            }
            runner.then("close the editor", [this] { window.reset(); });
        }
        if (roughSeconds > 0.0)
            addRoughSteps(roughSeconds);
        runner.waitFor("the audio kept running",
                       [this, before = std::int64_t(-1)]() mutable
                       {
                           if (before < 0)
                               before = pump->blocksProcessed();
                           return pump->blocksProcessed() > before + 5;
                       });
        runner.then("report",
                    [this]
                    {
                        std::cout << pump->blocksProcessed() << " audio blocks, longest " << pump->longestBlockMs()
                                  << " ms" << (pump->isRealtime() ? " (real-time thread)" : " (ordinary thread)")
                                  << std::endl;
                    });
        runner.waitFor(
            "every output sample was finite", [this] { return pump->allOutputFinite(); }, 0);

        runner.run([this](bool passed, const juce::String& failed) { finish(passed, failed); });
    }

private:
    void openEditor() { window = std::make_unique<PluginWindow>(instance->createEditorIfNeeded()); }

    bool editorAtPageSize() const
    {
        return window != nullptr && window->editor != nullptr && window->editor->getWidth() == 1000 &&
               window->editor->getHeight() == 494;
    }

    bool pageShows()
    {
        const auto seen = window != nullptr ? screenColourAt(*window->editor, point) : std::nullopt;
        lastSeen = seen ? seen->toDisplayString(false) : "nothing";
        return seen && std::abs(seen->getRed() - expectedColour.getRed()) <= tolerance &&
               std::abs(seen->getGreen() - expectedColour.getGreen()) <= tolerance &&
               std::abs(seen->getBlue() - expectedColour.getBlue()) <= tolerance;
    }

    // What a busy session does to a plug-in whose editor is open, from the
    // message thread, one round per tick of the runner (about 15 ms).
    void addRoughSteps(double seconds)
    {
        runner.then("open the editor for the rough part", [this] { openEditor(); });
        runner.waitFor("the page shows before the rough part", [this] { return pageShows(); });
        const auto length = static_cast<juce::uint32>(seconds * 1000.0);
        runner.add({ "automation, states, programs, bypass and reopening for " + juce::String(seconds) + " s",
                     [this, length] { roughUntil = juce::Time::getMillisecondCounter() + length; },
                     [this]
                     {
                         roughRound();
                         return juce::Time::getMillisecondCounter() > roughUntil || !pump->allOutputFinite();
                     },
                     static_cast<int>(length) + 30000 });
        runner.waitFor("the editor is open at the page's size after the rough part",
                       [this]
                       {
                           if (window == nullptr)
                               openEditor();
                           return editorAtPageSize();
                       });
        runner.waitFor("the page shows after the rough part", [this] { return pageShows(); });
        runner.then("report the rough part",
                    [this]
                    {
                        std::cout << "rough part: " << roughRounds << " rounds, " << parameterMoves
                                  << " parameter moves, " << stateRestores << " state restores, " << programChanges
                                  << " program changes, " << bypassSwitches << " bypass switches, " << reopenings
                                  << " reopenings" << std::endl;
                    });
    }

    void roughRound()
    {
        ++roughRounds;
        auto params = instance->getParameters();
        for (int m = random.nextInt(5); m > 0 && !params.isEmpty(); --m)
        {
            auto* p = params[random.nextInt(params.size())];
            if (p == instance->getBypassParameter())
                continue;
            p->beginChangeGesture();
            p->setValueNotifyingHost(random.nextInt(4) == 0 ? (random.nextBool() ? 0.0f : 1.0f) : random.nextFloat());
            p->endChangeGesture();
            ++parameterMoves;
        }
        if (roughRounds % 23 == 0)
        {
            juce::MemoryBlock state;
            instance->getStateInformation(state);
            instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            ++stateRestores;
        }
        if (roughRounds % 37 == 0 && instance->getNumPrograms() > 1)
        {
            instance->setCurrentProgram(random.nextInt(instance->getNumPrograms()));
            ++programChanges;
        }
        if (roughRounds % 51 == 0)
            if (auto* bypass = instance->getBypassParameter())
            {
                bypass->setValueNotifyingHost(bypass->getValue() >= 0.5f ? 0.0f : 1.0f);
                ++bypassSwitches;
            }
        // Closed and opened again, sometimes before the page has loaded.
        if (roughRounds % 97 == 0)
        {
            window.reset();
            openEditor();
            ++reopenings;
        }
    }

    void finish(bool passed, const juce::String& failed)
    {
        if (std::exchange(finished, true))
            return;
        if (passed)
            std::cout << "PASSED" << std::endl;
        else
            std::cout << "FAILED at: " << failed << " (colour seen: " << lastSeen << ")" << std::endl;
        window.reset();
        pump.reset();
        instance.reset();
        finishGuiTest(passed);
    }

    juce::StringArray args;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<AudioPump> pump;
    std::unique_ptr<PluginWindow> window;
    StepRunner runner;
    juce::String lastSeen;
    juce::Point<int> point;
    juce::Colour expectedColour;
    int tolerance = 0;
    juce::Random random { 20261213 };
    juce::uint32 roughUntil = 0;
    int roughRounds = 0, parameterMoves = 0, stateRestores = 0, programChanges = 0, bypassSwitches = 0, reopenings = 0;
    bool finished = false;
};

} // namespace

int main(int argc, char* argv[])
{
    return runGuiTest<Session>(argc, argv);
}
