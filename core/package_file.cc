/*
 * Reads a package's header, compares two files byte for byte and copies a package under a check of
 * its GUID and size. Files are read at explicit offsets, and an IoError thrown while reading or
 * comparing becomes an ordinary result: no header, or kOther. The copy leans on the header read
 * twice, once on the source before anything is written and once on the finished part file, and
 * only then moves that file to its final name.
 */
#include "core/package_file.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace stowfold {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

// `size`, when given, is set as soon as the file is open, so it can hold a value though no header
// is returned; if opening fails it is left as it was.
std::optional<PackageHeader> ReadPackageHeader(FileSystem& file_system, const std::string& path,
                                               std::optional<std::uint64_t>* size) {
    try {
        const std::unique_ptr<RandomAccessFile> file = file_system.OpenRandomAccess(path);
        if (size != nullptr) *size = file->Size();
        std::array<char, kPackageHeaderPrefixSize> prefix_bytes;
        const std::size_t got = file->ReadAt(0, prefix_bytes.data(), prefix_bytes.size());
        const HeaderPrefix prefix =
            ParseHeaderPrefix(std::string_view(prefix_bytes.data(), got), file->Size());
        std::array<char, kPackageGuidSize> entry_bytes;
        // Stays 0 unless the prefix asks for the entry, so FinishHeader then gets an empty view
        // and the unfilled buffer is never read.
        std::size_t entry_size = 0;
        if (prefix.status == HeaderPrefix::Status::kNeedsGuidEntry) {
            entry_size =
                file->ReadAt(prefix.guid_entry_offset, entry_bytes.data(), entry_bytes.size());
        }
        file->Close();
        return FinishHeader(prefix, std::string_view(entry_bytes.data(), entry_size));
    } catch (const IoError&) {
        // A file that cannot be read cannot be shown to be a package.
        return std::nullopt;
    }
}

FileComparison CompareFiles(FileSystem& file_system, const std::string& first,
                            const std::string& second) {
    try {
        const std::unique_ptr<RandomAccessFile> a = file_system.OpenRandomAccess(first);
        const std::unique_ptr<RandomAccessFile> b = file_system.OpenRandomAccess(second);
        // Must come before the bytes are compared: one file under two names would pass as
        // kSameBytes, on which a caller may delete one of them.
        if (a->Identity() == b->Identity()) return FileComparison::kOneFile;
        const std::uint64_t size = a->Size();
        if (b->Size() != size) return FileComparison::kOther;
        std::vector<char> a_bytes(kChunkBytes);
        std::vector<char> b_bytes(kChunkBytes);
        // With full reads, 150000 bytes take three rounds, at 0, 65536 and 131072, the last giving
        // 18928. Two empty files skip the loop and can still end as kSameBytes.
        for (std::uint64_t at = 0; at < size;) {
            const std::size_t a_got = a->ReadAt(at, a_bytes.data(), a_bytes.size());
            const std::size_t b_got = b->ReadAt(at, b_bytes.data(), b_bytes.size());
            // A file that changed size since it was opened is not the same.
            if (a_got != b_got || a_got == 0) return FileComparison::kOther;
            if (std::string_view(a_bytes.data(), a_got) !=
                std::string_view(b_bytes.data(), b_got)) {
                return FileComparison::kOther;
            }
            at += a_got;
        }
        // Nor is one that grew.
        char past_end;
        if (a->ReadAt(size, &past_end, 1) != 0 || b->ReadAt(size, &past_end, 1) != 0) {
            return FileComparison::kOther;
        }
        a->Close();
        b->Close();
        return FileComparison::kSameBytes;
    } catch (const IoError&) {
        return FileComparison::kOther;
    }
}

CopyOutcome CopyPackage(FileSystem& file_system, const std::string& from, const std::string& to,
                        std::uint64_t size, const PackageGuid& guid) {
    const auto is_that_package = [&](const std::string& path) {
        const std::optional<PackageHeader> header = ReadPackageHeader(file_system, path);
        return header && header->guid == guid && file_system.FileSize(path) == size;
    };
    if (!is_that_package(from)) return CopyOutcome::kNotThatPackage;
    const std::string part = to + ".restoring";
    bool part_made = false;
    try {
        const std::unique_ptr<RandomAccessFile> source = file_system.OpenRandomAccess(from);
        const std::unique_ptr<WritableFile> copy = file_system.CreateWriter(part);
        part_made = true;
        std::vector<char> chunk(kChunkBytes);
        std::uint64_t at = 0;
        // Runs until a read gives 0 bytes, not up to `size`, so a source that grew yields a longer
        // part, which the check below refuses.
        while (const std::size_t got = source->ReadAt(at, chunk.data(), chunk.size())) {
            copy->Append(std::string_view(chunk.data(), got));
            at += got;
        }
        copy->Close();
        source->Close();
    } catch (const IoError&) {
        // Both handles are already destroyed here, as they belong to the try block.
        if (part_made) file_system.Remove(part);
        return CopyOutcome::kFailed;
    }
    // The file may have changed while it was read.
    if (!is_that_package(part)) {
        file_system.Remove(part);
        return CopyOutcome::kNotThatPackage;
    }
    if (file_system.MoveWithoutReplacing(part, to)) return CopyOutcome::kCopied;
    file_system.Remove(part);
    return CopyOutcome::kFailed;
}

}  // namespace stowfold
