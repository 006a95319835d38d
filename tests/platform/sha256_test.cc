/*
 * Checks the SHA-256 digest and the stream wrappers that compute it while bytes pass through.
 * Fixed digests and the sha256sum tool establish that sha256Hex is right, and the other tests then
 * use sha256Hex as their reference. The wrappers are compared on three things: the bytes that
 * reach the other side, the count, and the digest. Both count and digest cover only what really
 * passed, and a HashingInput read out of order gives no digest.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_streams.h"
#include "support/memory_disk.h"
#include "support/temp_folder.h"

namespace qm {
namespace {

// The published test vectors of SHA-256.
TEST(Sha256, KnownVectors) {
    const struct {
        const char* name;
        // A std::string keeps its length, so the case of three zero bytes is not cut at the first
        // one.
        std::string bytes;
        const char* hex;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"zero bytes", std::string(3, '\0'),
         "709e80c88487a2411e1ee4dfb9f22a861492d20c4765150c0c794abd70f8147c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sha256Hex(c.bytes), c.hex) << c.name;
        // Byte by byte, and in uneven pieces, the digest is the same.
        Sha256 single, pieces;
        for (char b : c.bytes) single.update(&b, 1);
        // The steps run 1, 4, 13, 40, 121, 364, 93 and so on, and stay between 1 and 1000, so the
        // loop always moves on and the pieces start at changing places within a block. substr
        // shortens the last piece.
        for (size_t at = 0, step = 1; at < c.bytes.size(); at += step, step = step * 3 % 1000 + 1)
            pieces.update(std::string_view(c.bytes).substr(at, step));
        EXPECT_EQ(single.hex(), c.hex) << c.name;
        EXPECT_EQ(pieces.hex(), c.hex) << c.name;
    }
}

TEST(Sha256, TheDigestCanBeReadAndTheStreamGoesOn) {
    Sha256 h;
    h.update("ab");
    EXPECT_EQ(h.hex(), sha256Hex("ab"));
    EXPECT_EQ(h.hex(), sha256Hex("ab"));  // reading it changes nothing
    h.update("c");
    EXPECT_EQ(h.hex(), sha256Hex("abc"));
    Sha256 moved = std::move(h);
    EXPECT_EQ(moved.hex(), sha256Hex("abc"));
    h = Sha256();  // a moved-from hash can be given a new one
    EXPECT_EQ(h.hex(), sha256Hex(""));
}

TEST(Sha256, ZerosAreHashedAsZeroBytes) {
    // 10000 is more than two times 4096 with a rest, and 0 must leave the digest as it was.
    for (uint64_t n : {uint64_t(0), uint64_t(1), uint64_t(4096), uint64_t(10000)}) {
        Sha256 h;
        h.update("x");
        h.updateZeros(n);
        EXPECT_EQ(h.hex(), sha256Hex("x" + std::string(n, '\0'))) << n;
    }
}

// sha256sum reads the same file: an independent digest of bytes of every value.
TEST(Sha256, AgreesWithSha256sum) {
    if (system("command -v sha256sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sha256sum";
    testing::TempFolder dir;
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    // 55 bytes are the most that fit in one 64-byte block with the padding byte and the 8-byte
    // length: 55 + 1 + 8 = 64. With 64 bytes the block is full and the padding needs another.
    for (size_t size : {size_t(0), size_t(55), size_t(64), size_t(100000)}) {
        std::string bytes(size, '\0');
        for (char& b : bytes) b = char(random());
        const std::string path = dir / ("f" + std::to_string(size));
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before sha256sum reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[200] = {};
        ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
        pclose(pipe);
        // The tool prints 64 hex digits and then the file name; only the digits are compared.
        EXPECT_EQ(sha256Hex(bytes), std::string(line, 64)) << size;
    }
}

TEST(HashingOutput, HashesAndCountsWhatPassesOn) {
    std::string kept;
    StringOutput inner(kept);
    HashingOutput out(&inner);
    ASSERT_TRUE(out.write("hello ", 6).ok());
    ASSERT_TRUE(out.write("world", 5).ok());
    ASSERT_TRUE(out.close().ok());
    EXPECT_EQ(kept, "hello world");
    EXPECT_EQ(out.bytes(), 11u);
    EXPECT_EQ(out.hex(), sha256Hex("hello world"));
}

TEST(HashingOutput, ADryRunHashesWithoutWriting) {
    // With a null inner output nothing is written anywhere, yet bytes and digest come out as for a
    // real write.
    HashingOutput out(nullptr);
    ASSERT_TRUE(out.write("abc", 3).ok());
    ASSERT_TRUE(out.close().ok());
    EXPECT_EQ(out.bytes(), 3u);
    EXPECT_EQ(out.hex(), sha256Hex("abc"));
}

// Acts as a full disk: each write fails with ENOSPC.
class RefusingOutput : public OutputFile {
  public:
    Status write(const void*, size_t) override { return ioErrorFromErrno(ENOSPC); }
    Status close() override { return {}; }
};

TEST(HashingOutput, ARefusedWriteIsNotCounted) {
    RefusingOutput inner;
    HashingOutput out(&inner);
    const Status st = out.write("abc", 3);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().kind, IoError::Kind::NoSpace);
    // The inner output took nothing, so the count and the digest must stay those of an empty
    // stream.
    EXPECT_EQ(out.bytes(), 0u);
    EXPECT_EQ(out.hex(), sha256Hex(""));
}

TEST(HashingNewFile, HolesCountAsZerosAndTheFileIsPlaced) {
    testing::MemoryDisk disk;
    disk.addFolder("/t");
    auto folder = disk.openFolder("/t");
    ASSERT_TRUE(folder.ok());
    auto made = (*folder)->createFile(0644);
    ASSERT_TRUE(made.ok());
    HashingNewFile out(std::move(*made));
    ASSERT_TRUE(out.write("ab", 2).ok());
    // The skipped range reads back as zeros, so it must enter both digest and count: 2 + 5 + 1 = 8
    // bytes.
    ASSERT_TRUE(out.skip(5).ok());
    ASSERT_TRUE(out.write("c", 1).ok());
    ASSERT_TRUE(out.setMode(0600).ok());
    ASSERT_TRUE(out.place("f").ok());
    const std::string whole = std::string("ab") + std::string(5, '\0') + "c";
    EXPECT_EQ(disk.contents("/t/f"), whole);
    EXPECT_EQ(disk.stat("/t/f").mode & 0777, 0600u);
    EXPECT_EQ(out.bytes(), 8u);
    EXPECT_EQ(out.hex(), sha256Hex(whole));
}

TEST(HashingInput, HashesWhatIsRead) {
    const std::string bytes = "some bytes of a source file";
    MemoryInput inner(bytes);
    HashingInput in(inner);
    std::string seen;
    // The 27 bytes arrive as six full reads and one of 3; the read of 0 that follows marks the
    // end.
    char buf[4];
    for (;;) {
        auto n = in.read(buf, sizeof buf);
        ASSERT_TRUE(n.ok());
        if (*n == 0) break;
        seen.append(buf, *n);
    }
    EXPECT_EQ(seen, bytes);
    EXPECT_EQ(in.bytes(), bytes.size());
    EXPECT_EQ(in.hex(), sha256Hex(bytes));
}

// A memory input that can also be read at an offset. It keeps only a view, so the caller's string
// must outlive it.
class AtInput : public MemoryInput {
  public:
    explicit AtInput(std::string_view data) : MemoryInput(data), data_(data) {}
    Result<size_t> readAt(uint64_t offset, void* buf, size_t n) override {
        if (offset >= data_.size()) return size_t(0);
        // Near the end the read is short: with 10 bytes, offset 8 and n 4 it gives 2.
        const size_t k = std::min(n, size_t(data_.size() - offset));
        std::memcpy(buf, data_.data() + offset, k);
        return k;
    }

  private:
    std::string_view data_;
};

TEST(HashingInput, ReadsAtTheEndOfWhatWasReadGoOnTheDigest) {
    const std::string bytes = "0123456789";
    AtInput inner(bytes);
    HashingInput in(inner);
    char buf[4];
    ASSERT_TRUE(in.readAt(0, buf, 4).ok());
    ASSERT_TRUE(in.readAt(4, buf, 4).ok());
    ASSERT_TRUE(in.readAt(8, buf, 4).ok());
    // The last read asked for 4 bytes and got 2, so the count follows what was returned: 4 + 4 +
    // 2.
    EXPECT_EQ(in.bytes(), 10u);
    EXPECT_EQ(in.hex(), sha256Hex(bytes));
}

TEST(HashingInput, AReadElsewhereSpoilsTheDigest) {
    const std::string bytes = "0123456789";
    // After bytes 0 to 3, offset 4 would go on the digest. Offset 0 repeats bytes, and offset 6
    // leaves out 4 and 5.
    for (uint64_t at : {uint64_t(0), uint64_t(6)}) {  // again, or past a gap
        AtInput inner(bytes);
        HashingInput in(inner);
        char buf[4];
        ASSERT_TRUE(in.readAt(0, buf, 4).ok());
        auto got = in.readAt(at, buf, 4);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(std::string(buf, *got), bytes.substr(at, 4));  // the read itself is whole
        EXPECT_EQ(in.hex(), "") << at;
    }
}

}  // namespace
}  // namespace qm
