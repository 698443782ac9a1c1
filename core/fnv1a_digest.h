#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace stowfold {

// FNV-1a with 64 bits (offset basis 0xcbf29ce484222325, prime
// 0x100000001b3): each byte is XORed into the hash, which is then multiplied
// by the prime. Enough to tell whether cache.ini is still the file a run
// wrote; it is no defence against a file made to match on purpose.
class Fnv1a64 final {
  public:
    void Add(std::string_view bytes) {
        for (const char byte : bytes) {
            hash_ ^= static_cast<unsigned char>(byte);
            hash_ *= kPrime;
        }
    }
    std::uint64_t value() const { return hash_; }

  private:
    static constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// The digest of the whole text.
std::uint64_t DigestOf(std::string_view bytes);

// The digest as 16 lower-case hexadecimal digits.
std::string DigestText(std::uint64_t digest);

// Passes every byte on to `file` and adds it to `digest`, so that the
// digest is of exactly what was written.
class DigestingFile final : public WritableFile {
  public:
    DigestingFile(std::unique_ptr<WritableFile> file, Fnv1a64& digest)
        : file_(std::move(file)), digest_(digest) {}
    void Append(std::string_view bytes) override {
        file_->Append(bytes);
        digest_.Add(bytes);
    }
    void Close() override { file_->Close(); }

  private:
    std::unique_ptr<WritableFile> file_;
    Fnv1a64& digest_;
};

}  // namespace stowfold
