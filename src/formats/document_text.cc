#include "formats/document_text.h"

#include <algorithm>
#include <cstdlib>

#include "formats/run_text.h"
#include "formats/xml_names.h"

namespace qm {

namespace {

enum class Paragraph { None, Word, Drawing, Sheet, Odf };

Paragraph paragraphOf(const QName& q) {
    switch (q.ns) {
        case Ns::Word:
            return q.local == "p" ? Paragraph::Word : Paragraph::None;
        case Ns::Drawing:
            return q.local == "p" ? Paragraph::Drawing : Paragraph::None;
        case Ns::Sheet:
            return q.local == "si" || q.local == "is" || q.local == "text" ? Paragraph::Sheet
                                                                           : Paragraph::None;
        case Ns::OdfText:
            return q.local == "p" || q.local == "h" ? Paragraph::Odf : Paragraph::None;
        default:
            return Paragraph::None;
    }
}

bool oneOf(std::string_view s, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), s) != names.end();
}

// A value cached beside the formula or range it comes from, in its own
// element: a spreadsheet cell's string result (t="str"), a chart's labels
// (c:strCache and c:multiLvlStrCache points). Numbers and shared string
// indexes are left alone.
bool isCachedText(pugi::xml_node element, const QName& q) {
    if (q.is(Ns::Sheet, "v"))
        return std::string_view(element.parent().attribute("t").value()) == "str";
    if (q.is(Ns::Chart, "v")) {
        const std::string_view cache = localOf(element.parent().parent().name());
        return cache == "strCache" || cache == "lvl";
    }
    return false;
}

bool isPropertyText(const QName& q) {
    switch (q.ns) {
        case Ns::DublinCore:
            return true;
        case Ns::Word:
            return q.local == "instrText";  // field codes: HYPERLINK "mailto:...", AUTHOR "..."
        case Ns::CoreProperties:
            return oneOf(q.local, {"lastModifiedBy", "keywords", "category", "contentStatus"});
        case Ns::ExtendedProperties:
            return oneOf(q.local, {"Company", "Manager"});
        case Ns::PropertyTypes:
            return oneOf(q.local, {"lpstr", "lpwstr"});
        case Ns::OdfMeta:
            return oneOf(q.local, {"initial-creator", "printed-by", "keyword", "user-defined",
                                   "creator-initials"});
        case Ns::Sheet:
            return oneOf(q.local, {"oddHeader", "oddFooter", "evenHeader", "evenFooter",
                                   "firstHeader", "firstFooter", "author"});
        case Ns::Slide:
        case Ns::ThreadedComments:
            return q.local == "text";
        case Ns::OdfSvg:
            return q.local == "title" || q.local == "desc";
        default:
            return false;
    }
}

bool isTextAttribute(pugi::xml_node element, const QName& e, const QName& a) {
    if (a.ns == Ns::Word) return oneOf(a.local, {"author", "initials", "instr"});
    if (e.is(Ns::Word2012, "person")) return a.is(Ns::Word2012, "author");
    if (e.is(Ns::Word2012, "presenceInfo")) return a.is(Ns::Word2012, "userId");
    if (e.is(Ns::OdfText, "a")) return a.is(Ns::XLink, "href");
    if (a.ns != Ns::None) return false;
    // A picture's or shape's name and alternative text, in whichever drawing
    // namespace it stands (wp:docPr, pic:cNvPr, p:cNvPr, xdr:cNvPr, ...).
    if (e.local == "docPr" || e.local == "cNvPr") return oneOf(a.local, {"name", "descr", "title"});
    if (e.is(Ns::Sheet, "s")) return a.local == "v";  // a pivot cache's text item
    if (e.is(Ns::Slide, "cmAuthor")) return oneOf(a.local, {"name", "initials"});
    if (e.is(Ns::Slide2018, "author")) return oneOf(a.local, {"name", "initials", "userId"});
    if (e.is(Ns::ThreadedComments, "person")) return oneOf(a.local, {"displayName", "userId"});
    // Links out of the package (mailto: addresses, say); the package's own
    // part names are left alone.
    if (e.is(Ns::Relationships, "Relationship"))
        return a.local == "Target" &&
               std::string_view(element.attribute("TargetMode").value()) == "External";
    return false;
}

bool isText(pugi::xml_node n) {
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

bool hasOuterBlank(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !s.empty() && (blank(s.front()) || blank(s.back()));
}

// A paragraph's pieces and the nodes they came from: a text node (none for
// a stand-in), and the element that must say xml:space="preserve" when its
// text gets blanks at an end.
struct Collected {
    std::vector<TextPiece> pieces;
    std::vector<pugi::xml_node> nodes;
    std::vector<pugi::xml_node> preserveOn;

    void text(pugi::xml_node node, pugi::xml_node owner) {
        pieces.push_back({node.value(), true});
        nodes.push_back(node);
        preserveOn.push_back(owner);
    }
    void fixed(std::string s) {
        pieces.push_back({std::move(s), false});
        nodes.emplace_back();
        preserveOn.emplace_back();
        afterBlank = false;
    }

    // OpenDocument text as its readers see it: each run of blanks, tabs and
    // line ends one space, none at the paragraph's start (text:s, text:tab
    // and text:line-break stand for the blanks that count). A run changed
    // is written back so; one left alone keeps its bytes.
    void odfText(pugi::xml_node node) {
        std::string seen;
        for (const char* p = node.value(); *p; ++p) {
            const bool blank = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r';
            if (blank && afterBlank) continue;
            seen += blank ? ' ' : *p;
            afterBlank = blank;
        }
        pieces.push_back({std::move(seen), true});
        nodes.push_back(node);
        preserveOn.emplace_back();
    }

    bool afterBlank = true;  // for odfText: at the start, or after a blank
};

class TextWalker {
  public:
    TextWalker(const TextMatcher& matcher, XmlForm form) : matcher_(matcher), form_(form) {}

    Status walk(pugi::xml_node element) {
        scope_.enter(element);
        const QName q = scope_.element(element);
        Status ok = transformAttributes(element, q);
        if (ok) {
            if (const Paragraph p = paragraphOf(q); p != Paragraph::None) {
                Collected c;
                collect(element, p, c);
                ok = apply(c);
            } else if (form_ == XmlForm::Data || isPropertyText(q) || isCachedText(element, q)) {
                Collected c;
                for (pugi::xml_node child : element.children())
                    if (isText(child)) c.text(child, {});
                ok = apply(c);
            }
        }
        for (pugi::xml_node child = element.first_child(); ok && child;
             child = child.next_sibling())
            if (child.type() == pugi::node_element) ok = walk(child);
        scope_.leave();
        return ok;
    }

    uint64_t hits() const { return hits_; }

  private:
    // The runs below a paragraph's element, in document order.
    void collect(pugi::xml_node parent, Paragraph p, Collected& c) {
        for (pugi::xml_node child : parent.children()) {
            if (isText(child)) {
                if (p == Paragraph::Odf) c.odfText(child);  // ODF text stands in the spans
                continue;
            }
            if (child.type() != pugi::node_element) continue;
            scope_.enter(child);
            collectElement(child, scope_.element(child), p, c);
            scope_.leave();
        }
    }

    // text:s stands for text:c blanks (at least one; a thousand do for matching).
    size_t spaceCount(pugi::xml_node s) const {
        for (pugi::xml_attribute a : s.attributes())
            if (scope_.attribute(a).is(Ns::OdfText, "c"))
                return size_t(std::clamp(a.as_int(1), 1, 1000));
        return 1;
    }

    void collectElement(pugi::xml_node e, const QName& q, Paragraph p, Collected& c) {
        if (paragraphOf(q) != Paragraph::None) return;  // nested: a paragraph of its own
        auto runText = [&](pugi::xml_node owner) {
            for (pugi::xml_node t : e.children())
                if (isText(t)) c.text(t, owner);
        };
        switch (p) {
            case Paragraph::Word:
                if (q.ns == Ns::Word) {
                    if (q.local == "t" || q.local == "delText") return runText(e);
                    if (q.local == "tab") return c.fixed("\t");
                    if (q.local == "br" || q.local == "cr") return c.fixed("\n");
                    // Properties hold no text, and their w:tab are tab stops.
                    if (q.local == "pPr" || q.local == "rPr") return;
                }
                return collect(e, p, c);
            case Paragraph::Drawing:
                if (q.ns == Ns::Drawing) {
                    if (q.local == "t") return runText({});
                    if (q.local == "br") return c.fixed("\n");
                    if (q.local == "pPr" || q.local == "rPr" || q.local == "endParaRPr") return;
                }
                return collect(e, p, c);
            case Paragraph::Sheet:
                if (q.ns == Ns::Sheet) {
                    if (q.local == "t") return runText(e);
                    if (q.local == "rPh" || q.local == "phoneticPr" || q.local == "rPr") return;
                }
                return collect(e, p, c);
            case Paragraph::Odf:
                // Spans, links and fields are text:*; frames and annotations
                // are elsewhere, and a note's paragraphs are their own.
                if (q.ns != Ns::OdfText || q.local == "note") return;
                if (q.local == "s") {
                    return c.fixed(std::string(spaceCount(e), ' '));
                }
                if (q.local == "tab") return c.fixed("\t");
                if (q.local == "line-break") return c.fixed("\n");
                return collect(e, p, c);
            case Paragraph::None:
                return;
        }
    }

    Status apply(const Collected& c) {
        const std::string text = joinPieces(c.pieces);
        if (text.empty()) return {};
        const std::vector<TextEdit> edits = matcher_(text);
        if (edits.empty()) return {};
        Result<SpreadEdits> spread = spreadEdits(c.pieces, edits);
        if (!spread) return spread.error();
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const std::string& now = spread->texts[i];
            if (!c.pieces[i].editable || now == c.pieces[i].text) continue;
            pugi::xml_node node = c.nodes[i], owner = c.preserveOn[i];
            node.set_value(now.data(), now.size());
            if (owner && hasOuterBlank(now)) {
                pugi::xml_attribute space = owner.attribute("xml:space");
                if (!space) space = owner.append_attribute("xml:space");
                space.set_value("preserve");
            }
        }
        hits_ += spread->applied;
        return {};
    }

    Status transformAttributes(pugi::xml_node element, const QName& q) {
        for (pugi::xml_attribute a : element.attributes()) {
            if (!isTextAttribute(element, q, scope_.attribute(a))) continue;
            const std::vector<TextPiece> one = {{a.value(), true}};
            if (one[0].text.empty()) continue;
            const std::vector<TextEdit> edits = matcher_(one[0].text);
            if (edits.empty()) continue;
            Result<SpreadEdits> spread = spreadEdits(one, edits);
            if (!spread) return spread.error();
            a.set_value(spread->texts[0].data(), spread->texts[0].size());
            hits_ += spread->applied;
        }
        return {};
    }

    const TextMatcher& matcher_;
    const XmlForm form_;
    NamespaceScope scope_;
    uint64_t hits_ = 0;
};

}  // namespace

Result<uint64_t> transformXmlTexts(pugi::xml_document& document, const TextMatcher& matcher,
                                   XmlForm form) {
    TextWalker walker(matcher, form);
    for (pugi::xml_node top : document.children())
        if (top.type() == pugi::node_element)
            if (Status ok = walker.walk(top); !ok) return ok.error();
    return walker.hits();
}

}  // namespace qm
