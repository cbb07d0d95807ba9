/*
 * Hosts the plugin's web page and connects it to the processor; when no web engine is available it
 * shows a notice instead, and with no display it shows neither. Each ordered parameter gets a
 * slider relay and, where the parameter exists, an attachment. Every named page event goes through
 * handlePageRequest: names in kPageRequests reach member handlers, and all others go to the preset
 * bridge. A 16 ms timer sends meters and shows preset changes made outside the page. An aspect
 * constrainer sizes the window to the page's design height and the screen, and a second timer
 * nudges the host window when the editor shrinks.
 */
#include "editor/VelmoraEditor.h"

#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "editor/bridge/InitialisationData.h"
#include "editor/bridge/PageRequests.h"
#include "editor/bridge/ParameterMenu.h"
#include "editor/bridge/ParameterReport.h"
#include "editor/resources/WebUIResources.h"
#include "editor/window/ArmClick.h"
#include "editor/window/ExternalBrowser.h"
#include "editor/window/HostWindowFit.h"
#include "editor/window/KeyboardFocus.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
// Period of timerCallback, which sends meters and polls the preset: about 62 ticks a second.
constexpr int kFeedPeriodMs = 16;
// How often, and how long, the editor waits for a host to take in a smaller size.
constexpr int kHostWindowPollMs = 40;
// pollHostWindow gives up once more than this has passed since followHostWindow began, which is
// about 25 polls at 40 ms.
constexpr juce::uint32 kHostWindowPatienceMs = 1000;

#if !(JUCE_LINUX || JUCE_BSD)
// Where the web view keeps its data on platforms whose engine wants a folder
// (nothing uses one on Linux, where WebKit has folders of its own).
constexpr const char* kUserDataFolderName = "audio.velmora.velmora.webview2";
#endif

#if VELMORA_WEB_DEV_SERVER
// Live-reload work: the page comes from the front end's development server,
// which may also fetch from the resource provider.
constexpr const char* kDevServerOrigin = "http://127.0.0.1:5173";
#endif

// Gives the primary display, or null when there is none. Callers pass the result on unchecked.
const juce::Displays::Display* primaryDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
}
} // namespace

// Page event names paired with their handlers. handlePageRequest compares names in order, so a
// name listed here takes priority over a preset bridge request of the same name. The count in the
// type must match the entries.
const std::array<VelmoraEditor::PageRequest, 16> VelmoraEditor::kPageRequests { {
    { "logDpr", &VelmoraEditor::logDpr },
    { "setHiss", &VelmoraEditor::setHiss },
    { "setAutoGainEnabled", &VelmoraEditor::setAutoGainEnabled },
    { "setRackOrder", &VelmoraEditor::setRackOrder },
    { "setAscendDescendLinked", &VelmoraEditor::setAscendDescendLinked },
    { "setHighQuality", &VelmoraEditor::setHighQuality },
    { "setTruePeak", &VelmoraEditor::setTruePeak },
    { "setEditorDesignHeight", &VelmoraEditor::setEditorDesignHeight },
    { "loadPreset", &VelmoraEditor::loadPreset },
    { "copyParamsToClipboard", &VelmoraEditor::copyParamsToClipboard },
    { "openExternalUrl", &VelmoraEditor::openExternalUrl },
    { "releaseKeyboardToHost", &VelmoraEditor::releaseKeyboardToHost },
    { "takeKeyboardFromHost", &VelmoraEditor::takeKeyboardFromHost },
    { "proToolsArmClick", &VelmoraEditor::proToolsArmClick },
    { "showParameterMenu", &VelmoraEditor::showParameterMenu },
    { "metersShown", &VelmoraEditor::metersShown },
} };

// Order matters. The relays and presetBridge must exist before buildOptions, which reads options
// from every relay and initialisation data from the bridge. The bridge's emit callback checks
// browser because events may arrive while the browser is missing or not yet built.
VelmoraEditor::VelmoraEditor(VelmoraProcessor& owner) :
    juce::AudioProcessorEditor(owner), processorRef(owner), parameterState(owner.apvts)
{
    setWantsKeyboardFocus(false);
    // Seeding shownPreset keeps the first timerCallback from sending presetChanged for the preset
    // the page already gets in its initialisation data.
    shownPreset = velmora::bridge::pagePresetIndex(owner.presetIndex.load()); // given with the initialisation data

    sliderRelays.reserve(velmora::params::kOrderedIds.size());
    for (const auto* id : velmora::params::kOrderedIds)
        sliderRelays.push_back(std::make_unique<juce::WebSliderRelay>(id));

    presetBridge = std::make_unique<velmora::bridge::PresetBridge>(
        owner,
        [this](const juce::Identifier& event, const juce::var& value)
        {
            if (browser != nullptr)
                browser->emitEventIfBrowserIsVisible(event, value);
        },
        velmora::presets::UserPresetStore::forThisUser());
    presetBridge->watchRelays(sliderRelays);

    if (korvane::hasDisplay())
    {
        if (korvane::webEngineAvailable())
        {
            browser = std::make_unique<korvane::SafeWebBrowser>(buildOptions());
            addAndMakeVisible(*browser);
        }
        else
        {
            unavailableNotice = std::make_unique<korvane::WebViewUnavailableNotice>();
            addAndMakeVisible(*unavailableNotice);
        }
    }

    sliderAttachments.reserve(velmora::params::kOrderedIds.size());
    // Ids with no parameter in parameterState get no attachment, so sliderAttachments can be
    // shorter than sliderRelays, and their indexes need not line up.
    for (std::size_t i = 0; i < velmora::params::kOrderedIds.size(); ++i)
        if (auto* parameter = parameterState.getParameter(velmora::params::kOrderedIds[i]))
            sliderAttachments.push_back(
                std::make_unique<juce::WebSliderParameterAttachment>(*parameter, *sliderRelays[i], nullptr));

    if (browser != nullptr)
    {
#if VELMORA_WEB_DEV_SERVER
        // The page loads from the development server, whose origin buildOptions also allows on the
        // resource provider.
        browser->goToURL(juce::String(kDevServerOrigin) + "/");
#else
        browser->goToURL(juce::WebBrowserComponent::getResourceProviderRoot());
#endif
    }

    startTimer(kFeedPeriodMs);

    namespace size = velmora::editor_size;
    // The design height comes back from the last session's advancedOpen, so the editor reopens at
    // the size that matches the page's state.
    const int designHeight = processorRef.advancedOpen ? size::kDesignHeightOpen : size::kDesignHeightClosed;
    aspectConstrainer = std::make_unique<AspectConstrainer>(designHeight);
    setConstrainer(aspectConstrainer.get());
    setResizable(true, true);
    cornerResizer = std::make_unique<juce::ResizableCornerComponent>(this, aspectConstrainer.get());
    addAndMakeVisible(*cornerResizer);
    // Outside the standalone app, the host sets the window size, and the constrainer is told so.
    aspectConstrainer->sizesComeFromHost = processorRef.wrapperType != juce::AudioProcessor::wrapperType_Standalone;
    // The constrainer checks this to tell the user's corner drags apart from other resizes.
    aspectConstrainer->userIsDragging = [this]
    { return cornerResizer != nullptr && cornerResizer->isMouseButtonDown(); };

    // The screen area must be set before getMaxWidth is read. The saved width is then held to the
    // screen, and the height follows from the width and the design height.
    aspectConstrainer->setScreenArea(screenArea());
    const int width = std::min(size::initialWidth(processorRef.editorWidth), aspectConstrainer->getMaxWidth());
    setSize(width, size::heightForWidth(width, designHeight));
}

juce::Rectangle<int> VelmoraEditor::screenArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // A window that is not yet showing has no display of its own, so the primary display is used.
    // If neither exists, the area is empty.
    const auto* display = isShowing() ? displays.getDisplayForRect(getScreenBounds()) : displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int> {};
}

// Runs once the editor is placed in a window. That screen's area replaces the one used at
// construction, and a wider editor is narrowed to fit, keeping its aspect.
void VelmoraEditor::parentHierarchyChanged()
{
    // Now in a window, on a known screen: the window never grows past it.
    if (aspectConstrainer == nullptr)
        return;
    aspectConstrainer->setScreenArea(screenArea());
    if (const int maxWidth = aspectConstrainer->getMaxWidth(); getWidth() > maxWidth)
        setSize(maxWidth, velmora::editor_size::heightForWidth(maxWidth, aspectConstrainer->designHeight));
}

VelmoraEditor::~VelmoraEditor()
{
    // Both timers stop first, so no callback runs while members are destroyed.
    stopTimer();
    hostWindowFollower.stopTimer();
}

juce::WebBrowserComponent::Options VelmoraEditor::buildOptions()
{
    using Options = juce::WebBrowserComponent::Options;

    auto options = Options {}.withBackend(Options::Backend::webview2);
#if !(JUCE_LINUX || JUCE_BSD)
    // Each process gets its own folder under the temp directory, named by its process id, so
    // separate host processes never share web view data. The parent folder is created before its
    // child.
    const auto userDataFolder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                    .getChildFile(kUserDataFolderName)
                                    .getChildFile(juce::String(static_cast<int>(getpid())));
    (void)userDataFolder.getParentDirectory().createDirectory();
    (void)userDataFolder.createDirectory();
    options = options.withWinWebView2Options(Options::WinWebView2 {}.withUserDataFolder(userDataFolder));
#else
    // One folder of ours for WebKit's data and one for its caches, the same
    // at every opening; it would otherwise name them after its helper process.
    const auto folders = korvane::webViewFolders([](const char* name) { return juce::String(std::getenv(name)); });
    options = options.withLinuxWebKitOptions(
        Options::LinuxWebKit {}.withDataFolder(folders.data).withCacheFolder(folders.cache));
#endif
    // Native integration lets page events and relays reach the editor. The receiver's options let
    // the page report which control it is over.
    options = options.withNativeIntegrationEnabled().withOptionsFrom(controlParameterIndexReceiver);

    // Every page resource is served from the zip cache embedded in the binary.
    const auto provider = [](const juce::String& path)
    { return velmora::resources::serve(velmora::resources::ZipCache::embedded(), path); };
#if VELMORA_WEB_DEV_SERVER
    options = options.withResourceProvider(provider, juce::String(kDevServerOrigin));
#else
    options = options.withResourceProvider(provider);
#endif

    // Each name is registered as a listener that passes through handlePageRequest.
    for (const auto& request : kPageRequests)
    {
        const juce::Identifier name(request.name);
        options = options.withEventListener(name, [this, name](const juce::var& payload)
                                            { handlePageRequest(name, payload); });
    }

    // The preset bridge's requests are not in kPageRequests, so handlePageRequest hands them on to
    // presetBridge->handle.
    for (const auto* request : velmora::bridge::PresetBridge::kRequests)
    {
        const juce::Identifier name(request);
        options = options.withEventListener(name, [this, name](const juce::var& payload)
                                            { handlePageRequest(name, payload); });
    }

    // The processor's and primary display's data are added first, then the preset bridge's.
    for (const auto& [key, value] : velmora::bridge::makeInitialisationData(processorRef, primaryDisplay()))
        options = options.withInitialisationData(key, value);
    for (const auto& [key, value] : presetBridge->initialisationData())
        options = options.withInitialisationData(key, value);

    for (auto& relay : sliderRelays)
        options = options.withOptionsFrom(*relay);

    return options;
}

// Scans the table by name and calls the matching member handler through its pointer. A name that
// is not found goes to the preset bridge.
void VelmoraEditor::handlePageRequest(const juce::Identifier& request, const juce::var& payload)
{
    for (const auto& entry : kPageRequests)
    {
        if (request == juce::Identifier(entry.name))
        {
            (this->*entry.handler)(payload);
            return;
        }
    }
    presetBridge->handle(request, payload);
}

// The browser or notice fills the editor. The corner resizer is raised each time so it stays above
// the browser.
void VelmoraEditor::resized()
{
    if (browser != nullptr)
        browser->setBounds(getLocalBounds());
    if (unavailableNotice != nullptr)
        unavailableNotice->setBounds(getLocalBounds());

    if (cornerResizer != nullptr)
    {
        const int corner = velmora::editor_size::kCornerSize;
        cornerResizer->setBounds(getWidth() - corner, getHeight() - corner, corner, corner);
        cornerResizer->toFront(false);
    }

    // The size is stored in the processor, which the next constructor reads through initialWidth.
    processorRef.editorWidth = getWidth();
    processorRef.editorHeight = getHeight();
}

// Answers the host with the control index the page last reported.
int VelmoraEditor::getControlParameterIndex(juce::Component&)
{
    return controlParameterIndexReceiver.getControlParameterIndex();
}

void VelmoraEditor::timerCallback()
{
    // With no browser (notice or no display), nothing is sent and the preset bridge is not ticked.
    if (browser == nullptr)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    // Meters are sent only when the pacer allows. metersShown tells it when the page has taken a
    // frame.
    if (auto meters = velmora::feed::nextMeters(processorRef.analysis, heartbeatWatch, now);
        meterPacer.shouldSend(meters, now))
        browser->emitEventIfBrowserIsVisible("meters", meters);

    // A preset chosen from the host's program menu, or a state restored,
    // is shown as the page's own choice would be.
    if (const int preset = velmora::bridge::pagePresetIndex(processorRef.presetIndex.load()); preset != shownPreset)
    {
        // lastLoadedPreset moves too, so the parameter report names the preset shown.
        shownPreset = lastLoadedPreset = preset;
        browser->emitEventIfBrowserIsVisible("hissChanged", processorRef.hissEnabled.load());
        browser->emitEventIfBrowserIsVisible("presetChanged", shownPreset);
    }
    presetBridge->tick();
}

juce::String VelmoraEditor::buildParameterReport() const
{
    const velmora::report::PageState page { lastLoadedPreset, processorRef.autoGainEnabled,
                                            processorRef.ascendDescendLinked, processorRef.hissEnabled.load() };
    return velmora::report::buildParameterReport(parameterState, page, juce::Time::getCurrentTime());
}

// Gives an empty callback when there is no browser. Otherwise events go to the page while it is
// visible.
velmora::bridge::EmitEvent VelmoraEditor::pageEvents()
{
    if (browser == nullptr)
        return {};
    return [this](const juce::Identifier& event, const juce::var& value)
    { browser->emitEventIfBrowserIsVisible(event, value); };
}

void VelmoraEditor::metersShown(const juce::var&)
{
    meterPacer.pageTookFrame();
}

// DBG produces nothing in release builds, so ignoreUnused keeps payload from being reported as
// unused there.
void VelmoraEditor::logDpr(const juce::var& payload)
{
    DBG(velmora::bridge::describeDpr(payload, primaryDisplay()));
    juce::ignoreUnused(payload);
}

void VelmoraEditor::setHiss(const juce::var& payload)
{
    processorRef.hissEnabled = static_cast<bool>(payload);
}

void VelmoraEditor::setAutoGainEnabled(const juce::var& payload)
{
    processorRef.autoGainEnabled = static_cast<bool>(payload);
}

void VelmoraEditor::setRackOrder(const juce::var& payload)
{
    // asStep wraps the rack order change as a single step of the preset bridge.
    presetBridge->asStep([&] { velmora::bridge::setRackOrder(processorRef, payload); });
}

void VelmoraEditor::setAscendDescendLinked(const juce::var& payload)
{
    processorRef.ascendDescendLinked = static_cast<bool>(payload);
}

void VelmoraEditor::setHighQuality(const juce::var& payload)
{
    processorRef.highQuality = static_cast<bool>(payload);
}

void VelmoraEditor::setTruePeak(const juce::var& payload)
{
    processorRef.truePeakCeiling = static_cast<bool>(payload);
}

void VelmoraEditor::setEditorDesignHeight(const juce::var& payload)
{
    // A payload that is not an integer counts as 0. designHeightFor maps the request to the height
    // used.
    const int requested = velmora::bridge::payloadInt(payload).value_or(0);
    const int designHeight = velmora::editor_size::designHeightFor(requested);

    if (aspectConstrainer != nullptr && designHeight != aspectConstrainer->designHeight)
    {
        aspectConstrainer->applyDesignHeight(designHeight);
        aspectConstrainer->setScreenArea(screenArea());
        // Follows the page as it is, without snapping: the width the user
        // chose stays, unless the taller page would then pass the screen.
        const int width = std::min(getWidth(), aspectConstrainer->getMaxWidth());
        const juce::Rectangle<int> from(getWidth(), getHeight()),
            to(width, velmora::editor_size::heightForWidth(width, designHeight));
        // The shrink is planned from the old size before setBounds applies the new one.
        // followHostWindow then keeps applying it until the host accepts it.
        const auto shrink = korvane::planHostWindowShrink(*this, from, to);
        setBounds(getX(), getY(), to.getWidth(), to.getHeight());
        followHostWindow(shrink);
    }
    // This follows the raw request even when the design height did not change.
    processorRef.advancedOpen = requested == velmora::editor_size::kDesignHeightOpen;
}

// Polling stops when there is no shrink, when the shrink is applied, or when patience runs out.
void VelmoraEditor::pollHostWindow()
{
    if (!hostWindowShrink || korvane::applyHostWindowShrink(*hostWindowShrink) ||
        juce::Time::getMillisecondCounter() - hostWindowShrinkSince > kHostWindowPatienceMs)
        followHostWindow(std::nullopt);
}

// Passing nullopt stops the follower. Otherwise the patience clock restarts and polling begins.
void VelmoraEditor::followHostWindow(std::optional<korvane::HostWindowShrink> shrink)
{
    hostWindowShrink = shrink;
    hostWindowShrinkSince = juce::Time::getMillisecondCounter();
    if (!hostWindowShrink)
    {
        hostWindowFollower.stopTimer();
        return;
    }
    hostWindowFollower.startTimer(kHostWindowPollMs);
}

void VelmoraEditor::loadPreset(const juce::var& payload)
{
    std::optional<int> loaded;
    // shownPreset changes only when the bridge reports a loaded preset, so a failed load leaves
    // the shown preset as it was.
    presetBridge->asStep([&] { loaded = velmora::bridge::loadPreset(processorRef, payload, pageEvents()); });
    if (loaded)
        shownPreset = lastLoadedPreset = *loaded;
}

void VelmoraEditor::copyParamsToClipboard(const juce::var&)
{
    juce::SystemClipboard::copyTextToClipboard(buildParameterReport());
}

void VelmoraEditor::openExternalUrl(const juce::var& payload)
{
    velmora::bridge::openExternalUrl(payload,
                                     [this](const juce::String& url)
                                     {
                                         // The gate checks the time and can refuse to open a URL.
                                         if (externalUrlGate.allow(juce::Time::getMillisecondCounter()))
                                             korvane::openInBrowser(url.toStdString());
                                     });
}

void VelmoraEditor::releaseKeyboardToHost(const juce::var& payload)
{
    // A key the page had no use for comes with it, for the host.
    const auto key = korvane::hostKeyFrom(payload);
    // A key the page passed back is forwarded to the host along with focus.
    korvane::releaseKeyboardFocusToHost(*this, key ? &*key : nullptr);
}

void VelmoraEditor::takeKeyboardFromHost(const juce::var&)
{
    if (browser != nullptr)
        korvane::takeKeyboardFocusFromHost(*this, *browser);
}

void VelmoraEditor::proToolsArmClick(const juce::var& payload)
{
    // browser.get() may be null.
    korvane::replayArmClick(*this, browser.get(), payload);
}

void VelmoraEditor::showParameterMenu(const juce::var& payload)
{
    velmora::bridge::showParameterMenu(payload, parameterState, getLocalBounds(), getHostContext(), pageEvents());
}
