// The built plug-in as a host loads it: opens the VST3 or LV2 bundle through
// JUCE's plug-in hosting, runs audio through it on a real-time thread, opens
// its editor in a window and waits until the page shows, several times over.
// The page is seen on screen, since a host cannot reach into the plug-in:
// the colour at a point of the editor must become the page's.
//
//   velmora_plugin_window BUNDLE [--openings N] [--expect-colour RRGGBB] [--tolerance T] [--at X,Y]
//                        [--screenshot FILE]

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
        std::unique_ptr<juce::AudioPluginFormat> format;
        if (bundle.getFileExtension() == ".vst3")
            format = std::make_unique<juce::VST3PluginFormat>();
        else if (bundle.getFileExtension() == ".lv2")
            format = std::make_unique<juce::LV2PluginFormat>();
        else
            return finish(false, "not a .vst3 or .lv2 bundle: " + bundle.getFullPathName());

        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile(types, bundle.getFullPathName());
        if (types.isEmpty())
            return finish(false, "no plug-in found in " + bundle.getFullPathName());

        juce::String error;
        instance = format->createInstanceFromDescription(*types[0], 48000.0, 512, error);
        if (instance == nullptr)
            return finish(false, "the plug-in did not load: " + error);
        formatHolder = std::move(format);
        pump = std::make_unique<AudioPump>(*instance, 48000.0, 512);
        std::cout << "loaded " << instance->getName() << " (" << formatHolder->getName() << "), latency "
                  << instance->getLatencySamples() << " samples" << std::endl;

        const auto expected =
            juce::Colour(static_cast<juce::uint32>(argumentAfter(args, "--expect-colour", "181617").getHexValue32()))
                .withAlpha(1.0f);
        const auto at = juce::StringArray::fromTokens(argumentAfter(args, "--at", "12,12"), ",", "");
        const juce::Point<int> point(at[0].getIntValue(), at[1].getIntValue());
        const int openings = argumentAfter(args, "--openings", "3").getIntValue();
        const int tolerance = argumentAfter(args, "--tolerance", "0").getIntValue();

        for (int opening = 1; opening <= openings; ++opening)
        {
            runner.then("open the editor, time " + juce::String(opening),
                        [this] { window = std::make_unique<PluginWindow>(instance->createEditorIfNeeded()); });
            runner.waitFor("the editor opens at the page's size",
                           [this]
                           {
                               return window != nullptr && window->editor != nullptr &&
                                      window->editor->getWidth() == 1000 && window->editor->getHeight() == 494;
                           });
            runner.waitFor("the page shows",
                           [this, point, expected, tolerance]
                           {
                               const auto seen =
                                   window != nullptr ? screenColourAt(*window->editor, point) : std::nullopt;
                               lastSeen = seen ? seen->toDisplayString(false) : "nothing";
                               return seen && std::abs(seen->getRed() - expected.getRed()) <= tolerance &&
                                      std::abs(seen->getGreen() - expected.getGreen()) <= tolerance &&
                                      std::abs(seen->getBlue() - expected.getBlue()) <= tolerance;
                           });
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

        runner.run([this](bool passed, const juce::String& failed) { finish(passed, failed); });
    }

private:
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
    std::unique_ptr<juce::AudioPluginFormat> formatHolder;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<AudioPump> pump;
    std::unique_ptr<PluginWindow> window;
    StepRunner runner;
    juce::String lastSeen;
    bool finished = false;
};

} // namespace

int main(int argc, char* argv[])
{
    return runGuiTest<Session>(argc, argv);
}
