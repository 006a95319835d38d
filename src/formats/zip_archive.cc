/*
 * Reads a zip archive held in memory and builds changed copies of it, through libzip.
 * ZipArchive::open lists the central directory as ZipMembers; read and readStart inflate one of
 * them, and rewrite puts the members into a new archive with some contents replaced. checkMembers
 * works on the list alone, so it can turn an archive down before anything is inflated. libzip's
 * error texts belong to the handle or error they come from, so a failure is made into an IoError
 * before that is released.
 */
#include "formats/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <set>

#include "formats/document_error.h"

namespace qm {

namespace {

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// These texts speak of the whole archive; memberError first handles the codes that concern a
// single member and passes the rest here.
IoError zipError(int code, const std::string& libzipText) {
    switch (code) {
        case ZIP_ER_NOZIP:
            return documentError(
                "the file is not a complete zip archive: its central directory is missing "
                "(cut short?)");
        case ZIP_ER_INCONS:
            return documentError(
                "the zip archive is damaged: its central directory does not match its members");
        case ZIP_ER_EXISTS:
            return documentError("the zip archive holds two members of one name");
        case ZIP_ER_MULTIDISK:
            return documentError("the zip archive is split over several disks");
        case ZIP_ER_MEMORY:
            return documentError("out of memory while reading the zip archive");
        default:
            return documentError("the zip archive cannot be read: " + libzipText);
    }
}

IoError zipError(zip_error_t* error) {
    return zipError(zip_error_code_zip(error), zip_error_strerror(error));
}

IoError archiveError(zip_t* z) {
    return zipError(zip_get_error(z));
}

// A member's error names the member: most are only about its own bytes.
IoError memberError(const ZipMember& m, zip_error_t* error) {
    switch (zip_error_code_zip(error)) {
        case ZIP_ER_CRC:
        case ZIP_ER_ZLIB:
        case ZIP_ER_EOF:
        case ZIP_ER_INCONS:
            return documentError("zip member " + quoted(m.name) + " is damaged (" +
                                 zip_error_strerror(error) + ")");
        case ZIP_ER_COMPNOTSUPP:
            return documentError("zip member " + quoted(m.name) +
                                 " is packed with a method this program cannot unpack");
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_ENCRNOTSUPP:
            return documentError("zip member " + quoted(m.name) + " is encrypted");
        default:
            return zipError(error);
    }
}

// Drops one reference, and libzip destroys the source when the last is gone; rewrite relies on
// this when it keeps a second one.
struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

// A path that leaves the folder it is unpacked into, or names a root.
bool climbsOut(std::string_view name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true;  // a drive
    size_t start = 0;
    // Compares whole segments, so "a/../b" is refused at its second one while "a..b/c" passes.
    // Both kinds of slash separate, since which one counts depends on the system that unpacks.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// Up to limit inflated bytes of a member, fewer where it ends sooner.
Result<std::string> inflateUpTo(zip_t* zip, const ZipMember& member, size_t limit) {
    zip_file_t* f = zip_fopen_index(zip, member.index, 0);
    if (!f) return memberError(member, zip_get_error(zip));
    // The full limit is allocated before anything is read, so the callers bound it first: read by
    // maxBytes, readStart by the smaller of its two sizes.
    std::string data(limit, '\0');
    uint64_t got = 0;
    // zip_fread may give less than was asked for, so it is called until the buffer is full or it
    // returns 0 at the member's end.
    while (got < data.size()) {
        const zip_int64_t n = zip_fread(f, data.data() + got, data.size() - got);
        if (n < 0) {
            // Built before the close, which frees the error it is read from.
            IoError e = memberError(member, zip_file_get_error(f));
            zip_fclose(f);
            return e;
        }
        if (n == 0) break;
        got += uint64_t(n);
    }
    zip_fclose(f);
    data.resize(got);
    return data;
}

}  // namespace

void ZipArchive::Closer::operator()(zip* z) const {
    zip_discard(z);
}

Result<ZipArchive> ZipArchive::open(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the bytes: they stay the caller's and are read in place.
    SourcePtr source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source) {
        IoError e = zipError(&error);
        zip_error_fini(&error);
        return e;
    }
    zip_t* z = zip_open_from_source(source.get(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
    // A failed open leaves the source with its caller, so SourcePtr still frees it on this path.
    if (!z) {
        IoError e = zipError(&error);
        zip_error_fini(&error);
        return e;
    }
    source.release();  // the archive owns it now
    zip_error_fini(&error);

    ZipArchive archive;
    archive.zip_.reset(z);
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) return archiveError(z);
        ZipMember m;
        // Equal to the member's place in members_, which rewrite counts on when it indexes
        // newBytes.
        m.index = zip_uint64_t(i);
        m.name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        m.size = st.size;
        m.packedSize = st.comp_size;
        m.method = st.comp_method;
        m.encrypted = st.encryption_method != ZIP_EM_NONE;
        m.mtime = st.mtime;
        archive.members_.push_back(std::move(m));
    }
    return archive;
}

// Where names repeat, the first wins. The pointer goes into members_ and is good only as long as
// that list.
const ZipMember* ZipArchive::find(std::string_view name) const {
    for (const ZipMember& m : members_)
        if (m.name == name) return &m;
    return nullptr;
}

Result<std::string> ZipArchive::read(const ZipMember& member, uint64_t maxBytes) const {
    if (member.encrypted)
        return documentError("zip member " + quoted(member.name) + " is encrypted");
    // Checked before inflating, as the buffer is sized from the entry's own figure.
    if (member.size > maxBytes)
        return documentError("zip member " + quoted(member.name) + " is too large to read (" +
                             std::to_string(member.size) + " bytes)");
    if (!zip_compression_method_supported(member.method, 0))
        return documentError("zip member " + quoted(member.name) +
                             " is packed with a method this program cannot unpack");
    // The directory's size is what libzip holds the member to; one byte
    // more is asked for so that a member that inflates further is caught.
    auto data = inflateUpTo(zip_.get(), member, size_t(member.size) + 1);
    if (!data) return data.error();
    // For an entry that gives 100 bytes, 101 are asked for: 90 or 101 coming back both end here,
    // and only exactly 100 pass.
    if (data->size() != member.size)
        return documentError("zip member " + quoted(member.name) +
                             " is damaged: it does not inflate to the size its entry gives");
    return data;
}

Result<std::string> ZipArchive::readStart(const ZipMember& member, size_t bytes) const {
    // A member that cannot be unpacked gives an empty look here, not an error as in read; damage
    // met while inflating is still an error.
    if (member.encrypted || !zip_compression_method_supported(member.method, 0))
        return std::string();
    return inflateUpTo(zip_.get(), member, size_t(std::min<uint64_t>(bytes, member.size)));
}

Status checkMembers(const std::vector<ZipMember>& members, const DocumentLimits& limits) {
    std::set<std::string_view> names;
    uint64_t total = 0;
    for (const ZipMember& m : members) {
        if (m.encrypted)
            return documentError("the document is encrypted: zip member " + quoted(m.name) +
                                 " needs a password");
        if (climbsOut(m.name))
            return documentError("zip member " + quoted(m.name) +
                                 " has a path that leaves the document's folder");
        if (!names.insert(m.name).second)
            return documentError("the zip archive holds two members named " + quoted(m.name));
        // The product is taken in double, where it does not wrap as an integer would. With a
        // maxRatio of 100, 1,000 packed bytes may inflate to 100,000; a member with no packed
        // bytes fails at any size above ratioExemptBytes.
        if (m.size > limits.ratioExemptBytes &&
            double(m.size) > double(m.packedSize) * double(limits.maxRatio))
            return documentError("the document looks like a zip bomb: zip member " +
                                 quoted(m.name) + " inflates to more than " +
                                 std::to_string(limits.maxRatio) + " times its packed size");
        total += m.size;
        // The second test finds a sum that wrapped: 10 plus a size of 2^64 - 5 leaves 5, which is
        // less than that size.
        if (total > limits.maxInflatedTotal || total < m.size)
            return documentError(
                "the document looks like a zip bomb: its members inflate to more than " +
                std::to_string(limits.maxInflatedTotal) + " bytes");
    }
    return {};
}

Result<std::string> ZipArchive::rewrite(const std::vector<MemberReplacement>& replacements) const {
    zip_t* from = zip_.get();
    zip_error_t error;
    zip_error_init(&error);
    // A new archive in a buffer of its own: libzip's buffer source, asked to
    // rewrite itself, shares the old bytes with the new buffer and frees them.
    SourcePtr target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target) {
        IoError e = zipError(&error);
        zip_error_fini(&error);
        return e;
    }
    zip_source_keep(target.get());  // the result is read from it after the close
    zip_t* z = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
    if (!z) {
        IoError e = zipError(&error);
        zip_error_fini(&error);
        zip_source_free(target.get());  // the keep above
        return e;
    }
    zip_error_fini(&error);
    // Takes a finished IoError, since zip_discard frees the zip_error_t inside z that it was made
    // from.
    auto fail = [&](IoError e) {
        zip_discard(z);
        return e;
    };

    // One slot per member, null for those that stay as they are. The replacement bytes are not
    // copied, and libzip reads them only in zip_close, so they must stay unchanged until then.
    // Where one member is replaced twice, the later entry wins.
    std::vector<const std::string*> newBytes(members_.size(), nullptr);
    for (const MemberReplacement& r : replacements) newBytes[r.member->index] = &r.bytes;
    for (const ZipMember& m : members_) {
        // An unchanged member goes over as it is stored; libzip copies such
        // data without unpacking it while the method stays the same.
        zip_source_t* data =
            newBytes[m.index]
                ? zip_source_buffer(z, newBytes[m.index]->data(), newBytes[m.index]->size(), 0)
                : zip_source_zip(z, from, m.index, ZIP_FL_COMPRESSED, 0, -1);
        if (!data) return fail(archiveError(z));
        if (newBytes[m.index] && !zip_compression_method_supported(m.method, 1)) {
            zip_source_free(data);
            return fail(documentError("zip member " + quoted(m.name) +
                                      " is packed with a method this program cannot pack"));
        }
        // Takes over data only when it succeeds, so the failing paths before and after it free the
        // source themselves. Without ZIP_FL_OVERWRITE a name added twice fails with ZIP_ER_EXISTS.
        const zip_int64_t i = zip_file_add(z, m.name.c_str(), data, 0);
        if (i < 0) {
            zip_source_free(data);
            return fail(archiveError(z));
        }
        const zip_uint64_t at = zip_uint64_t(i);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_uint32_t commentSize = 0;
        // A comment's length is a 16-bit field in the zip format, so the cast below loses nothing.
        const char* comment = zip_file_get_comment(from, m.index, &commentSize, ZIP_FL_ENC_RAW);
        // libzip's own deflate level is 9, several times slower than zlib's
        // usual 6 for a few per cent.
        // A packed member copied keeps its method by itself (one libzip could
        // not unpack included); a stored one would be deflated unless told.
        const zip_uint32_t level = newBytes[m.index] && m.method == ZIP_CM_DEFLATE ? 6 : 0;
        const bool setMethod = newBytes[m.index] || m.method == ZIP_CM_STORE;
        // zip_file_add makes a fresh entry, so time, attributes and comment have to be carried
        // over one by one.
        if ((setMethod && zip_set_file_compression(z, at, m.method, level) != 0) ||
            zip_file_set_mtime(z, at, m.mtime, 0) != 0 ||
            zip_file_get_external_attributes(from, m.index, 0, &system, &attributes) != 0 ||
            zip_file_set_external_attributes(z, at, 0, system, attributes) != 0 ||
            (commentSize > 0 &&
             zip_file_set_comment(z, at, comment, zip_uint16_t(commentSize), 0) != 0))
            return fail(archiveError(z));
    }
    int archiveCommentSize = 0;
    if (const char* c = zip_get_archive_comment(from, &archiveCommentSize, ZIP_FL_ENC_RAW);
        c && archiveCommentSize > 0 &&
        zip_set_archive_comment(z, c, zip_uint16_t(archiveCommentSize)) != 0)
        return fail(archiveError(z));
    // The packing and writing happen here. A close that fails leaves z open, so fail can still
    // discard it; one that succeeds frees z, and later errors are taken from the source instead.
    if (zip_close(z) != 0) return fail(archiveError(z));

    // What the close wrote is now the buffer's contents.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(target.get(), &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        zip_source_open(target.get()) != 0)
        return zipError(zip_source_error(target.get()));
    std::string out(size_t(st.size), '\0');
    uint64_t got = 0;
    while (got < out.size()) {
        const zip_int64_t n = zip_source_read(target.get(), out.data() + got, out.size() - got);
        // A read error and an early end both leave got short, which the test after the close
        // reports.
        if (n <= 0) break;
        got += uint64_t(n);
    }
    zip_source_close(target.get());
    if (got != out.size()) return documentError("the new zip archive could not be read back");
    return out;
}

}  // namespace qm
