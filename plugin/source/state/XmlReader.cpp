#include "state/XmlReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <type_traits>
#include <vector>

namespace velmora::state
{
namespace
{
struct ParserDeleter
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

// Builds the tree from expat's events and stops the parser at the first
// thing a state may not hold, or at the root's end, after which nothing is
// read.
class TreeBuilder
{
public:
    explicit TreeBuilder(XML_Parser parserToStop) : parser(parserToStop) {}

    // The root, once it has closed and nothing was refused.
    std::unique_ptr<XmlNode> takeRoot() { return finished && !refused ? std::move(root) : nullptr; }

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<TreeBuilder*>(self)->start(name, attributes);
    }

    static void XMLCALL onEnd(void* self, const XML_Char*) { static_cast<TreeBuilder*>(self)->end(); }

    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*>(self)->refuse();
    }

    static void XMLCALL onEntityDeclaration(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                            const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<TreeBuilder*>(self)->refuse();
    }

private:
    void refuse()
    {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    // Expat still reports the end of an empty element whose start was
    // refused, so every event after a refusal must be a no-op: otherwise that
    // end would close the parent, and at the top finish the document.
    void start(const XML_Char* name, const XML_Char** attributes)
    {
        if (refused || finished)
            return;
        if (open.size() >= kMaxXmlDepth)
            return refuse();

        std::size_t count = 0;
        while (attributes[2 * count] != nullptr)
            ++count;
        if (count > kMaxXmlAttributes)
            return refuse();

        // A handler must not throw through expat's C frames: running out of
        // memory refuses the document instead.
        try
        {
            auto node = std::make_unique<XmlNode>();
            node->tag = name;
            node->attributes.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                node->attributes.emplace_back(attributes[2 * i], attributes[2 * i + 1]);

            auto* raw = node.get();
            if (open.empty())
                root = std::move(node);
            else
                open.back()->children.push_back(std::move(node));
            open.push_back(raw);
        }
        catch (...)
        {
            refuse();
        }
    }

    void end()
    {
        if (refused || finished)
            return;
        open.pop_back();
        if (open.empty())
        {
            // Whatever follows the root is left unread, as the framework's
            // reader left it.
            finished = true;
            XML_StopParser(parser, XML_FALSE);
        }
    }

    XML_Parser parser;
    std::unique_ptr<XmlNode> root;
    std::vector<XmlNode*> open;
    bool refused = false;
    bool finished = false;
};

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

std::unique_ptr<XmlNode> readXml(std::string_view text)
{
    // Earlier readers took blank space before the declaration; expat only
    // takes a declaration at the very start.
    text.remove_prefix(static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), isXmlSpace) - text.begin()));

    // No version ever wrote a byte order mark, and earlier readers refused one.
    if (text.starts_with("\xEF\xBB\xBF"))
        return nullptr;

    // Naming the encoding here makes expat read UTF-8 whatever the
    // declaration claims, as earlier readers did.
    const Parser parser(XML_ParserCreate("UTF-8"));
    if (parser == nullptr)
        return nullptr;

    TreeBuilder builder(parser.get());
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(parser.get(), TreeBuilder::onStart, TreeBuilder::onEnd);
    // A document type declaration is the door to entity expansion and to
    // external entities: states never carry one. Expat's own limits on entity
    // amplification stand behind this.
    XML_SetStartDoctypeDeclHandler(parser.get(), TreeBuilder::onDoctype);
    XML_SetEntityDeclHandler(parser.get(), TreeBuilder::onEntityDeclaration);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_Parse takes an int length; a state is far smaller, but any text
    // the interface accepts is read whole.
    constexpr std::size_t kChunk = INT_MAX;
    do
    {
        const std::size_t length = std::min(text.size(), kChunk);
        const bool last = length == text.size();
        if (XML_Parse(parser.get(), text.data(), static_cast<int>(length), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK)
            break;
        text.remove_prefix(length);
    } while (!text.empty());

    return builder.takeRoot();
}

} // namespace velmora::state
