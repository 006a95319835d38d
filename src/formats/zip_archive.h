#pragma once
// A zip archive in memory, read through libzip: its members as the central
// directory lists them, and each one's inflated bytes.
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/document_limits.h"
#include "platform/result.h"

struct zip;

namespace qm {

struct ZipMember {
    uint64_t index = 0;
    std::string name;
    uint64_t size = 0;        // inflated, as the directory says
    uint64_t packedSize = 0;  // as stored
    int32_t method = 0;       // ZIP_CM_*
    bool encrypted = false;
    time_t mtime = 0;
};

class ZipArchive {
  public:
    // Opens the bytes, which must outlive the archive, checking that the
    // central directory agrees with the members' own headers.
    static Result<ZipArchive> open(std::string_view bytes);

    const std::vector<ZipMember>& members() const { return members_; }
    // The member of that name (exact), if any.
    const ZipMember* find(std::string_view name) const;
    // The member's inflated bytes; fails for more than maxBytes, a damaged
    // member or one this libzip cannot unpack.
    Result<std::string> read(const ZipMember& member, uint64_t maxBytes) const;
    // Its first bytes (fewer when it is shorter), for a look at what it is;
    // empty for a member libzip cannot unpack.
    Result<std::string> readStart(const ZipMember& member, size_t bytes) const;

    struct MemberReplacement {
        const ZipMember* member = nullptr;  // one of members()
        std::string bytes;                  // its new inflated contents
    };
    // A new archive of the same members in the same order, some with new
    // contents packed with their own method; every other member keeps its
    // packed bytes. Times, attributes and comments stay.
    Result<std::string> rewrite(const std::vector<MemberReplacement>& replacements) const;

  private:
    struct Closer {
        void operator()(zip* z) const;
    };
    std::unique_ptr<zip, Closer> zip_;
    std::vector<ZipMember> members_;
};

// Refuses members that no document needs and that harm whoever unpacks
// them: encrypted ones, paths that climb out of the folder or start at a
// root, two members of one name, and sizes past the limits.
Status checkMembers(const std::vector<ZipMember>& members, const DocumentLimits& limits);

}  // namespace qm
