/*
 * Converts a saved-state blob into a parameter tree plus page and session fields, and converts
 * those back into a blob. Decoding runs unwrapText, readXml, migrateState and takeSessionFields in
 * turn, then copies the migrated XmlNode tree into a juce::ValueTree. If any stage fails, decoding
 * returns nothing. Encoding starts from the tree's XML, adds the page fields and the schema number
 * as root attributes, lets writeSessionFields add its part, and passes the element to wrapXml.
 */
#include "state/StateCodec.h"

#include "state/BlobWrapper.h"
#include "state/StateMigration.h"
#include "state/XmlReader.h"

namespace velmora::state
{
namespace
{
juce::String toJuce(std::string_view text)
{
    // fromUTF8 takes an int length and needs no terminator, so a string_view that does not end in
    // a zero byte is read by its size alone.
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// Attributes become text properties, as the framework's own conversion makes
// them. The reader bounds the depth, so the recursion is bounded too.
juce::ValueTree toValueTree(const XmlNode& node)
{
    juce::ValueTree tree { juce::Identifier(toJuce(node.tag)) };
    for (const auto& [name, value] : node.attributes)
        tree.setProperty(juce::Identifier(toJuce(name)), toJuce(value), nullptr);
    for (const auto& child : node.children)
        tree.appendChild(toValueTree(*child), nullptr);
    return tree;
}
} // namespace

std::optional<DecodedState> decodeState(const void* data, std::size_t size)
{
    const auto text = unwrapText(data, size);
    if (!text)
        return std::nullopt;

    auto migrated = migrateState(readXml(*text));
    if (!migrated)
        return std::nullopt;

    // takeSessionFields runs on the migrated root before the conversion, so the parameter tree is
    // built from the root as that call leaves it.
    auto session = takeSessionFields(*migrated->root);
    return DecodedState { toValueTree(*migrated->root), migrated->fields, std::move(session) };
}

void encodeState(const juce::ValueTree& parameters, const PageFields& fields, juce::MemoryBlock& destination)
{
    encodeState(parameters, fields, SessionFields {}, destination);
}

void encodeState(const juce::ValueTree& parameters, const PageFields& fields, const SessionFields& session,
                 juce::MemoryBlock& destination)
{
    auto xml = parameters.createXml();
    // An invalid ValueTree gives no XML, so a bare element with the current state tag stands in
    // and the fields are still written.
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement>(toJuce(kStateType));

    // Flags are written as 1 or 0, which readFlag reads back through readLeadingInteger as any
    // nonzero value meaning on.
    const auto flag = [](bool b) { return b ? 1 : 0; };
    xml->setAttribute(toJuce(kPageFieldAttributes[0]), flag(fields.hissEnabled));
    xml->setAttribute(toJuce(kPageFieldAttributes[1]), fields.presetIndex);
    xml->setAttribute(toJuce(kPageFieldAttributes[2]), flag(fields.autoGainEnabled));
    xml->setAttribute(toJuce(kPageFieldAttributes[3]), flag(fields.ascendDescendLinked));
    xml->setAttribute(toJuce(kPageFieldAttributes[4]), fields.editorWidth);
    xml->setAttribute(toJuce(kPageFieldAttributes[5]), fields.editorHeight);
    xml->setAttribute(toJuce(kPageFieldAttributes[6]), flag(fields.advancedOpen));
    // These two are written only when on, and migrateState reads an absent one as off, so off and
    // absent load the same.
    if (fields.highQuality)
        xml->setAttribute(toJuce(kPageFieldAttributes[7]), 1);
    if (fields.truePeak)
        xml->setAttribute(toJuce(kPageFieldAttributes[8]), 1);
    xml->setAttribute(toJuce(kParamSchemaAttribute), juce::String(kParamSchema));
    writeSessionFields(session, *xml);

    wrapXml(*xml, destination);
}

} // namespace velmora::state
