#pragma once

#include "editor/bridge/MeterFeed.h"
#include "editor/bridge/PageRequests.h"
#include "editor/bridge/PresetRequests.h"
#include "editor/window/AspectConstrainer.h"
#include "editor/window/HostWindowFit.h"
#include "editor/window/SafeWebBrowser.h"
#include "editor/window/WebViewSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class VelmoraProcessor;

// The plug-in's window: a web view showing the embedded page, and the native
// end of the bridge to it. The page moves single parameters through one
// slider relay per parameter (named by the parameter id), asks for
// everything else with named requests, and hears back through events and the
// 16 ms `meters` feed. Rebuilt from the processor's state each time it opens.
class VelmoraEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    using AspectConstrainer = velmora::AspectConstrainer;

    explicit VelmoraEditor(VelmoraProcessor& owner);
    ~VelmoraEditor() override;

    void resized() override;
    void parentHierarchyChanged() override;
    int getControlParameterIndex(juce::Component& component) override;
    void timerCallback() override;

    // Carries out one page request by name, the preset workflow's among
    // them; unknown names do nothing.
    void handlePageRequest(const juce::Identifier& request, const juce::var& payload);

    // The clipboard report for the current settings.
    juce::String buildParameterReport() const;

    // The web view; null when no display or no web engine was found.
    korvane::SafeWebBrowser* getBrowser() const { return browser.get(); }
    int getLastLoadedPreset() const { return lastLoadedPreset; }
    velmora::bridge::PresetBridge& getPresetBridge() { return *presetBridge; }
    const AspectConstrainer* getAspectConstrainer() const { return aspectConstrainer.get(); }

private:
    struct PageRequest
    {
        const char* name;
        void (VelmoraEditor::*handler)(const juce::var&);
    };
    static const std::array<PageRequest, 16> kPageRequests;

    juce::WebBrowserComponent::Options buildOptions();
    // The free area of the screen the editor is on (or will open on).
    juce::Rectangle<int> screenArea() const;
    // Sends events to the page; empty without a web view.
    velmora::bridge::EmitEvent pageEvents();

    void logDpr(const juce::var& payload);
    void setHiss(const juce::var& payload);
    void setAutoGainEnabled(const juce::var& payload);
    void setRackOrder(const juce::var& payload);
    void setAscendDescendLinked(const juce::var& payload);
    void setHighQuality(const juce::var& payload);
    void setTruePeak(const juce::var& payload);
    void setEditorDesignHeight(const juce::var& payload);
    void loadPreset(const juce::var& payload);
    void copyParamsToClipboard(const juce::var& payload);
    void openExternalUrl(const juce::var& payload);
    void releaseKeyboardToHost(const juce::var& payload);
    void takeKeyboardFromHost(const juce::var& payload);
    void proToolsArmClick(const juce::var& payload);
    void showParameterMenu(const juce::var& payload);
    void metersShown(const juce::var& payload);
    // Shrinks a host's window that keeps its size after the editor shrank.
    void followHostWindow(std::optional<korvane::HostWindowShrink> shrink);
    void pollHostWindow();

    // Declaration order is destruction order, reversed: the relays outlive
    // the web view whose options refer to them, and the attachments go first.
    VelmoraProcessor& processorRef;
    juce::AudioProcessorValueTreeState& parameterState;
    int lastLoadedPreset = 0;
    int shownPreset = 0; // the preset the page was last told of
    velmora::feed::HeartbeatWatch heartbeatWatch;
    velmora::feed::MeterPacer meterPacer { juce::Time::getMillisecondCounter() };
    velmora::bridge::OncePerGesture externalUrlGate;
    std::vector<std::unique_ptr<juce::WebSliderRelay>> sliderRelays;
    // Listens to the relays, so it goes before them.
    std::unique_ptr<velmora::bridge::PresetBridge> presetBridge;
    juce::WebControlParameterIndexReceiver controlParameterIndexReceiver;
    std::unique_ptr<korvane::SafeWebBrowser> browser;
    std::unique_ptr<korvane::WebViewUnavailableNotice> unavailableNotice;
    std::unique_ptr<AspectConstrainer> aspectConstrainer;
    std::unique_ptr<juce::ResizableCornerComponent> cornerResizer;
    std::vector<std::unique_ptr<juce::WebSliderParameterAttachment>> sliderAttachments;
    std::optional<korvane::HostWindowShrink> hostWindowShrink;
    juce::uint32 hostWindowShrinkSince = 0;
    juce::TimedCallback hostWindowFollower { [this] { pollHostWindow(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraEditor)
};
