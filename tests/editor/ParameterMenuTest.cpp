/*
 * Tests how the editor bridge serves a page's request for a parameter's context menu and how it
 * translates a key event from the page for the host. showParameterMenu reads an id and a pointer
 * position, clamps the position into the editor, and asks the host context for a native menu; when
 * the host offers none, it sends a parameterMenu event back so the page can draw its own. MenuHost
 * and Emitted are fakes that record what was shown and what was sent. The key tests follow one
 * page key object through hostKeyFrom, keysymFor and keyPressFor.
 */
#include "editor/bridge/ParameterMenu.h"
#include "PluginProcessor.h"
#include "editor/window/KeyboardFocus.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace bridge = velmora::bridge;

// A host that offers its own menu for every parameter, and records where it
// was asked to show one.
struct MenuHost final : juce::AudioProcessorEditorHostContext
{
    // Holds a reference to its MenuHost, so a Menu must not outlive the host that made it.
    struct Menu final : juce::HostProvidedContextMenu
    {
        Menu(const MenuHost& h, const juce::AudioProcessorParameter* p) : host(h), parameter(p) {}
        juce::PopupMenu getEquivalentPopupMenu() const override { return {}; }
        // showNativeMenu is const yet records the request, which is why shown is mutable.
        void showNativeMenu(juce::Point<int> at) const override { host.shown.push_back({ parameter, at }); }
        const MenuHost& host;
        const juce::AudioProcessorParameter* parameter;
    };

    std::unique_ptr<juce::HostProvidedContextMenu>
    getContextMenuForParameter(const juce::AudioProcessorParameter* p) const override
    {
        // Returning null models a host that offers no menu for this parameter, which sends the
        // request down the fallback path.
        return offersMenus ? std::make_unique<Menu>(*this, p) : nullptr;
    }

    bool offersMenus = true;
    mutable std::vector<std::pair<const juce::AudioProcessorParameter*, juce::Point<int>>> shown;
};

struct Emitted
{
    std::vector<std::pair<juce::String, juce::var>> events;
    // The returned callback captures this, so the Emitted object must outlive every call made
    // through it.
    bridge::EmitEvent emit()
    {
        return [this](const juce::Identifier& e, const juce::var& v) { events.emplace_back(e.toString(), v); };
    }
};

// The editor is 1000 by 494, so the largest y a menu may appear at is 493.
const juce::Rectangle<int> kEditorArea { 0, 0, 1000, 494 };

TEST(ParameterMenu, ShowsTheHostsMenuForTheParameterWhereThePointerIs)
{
    VelmoraProcessor p;
    MenuHost host;
    Emitted page;
    // y 580.6 lies below the editor and is held to 494 - 1 = 493, while x 310 is inside and passes
    // unchanged.
    bridge::showParameterMenu(juce::JSON::fromString(R"({"id":"lpf_freq","x":310,"y":580.6})"), p.apvts, kEditorArea,
                              &host, page.emit());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].first, p.apvts.getParameter("lpf_freq"));
    EXPECT_EQ(host.shown[0].second, juce::Point<int>(310, 494 - 1)) << "held inside the editor";
    EXPECT_TRUE(page.events.empty());
}

TEST(ParameterMenu, WithoutAHostMenuHasThePageShowItsOwn)
{
    VelmoraProcessor p;
    MenuHost refusing;
    refusing.offersMenus = false;
    // A missing host context and a host that refuses behave the same: the page is asked to show
    // its own menu.
    for (const MenuHost* host : std::initializer_list<const MenuHost*> { nullptr, &refusing })
    {
        Emitted page;
        bridge::showParameterMenu(juce::JSON::fromString(R"({"id":"mix","x":12,"y":40})"), p.apvts, kEditorArea, host,
                                  page.emit());
        ASSERT_EQ(page.events.size(), 1u);
        EXPECT_EQ(page.events[0].first, "parameterMenu");
        // The event echoes the id and coordinates as received, with nothing added.
        EXPECT_EQ(juce::JSON::toString(page.events[0].second, true), R"({"id": "mix", "x": 12, "y": 40})");
    }
}

TEST(ParameterMenu, IgnoresPayloadsThatNameNoParameterOrPlace)
{
    VelmoraProcessor p;
    MenuHost host;
    Emitted page;
    // Each payload is ignored by both paths: not an object, no coordinates, a coordinate given as
    // text, an unknown id, a numeric id, or a coordinate too large for a double.
    for (const char* payload :
         { "null", "3", R"("mix")", R"({"id":"mix"})", R"({"id":"mix","x":"1","y":2})", R"({"id":"bogus","x":1,"y":2})",
           R"({"id":7,"x":1,"y":2})", R"({"id":"mix","x":1e999,"y":2})" })
        bridge::showParameterMenu(juce::JSON::fromString(payload), p.apvts, kEditorArea, &host, page.emit());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(page.events.empty());
}

// ---- a key handed on to the host --------------------------------------------------

TEST(HostKeys, ReadTheKeyAndItsModifiersFromThePage)
{
    // The key's fields sit inside a nested "key" object, not at the top level of the payload.
    const auto key = korvane::hostKeyFrom(juce::JSON::fromString(
        R"({"key":{"key":"s","code":"KeyS","ctrl":true,"shift":false,"alt":false,"meta":false}})"));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->key, "s");
    EXPECT_TRUE(key->ctrl);
    EXPECT_FALSE(key->shift || key->alt || key->meta);

    // Missing or non-object "key" objects, an empty key string, and a non-string key all give no
    // key.
    for (const char* payload : { "{}", "null", R"({"key":"s"})", R"({"key":{"key":""}})", R"({"key":{"key":3}})" })
        EXPECT_FALSE(korvane::hostKeyFrom(juce::JSON::fromString(payload)).has_value()) << payload;
}

TEST(HostKeys, MapThePagesNamesToX11Keysyms)
{
    struct Case
    {
        const char* key;
        unsigned long keysym;
    };
    // Single characters up to 0xff map to their own code; others add 0x01000000 to the code point,
    // so U+20AC gives 0x010020ac. Named keys use the 0xff.. range. 0 means no keysym: F25, Fn,
    // Unidentified, and a literal tab character.
    for (const auto& c :
         { Case { " ", 0x20 }, Case { "a", 0x61 }, Case { "A", 0x41 }, Case { "0", 0x30 }, Case { "é", 0xe9 },
           Case { "€", 0x010020ac }, Case { "Enter", 0xff0d }, Case { "ArrowLeft", 0xff51 },
           Case { "PageDown", 0xff56 }, Case { "F1", 0xffbe }, Case { "F12", 0xffc9 }, Case { "F25", 0 },
           Case { "Fn", 0 }, Case { "Unidentified", 0 }, Case { "\t", 0 } })
        EXPECT_EQ(korvane::keysymFor(juce::String::fromUTF8(c.key)), c.keysym) << c.key;
}

TEST(HostKeys, BecomeTheFrameworksKeyPressesForTheEditorsOwnWindow)
{
    const auto press = [](const char* name, bool shift = false, bool ctrl = false)
    {
        korvane::HostKey key;
        key.key = juce::String::fromUTF8(name);
        key.shift = shift;
        key.ctrl = ctrl;
        return korvane::keyPressFor(key);
    };
    // A printable key carries its character as both key code and text, with the page's modifiers
    // attached.
    EXPECT_EQ(press("q"), juce::KeyPress('q', juce::ModifierKeys(), 'q'));
    EXPECT_EQ(press("s", false, true), juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 's'));
    // Space and F12 become JUCE's named key codes with no modifiers.
    EXPECT_EQ(press(" "), juce::KeyPress(juce::KeyPress::spaceKey));
    // Arrow keys carry no text character, so the third argument is 0.
    EXPECT_EQ(press("ArrowLeft", true), juce::KeyPress(juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(press("F12"), juce::KeyPress(juce::KeyPress::F12Key));
    // Keys without a keysym give no key press at all, so nothing is handed on.
    for (const char* none : { "F25", "Unidentified", "Fn", "\t" })
        EXPECT_FALSE(press(none).has_value()) << none;
}

} // namespace
