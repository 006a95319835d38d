/*
 * Parses one XML part into a pugixml tree and writes such a tree back as bytes. parseXmlTree notes
 * the encoding and the byte-order mark beside the tree, because saveXmlTree needs both to give the
 * output its old form. The DOCTYPE, missing-element and depth checks come after the parse, as they
 * look at the finished tree.
 */
#include "formats/xml_tree.h"

#include "formats/document_error.h"

namespace qm {

namespace {

// Everything kept (declaration, comments, processing instructions, text of
// blanks alone, which xml:space="preserve" runs hold); the DOCTYPE is kept
// only to be seen and refused. pugixml expands no entities but the five
// predefined ones and character references.
constexpr unsigned kParseOptions = pugi::parse_full | pugi::parse_ws_pcdata;

// Deepest element nesting, walked without recursion.
uint32_t depthOf(const pugi::xml_document& doc) {
    // Counts steps below the top level, and a text node counts like an element: a lone empty
    // element gives 0, an element holding another that holds text gives 2.
    uint32_t depth = 0, deepest = 0;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (n.first_child()) {
            n = n.first_child();
            deepest = std::max(deepest, ++depth);
            continue;
        }
        // Climbs until a node has a sibling still to visit. From the last node this runs past the
        // document to a null node, which ends the walk.
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n == doc || !n) break;
        n = n.next_sibling();
    }
    return deepest;
}

}  // namespace

Result<XmlTree> parseXmlTree(std::string_view partName, std::string_view bytes, uint32_t maxDepth) {
    const std::string name = "part \"" + std::string(partName) + "\"";
    XmlTree part;
    part.document = std::make_unique<pugi::xml_document>();
    part.byteOrderMark = bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" ||
                         bytes.substr(0, 2) == "\xFE\xFF";
    const pugi::xml_parse_result parsed =
        part.document->load_buffer(bytes.data(), bytes.size(), kParseOptions);
    if (!parsed)
        return documentError(name + " is not well-formed XML: " + parsed.description() +
                             " at byte " + std::to_string(parsed.offset));
    part.encoding = parsed.encoding;
    for (pugi::xml_node n : part.document->children())
        if (n.type() == pugi::node_doctype)
            return documentError(name +
                                 " declares a DOCTYPE, which documents do not use "
                                 "(entities are refused)");
    if (!part.document->document_element()) return documentError(name + " holds no XML element");
    if (depthOf(*part.document) > maxDepth)
        return documentError(name + " nests its elements more than " + std::to_string(maxDepth) +
                             " deep");
    return part;
}

std::string saveXmlTree(const XmlTree& part) {
    struct Writer : pugi::xml_writer {
        std::string out;
        void write(const void* data, size_t size) override {
            out.append(static_cast<const char*>(data), size);
        }
    } writer;
    // Raw output adds no indentation or line breaks. The declaration flag only stops pugixml from
    // adding one of its own; a declaration that was parsed is a node of the tree and is still
    // written.
    unsigned flags = pugi::format_raw | pugi::format_no_declaration;
    if (part.byteOrderMark) flags |= pugi::format_write_bom;
    part.document->save(writer, "", flags, part.encoding);
    return std::move(writer.out);
}

}  // namespace qm
