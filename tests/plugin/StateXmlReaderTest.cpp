/*
 * Tests the layers beneath the processor's state loading one at a time: readXml, which returns an
 * XmlNode tree or nullptr for anything it refuses; unwrapText and decodeState for the envelope;
 * isValidUtf8; and readLeadingInteger for page attributes. The reader cases cover document order,
 * the limits kMaxXmlDepth and kMaxXmlAttributes, refusal of any document type, reference decoding,
 * and what may stand before and after the root. The envelope cases check that the text ends at its
 * first zero and that kMaxStateTextBytes counts only that text.
 */
#include "support/ProcessorHelpers.h"

#include "state/BlobWrapper.h"
#include "state/StateCodec.h"
#include "state/StateMigration.h"
#include "state/XmlReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{
using namespace velmora::state;

// Returns "(absent)" when findAttribute gives null, so a missing attribute never compares equal to
// an empty or real value.
std::string attributeOf(const XmlNode& node, std::string_view name)
{
    const auto* value = node.findAttribute(name);
    return value != nullptr ? *value : "(absent)";
}

TEST(XmlReader, KeepsTagsAttributesAndChildrenInDocumentOrder)
{
    // The declaration, the comment, the processing instruction and the text between elements do
    // not become children, and the words after the root's end are ignored.
    const auto root = readXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->\n"
                              "<Root b=\"2\" a='1'>text<First x=\"&lt;&amp;&gt;&quot;&apos;&#233;&#x20AC;\"/>"
                              "<?pi ignored?><Second><Inner/></Second>more text</Root> trailing words");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag, "Root");
    ASSERT_EQ(root->attributes.size(), 2u);
    // Attributes stay in written order, b before a, not sorted.
    EXPECT_EQ(root->attributes[0].first, "b");
    EXPECT_EQ(root->attributes[1].first, "a");
    EXPECT_EQ(attributeOf(*root, "a"), "1");

    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->tag, "First");
    // Predefined entities and decimal and hex character references in an attribute come back
    // decoded, with references written as UTF-8 bytes.
    EXPECT_EQ(attributeOf(*root->children[0], "x"), "<&>\"'\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(root->children[1]->tag, "Second");
    ASSERT_EQ(root->children[1]->children.size(), 1u);
    EXPECT_EQ(root->children[1]->children[0]->tag, "Inner");
}

struct NamedText
{
    const char* name;
    std::string text;
};

// `depth` elements, each inside the one before; the innermost is empty when
// `emptyLeaf`.
std::string nested(std::size_t depth, bool emptyLeaf)
{
    std::string s;
    // The loop starts at 1 because the leaf is the depth-th element: nested(3, true) is
    // <e><e><e/></e></e>, and depth 0 still yields one element.
    for (std::size_t i = 1; i < depth; ++i)
        s += "<e>";
    s += emptyLeaf ? "<e/>" : "<e></e>";
    for (std::size_t i = 1; i < depth; ++i)
        s += "</e>";
    return s;
}

// withAttributes("a", 2, "/>") gives <a x0="0" x1="1"/>. `close` chooses between an empty element
// and a start tag followed by its end.
std::string withAttributes(std::string_view tag, std::size_t count, std::string_view close)
{
    std::string s = "<";
    s += tag;
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto number = std::to_string(i);
        s.append(" x").append(number).append("=\"").append(number).append("\"");
    }
    s += close;
    return s;
}

TEST(XmlReader, TakesElementsUpToItsLimitsAndNoFurther)
{
    struct LimitCase
    {
        const char* name;
        std::string text;
        bool loads;
    };
    // An empty element whose start is refused still reports its end: those
    // cases make sure that end cannot close its parent or the document.
    for (const auto& c : {
             // Each limit is tried at its value and one past it, with an empty element and with a
             // start-end pair.
             LimitCase { "nested to the limit", nested(kMaxXmlDepth, false), true },
             LimitCase { "nested to the limit, empty innermost", nested(kMaxXmlDepth, true), true },
             LimitCase { "nested one too deep", nested(kMaxXmlDepth + 1, false), false },
             LimitCase { "nested one too deep, empty innermost", nested(kMaxXmlDepth + 1, true), false },
             LimitCase { "attributes at the limit", withAttributes("a", kMaxXmlAttributes, "></a>"), true },
             LimitCase { "attributes at the limit, empty root", withAttributes("a", kMaxXmlAttributes, "/>"), true },
             LimitCase { "one attribute too many", withAttributes("a", kMaxXmlAttributes + 1, "></a>"), false },
             LimitCase { "one attribute too many, empty root", withAttributes("a", kMaxXmlAttributes + 1, "/>"),
                         false },
             LimitCase { "one attribute too many, empty child",
                         "<r>" + withAttributes("a", kMaxXmlAttributes + 1, "/>") + "</r>", false },
         })
    {
        const auto root = readXml(c.text);
        EXPECT_EQ(root != nullptr, c.loads) << c.name;
    }

    // With x255 as the last attribute at the limit, kMaxXmlAttributes is 256, and all of them are
    // kept in order.
    const auto full = readXml(withAttributes("a", kMaxXmlAttributes, "/>"));
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->attributes.size(), kMaxXmlAttributes);
    EXPECT_EQ(full->attributes.back().first, "x255");
    EXPECT_EQ(full->attributes.back().second, "255");
}

TEST(XmlReader, RefusesEveryWayIntoEntities)
{
    // Ten levels, each entity referring ten times to the one before, so lol9 would expand to 10^9
    // copies of "lol".
    std::string laughs = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i < 10; ++i)
    {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&lol" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><VelmoraParameters><PARAM id=\"mix\" value=\"&lol9;\"/></VelmoraParameters>";

    // Each case carries a document type or an undeclared entity, and each returns nullptr,
    // including a bare document type and an entity that is never used.
    for (const auto& c : {
             NamedText { "billion laughs", laughs },
             NamedText { "an entity declared and never used", "<!DOCTYPE a [<!ENTITY e \"x\">]><a/>" },
             NamedText { "an external entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>" },
             NamedText { "an external parameter entity",
                         "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><a/>" },
             NamedText { "an external document type", "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>" },
             NamedText { "a bare document type", "<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE a><a/>" },
             NamedText { "an unknown entity in an attribute", "<a b=\"&bogus;\"/>" },
             NamedText { "an unknown entity in text", "<a>&bogus;</a>" },
             NamedText { "a document type inside the root", "<a><!DOCTYPE a></a>" },
         })
        EXPECT_EQ(readXml(c.text), nullptr) << c.name;
}

TEST(XmlReader, ResolvesThePredefinedEntitiesAndCharacterReferences)
{
    struct Reference
    {
        const char* text;
        const char* value;
    };
    // Each reference text goes into both an attribute and element text, so a failure in either
    // makes readXml return nullptr. Only the attribute's decoded value is compared.
    for (const auto& c :
         { Reference { "&amp;&lt;&gt;&quot;&apos;", "&<>\"'" }, Reference { "&#65;&#x41;&#x0041;", "AAA" },
           Reference { "&#233;&#x20AC;&#x1F3B5;", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5" },
           Reference { "&#x10FFFF;", "\xf4\x8f\xbf\xbf" },
           // The framework writes line breaks and tabs in a value
           // this way; they must come back as they were.
           Reference { "1&#10;2&#9;3&#13;", "1\n2\t3\r" } })
    {
        const auto root = readXml(std::string("<a b=\"") + c.text + "\">" + c.text + "</a>");
        ASSERT_NE(root, nullptr) << c.text;
        EXPECT_EQ(attributeOf(*root, "b"), c.value) << c.text;
    }
}

TEST(XmlReader, ReadsUtf8WhateverEncodingTheDeclarationNames)
{
    // The declared encoding is ignored, even an unknown name, and the bytes are read as UTF-8.
    for (const char* encoding :
         { "UTF-8", "utf-8", "ISO-8859-1", "US-ASCII", "UTF-16", "UTF-16LE", "windows-1252", "no-such-encoding" })
    {
        const auto root = readXml(std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                                  "\"?><a b=\"\xc3\xa9\xe2\x82\xac\"/>");
        ASSERT_NE(root, nullptr) << encoding;
        EXPECT_EQ(attributeOf(*root, "b"), "\xc3\xa9\xe2\x82\xac") << encoding;
    }
}

TEST(XmlReader, RefusesBytesThatAreNotXmlCharactersBeforeTheRootsEnd)
{
    using namespace std::string_literals;
    // The cases with an embedded zero use std::string literals with the s suffix; a plain char
    // pointer would end the text at the zero and test something else.
    for (const auto& c : {
             NamedText { "a stray continuation byte", "<a b=\"\x80\"/>" },
             NamedText { "a sequence cut short", "<a b=\"\xe2\x82\"/>" },
             NamedText { "an overlong form", "<a b=\"\xc0\xaf\"/>" },
             NamedText { "an encoded surrogate", "<a b=\"\xed\xa0\x80\"/>" },
             NamedText { "beyond U+10FFFF", "<a b=\"\xf4\x90\x80\x80\"/>" },
             NamedText { "invalid UTF-8 in a tag", "<a\xff/>" },
             NamedText { "invalid UTF-8 in text", "<a>\xff</a>" },
             NamedText { "invalid UTF-8 in a comment", "<a><!-- \xff --></a>" },
             NamedText { "a zero in a value", "<a b=\"x\0y\"/>"s },
             NamedText { "a zero in text", "<a>\0</a>"s },
             NamedText { "a raw control character", "<a b=\"\x01\"/>" },
             NamedText { "a reference to a control character", "<a b=\"&#1;\"/>" },
             NamedText { "a noncharacter", "<a b=\"\xef\xbf\xbe\"/>" },
         })
        EXPECT_EQ(readXml(c.text), nullptr) << c.name;
}

TEST(XmlReader, KeepsWhatEarlierReadersDidAroundTheRoot)
{
    using namespace std::string_literals;
    struct AroundCase
    {
        const char* name;
        std::string text;
        bool loads;
    };
    for (const auto& c : {
             // Accepted: leading whitespace, comments and instructions before the root, and
             // anything after its end, including a zero or a second root. Refused: a byte order
             // mark, or a document with no element.
             AroundCase { "blank space before the declaration", " \r\n\t<?xml version=\"1.0\"?><a/>", true },
             AroundCase { "comments and instructions before the root", "<?xml version=\"1.0\"?><!--c--><?pi x?> <a/>",
                          true },
             AroundCase { "words after the root", "<a/> trailing words", true },
             AroundCase { "a second root", "<a/><b/>", true },
             AroundCase { "broken markup after the root", "<a></a><!DOCTYPE x><&", true },
             AroundCase { "a zero after the root", "<a/>\0junk"s, true },
             AroundCase { "a byte order mark", "\xef\xbb\xbf<a/>", false },
             AroundCase { "only a declaration", "<?xml version=\"1.0\"?>", false },
         })
    {
        const auto root = readXml(c.text);
        EXPECT_EQ(root != nullptr, c.loads) << c.name;
        if (root != nullptr)
        {
            // When a second root follows, the first is the one returned.
            EXPECT_EQ(root->tag, "a") << c.name;
        }
    }
}

TEST(XmlReader, RefusesWhatIsNotAWellFormedDocument)
{
    // Besides plain syntax errors, refused documents include a document type, a declaration inside
    // an element, a surrogate or out-of-range character reference, &amp without its semicolon, and
    // an unclosed CDATA section.
    for (const char* text : { "",
                              "   ",
                              "plain",
                              "<",
                              "<>",
                              "<1tag/>",
                              "<a",
                              "<a/",
                              "<a b/>",
                              "<a b=>",
                              "<a b=\"1/>",
                              "<a></a",
                              "<a><b></a></b>",
                              "<!-- unterminated <a/>",
                              "<?xml <a/>",
                              "<!DOCTYPE a><a/>",
                              "<a><!ELEMENT x></a>",
                              "<a b=\"&#xD800;\"/>",
                              "<a b=\"&#;\"/>",
                              "<a b=\"&#99999999999;\"/>",
                              "<a b=\"&amp\"/>",
                              "<a><![CDATA[never closed</a>" })
        EXPECT_EQ(readXml(text), nullptr) << text;
}

TEST(BlobEnvelope, EndsTheTextAtItsFirstZeroAndChecksItsEncoding)
{
    // The header length 6 covers "<a/>", the zero and 'x'; the text stops at the first zero,
    // giving "<a/>".
    const unsigned char withZero[] = { 'V', 'C', '2', '!', 6, 0, 0, 0, '<', 'a', '/', '>', 0, 'x', 0 };
    const auto text = unwrapText(withZero, sizeof(withZero));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "<a/>");

    EXPECT_TRUE(isValidUtf8("plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5"));
    // The rejected forms are a lone continuation byte, a cut sequence, overlong encodings, an
    // encoded surrogate, a code point past U+10FFFF, a five-byte form, and a lead byte followed by
    // a non-continuation byte.
    for (const char* bad : { "\x80", "\xc3", "\xc0\x80", "\xe0\x80\x80", "\xed\xb0\x80", "\xf4\x90\x80\x80",
                             "\xf8\x88\x80\x80\x80", "\xe2\x28\xa1" })
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

// The size limit counts the text up to its first zero, declaration
// included; a blob over it is refused whole.
TEST(BlobEnvelope, TakesTextUpToItsSizeLimit)
{
    using velmora::test::wrapText;
    const auto document = [](std::size_t textBytes, bool padInAValue)
    {
        // The text is padded with 'x' inside a comment or an attribute value so that its length is
        // exactly textBytes. There is no declaration, so the text is the document alone.
        const std::string head = "<VelmoraParameters paramSchema=\"141\"><PARAM id=\"mix\" value=\"0.5\"/>";
        const std::string tail = "</VelmoraParameters>";
        const std::string open = padInAValue ? "<pad v=\"" : "<!--";
        const std::string close = padInAValue ? "\"/>" : "-->";
        const auto fixed = head.size() + open.size() + close.size() + tail.size();
        // textBytes must be at least `fixed`, or the unsigned subtraction wraps around.
        return head + open + std::string(textBytes - fixed, 'x') + close + tail;
    };
    struct SizeCase
    {
        std::size_t textBytes;
        bool loads;
    };
    // The limit is inclusive: kMaxStateTextBytes loads and one byte more is refused, whether the
    // padding is a comment or a value.
    for (const bool padInAValue : { false, true })
        for (const auto& c : { SizeCase { kMaxStateTextBytes - 1, true }, SizeCase { kMaxStateTextBytes, true },
                               SizeCase { kMaxStateTextBytes + 1, false } })
        {
            const auto blob = wrapText(document(c.textBytes, padInAValue));
            EXPECT_EQ(decodeState(blob.getData(), blob.getSize()).has_value(), c.loads)
                << c.textBytes << " bytes, padded in " << (padInAValue ? "a value" : "a comment");
        }

    // What lies past the first zero is not text, however much of it there is.
    auto beyond = document(kMaxStateTextBytes, false);
    beyond += '\0';
    beyond += std::string(1000, 'y');
    // The blob grows by 1001 bytes but the counted text does not, so text exactly at the limit
    // still loads.
    const auto blob = wrapText(beyond);
    EXPECT_TRUE(decodeState(blob.getData(), blob.getSize()).has_value());
}

TEST(StateAttributes, ReadTheLeadingIntegerAndSaturate)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Leading spaces are skipped and reading stops at the first non-digit ("3.9" gives 3, "
    // -12px" gives -12). A plus sign or a lone minus gives 0. Values past int's range saturate, so
    // 4294967297 gives INT_MAX rather than wrapping to 1.
    for (const auto& c : { Case { "7", 7 }, Case { "  -12px", -12 }, Case { "3.9", 3 }, Case { "", 0 },
                           Case { "on", 0 }, Case { "+5", 0 }, Case { "-", 0 }, Case { "2147483647", INT_MAX },
                           Case { "2147483648", INT_MAX }, Case { "-2147483648", INT_MIN },
                           Case { "-99999999999999999999999", INT_MIN }, Case { "4294967297", INT_MAX } })
        EXPECT_EQ(readLeadingInteger(c.text), c.value) << c.text;
}

} // namespace
