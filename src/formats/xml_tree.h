#pragma once
// One XML part of a document, parsed with pugixml so that it is written back
// as it came but for the texts that were changed. A part that declares a
// DOCTYPE is refused: no document needs one, and its entities are where
// XML bombs and outside references live.
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/result.h"

namespace qm {

struct XmlTree {
    std::unique_ptr<pugi::xml_document> document;
    pugi::xml_encoding encoding = pugi::encoding_utf8;
    bool byteOrderMark = false;
};

// partName is for the messages. Fails for XML that is not well-formed, a
// DOCTYPE, or elements nested deeper than maxDepth.
Result<XmlTree> parseXmlTree(std::string_view partName, std::string_view bytes, uint32_t maxDepth);

// The part's bytes, in the encoding it came in.
std::string saveXmlTree(const XmlTree& part);

}  // namespace qm
