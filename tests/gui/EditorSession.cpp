// The real editor in a real window: the web view starts, loads the embedded
// page through the resource provider and talks to the processor both ways,
// while a thread plays the host's audio callback. Run under a display with a
// window manager (run-with-display.sh). Exits 0 when every step held.
//
//   velmora_editor_session bridge [--screenshot FILE] [--expect-title TEXT]
//   velmora_editor_session reopen [--cycles N]
//   velmora_editor_session no-web-engine [--screenshot FILE]
//   velmora_editor_session controls [--screenshot FILE] (real keys and right-clicks on the page)
//   velmora_editor_session screen --screenshot FILE     (the whole screen, as it is)
//   velmora_editor_session hold [--seconds N] [--script JS]  (open for a while, to measure from outside)
//   velmora_editor_session confinement   (only our page shows, and only it reaches the plug-in)
//   velmora_editor_session helper-dies   (the web view's process dies; the editor lives on)
//   velmora_editor_session host-window --title TEXT [--cycles N] [--screenshot FILE]
//       (another program's window with the editor in it, at the top: ADVANCED
//       opened and closed by real clicks; the window must grow and come back)
//   velmora_editor_session preset-for-tool --tool VELMORA [--screenshot FILE]
//       (the page's Save As keeps a user preset that the command-line tool
//       then renders with)

#include "PluginProcessor.h"
#include "editor/VelmoraEditor.h"
#include "editor/window/KeyboardFocus.h"
#include "support/AudioPump.h"
#include "support/GuiTestApp.h"
#include "support/JsProbe.h"
#include "support/ProcessMemory.h"
#include "support/StepRunner.h"
#include "support/X11Probe.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <iostream>
#include <utility>

namespace
{
// A top-level window holding the editor, as a host's plug-in window does.
class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow(juce::AudioProcessorEditor* editor) :
        juce::DocumentWindow("VELMORA", juce::Colours::black, 0, false),
        velmoraEditor(dynamic_cast<VelmoraEditor*>(editor))
    {
        // The window gets its size before it goes on the desktop, so the
        // window manager never sees (and reports back) a provisional one.
        setUsingNativeTitleBar(true);
        setContentOwned(editor, true);
        setResizable(true, false);
        setTopLeftPosition(40, 40);
        addToDesktop();
        setVisible(true);
    }

    // What the host's own window is handed: the keys the page passes on.
    bool keyPressed(const juce::KeyPress& key) override
    {
        keysReceived.add(key.getTextDescription());
        return true;
    }

    VelmoraEditor* const velmoraEditor;
    juce::StringArray keysReceived;
};

// A host that offers its own menu for every parameter (automation, MIDI
// learn), and records where it was asked to show one.
struct MenuOfferingHost final : juce::AudioProcessorEditorHostContext
{
    struct Menu final : juce::HostProvidedContextMenu
    {
        Menu(const MenuOfferingHost& h, const juce::AudioProcessorParameter* p) : host(h), parameter(p) {}
        juce::PopupMenu getEquivalentPopupMenu() const override { return {}; }
        void showNativeMenu(juce::Point<int> at) const override
        {
            host.shown.push_back({ parameter != nullptr ? parameter->getName(64) : juce::String(), at });
        }
        const MenuOfferingHost& host;
        const juce::AudioProcessorParameter* parameter;
    };

    std::unique_ptr<juce::HostProvidedContextMenu>
    getContextMenuForParameter(const juce::AudioProcessorParameter* p) const override
    {
        return std::make_unique<Menu>(*this, p);
    }

    mutable std::vector<std::pair<juce::String, juce::Point<int>>> shown;
};

// Whether the keyboard is in a window inside the component's own window that
// another X client made: the web view's, once it has taken the keyboard.
bool keyboardIsInEmbeddedClient(juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;
    const auto own = static_cast<unsigned long>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));
    const auto focus = static_cast<unsigned long>(inputFocusWindow());
    // Every client's windows share the bits above the server's id mask.
    constexpr unsigned long kClientBits = ~0x1fffffUL;
    return focus != 0 && (focus & kClientBits) != (own & kClientBits) && korvane::isWindowWithin(focus, own);
}

juce::String argumentAfter(const juce::StringArray& args, const juce::String& flag, const juce::String& fallback)
{
    const auto i = args.indexOf(flag);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// Runs `then` in the open preset list once the Tape & Lo-Fi folder shows,
// choosing the folder first when another one does; `row(name)` finds a row.
juce::String inTapeFolder(const juce::String& then)
{
    return "(() => { const row = (name) => [...document.querySelectorAll('[role=option]')]"
           ".find(o => o.textContent.endsWith(name)); "
           "const folder = row('Tape & Lo-Fi'); if (!folder) return false; "
           "if (folder.getAttribute('aria-selected') !== 'true') { folder.click(); return false; } "
           "return " +
           then + "; })()";
}

// The preset the open list shows as loaded (in the Tape & Lo-Fi folder).
juce::String checkedPresetIs(const juce::String& name)
{
    return inTapeFolder("JSON.stringify([...document.querySelectorAll('[aria-label=Presets] [aria-selected=true]')]"
                        ".map(e => e.textContent)) === JSON.stringify(['\\u2713" +
                        name + "'])");
}

// The editor's page is there (not the blank one a web view starts with), and
// so is the bridge object the framework injects.
juce::String pageReady()
{
#if VELMORA_WEB_DEV_SERVER
    const juce::String pageRoot = "http://127.0.0.1:5173/"; // a build that shows the development server's page
#else
    const auto pageRoot = juce::WebBrowserComponent::getResourceProviderRoot();
#endif
    return "location.href.startsWith(" + pageRoot.quoted('\'') +
           ") && document.readyState === 'complete' && typeof window.__JUCE__ === 'object' && "
           "typeof window.__JUCE__.backend === 'object'";
}

// What another page could send through the web view's native channel, with
// or without the framework's script: a request as the page's glue words it.
juce::String rawRequest(const juce::String& eventId, const juce::String& payloadJson)
{
    return "(() => { const h = window.webkit && window.webkit.messageHandlers && "
           "window.webkit.messageHandlers.__JUCE__; if (!h) return 'no channel'; "
           "h.postMessage(JSON.stringify({ eventId: " +
           eventId.quoted('\'') + ", payload: " + payloadJson + " })); return 'sent'; })()";
}

// The child of this process that runs the web view, or 0.
pid_t webViewHelper()
{
    for (const auto& entry :
         juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();
        const auto stat = entry.getFile().getChildFile("stat").loadFileAsString();
        const auto afterName = stat.fromLastOccurrenceOf(")", false, false);
        // " state parent ..."
        const auto parent = juce::StringArray::fromTokens(afterName, " ", "")[2].getIntValue();
        if (pid <= 0 || parent != getpid())
            continue;
        // The arguments are separated by NULs, which would end a String early.
        juce::MemoryBlock arguments;
        entry.getFile().getChildFile("cmdline").loadFileAsData(arguments);
        for (size_t i = 0; i < arguments.getSize(); ++i)
            if (arguments[i] == 0)
                arguments[i] = ' ';
        if (arguments.toString().contains("--juce-gtkwebkitfork-child"))
            return pid;
    }
    return 0;
}

// A process that has ended, reaped or not.
bool hasEnded(pid_t pid)
{
    const auto stat = juce::File("/proc/" + juce::String(pid) + "/stat").loadFileAsString();
    const auto state = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", "")[1];
    return stat.isEmpty() || state == "Z" || state == "X";
}

// A quarter-second tone at -12 dBFS and then nothing, so what follows its end
// in a render is the plug-in's own tail.
bool writeToneBurst(const juce::File& wav)
{
    constexpr double kRate = 48000.0;
    juce::AudioBuffer<float> tone(2, static_cast<int>(kRate / 4));
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            tone.setSample(channel, i,
                           0.25f *
                               static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * 440.0 * i / kRate)));
    juce::WavAudioFormat format;
    auto stream = std::make_unique<juce::FileOutputStream>(wav);
    if (!stream->openedOk())
        return false;
    // 32 bits in a WAV are floating point.
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream.get(), kRate, 2, 32, {}, 0));
    if (writer != nullptr)
        stream.release();
    return writer != nullptr && writer->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples());
}

// The loudest sample of a render between two times, in dBFS; -inf for a file
// that cannot be read or is shorter.
double peakDecibels(const juce::File& wav, double fromSeconds, double toSeconds)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(wav.createInputStream().release(), true));
    if (reader == nullptr)
        return -std::numeric_limits<double>::infinity();
    const auto from = static_cast<juce::int64>(fromSeconds * reader->sampleRate);
    const auto to = std::min(reader->lengthInSamples, static_cast<juce::int64>(toSeconds * reader->sampleRate));
    if (to <= from)
        return -std::numeric_limits<double>::infinity();
    juce::AudioBuffer<float> part(static_cast<int>(reader->numChannels), static_cast<int>(to - from));
    reader->read(&part, 0, part.getNumSamples(), from, true, true);
    return juce::Decibels::gainToDecibels(static_cast<double>(part.getMagnitude(0, part.getNumSamples())), -400.0);
}

class Session
{
public:
    static constexpr const char* kName = "velmora_editor_session";
    static juce::StringArray defaultArguments() { return { "bridge" }; }

    explicit Session(const juce::StringArray& arguments) : args(arguments) {}

    void start()
    {
        const auto mode = args[0];
        if (mode == "bridge")
            bridge();
        else if (mode == "reopen")
            reopen(argumentAfter(args, "--cycles", "50").getIntValue());
        else if (mode == "no-web-engine")
            noWebEngine();
        else if (mode == "controls")
            controls();
        else if (mode == "hold")
            hold(argumentAfter(args, "--seconds", "10").getIntValue());
        else if (mode == "screen")
            screen(argumentAfter(args, "--screenshot", "screen.png"));
        else if (mode == "confinement")
            confinement();
        else if (mode == "helper-dies")
            helperDies();
        else if (mode == "preset-for-tool")
            presetForTool(juce::File(argumentAfter(args, "--tool", {})));
        else if (mode == "host-window")
            hostWindowFollowsThePanel(argumentAfter(args, "--title", "VELMORA"),
                                      argumentAfter(args, "--cycles", "2").getIntValue());
        else
            return finish(false, "unknown mode '" + mode + "'");

        if (!finished)
            runner.run([this](bool passed, const juce::String& failed) { finish(passed, failed); });
    }

private:
    // The open editor, or null between openings.
    VelmoraEditor* editor()
    {
        if (hostedEditor != nullptr)
            return hostedEditor.get();
        return window != nullptr ? window->velmoraEditor : nullptr;
    }
    MenuOfferingHost menuHost;
    korvane::SafeWebBrowser* browser() { return editor() != nullptr ? editor()->getBrowser() : nullptr; }

    // Runs script in the page, when there is one.
    void inPage(const juce::String& script)
    {
        if (auto* b = browser())
            b->evaluateJavascript(script);
    }

    // A step that writes a picture of the editor's window to `shot`.
    void screenshotOfTheEditor(const juce::String& shot)
    {
        runner.waitFor("the screenshot is written",
                       [this, shot]
                       {
                           return editor() != nullptr &&
                                  saveWindowScreenshot(*editor(),
                                                       juce::File::getCurrentWorkingDirectory().getChildFile(shot));
                       });
    }

    void openWindow()
    {
        openedAtMs = juce::Time::currentTimeMillis();
        window = std::make_unique<EditorWindow>(processor.createEditorIfNeeded());
    }

    void bridge()
    {
        runner.then("open the editor", [this] { openWindow(); });
        runner.waitFor("the page loads", [this] { return probe.isTrue(browser(), pageReady()); });

        const auto title = argumentAfter(args, "--expect-title", "VELMORA - WebUI not built");
        runner.waitFor("the page is the expected one",
                       [this, title] { return probe.isTrue(browser(), "document.title === " + title.quoted('\'')); });

        runner.waitFor("the page has the initialisation data",
                       [this]
                       {
                           return probe.isTrue(browser(), R"js((() => {
                const d = window.__JUCE__.initialisationData;
                return d.presetNames[0].length === 23 && d.presetNames[0][0] === 'Default'
                    && d.presetFolders[0].length === 23 && d.presetIndex[0] === 0
                    && d.paramIndices[0].mix === 0 && d.paramIndices[0].char_order === 30
                    && d.__juce__sliders.length === 31 && d.__juce__sliders.includes('hpf_freq')
                    && d.pluginVersion[0] === '1.0.0' && d.buildChannel[0] === 'stable'
                    && d.advancedOpen[0] === false && typeof d.systemDpr[0] === 'number';
            })())js");
                       });

        runner.then("listen to the editor's events",
                    [this]
                    {
                        inPage(R"js(
                window.__t = { meters: 0, last: null, events: [], expanse: null };
                const b = window.__JUCE__.backend;
                b.addEventListener('meters', m => { window.__t.meters++; window.__t.last = m; });
                b.addEventListener('hissChanged', v => window.__t.events.push(['hissChanged', v]));
                b.addEventListener('presetChanged', v => window.__t.events.push(['presetChanged', v]));
                b.addEventListener('__juce__sliderexpanse', e => {
                    if (e.eventType === 'valueChanged') window.__t.expanse = e.value; });
                true;)js");
                    });

        runner.waitFor("meters arrive with the audio's levels and 60 bands",
                       [this]
                       {
                           return probe.isTrue(browser(),
                                               "window.__t.meters >= 10 && window.__t.last.spectrum.length === 60 && "
                                               "window.__t.last.outL > 0 && window.__t.last.inRms > 0");
                       });

        runner.then("the page moves Dimension through its relay",
                    [this]
                    {
                        inPage("window.__JUCE__.backend.emitEvent('__juce__sliderdimension', "
                               "{ eventType: 'valueChanged', value: 3.25 }); true;");
                    });
        runner.waitFor(
            "the parameter follows the page",
            [this] { return std::abs(processor.apvts.getRawParameterValue("dimension")->load() - 3.25f) < 1.0e-4f; });

        runner.then("the host moves Expanse",
                    [this]
                    {
                        auto* expanse = processor.apvts.getParameter("expanse");
                        expanse->setValueNotifyingHost(expanse->convertTo0to1(12.5f));
                    });
        runner.waitFor("the page hears the new value",
                       [this] { return probe.isTrue(browser(), "Math.abs(window.__t.expanse - 12.5) < 1e-4"); });

        runner.waitFor("the page shows the main panel with its nine knobs",
                       [this]
                       {
                           return probe.isTrue(browser(), "document.querySelector('.main-card') !== null && "
                                                          "document.querySelectorAll('.knob').length === 9");
                       });
        runner.waitFor("its knob shows what automation set",
                       [this]
                       {
                           return probe.isTrue(browser(),
                                               "[...document.querySelectorAll('.knob')].some(k => "
                                               "k.textContent.includes('EXPANSE') && k.textContent.includes('12s'))");
                       });
        runner.waitFor("the panel's first frame is known",
                       [this]
                       {
                           return probe.isTrue(browser(), R"js((() => {
                const p = performance.getEntriesByName('velmora:panel-shown')[0];
                window.__firstPaint = p ? performance.timeOrigin + p.startTime : null;
                return window.__firstPaint !== null;
            })())js");
                       });
        runner.then(
            "report when the panel showed",
            [this]
            {
                if (auto* b = browser())
                    b->evaluateJavascript(
                        "(() => { const n = performance.getEntriesByType('navigation')[0]; return "
                        "[window.__firstPaint, performance.timeOrigin, n ? n.responseEnd : -1, "
                        "n ? n.domContentLoadedEventEnd : -1, n ? n.loadEventEnd : -1, "
                        "performance.getEntriesByType('resource').map(e => e.name.split('/').pop().slice(0, 12) "
                        "+ ' ' + Math.round(e.startTime) + '-' + Math.round(e.responseEnd)).join(', ')]; })()",
                        [opened = openedAtMs](juce::WebBrowserComponent::EvaluationResult r)
                        {
                            const auto* v = r.getResult();
                            if (v == nullptr || !v->isArray() || v->size() < 5)
                                return;
                            const auto at = [&](int i) { return static_cast<double>((*v)[i]); };
                            std::cout << "panel shown " << at(0) - static_cast<double>(opened)
                                      << " ms after the editor opened (navigation began at "
                                      << at(1) - static_cast<double>(opened) << " ms; then response " << at(2)
                                      << ", DOM ready " << at(3) << ", loaded " << at(4) << " ms after it; "
                                      << (*v)[5].toString() << ")" << std::endl;
                        });
            });

        runner.then("the user drags Drive up on the page",
                    [this]
                    {
                        inPage(R"js((() => {
                const knob = document.querySelector('.rotary-knob[aria-label="DRIVE"]');
                const r = knob.getBoundingClientRect();
                const x = r.x + r.width / 2, y = r.y + r.height / 2;
                const at = (type, to, buttons) => knob.dispatchEvent(new PointerEvent(type,
                    { bubbles: true, pointerId: 7, button: 0, buttons, clientX: x, clientY: to }));
                at('pointerdown', y, 1);
                for (let dy = 10; dy <= 50; dy += 10) at('pointermove', y - dy, 1);
                at('pointerup', y - 50, 0);
                return true;
            })())js");
                    });
        runner.waitFor("the host parameter follows the knob",
                       [this]
                       {
                           // 50 pixels up at scale 1 is a quarter of the travel, from 0.2.
                           return std::abs(processor.apvts.getRawParameterValue("drive")->load() - 0.45f) < 0.002f;
                       });

        runner.then("the page loads preset 3",
                    [this] { inPage("window.__JUCE__.backend.emitEvent('loadPreset', 3); true;"); });
        runner.waitFor("hissChanged, then presetChanged, come back",
                       [this]
                       {
                           return processor.presetIndex == 3 &&
                                  probe.isTrue(browser(),
                                               "JSON.stringify(window.__t.events) === "
                                               "JSON.stringify([['hissChanged', true], ['presetChanged', 3]])");
                       });

        // Each click lets the page render before the next, as a user's would.
        // A list that opens under the resting mouse pointer may show the
        // hovered folder instead: the folder is chosen again until the
        // preset is there.
        runner.then("the user opens the preset list",
                    [this] { inPage("document.querySelector('.preset-name').click(); true;"); });
        // The click closes the list, so an answer lost on the way back must
        // not make the question repeat: the processor's state ends the step.
        runner.waitFor("and chooses Cassette Haze in the Tape & Lo-Fi folder, which the processor loads",
                       [this]
                       {
                           if (processor.presetIndex == 14)
                               return std::abs(processor.apvts.getRawParameterValue("expanse")->load() - 1.02f) < 0.01f;
                           probe.isTrue(browser(), inTapeFolder("row('Cassette Haze').click(), true"));
                           return false;
                       });
        runner.then("the list is opened again",
                    [this] { inPage("document.querySelector('.preset-name').click(); true;"); });
        runner.waitFor("its check mark is on Cassette Haze",
                       [this] { return probe.isTrue(browser(), checkedPresetIs("Cassette Haze")); });
        runner.then("the host side loads Diamonds",
                    [this]
                    {
                        if (auto* e = editor())
                            e->handlePageRequest("loadPreset", 15);
                    });
        runner.waitFor("the check mark follows", [this]
                       { return processor.presetIndex == 15 && probe.isTrue(browser(), checkedPresetIs("Diamonds")); });
        runner.then("Escape closes the list",
                    [this] { inPage("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); true;"); });
        runner.waitFor("the list is closed",
                       [this] { return probe.isTrue(browser(), "document.querySelector('.preset-list') === null"); });
        runner.then("the host's program menu chooses Mariana Trench", [this] { processor.setCurrentProgram(5); });
        runner.waitFor("the page names it",
                       [this]
                       {
                           return processor.presetIndex == 5 &&
                                  probe.isTrue(browser(), "document.querySelector('.preset-name').textContent.trim() "
                                                          "=== 'Mariana Trench'");
                       });

        // The user has gone on to another program's window: the page's
        // hand-back must not take the keyboard from it.
        runner.then("another program's window opens",
                    [this]
                    {
                        otherWindow =
                            std::make_unique<juce::DocumentWindow>("another program", juce::Colours::grey, 0, true);
                        otherWindow->setUsingNativeTitleBar(true);
                        otherWindow->setBounds(1200, 100, 300, 200);
                        otherWindow->setVisible(true);
                    });
        runner.waitFor("and has the keyboard",
                       [this]
                       {
                           if (otherWindow == nullptr || !otherWindow->isShowing())
                               return false;
                           focusWindow(*otherWindow);
                           return inputFocusWindow() == nativeWindowOf(*otherWindow);
                       });
        runner.then("the page hands the keyboard back",
                    [this] { inPage("window.__JUCE__.backend.emitEvent('releaseKeyboardToHost', {}); true;"); });
        runner.waitFor("the editor has handled it", [this] { return probe.isTrue(browser(), "'handled' !== ''"); });
        runner.waitFor("the other program keeps the keyboard",
                       [this] { return otherWindow != nullptr && inputFocusWindow() == nativeWindowOf(*otherWindow); });
        runner.then("the other program closes", [this] { otherWindow.reset(); });

        // The keyboard is in the page's web view: the hand-back gives it to
        // the window around the editor.
        runner.waitFor("the keyboard is in the web view",
                       [this]
                       {
                           if (editor() == nullptr)
                               return false;
                           const auto inside = focusWindowInside(*editor());
                           return inside != 0 && inputFocusWindow() == inside;
                       });
        runner.then("the page hands the keyboard back again",
                    [this] { inPage("window.__JUCE__.backend.emitEvent('releaseKeyboardToHost', {}); true;"); });
        runner.waitFor("the editor's top-level window has it",
                       [this] { return editor() != nullptr && inputFocusWindow() == nativeWindowOf(*editor()); });

        runner.then("the page opens the advanced panel",
                    [this] { inPage("window.__JUCE__.backend.emitEvent('setEditorDesignHeight', 794); true;"); });
        runner.waitFor("the window follows at the page's aspect ratio",
                       [this]
                       {
                           auto* e = editor();
                           return processor.advancedOpen && e != nullptr && e->getWidth() == 1000 &&
                                  e->getHeight() == 794;
                       });

        const auto shot = argumentAfter(args, "--screenshot", {});
        if (shot.isNotEmpty())
        {
            // The panel closes again so the picture shows the page's usual size.
            runner.then("back to the closed height",
                        [this] { inPage("window.__JUCE__.backend.emitEvent('setEditorDesignHeight', 494); true;"); });
            runner.waitFor("the window is 1000 x 494",
                           [this] { return editor() != nullptr && editor()->getHeight() == 494; });
            runner.waitFor(
                "the page shows at the new size",
                [this] { return probe.isTrue(browser(), "window.innerWidth === 1000 && window.innerHeight === 494"); });
            screenshotOfTheEditor(shot);
        }
    }

    // The page's controls under real input (XTest): keys reach a focused
    // knob, a key the page has no use for reaches the host's window, and a
    // right-click opens the host's menu for the parameter, or the page's own.
    void controls()
    {
        runner.then("open the editor", [this] { openWindow(); });
        runner.waitFor("the page loads", [this] { return probe.isTrue(browser(), pageReady()); });
        runner.waitFor("its knobs show",
                       [this] { return probe.isTrue(browser(), "document.querySelectorAll('.knob').length === 9"); });
        // As a user does: a click on Drive gives it the page's focus, and the
        // web view the keyboard.
        runner.waitFor("the window has the keyboard, as one the user works in does",
                       [this]
                       {
                           if (window == nullptr)
                               return false;
                           focusWindow(*window);
                           return inputFocusWindow() == nativeWindowOf(*window);
                       });
        runner.waitFor("the user clicks Drive: it has the page's focus, and the web view the keyboard",
                       [this] { return clickedUntilItHasTheKeyboard("DRIVE"); });
        const auto driveIs = [this](float value)
        { return std::abs(processor.apvts.getRawParameterValue("drive")->load() - value) < 0.0015f; };
        runner.then("the user presses Up", [] { pressKey(0xff52); });
        runner.waitFor("Drive goes up a step", [driveIs] { return driveIs(0.21f); });
        runner.then("then Page Up", [] { pressKey(0xff55); });
        runner.waitFor("Drive goes up a coarse step", [driveIs] { return driveIs(0.31f); });
        runner.then("then Shift+Down", [] { pressKey(0xff54, true); });
        runner.waitFor("Drive goes down a fine step", [driveIs] { return driveIs(0.309f); });
        runner.then("then a key the page has no use for", [] { pressKey('q'); });
        runner.waitFor("the host's window has the keyboard and the key",
                       [this]
                       {
                           return window != nullptr && inputFocusWindow() == nativeWindowOf(*window) &&
                                  window->keysReceived.joinIntoString(" ").containsIgnoreCase("q");
                       });
        runner.then("the page was left alone",
                    [this, driveIs]
                    {
                        if (!driveIs(0.309f))
                            finish(false, "the key moved Drive");
                    });

        // Right-click on Dream: with no menu from the host, the page's own.
        const auto dreamOnScreen = [this] { return knobOnScreen("DREAM"); };
        runner.waitFor("the user right-clicks Dream",
                       [dreamOnScreen]
                       {
                           const auto at = dreamOnScreen();
                           return at && clickAt(*at, 3);
                       });
        runner.waitFor("the page shows its own menu for it",
                       [this]
                       {
                           return probe.isTrue(browser(), "(document.querySelector('.parameter-menu-title')?."
                                                          "textContent ?? '').startsWith('DREAM')");
                       });
        runner.then("Escape closes it", [] { pressKey(0xff1b); });
        runner.waitFor("the menu is gone", [this]
                       { return probe.isTrue(browser(), "document.querySelector('.parameter-menu') === null"); });

        // The same with a host that offers its menus.
        runner.then("the host offers menus",
                    [this]
                    {
                        if (auto* e = editor())
                            e->setHostContext(&menuHost);
                    });
        runner.waitFor("the user right-clicks Dream again",
                       [dreamOnScreen]
                       {
                           const auto at = dreamOnScreen();
                           return at && clickAt(*at, 3);
                       });
        runner.waitFor("the host shows its menu for Dream where the pointer is",
                       [this, dreamOnScreen]
                       {
                           const auto at = dreamOnScreen();
                           return at && editor() != nullptr && menuHost.shown.size() == 1 &&
                                  menuHost.shown[0].first == "Dream" &&
                                  menuHost.shown[0].second.getDistanceFrom(*at - editor()->getScreenPosition()) <= 1;
                       });
        runner.waitFor("and the page shows none of its own", [this]
                       { return probe.isTrue(browser(), "document.querySelector('.parameter-menu') === null"); });
        runner.then("the host's menu goes with the editor",
                    [this]
                    {
                        if (auto* e = editor())
                            e->setHostContext(nullptr);
                    });

        // In a host's own window, another program's: the key reaches it as a
        // key typed there would.
        runner.then("a host opens the editor in its own window",
                    [this]
                    {
                        window.reset();
                        hostWindow = std::make_unique<ForeignWindow>(juce::Rectangle<int>(80, 80, 1000, 494));
                        hostedEditor.reset(dynamic_cast<VelmoraEditor*>(processor.createEditorIfNeeded()));
                        hostedEditor->addToDesktop(0, hostWindow->nativeHandle());
                        hostedEditor->setVisible(true);
                    });
        runner.waitFor("the page loads there",
                       [this]
                       {
                           return probe.isTrue(browser(), pageReady() + " && document.querySelectorAll('.knob')"
                                                                        ".length === 9");
                       });
        runner.waitFor("the host's window has the keyboard",
                       [this]
                       {
                           if (hostWindow == nullptr)
                               return false;
                           focusNativeWindow(hostWindow->window());
                           return inputFocusWindow() == hostWindow->window();
                       });
        runner.waitFor("the user clicks Drive there: it has the focus, and the web view the keyboard",
                       [this] { return clickedUntilItHasTheKeyboard("DRIVE"); });
        runner.then("the user presses a key the page has no use for", [] { pressKey('q'); });
        runner.waitFor("the host's window has the keyboard and the key",
                       [this]
                       {
                           if (hostWindow == nullptr)
                               return false;
                           hostKeys.addArray(hostWindow->takeKeyPresses());
                           return inputFocusWindow() == hostWindow->window() && hostKeys.contains('q');
                       });
        runner.then("the host closes the editor",
                    [this]
                    {
                        hostedEditor.reset();
                        hostWindow.reset();
                    });

        // The smallest window with the advanced panel open, for a look at
        // the readouts and the panel's controls in this web engine.
        const auto shot = argumentAfter(args, "--screenshot", {});
        if (shot.isEmpty())
            return;
        runner.then("the editor opens again in a window of its own", [this] { openWindow(); });
        runner.waitFor("the page loads", [this] { return probe.isTrue(browser(), pageReady()); });
        runner.waitFor("the user opens the advanced panel",
                       [this]
                       {
                           return probe.isTrue(browser(),
                                               "(() => { const b = document.querySelector("
                                               "'.advanced-button'); if (b) b.click(); return b !== null; })()");
                       });
        runner.waitFor("the window follows", [this] { return editor() != nullptr && editor()->getHeight() == 794; });
        runner.then("and makes the window as small as it goes",
                    [this]
                    {
                        if (auto* e = editor())
                            e->setSize(650, 516);
                    });
        runner.waitFor("the page shows at that size",
                       [this]
                       {
                           return probe.isTrue(browser(), "window.innerWidth === 650 && "
                                                          "document.querySelectorAll('.knob').length === 19 && "
                                                          "Math.abs(document.querySelector('.stage-content')"
                                                          ".getBoundingClientRect().width - 650) < 1");
                       });
        runner.then("the page paints two frames at that size",
                    [this]
                    {
                        inPage("window.__painted = false; requestAnimationFrame(() => requestAnimationFrame(() => "
                               "window.__painted = true)); true;");
                    });
        runner.waitFor("they are painted", [this] { return probe.isTrue(browser(), "window.__painted === true"); });
        // The web view's process puts them on the screen a little later.
        runner.waitFor("the screen shows the small page, and the screenshot is written",
                       [this, shot, since = juce::uint32(0)]() mutable
                       {
                           const auto now = juce::Time::getMillisecondCounter();
                           if (since == 0)
                               since = now;
                           return now - since > 500 && editor() != nullptr &&
                                  saveWindowScreenshot(*editor(),
                                                       juce::File::getCurrentWorkingDirectory().getChildFile(shot));
                       });
    }

    // Clicks the knob, again each second, as a user would whose click did not
    // take (a window manager may still be giving the window the keyboard),
    // until the web view has the keyboard and the knob the page's focus.
    bool clickedUntilItHasTheKeyboard(const juce::String& label)
    {
        if (editor() != nullptr && keyboardIsInEmbeddedClient(*editor()))
            return probe.isTrue(browser(),
                                "document.activeElement?.getAttribute('aria-label') === " + label.quoted('\''));
        const auto now = juce::Time::getMillisecondCounter();
        if (now - lastClickMs >= 1000)
            if (const auto at = knobOnScreen(label); at && clickAt(*at, 1))
                lastClickMs = now;
        return false;
    }

    // Where a knob's centre is on the screen, once the page has said.
    std::optional<juce::Point<int>> knobOnScreen(const juce::String& label)
    {
        const auto centre =
            probe.answer(browser(),
                         "(() => { const r = document.querySelector('.rotary-knob[aria-label=\"" + label +
                             "\"]').getBoundingClientRect(); "
                             "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]; })()",
                         [](const juce::var& v) { return v.isArray() && v.size() == 2; });
        if (!centre || editor() == nullptr)
            return std::nullopt;
        const auto origin =
            hostedEditor != nullptr ? screenPositionOf(nativeWindowOf(*hostedEditor)) : editor()->getScreenPosition();
        if (!origin)
            return std::nullopt;
        return *origin + juce::Point<int>((*centre)[0], (*centre)[1]);
    }

    void reopen(int cycles)
    {
        for (int cycle = 1; cycle <= cycles; ++cycle)
        {
            runner.then("open the editor, time " + juce::String(cycle), [this] { openWindow(); });
            runner.waitFor("the page loads", [this] { return probe.isTrue(browser(), pageReady()); });
            runner.then("listen for meters",
                        [this]
                        {
                            inPage("window.__m = 0; window.__JUCE__.backend.addEventListener('meters', () => "
                                   "window.__m++); true;");
                        });
            runner.waitFor("meters arrive", [this] { return probe.isTrue(browser(), "window.__m >= 2"); });
            runner.then("close the editor",
                        [this, cycle, cycles]
                        {
                            window.reset();
                            const auto rss = residentKiB();
                            if (cycle == 1)
                                firstRss = rss;
                            if (cycle == 10)
                                tenthRss = rss;
                            if (cycle == 1 || cycle % 10 == 0 || cycle == cycles)
                                std::cout << "after " << cycle << " openings: resident " << rss / 1024.0 << " MiB, "
                                          << pump.blocksProcessed() << " audio blocks, longest block "
                                          << pump.longestBlockMs() << " ms"
                                          << (pump.isRealtime() ? " (real-time thread)" : " (ordinary thread)")
                                          << std::endl;
                            lastRss = rss;
                        });
        }
        runner.waitFor("the audio kept running",
                       [this, before = std::int64_t(0)]() mutable
                       {
                           if (before == 0)
                               before = pump.blocksProcessed();
                           return pump.blocksProcessed() > before + 5;
                       });
        runner.then("memory does not grow without bound",
                    [this, cycles]
                    {
                        // Later openings may only add a little on top of what the tenth
                        // one held: the caches the first few fill are reused.
                        const long growth = lastRss - (cycles >= 10 ? tenthRss : firstRss);
                        std::cout << "resident memory: " << firstRss / 1024.0 << " MiB after the first opening, "
                                  << tenthRss / 1024.0 << " MiB after the tenth, " << lastRss / 1024.0
                                  << " MiB after the last" << std::endl;
                        if (growth > kAllowedGrowthKiB)
                            finish(false, "resident memory grew by " + juce::String(growth / 1024.0, 1) + " MiB");
                    });
    }

    // Only our page shows, under its content security policy, and only our
    // page reaches the plug-in through the bridge.
    void confinement()
    {
        runner.then("open the editor", [this] { openWindow(); });
        runner.waitFor("the page loads", [this] { return probe.isTrue(browser(), pageReady()); });

        runner.waitFor("the page is read as what it is, HTML in UTF-8",
                       [this]
                       {
                           return probe.isTrue(browser(), "document.contentType === 'text/html' && "
                                                          "document.characterSet === 'UTF-8'");
                       });
        runner.waitFor("the page carries its content security policy, and the web view keeps to it",
                       [this]
                       {
                           return probe.isTrue(browser(), R"js((() => {
                const meta = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
                const script = document.createElement('script');
                script.textContent = 'window.__injected = true';
                document.head.append(script);
                return meta !== null && meta.content.includes("default-src 'self'")
                    && window.__injected === undefined;
            })())js");
                       });
        runner.waitFor("its script, style sheet, fonts and pictures load under it",
                       [this]
                       {
                           return probe.isTrue(browser(), R"js((() => {
                const picture = document.querySelector('.backdrop-picture');
                const card = document.querySelector('.main-card');
                const inter = [...document.fonts].filter(f => f.family.replace(/"/g, '') === 'Inter');
                return document.querySelectorAll('.knob').length === 9
                    && card !== null && getComputedStyle(card).borderRadius === '38px'
                    && picture !== null && picture.complete && picture.naturalWidth > 0
                    && inter.some(f => f.status === 'loaded');
            })())js");
                       });

        // Each navigation is asked of the editor, which turns it away: the
        // page stays ours and keeps working. (WebKit itself stops a juce:
        // page from opening file: addresses before anyone is asked.)
        for (const auto* url :
             { "https://example.com/",
               "data:text/html,<script>window.__JUCE__.backend.emitEvent(%22loadPreset%22,9)</script>",
               "http://127.0.0.1:5173/", "juce://juce.backend.example/" })
        {
            const juce::String target(url);
            runner.add({ "the page tries to go to " + target,
                         [this, target]
                         {
                             refusedBefore = browser() != nullptr ? browser()->refusedNavigations() : 0;
                             inPage("location.href = " + target.quoted('\'') + "; true;");
                         },
                         [this] { return browser() != nullptr && browser()->refusedNavigations() > refusedBefore; },
                         30000 });
            runner.waitFor(
                "and stays on our page",
                [this] { return probe.isTrue(browser(), pageReady() + " && !!document.querySelector('.main-card')"); });
        }
        runner.then("our page asks for preset 4", [this] { inPage(rawRequest("loadPreset", "4")); });
        runner.waitFor("which loads", [this] { return processor.presetIndex == 4; });

        // The blank page is allowed (a web view starts with one), but nothing
        // on it reaches the plug-in.
        runner.then("the view goes to a blank page", [this] { browser()->goToURL("about:blank"); });
        runner.waitFor("it shows the blank page",
                       [this] { return probe.isTrue(browser(), "location.href === 'about:blank'"); });
        runner.waitFor("which asks for preset 7 and moves Dimension through the native channel",
                       [this]
                       {
                           return probe.isTrue(browser(), "(" + rawRequest("loadPreset", "7") + ") === 'sent' && (" +
                                                              rawRequest("__juce__sliderdimension",
                                                                         "{ eventType: 'valueChanged', value: 9.5 }") +
                                                              ") === 'sent'");
                       });
        // The requests went out before the answer came back, on the same
        // channel, so they have been handled (or dropped) by now.
        runner.waitFor("and nothing changes",
                       [this]
                       {
                           return processor.presetIndex == 4 &&
                                  std::abs(processor.apvts.getRawParameterValue("dimension")->load() - 9.5f) > 0.01f;
                       });
        runner.then("the view goes back to our page",
                    [this] { browser()->goToURL(juce::WebBrowserComponent::getResourceProviderRoot()); });
        runner.waitFor("it loads", [this] { return probe.isTrue(browser(), pageReady()); });
        runner.then("the same request from our page", [this] { inPage(rawRequest("loadPreset", "7")); });
        runner.waitFor("loads the preset", [this] { return processor.presetIndex == 7; });

        // A restored state may carry any preset index; the page is told of
        // one in the table.
        runner.then("listen for the page's preset",
                    [this]
                    {
                        inPage("window.__presets = []; window.__JUCE__.backend.addEventListener('presetChanged', "
                               "v => window.__presets.push(v)); true;");
                    });
        runner.waitFor("the listener is there",
                       [this] { return probe.isTrue(browser(), "Array.isArray(window.__presets)"); });
        runner.then("a state with preset index 2147483647 is restored", [this] { processor.presetIndex = INT_MAX; });
        runner.waitFor("the page hears of preset 22",
                       [this] { return probe.isTrue(browser(), "JSON.stringify(window.__presets) === '[22]'"); });
        runner.then("and then one with -7", [this] { processor.presetIndex = -7; });
        runner.waitFor("the page hears of preset 0",
                       [this] { return probe.isTrue(browser(), "JSON.stringify(window.__presets) === '[22,0]'"); });
    }

    // The web view's process dies under the editor: the host must not die
    // with it (writes to it fail instead of raising SIGPIPE), the editor must
    // close without waiting on it, and a new editor must work.
    void helperDies()
    {
        runner.then("open the editor", [this] { openWindow(); });
        runner.waitFor("the page loads", [this] { return probe.isTrue(browser(), pageReady()); });
        runner.waitFor("the web view's process is found", [this] { return (helper = webViewHelper()) > 0; });
        runner.then("it is killed", [this] { kill(helper, SIGKILL); });
        runner.waitFor("it has ended", [this] { return hasEnded(helper); });
        runner.then("the editor goes on writing to it",
                    [this]
                    {
                        for (int i = 0; i < 200; ++i)
                        {
                            browser()->emitEventIfBrowserIsVisible("meters", juce::var(i));
                            browser()->evaluateJavascript("1");
                        }
                        browser()->goToURL(juce::WebBrowserComponent::getResourceProviderRoot());
                    });
        runner.then("the editor closes", [this] { window.reset(); });
        runner.waitFor("and the process is reaped",
                       [this] { return !juce::File("/proc/" + juce::String(helper)).exists(); });
        runner.then("a new editor opens", [this] { openWindow(); });
        runner.waitFor("its page loads", [this] { return probe.isTrue(browser(), pageReady()); });
        runner.waitFor("with a process of its own",
                       [this] { return webViewHelper() > 0 && webViewHelper() != helper; });
    }

    // A host's window (another program's) with the editor at its bottom,
    // under the host's own bars: ADVANCED is clicked as a user would, and the
    // window must grow by the panel's height and come back to its size each
    // time, never wider and never growing further.
    void hostWindowFollowsThePanel(const juce::String& title, int cycles)
    {
        const auto bounds = [title]() -> std::optional<juce::Rectangle<int>>
        {
            const auto named = windowNamed(title);
            return named ? screenBoundsOf(*named) : std::nullopt;
        };
        // The page is up when a quiet spot of its main card shows the card's
        // colour (the editor sits at the bottom of the host's window).
        runner.add({ "the host's window shows the page", [] {},
                     [this, bounds]
                     {
                         const auto b = bounds();
                         if (!b || b->getWidth() < 650)
                             return false;
                         const int editorHeight = velmora::editor_size::heightForWidth(b->getWidth(), 494);
                         editorTop = b->getBottom() - editorHeight;
                         const auto colour = screenColourAt({ b->getX() + 60, editorTop + 420 });
                         if (!colour || std::abs(colour->getRed() - 0x12) > 3 || std::abs(colour->getBlue() - 0x12) > 3)
                             return false;
                         closedSize = *b;
                         std::cout << "host window " << b->getWidth() << " x " << b->getHeight() << std::endl;
                         return true;
                     },
                     60000 });
        for (int cycle = 1; cycle <= cycles; ++cycle)
        {
            for (const bool open : { true, false })
            {
                const auto what = juce::String(open ? "opens" : "closes") + " ADVANCED, time " + juce::String(cycle);
                runner.then("the user " + what,
                            [this]
                            {
                                const double scale = closedSize.getWidth() / 1000.0;
                                clickAt({ closedSize.getCentreX(), editorTop + juce::roundToInt(475 * scale) }, 1);
                            });
                runner.waitFor("the window " + juce::String(open ? "grows by the panel" : "comes back to its size"),
                               [this, bounds, open]
                               {
                                   const auto b = bounds();
                                   if (!b)
                                       return false;
                                   if (*b != lastSeen)
                                       std::cout << "  seen " << b->getWidth() << " x " << b->getHeight() << std::endl;
                                   lastSeen = *b;
                                   const int panel = juce::roundToInt(300 * closedSize.getWidth() / 1000.0);
                                   const int expected = closedSize.getHeight() + (open ? panel : 0);
                                   if (b->getWidth() != closedSize.getWidth() ||
                                       std::abs(b->getHeight() - expected) > 1)
                                       return false;
                                   std::cout << "  " << b->getWidth() << " x " << b->getHeight() << std::endl;
                                   return true;
                               });
            }
        }
        const auto shot = argumentAfter(args, "--screenshot", {});
        if (shot.isNotEmpty())
            runner.waitFor("the screenshot is written",
                           [bounds, shot]
                           {
                               const auto b = bounds();
                               return b && saveScreenScreenshot(
                                               *b, juce::File::getCurrentWorkingDirectory().getChildFile(shot));
                           });
    }

    // The user turns the reverb off (Expanse to BYPASSED) and keeps that as
    // a preset of their own through the browser's Save As dialog, in a folder
    // it offers; the
    // command-line tool, reading the same folder, renders with it: the tone
    // passes and stops dead where the default preset rings on.
    void presetForTool(const juce::File& tool)
    {
        if (!tool.existsAsFile())
            return finish(false, "no tool at '" + tool.getFullPathName() + "' (give it with --tool)");
        // The preset is written into the user's data folder: only ever a
        // throwaway one.
        const auto data = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
        if (!data.startsWith("/") ||
            !juce::SystemStats::getEnvironmentVariable("HOME", {}).contains("/velmora-display."))
            return finish(false, "run under run-with-display.sh, whose home is thrown away");
        const auto presetsFolder = juce::File(data).getChildFile("VELMORA/Presets");
        const auto saved = presetsFolder.getChildFile("Sessions/No Tail.velmorapreset");
        // A folder made beforehand and still empty: the dialog offers it.
        if (!presetsFolder.getChildFile("Sessions").createDirectory())
            return finish(false, "could not make the presets' folder");

        runner.then("open the editor", [this] { openWindow(); });
        runner.waitFor("the page loads", [this] { return probe.isTrue(browser(), pageReady()); });
        runner.waitFor("the preset selector shows",
                       [this] { return probe.isTrue(browser(), "document.querySelector('.preset-name') !== null"); });
        runner.then("the page sets Expanse to BYPASSED through its relay",
                    [this]
                    {
                        inPage("window.__JUCE__.backend.emitEvent('__juce__sliderexpanse', "
                               "{ eventType: 'valueChanged', value: 0 }); true;");
                    });
        runner.waitFor("the parameter follows the page",
                       [this] { return processor.apvts.getRawParameterValue("expanse")->load() == 0.0f; });

        // A click that the page re-renders away is made again until the
        // next thing shows.
        runner.waitFor("the user opens the preset list and clicks Save As",
                       [this]
                       {
                           return probe.isTrue(browser(), R"js((() => {
                if (document.querySelector('[role=dialog][aria-label="Save preset as"]')) return true;
                const saveAs = [...document.querySelectorAll('.preset-action')].find(b => b.textContent === 'Save As\u2026');
                if (saveAs) saveAs.click(); else document.querySelector('.preset-name').click();
                return false;
            })())js");
                       });
        // React owns the fields' values: they are typed through the input
        // events its handlers listen to, and the dialog is sent once it shows
        // them.
        runner.waitFor("the user types a name and picks the empty folder among those there are",
                       [this]
                       {
                           return probe.isTrue(browser(), R"js((() => {
                const dialog = document.querySelector('[role=dialog][aria-label="Save preset as"]');
                const [name, folder] = dialog.querySelectorAll('input[type=text]');
                const choice = dialog.querySelector('select[aria-label="Existing folders"]');
                if (!choice || ![...choice.options].some(o => o.value === 'Sessions')) return false;
                if (name.value !== 'No Tail') {
                    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(name, 'No Tail');
                    name.dispatchEvent(new Event('input', { bubbles: true }));
                    return false;
                }
                if (folder.value !== 'Sessions') {
                    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(choice, 'Sessions');
                    choice.dispatchEvent(new Event('change', { bubbles: true }));
                    return false;
                }
                return choice.value === 'Sessions';
            })())js");
                       });
        if (const auto shot = argumentAfter(args, "--screenshot", {}); shot.isNotEmpty())
            screenshotOfTheEditor(shot);
        runner.waitFor("the user presses Save",
                       [this]
                       {
                           return probe.isTrue(browser(), R"js((() => {
                const dialog = document.querySelector('[role=dialog][aria-label="Save preset as"]');
                if (dialog) dialog.querySelector('button[type=submit]').click();
                return !dialog;
            })())js");
                       });
        runner.waitFor("the preset's file is written", [saved] { return saved.existsAsFile(); });
        runner.waitFor("the header names the saved preset, unchanged",
                       [this]
                       {
                           return probe.isTrue(browser(), "document.querySelector('.preset-name').textContent.trim() "
                                                          "=== 'No Tail'");
                       });

        runner.then("a tone to render",
                    [this]
                    {
                        renders = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("renders");
                        if (!renders.createDirectory() || !writeToneBurst(renders.getChildFile("tone.wav")))
                            finish(false, "could not write the tone");
                    });
        for (const auto& [out, preset] :
             { std::pair { "default.wav", "" }, std::pair { "user.wav", "User/Sessions/No Tail" } })
        {
            const auto renderedWith = juce::String(*preset == '\0' ? "the default preset" : preset);
            runner.add({ "the tool renders the tone with " + renderedWith,
                         [this, tool, out, preset]
                         {
                             juce::StringArray command { tool.getFullPathName(),
                                                         "render",
                                                         renders.getChildFile("tone.wav").getFullPathName(),
                                                         renders.getChildFile(out).getFullPathName(),
                                                         "--tail",
                                                         "2",
                                                         "--quiet" };
                             if (*preset != '\0')
                                 command.addArray({ "--preset", preset });
                             toolRun = std::make_unique<juce::ChildProcess>();
                             if (!toolRun->start(command, juce::ChildProcess::wantStdErr))
                                 finish(false, "the tool did not start");
                         },
                         [this] { return toolRun != nullptr && !toolRun->isRunning(); }, 120000 });
            runner.then("and exits 0",
                        [this, renderedWith]
                        {
                            const auto status = toolRun->getExitCode();
                            if (status != 0)
                            {
                                std::cout << toolRun->readAllProcessOutput() << std::endl;
                                finish(false, "the tool's render with " + renderedWith + " exited with " +
                                                  juce::String(status));
                            }
                        });
        }
        runner.then("the preset's tone passes and its tail is gone; the default's rings on",
                    [this]
                    {
                        const auto user = renders.getChildFile("user.wav");
                        const auto standard = renders.getChildFile("default.wav");
                        // The tone ends at 0.25 s; its last echoes in the
                        // drive and chorus die within a tenth of a second.
                        const double userTone = peakDecibels(user, 0.0, 0.25);
                        const double userTail = peakDecibels(user, 0.75, 2.25);
                        const double standardTail = peakDecibels(standard, 0.75, 2.25);
                        std::cout << "with the user preset: tone " << userTone << " dBFS, tail " << userTail
                                  << " dBFS; with the default: tail " << standardTail << " dBFS" << std::endl;
                        if (userTone < -30.0)
                            finish(false, "the tone did not pass with the user preset");
                        else if (userTail > -90.0)
                            finish(false, "the user preset's render has a tail: its Expanse was not applied");
                        else if (standardTail < -70.0)
                            finish(false, "the default preset's render has no tail to tell them apart");
                    });
    }

    // The editor open with audio running for a while, for measuring from
    // outside (the web view's processes and their CPU).
    void hold(int seconds)
    {
        runner.then("open the editor", [this] { openWindow(); });
        runner.waitFor("the page loads", [this] { return probe.isTrue(browser(), pageReady()); });
        const auto script = argumentAfter(args, "--script", {});
        if (script.isNotEmpty())
            runner.then("run the script", [this, script] { inPage(script); });
        runner.then("ready", [] { std::cout << "editor open" << std::endl; });
        runner.waitFor(
            "the time is up",
            [until = juce::int64(0), seconds]() mutable
            {
                const auto now = juce::Time::currentTimeMillis();
                if (until == 0)
                    until = now + 1000 * seconds;
                return now >= until;
            },
            1000 * seconds + 5000);
    }

    // A picture of the whole screen, to look at whatever else runs on it.
    void screen(const juce::String& file)
    {
        runner.waitFor("the screenshot is written",
                       [file] {
                           return saveScreenScreenshot({ 0, 0, 2200, 1700 },
                                                       juce::File::getCurrentWorkingDirectory().getChildFile(file));
                       });
    }

    void noWebEngine()
    {
        // The deny library stands in for a system without WebKitGTK.
        if (dlopen("libwebkit2gtk-4.1.so.0", RTLD_LAZY | RTLD_NOLOAD) != nullptr ||
            dlopen("libwebkit2gtk-4.1.so.0", RTLD_LAZY) != nullptr)
        {
            std::cout << "WebKitGTK is loadable here: run with the deny library that hides it" << std::endl;
            finish(false, "the environment hides no web engine");
            return;
        }

        runner.then("open the editor", [this] { openWindow(); });
        runner.waitFor("it shows the notice instead of a web view",
                       [this]
                       {
                           auto* e = editor();
                           return e != nullptr && e->getBrowser() == nullptr && e->getNumChildComponents() >= 2 &&
                                  e->isShowing();
                       });
        runner.waitFor("the audio keeps running",
                       [this, before = std::int64_t(-1)]() mutable
                       {
                           if (before < 0)
                               before = pump.blocksProcessed();
                           return pump.blocksProcessed() > before + 20 && processor.analysis.outL.load() > 0.0f;
                       });
        if (const auto shot = argumentAfter(args, "--screenshot", {}); shot.isNotEmpty())
            screenshotOfTheEditor(shot);
    }

    void finish(bool passed, const juce::String& failed)
    {
        if (std::exchange(finished, true))
            return;
        if (!passed)
        {
            std::cout << "FAILED at: " << failed << "\n  last page answer: " << probe.lastAnswer() << std::endl;
            if (auto* e = editor())
                std::cout << "  editor " << e->getWidth() << " x " << e->getHeight() << ", advancedOpen "
                          << processor.advancedOpen << std::endl;
        }
        else
            std::cout << "PASSED" << std::endl;
        otherWindow.reset();
        window.reset();
        hostedEditor.reset();
        hostWindow.reset();
        finishGuiTest(passed);
    }

    static constexpr long kAllowedGrowthKiB = 32 * 1024;

    juce::StringArray args;
    VelmoraProcessor processor;
    AudioPump pump { processor, 48000.0, 512 };
    std::unique_ptr<EditorWindow> window;
    // A host's own window (another X client) and the editor it holds.
    std::unique_ptr<ForeignWindow> hostWindow;
    std::unique_ptr<VelmoraEditor> hostedEditor;
    juce::Array<unsigned long> hostKeys;
    juce::uint32 lastClickMs = 0;
    StepRunner runner;
    JsProbe probe;
    int refusedBefore = 0;
    pid_t helper = 0;
    std::unique_ptr<juce::DocumentWindow> otherWindow;
    juce::int64 openedAtMs = 0;
    long firstRss = 0, tenthRss = 0, lastRss = 0;
    juce::Rectangle<int> closedSize; // a host's window with the panel closed
    juce::Rectangle<int> lastSeen;
    int editorTop = 0;
    juce::File renders;
    std::unique_ptr<juce::ChildProcess> toolRun;
    bool finished = false;
};

} // namespace

int main(int argc, char* argv[])
{
    return runGuiTest<Session>(argc, argv);
}
