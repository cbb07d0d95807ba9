#pragma once

#include "state/XmlNode.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace velmora::state
{

// A bounded XML reader for saved states, on expat. It reads what any version
// of the plug-in wrote (the declaration, elements, quoted attributes with the
// standard and numeric character references, comments, processing
// instructions, CDATA) and refuses anything else rather than guess.
//
// Hostile input cannot exhaust it: expat does not recurse, and the reader
// refuses elements nested deeper than kMaxXmlDepth or carrying more than
// kMaxXmlAttributes attributes, and any document type declaration, so no
// entity can expand. The declared encoding is ignored: the text is read as
// UTF-8. Everything after the root element's end is ignored, as the
// framework's reader did.
inline constexpr std::size_t kMaxXmlDepth = 32;
inline constexpr std::size_t kMaxXmlAttributes = 256;

// The root element, or nullptr when the text is not a well-formed document
// within those limits. Text that is not UTF-8, or that holds a zero byte
// before the root's end, is refused.
std::unique_ptr<XmlNode> readXml(std::string_view text);

} // namespace velmora::state
