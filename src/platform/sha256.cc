/*
 * Feeds bytes to an OpenSSL digest context, directly or through wrappers that hash and count a
 * file's traffic. A wrapper calls its inner file first, if it has one, and moves hash and count on
 * only when that succeeds. A digest failure is not reported by the write or read: it stays in the
 * state and shows up as an empty hex().
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace qm {

struct Sha256::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = false;
    State() { ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1; }
    ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
    update(bytes.data(), bytes.size());
}

void Sha256::update(const void* bytes, size_t n) {
    // state_ is null once this object has been moved from; bytes given then are dropped.
    if (!state_ || !state_->ok || n == 0) return;
    if (EVP_DigestUpdate(state_->ctx, bytes, n) != 1) state_->ok = false;
}

// Hashes from one shared block of zeros, so a large hole needs no buffer of its size: n = 10000
// goes in as 4096, 4096 and 1808.
void Sha256::updateZeros(uint64_t n) {
    static constexpr std::array<char, 4096> kZeros{};
    while (n > 0) {
        const size_t k = size_t(std::min<uint64_t>(n, kZeros.size()));
        update(kZeros.data(), k);
        n -= k;
    }
}

std::string Sha256::hex() const {
    if (!state_ || !state_->ok) return {};
    // Finished on a copy, so that the stream can go on.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool done = copy != nullptr && EVP_MD_CTX_copy_ex(copy, state_->ctx) == 1 &&
                      EVP_DigestFinal_ex(copy, digest, &length) == 1;
    EVP_MD_CTX_free(copy);
    if (!done) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: the byte 0xAF becomes "af".
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 0x0F];
    }
    return out;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.hex();
}

Status HashingOutput::write(const void* buf, size_t n) {
    if (inner_ != nullptr)
        if (Status st = inner_->write(buf, n); !st) return st;
    hash_.update(buf, n);
    bytes_ += n;
    return {};
}

Status HashingOutput::close() {
    return inner_ != nullptr ? inner_->close() : Status{};
}

Status HashingNewFile::write(const void* buf, size_t n) {
    if (Status st = inner_->write(buf, n); !st) return st;
    hash_.update(buf, n);
    bytes_ += n;
    return {};
}

Status HashingNewFile::skip(uint64_t n) {
    if (Status st = inner_->skip(n); !st) return st;
    hash_.updateZeros(n);
    bytes_ += n;
    return {};
}

Result<size_t> HashingInput::read(void* buf, size_t n) {
    auto got = inner_.read(buf, n);
    if (got) {
        // Locked only after the inner read, so a read that blocks does not hold up bytes() or
        // hex().
        std::lock_guard lock(mutex_);
        hash_.update(buf, *got);
        bytes_ += *got;
    }
    return got;
}

Result<size_t> HashingInput::readAt(uint64_t offset, void* buf, size_t n) {
    auto got = inner_.readAt(offset, buf, n);
    if (got) {
        std::lock_guard lock(mutex_);
        // With 100 bytes hashed, offset 100 continues the stream and 200 spoils it for good.
        // Threads that finish out of order spoil it too, as the check follows the read.
        if (offset != bytes_) spoiled_ = true;
        if (!spoiled_) {
            hash_.update(buf, *got);
            bytes_ += *got;
        }
    }
    return got;
}

uint64_t HashingInput::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::string HashingInput::hex() const {
    std::lock_guard lock(mutex_);
    return spoiled_ ? std::string() : hash_.hex();
}

}  // namespace qm
