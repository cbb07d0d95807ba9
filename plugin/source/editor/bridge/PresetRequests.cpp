/*
 * Connects the page's preset requests to the processor, the user preset store and the undo
 * history. handle looks a request name up in kRequests and calls the handler at the same index in
 * its own table. Handlers act, then answer through emit with a userPresetResult, a fresh listing
 * and/or a status. The status is rebuilt from the processor on each tick and sent only when it
 * differs from the last one sent. Whether the preset is modified is judged against data cached per
 * preset and mix-and-gains flag, and the cache is dropped whenever files may have changed.
 */
#include "editor/bridge/PresetRequests.h"

#include "PluginProcessor.h"
#include "editor/window/OpenFolder.h"
#include "presets/PresetManager.h"

namespace velmora::bridge
{
namespace
{
juce::String toJuce(const std::string& text)
{
    // Page text and store text both travel as UTF-8; the conversion reads up to the first NUL.
    return juce::String::fromUTF8(text.c_str());
}

// A missing property, or one holding a number or boolean, gives an empty string, so the name and
// path checks see "" rather than a converted value.
std::string textProperty(const juce::var& payload, const char* name)
{
    const auto value = payload.getProperty(name, juce::var());
    return value.isString() ? value.toString().toStdString() : std::string();
}

std::string joinedNotes(const std::vector<std::string>& notes)
{
    // The separator goes only between notes: {"a", "b"} gives "a; b", and no notes give "".
    std::string out;
    for (const auto& note : notes)
        out += (out.empty() ? "" : "; ") + note;
    return out;
}

presets::StoreOutcome refusal(std::string message)
{
    // A refused request, with the words the page shows the user.
    return { false, std::move(message) };
}

// A preset's place from the page, or the reason it cannot be one.
std::optional<presets::PresetPath> pathFrom(const juce::var& payload, std::string& error)
{
    presets::PresetPath path;
    // parsePresetPath reports failure by returning a problem; an empty optional means path was
    // filled.
    if (auto problem = presets::parsePresetPath(textProperty(payload, "path"), path))
    {
        error = *problem;
        return std::nullopt;
    }
    return path;
}
} // namespace

// Hears the page's gestures on one relay.
class PresetBridge::RelayWatch final : public juce::WebSliderRelay::Listener
{
public:
    // Registers at once and unregisters in the destructor, so each watch must be destroyed before
    // its relay; the bridge clears its watches first in its own destructor.
    RelayWatch(PresetBridge& owner, juce::WebSliderRelay& watched, std::size_t index) :
        bridge(owner), relay(watched), parameter(index)
    {
        relay.addListener(this);
    }
    ~RelayWatch() override { relay.removeListener(this); }

    // Value changes are ignored here; only drag start and end bracket a gesture, so all the
    // changes between them form one history step.
    void sliderValueChanged(juce::WebSliderRelay*) override {}
    void sliderDragStarted(juce::WebSliderRelay*) override { bridge.gestures.begin(bridge.processorRef, parameter); }
    void sliderDragEnded(juce::WebSliderRelay*) override { bridge.gestures.end(bridge.processorRef, parameter); }
    void initialUpdateRequested(juce::WebSliderRelay*) override {}

private:
    PresetBridge& bridge;
    juce::WebSliderRelay& relay;
    std::size_t parameter;
};

// Position matters: name i is served by handler i of the table in handle, and both hold 11
// entries.
const std::array<const char*, 11> PresetBridge::kRequests { {
    "listUserPresets",
    "loadUserPreset",
    "saveUserPreset",
    "renameUserPreset",
    "deleteUserPreset",
    "showUserPresetFolder",
    "setPresetsSetMixAndGains",
    "switchComparison",
    "copyComparison",
    "undo",
    "redo",
} };

PresetBridge::PresetBridge(VelmoraProcessor& processor, EmitEvent emitter, presets::UserPresetStore presetStore) :
    processorRef(processor), emit(std::move(emitter)), store(std::move(presetStore))
{
}

PresetBridge::~PresetBridge()
{
    relayWatches.clear();
    gestures.finish(processorRef);
}

bool PresetBridge::handle(const juce::Identifier& request, const juce::var& payload)
{
    using Handler = void (PresetBridge::*)(const juce::var&);
    static constexpr std::array<Handler, 11> kHandlers {
        &PresetBridge::listUserPresets,
        &PresetBridge::loadUserPreset,
        &PresetBridge::saveUserPreset,
        &PresetBridge::renameUserPreset,
        &PresetBridge::deleteUserPreset,
        &PresetBridge::showUserPresetFolder,
        &PresetBridge::setPresetsSetMixAndGains,
        &PresetBridge::switchComparison,
        &PresetBridge::copyComparison,
        &PresetBridge::undo,
        &PresetBridge::redo,
    };
    // A linear scan that builds an Identifier for each candidate; the first equal name wins.
    for (std::size_t i = 0; i < kRequests.size(); ++i)
        if (request == juce::Identifier(kRequests[i]))
        {
            (this->*kHandlers[i])(payload);
            // True means only that the name was known; a handler's own refusal reaches the page as
            // a userPresetResult.
            return true;
        }
    return false;
}

void PresetBridge::watchRelays(const std::vector<std::unique_ptr<juce::WebSliderRelay>>& relays)
{
    // Relays past kNumParameters get no watch; relay i reports gestures on parameter index i.
    for (std::size_t i = 0; i < relays.size() && i < params::kNumParameters; ++i)
        relayWatches.push_back(std::make_unique<RelayWatch>(*this, *relays[i], i));
}

const std::optional<presets::PresetData>& PresetBridge::loadedPresetData(const session::PresetRef& preset,
                                                                         std::string& problem)
{
    // The flag is part of the cache key because differsFrom is called with it for user presets, so
    // a change must force a fresh comparison base.
    const bool withMixAndGains = processorRef.presetsSetMixAndGains.load();
    // After forgetLoadedPresetData, cachedFor is empty and compares unequal to any preset, so the
    // next call reads again.
    if (cachedFor != preset || cachedWithMixAndGains != withMixAndGains)
    {
        cachedFor = preset;
        cachedWithMixAndGains = withMixAndGains;
        cachedProblem.clear();
        // Factory data comes from PresetManager and never sets a problem.
        if (!preset.isUser())
            cachedData = PresetManager::factoryPresetData(preset.factoryIndex);
        else
        {
            presets::PresetPath path;
            // A stored user path that no longer parses leaves no data and no problem text, so the
            // status shows neither modified nor missing.
            if (presets::parsePresetPath(preset.userPath, path))
                cachedData.reset();
            else
            {
                auto read = store.read(path);
                cachedData = std::move(read.data);
                // A file that could not be read turns its notes into the problem, which the page
                // shows as missing.
                if (!cachedData)
                    cachedProblem = joinedNotes(read.notes);
            }
        }
    }
    // The returned reference points at the cache, so it is only good until the next call refills
    // it.
    problem = cachedProblem;
    return cachedData;
}

PresetBridge::Status PresetBridge::currentStatus()
{
    // Brings the history up to date with the processor's state-load count before canUndo and
    // canRedo are read below.
    processorRef.history.followStateLoads(processorRef.stateLoads.load());
    Status status;
    status.preset = processorRef.getPresetRef();
    status.presetsSetMixAndGains = processorRef.presetsSetMixAndGains.load();
    const auto& data = loadedPresetData(status.preset, status.problem);
    // Without data nothing counts as modified; the third argument is true only for a user preset
    // while presetsSetMixAndGains is on.
    status.modified =
        data && session::differsFrom(processorRef, *data, status.preset.isUser() && status.presetsSetMixAndGains);
    status.bActive = processorRef.getComparison().bActive;
    status.canUndo = processorRef.history.canUndo();
    status.canRedo = processorRef.history.canRedo();
    return status;
}

juce::var PresetBridge::statusForPage()
{
    const auto status = currentStatus();
    // The var takes ownership of the object through JUCE's reference counting.
    auto* object = new juce::DynamicObject();
    object->setProperty("kind", status.preset.isUser() ? "user" : "factory");
    // Index and path are both sent whatever the kind; the page picks by kind.
    object->setProperty("index", status.preset.factoryIndex);
    object->setProperty("path", toJuce(status.preset.userPath));
    object->setProperty("name", toJuce(session::displayName(status.preset)));
    object->setProperty("modified", status.modified);
    object->setProperty("missing", !status.problem.empty());
    object->setProperty("problem", toJuce(status.problem));
    object->setProperty("slot", status.bActive ? "B" : "A");
    object->setProperty("canUndo", status.canUndo);
    object->setProperty("canRedo", status.canRedo);
    object->setProperty("presetsSetMixAndGains", status.presetsSetMixAndGains);
    // Recording what was sent is what lets tick stay quiet until something changes.
    sentStatus = status;
    return juce::var(object);
}

juce::var PresetBridge::listingForPage()
{
    const auto listing = store.list();
    juce::Array<juce::var> presetList, folders;
    for (const auto& entry : listing.presets)
    {
        auto* object = new juce::DynamicObject();
        // Each entry gives its full path text plus its name and folder split out, so the page need
        // not parse paths.
        object->setProperty("path", toJuce(entry.path.text()));
        object->setProperty("name", toJuce(entry.path.name));
        object->setProperty("folder", toJuce(entry.path.folder()));
        object->setProperty("usable", entry.usable);
        object->setProperty("notes", toJuce(joinedNotes(entry.notes)));
        presetList.add(juce::var(object));
    }
    for (const auto& folder : listing.folders)
        folders.add(toJuce(folder));

    auto* object = new juce::DynamicObject();
    object->setProperty("presets", presetList);
    object->setProperty("folders", folders);
    object->setProperty("location", toJuce(store.folder()));
    object->setProperty("canShowFolder", desktop::canOpenFolders());
    return juce::var(object);
}

std::vector<std::pair<juce::String, juce::var>> PresetBridge::initialisationData()
{
    // A braced list is evaluated left to right, so statusForPage runs first and sets sentStatus;
    // the first tick then sends only a change.
    return { { "presetStatus", statusForPage() }, { "userPresets", listingForPage() } };
}

void PresetBridge::tick()
{
    // Without an emitter, as in tests, the status is not even computed.
    if (!emit)
        return;
    // An empty sentStatus compares unequal to any status, so the first tick with an emitter always
    // sends.
    if (currentStatus() != sentStatus)
        sendStatus();
}

void PresetBridge::sendStatus()
{
    const auto status = statusForPage();
    if (emit)
        emit("presetStatus", status);
}

void PresetBridge::sendListing()
{
    // Files may have changed under the loaded preset too.
    forgetLoadedPresetData();
    if (emit)
        emit("userPresets", listingForPage());
}

void PresetBridge::sendResult(const juce::String& action, const presets::StoreOutcome& outcome, const std::string& path)
{
    // Refusals that come before a path is known leave path at its empty default.
    if (!emit)
        return;
    auto* object = new juce::DynamicObject();
    object->setProperty("action", action);
    object->setProperty("ok", outcome.ok);
    object->setProperty("message", toJuce(outcome.message));
    object->setProperty("path", toJuce(path));
    emit("userPresetResult", juce::var(object));
}

void PresetBridge::listUserPresets(const juce::var&)
{
    // The listing first clears the cache, so the status that follows re-reads the loaded preset's
    // file.
    sendListing();
    sendStatus();
}

void PresetBridge::loadUserPreset(const juce::var& payload)
{
    std::string error;
    const auto path = pathFrom(payload, error);
    // A bad path is refused before the store is touched, with no path in the result.
    if (!path)
        return sendResult("load", refusal(error));

    auto read = store.read(*path);
    if (!read.data)
        return sendResult("load", refusal("Could not load '" + path->name + "': " + joinedNotes(read.notes)),
                          path->text());

    // The apply runs as one history step, closing any open drag first.
    asStep([&] { session::applyUserPreset(processorRef, path->text(), *read.data); });
    // Even reloading the same path must re-read, as the file may have changed since it was cached.
    forgetLoadedPresetData();
    sendStatus();
    // A clean load gives an empty message; with notes, e.g. name "Warm" and notes {"x"}, the
    // message is "'Warm': x".
    sendResult("load",
               { true, read.notes.empty() ? std::string() : "'" + path->name + "': " + joinedNotes(read.notes) },
               path->text());
}

void PresetBridge::saveUserPreset(const juce::var& payload)
{
    presets::PresetPath path;
    path.name = textProperty(payload, "name");
    if (auto error = presets::checkName(path.name, presets::NameKind::Preset))
        return sendResult("save", refusal(*error));
    if (auto error = presets::checkFolderPath(textProperty(payload, "folder"), path.folders))
        return sendResult("save", refusal(*error));

    // A missing overwrite property reads as false, so an existing file is not replaced by default.
    const bool overwrite = static_cast<bool>(payload.getProperty("overwrite", false));
    const auto outcome = store.save(path, session::currentAsPreset(processorRef), overwrite);
    if (outcome.ok)
    {
        // The preset saved is the one loaded now, unchanged.
        processorRef.setPresetRef({ processorRef.presetIndex.load(), path.text() });
    }
    // The result, listing and status are sent on failure too; sendListing clears the cache so the
    // status compares against the file just written.
    sendResult("save", outcome, path.text());
    sendListing();
    sendStatus();
}

void PresetBridge::renameUserPreset(const juce::var& payload)
{
    std::string error;
    const auto path = pathFrom(payload, error);
    if (!path)
        return sendResult("rename", refusal(error));
    const auto newName = textProperty(payload, "name");
    const auto outcome = store.rename(*path, newName);
    // Built before the outcome is known; it is used only on success and as the reported path.
    presets::PresetPath renamed { path->folders, newName };
    if (outcome.ok)
    {
        // Whichever setting holds it follows it to its new name.
        const auto follow = [&](session::PresetRef& ref)
        {
            // Only a ref naming exactly the old path text is moved; other refs are left as they
            // are.
            if (ref.userPath == path->text())
                ref.userPath = renamed.text();
        };
        auto preset = processorRef.getPresetRef();
        follow(preset);
        processorRef.setPresetRef(preset);
        auto comparison = processorRef.getComparison();
        if (comparison.other)
            follow(comparison.other->preset);
        // Set back even when there is no other setting, leaving the comparison as it was.
        processorRef.setComparison(std::move(comparison));
    }
    sendResult("rename", outcome, outcome.ok ? renamed.text() : path->text());
    sendListing();
    sendStatus();
}

void PresetBridge::deleteUserPreset(const juce::var& payload)
{
    std::string error;
    const auto path = pathFrom(payload, error);
    if (!path)
        return sendResult("delete", refusal(error));
    // The settings that held it keep its name, marked missing.
    sendResult("delete", store.remove(*path), path->text());
    sendListing();
    sendStatus();
}

void PresetBridge::showUserPresetFolder(const juce::var& payload)
{
    std::vector<std::string> folders;
    if (auto error = presets::checkFolderPath(textProperty(payload, "folder"), folders))
        return sendResult("showFolder", refusal(*error));
    std::string error;
    const auto folder = store.makeFolder(folders, error);
    // An empty folder string is how makeFolder signals failure, with error filled.
    if (folder.empty())
        return sendResult("showFolder", refusal(error));
    // Success sends nothing; only failures produce a userPresetResult.
    if (!desktop::openFolder(folder))
        sendResult("showFolder", refusal("Could not open the folder: no file manager was found (xdg-open)"));
}

void PresetBridge::setPresetsSetMixAndGains(const juce::var& payload)
{
    // The payload is the bare boolean, not an object; the cache key includes this flag, so the
    // status that follows recomputes modified.
    processorRef.presetsSetMixAndGains = static_cast<bool>(payload);
    sendStatus();
}

void PresetBridge::switchComparison(const juce::var&)
{
    // Closing any open drag first keeps its step separate from the switch.
    gestures.finish(processorRef);
    session::switchComparison(processorRef);
    sendStatus();
}

void PresetBridge::copyComparison(const juce::var&)
{
    // As in the other history actions, an open drag is closed before the copy.
    gestures.finish(processorRef);
    session::copyToOther(processorRef);
    sendStatus();
}

void PresetBridge::undo(const juce::var&)
{
    // An open drag is finished first so that undo acts on complete steps.
    gestures.finish(processorRef);
    session::undo(processorRef);
    sendStatus();
}

void PresetBridge::redo(const juce::var&)
{
    // An open drag is finished first, as for undo.
    gestures.finish(processorRef);
    session::redo(processorRef);
    sendStatus();
}

} // namespace velmora::bridge
