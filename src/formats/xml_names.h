#pragma once
// Element and attribute names by namespace, not by prefix: the namespaces of
// the office formats whose texts are transformed, resolved through the
// xmlns declarations in scope as a walk goes down the tree.
#include <cstdint>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace qm {

enum class Ns : uint8_t {
    None,   // no namespace (an attribute without a prefix, say)
    Other,  // one we don't look into
    Word,
    Word2012,  // w15: people and presence
    Sheet,
    Drawing,
    Slide,
    Slide2018,  // p188: modern comments' authors
    ThreadedComments,
    DublinCore,
    CoreProperties,
    ExtendedProperties,
    PropertyTypes,  // vt:
    OdfText,
    OdfMeta,
    Relationships,  // a package's .rels
    XLink,
    Chart,
    OdfSvg,  // svg:title and svg:desc of OpenDocument drawings
};

// The local part of a name as written ("w:t" -> "t"), whatever its prefix.
std::string_view localOf(std::string_view name);

struct QName {
    Ns ns = Ns::None;
    std::string_view local;
    bool is(Ns n, std::string_view l) const { return ns == n && local == l; }
};

class NamespaceScope {
  public:
    // Takes the element's own xmlns declarations; each enter has its leave.
    void enter(pugi::xml_node element);
    void leave();

    QName element(pugi::xml_node element) const;
    QName attribute(pugi::xml_attribute attribute) const;

  private:
    struct Binding {
        std::string_view prefix;  // "" for the default namespace
        Ns ns;
    };
    Ns lookup(std::string_view prefix, bool isElement) const;

    std::vector<Binding> bindings_;
    std::vector<size_t> marks_;
};

}  // namespace qm
