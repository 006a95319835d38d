/*
 * Resolves the prefixes of XML names to Ns values, so that callers need not care which prefix a
 * document chose. NamespaceScope keeps a stack of bindings and a stack of marks into it: enter
 * notes the height and pushes an element's xmlns declarations, and leave cuts back to the mark. A
 * walk has to enter an element before asking for its name, since its own declarations apply to it
 * too. Prefixes and local names are views into pugixml's strings, so the tree must outlive them
 * with its names unchanged.
 */
#include "formats/xml_names.h"

namespace qm {

namespace {

struct KnownNamespace {
    std::string_view uri;
    Ns ns;
};

// Transitional and strict forms alike.
constexpr KnownNamespace kKnown[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", Ns::Word},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", Ns::Word},
    {"http://schemas.microsoft.com/office/word/2012/wordml", Ns::Word2012},
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", Ns::Sheet},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", Ns::Sheet},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", Ns::Drawing},
    {"http://purl.oclc.org/ooxml/drawingml/main", Ns::Drawing},
    {"http://schemas.openxmlformats.org/presentationml/2006/main", Ns::Slide},
    {"http://purl.oclc.org/ooxml/presentationml/main", Ns::Slide},
    {"http://schemas.microsoft.com/office/powerpoint/2018/8/main", Ns::Slide2018},
    {"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments",
     Ns::ThreadedComments},
    {"http://purl.org/dc/elements/1.1/", Ns::DublinCore},
    {"http://schemas.openxmlformats.org/package/2006/metadata/core-properties", Ns::CoreProperties},
    {"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties",
     Ns::ExtendedProperties},
    {"http://purl.oclc.org/ooxml/officeDocument/extendedProperties", Ns::ExtendedProperties},
    {"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes", Ns::PropertyTypes},
    {"http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes", Ns::PropertyTypes},
    {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", Ns::OdfText},
    {"urn:oasis:names:tc:opendocument:xmlns:meta:1.0", Ns::OdfMeta},
    {"http://schemas.openxmlformats.org/package/2006/relationships", Ns::Relationships},
    {"http://www.w3.org/1999/xlink", Ns::XLink},
    {"http://schemas.openxmlformats.org/drawingml/2006/chart", Ns::Chart},
    {"http://purl.oclc.org/ooxml/drawingml/chart", Ns::Chart},
    {"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0", Ns::OdfSvg},
};

// Compares the URI byte for byte: a different case or an added slash gives Other.
Ns fromUri(std::string_view uri) {
    for (const KnownNamespace& k : kKnown)
        if (k.uri == uri) return k.ns;
    return Ns::Other;
}

// Splits "p:local" into its prefix and local name ("" and the name without one).
std::pair<std::string_view, std::string_view> split(std::string_view name) {
    // Only the first colon splits: "a:b:c" gives "a" and "b:c".
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) return {{}, name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

}  // namespace

std::string_view localOf(std::string_view name) {
    return split(name).second;
}

void NamespaceScope::enter(pugi::xml_node element) {
    // Pushed even when the element declares nothing, so that leave finds one mark for each enter.
    marks_.push_back(bindings_.size());
    for (pugi::xml_attribute a : element.attributes()) {
        const std::string_view name = a.name();
        // An empty xmlns takes the default namespace away. It is stored as None so that it hides
        // an outer default; if it were skipped, lookup would find the outer one.
        if (name == "xmlns")
            bindings_.push_back({{}, *a.value() ? fromUri(a.value()) : Ns::None});
        else if (name.substr(0, 6) == "xmlns:")
            bindings_.push_back({name.substr(6), fromUri(a.value())});
    }
}

void NamespaceScope::leave() {
    bindings_.resize(marks_.back());
    marks_.pop_back();
}

Ns NamespaceScope::lookup(std::string_view prefix, bool isElement) const {
    if (prefix.empty() && !isElement) return Ns::None;  // no default namespace for attributes
    // Runs from the innermost binding outwards, so a prefix declared again deeper down wins.
    for (size_t i = bindings_.size(); i-- > 0;)
        if (bindings_[i].prefix == prefix) return bindings_[i].ns;
    // An undeclared prefix is Other, not None, so that it is not taken for a name without a
    // namespace.
    return prefix.empty() ? Ns::None : Ns::Other;
}

QName NamespaceScope::element(pugi::xml_node element) const {
    const auto [prefix, local] = split(element.name());
    return {lookup(prefix, true), local};
}

QName NamespaceScope::attribute(pugi::xml_attribute attribute) const {
    const auto [prefix, local] = split(attribute.name());
    return {lookup(prefix, false), local};
}

}  // namespace qm
