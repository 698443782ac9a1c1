// The heads of a large folder's files read ahead by threads: the reader
// itself, and the files the POSIX file system opens from it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/posix/file_prefetch.h"
#include "platform/posix/folder_listing.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/read_ahead_file.h"
#include "tests/platform/read_ahead_fixture.h"
#include "tests/support/temp_dir.h"

namespace stowfold::posix {
namespace {

namespace fs = std::filesystem;
using stowfold::testing::ReadFileBytes;
using stowfold::testing::TempDir;
using stowfold::testing::WriteFileBytes;

std::string FileName(std::size_t index) { return "Pkg" + std::to_string(index) + ".uxx"; }

// Sizes around the head's end and a package header's, and past a block.
constexpr std::array<std::size_t, 10> kSizes = {0, 1, 51, 52, 63, 64, 65, 100, 4096, 20000};

// Bytes that differ from file to file and from offset to offset.
std::string ContentOf(std::size_t index, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<char>((index * 31 + at * 7 + at / 251) & 0xFF);
    }
    return bytes;
}

std::string ContentOf(std::size_t index) { return ContentOf(index, kSizes[index % kSizes.size()]); }

FolderListing MakeFiles(const fs::path& folder, std::size_t count) {
    fs::create_directories(folder);
    FolderListing listing;
    for (std::size_t index = 0; index < count; ++index) {
        WriteFileBytes(folder / FileName(index), ContentOf(index));
        EXPECT_TRUE(listing.Add(FileName(index), EntryType::kFile));
    }
    return listing;
}

FileIdentity IdentityOf(const fs::path& file) {
    struct stat info;
    EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The file open at once, as the file system opens one without read-ahead.
std::unique_ptr<RandomAccessFile> OpenDirectly(const fs::path& file) {
    UniqueFd fd = OpenFile(file.string(), O_RDONLY);
    struct stat info;
    EXPECT_TRUE(fd.valid() && fstat(fd.get(), &info) == 0) << file;
    return std::make_unique<PosixRandomAccessFile>(
        std::move(fd), file.string(), static_cast<std::uint64_t>(info.st_size),
        FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)});
}

std::string ReadAt(RandomAccessFile& file, std::uint64_t offset, std::size_t room) {
    std::string bytes(room, '\0');
    bytes.resize(file.ReadAt(offset, bytes.data(), room));
    return bytes;
}

// Reads within the head, across its end, past it, at and past the file's
// end, and the whole file: what the callers read (a header's prefix, an old
// package's GUID entry, a comparison's chunks and its look past the end).
struct Read {
    std::uint64_t offset;
    std::size_t room;
};
std::vector<Read> ReadsOf(std::uint64_t size) {
    return {{0, 52},   {0, FileHead::kBytes}, {36, 16},      {60, 8}, {64, 16}, {size - 10, 20},
            {size, 1}, {size + 5, 4},         {0, 64 * 1024}};
}

void ExpectReadsAlike(RandomAccessFile& read, RandomAccessFile& direct, const std::string& what) {
    ASSERT_EQ(read.Size(), direct.Size()) << what;
    ASSERT_EQ(read.Identity(), direct.Identity()) << what;
    for (const Read& at : ReadsOf(direct.Size())) {
        // A size below 10 makes the offset wrap: a read far past the end.
        ASSERT_EQ(ReadAt(read, at.offset, at.room), ReadAt(direct, at.offset, at.room))
            << what << " at " << at.offset << " for " << at.room;
    }
}

TEST(HeadPrefetchTest, HeadsAreTheFilesOwnAndOnlyRegularFilesOfOneLinkAreAnswered) {
    TempDir temp;
    const fs::path cache = temp.path() / "Cache";
    constexpr std::size_t kFiles = 3000;
    FolderListing listing = MakeFiles(cache, kFiles);
    ASSERT_NO_FATAL_FAILURE(AddEntriesLeftToTheOwner(cache, FileName(1), FileName(2), listing));
    // A pipe must not hold a thread.
    ASSERT_EQ(mkfifo((cache / "Pipe.uxx").c_str(), 0644), 0);
    ASSERT_TRUE(listing.Add("Pipe.uxx", EntryType::kFile));

    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        FilePrefetch prefetch(HeldFolder(temp.path()), "Cache/", listing, threads,
                              FilePrefetch::What::kHeads);
        prefetch.Finish();
        for (std::size_t index = 0; index < kFiles; ++index) {
            if (index == 2) continue;
            const std::optional<FileHead> head = prefetch.TakeHead(FileName(index));
            ASSERT_TRUE(head) << FileName(index);
            const std::string content = ContentOf(index);
            ASSERT_EQ(head->size, content.size());
            ASSERT_EQ(head->identity, IdentityOf(cache / FileName(index)));
            ASSERT_EQ(std::string(head->bytes.data(), head->bytes_size),
                      content.substr(0, FileHead::kBytes));
        }
        for (const char* left : {"Sub", "Link.uxx", "Twin.uxx", "Pkg2.uxx", "Gone.uxx",
                                 "NowAFolder.uxx", "Pipe.uxx"}) {
            EXPECT_EQ(prefetch.TakeHead(left), std::nullopt) << left;
        }
        // Answered once; a size from a head is answered too, once.
        EXPECT_EQ(prefetch.TakeHead(FileName(3)), std::nullopt);
        EXPECT_EQ(prefetch.Take(FileName(3)), std::nullopt);
    }
    // Sizes read ahead have no heads to give.
    FilePrefetch sizes(HeldFolder(cache), "", listing, 2);
    sizes.Finish();
    EXPECT_EQ(sizes.TakeHead(FileName(8)), std::nullopt);
    EXPECT_EQ(sizes.Take(FileName(8)), std::nullopt);
    EXPECT_EQ(sizes.Take(FileName(9)), ContentOf(9).size());
}

// Stopped at once, or destroyed while reading: every thread is joined, and
// whatever was read by then is right.
TEST(HeadPrefetchTest, StoppingMidBatchJoinsTheThreads) {
    TempDir temp;
    constexpr std::size_t kFiles = 8000;
    const FolderListing listing = MakeFiles(temp.path(), kFiles);
    for (int round = 0; round < 10; ++round) {
        FilePrefetch prefetch(HeldFolder(temp.path()), "", listing, 4, FilePrefetch::What::kHeads);
        if (round % 2 == 0) continue;
        prefetch.Stop();
        for (std::size_t index = 0; index < kFiles; index += 97) {
            if (const std::optional<FileHead> head = prefetch.TakeHead(FileName(index))) {
                ASSERT_EQ(std::string(head->bytes.data(), head->bytes_size),
                          ContentOf(index).substr(0, FileHead::kBytes));
            }
        }
    }
}

// The file system's files, through a game's Cache folder of many files.
// Where the machine has a core to spare, the threads are given time to read
// every head before the changes; the answers must be right either way.
class PosixFileSystemHeadsTest : public ::testing::Test {
  protected:
    static constexpr std::size_t kFiles = 1000;

    PosixFileSystemHeadsTest() {
        MakeFiles(Cache(), kFiles);
        fs::create_directories(temp_.path() / "Maps");
    }

    fs::path Cache() const { return temp_.path() / "Cache"; }
    std::string At(const std::string& relative) const { return temp_.text() + relative; }
    std::string Cached(std::size_t index) const { return At("Cache/" + FileName(index)); }

    // Opens one file, which starts the reading ahead, and lets it run.
    void StartReading() {
        files_.OpenRandomAccess(Cached(0))->Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    bool ThreadsRead() const {
        return ReadAheadThreadsFor(std::thread::hardware_concurrency()) > 0;
    }

    // Opens a file of 4096 bytes among the hundred from `hundred` on (reads
    // past its head need the file itself): the first whose head was read
    // ahead, where threads read. Its index goes to `index`.
    std::unique_ptr<RandomAccessFile> OpenOneReadAhead(std::size_t hundred, std::size_t& index);

    TempDir temp_;
    PosixFileSystem files_;
};

bool IsReadAhead(const RandomAccessFile& file) {
    return dynamic_cast<const ReadAheadFile*>(&file) != nullptr;
}

std::unique_ptr<RandomAccessFile> PosixFileSystemHeadsTest::OpenOneReadAhead(std::size_t hundred,
                                                                             std::size_t& index) {
    for (index = hundred + 8;; index += kSizes.size()) {
        std::unique_ptr<RandomAccessFile> file = files_.OpenRandomAccess(Cached(index));
        if (!ThreadsRead() || IsReadAhead(*file)) return file;
        if (index + kSizes.size() >= hundred + 100) {
            ADD_FAILURE() << "no head read ahead from " << hundred;
            return file;
        }
    }
}

TEST_F(PosixFileSystemHeadsTest, AFileReadAheadReadsAsOneOpenedDirectly) {
    StartReading();
    std::size_t read_ahead = 0;
    for (std::size_t index = 1; index < 41; ++index) {
        const std::unique_ptr<RandomAccessFile> file = files_.OpenRandomAccess(Cached(index));
        if (IsReadAhead(*file)) ++read_ahead;
        ExpectReadsAlike(*file, *OpenDirectly(Cache() / FileName(index)), FileName(index));
        file->Close();
    }
    if (ThreadsRead()) {
        EXPECT_GT(read_ahead, 0u);
    }
    // The same file asked again is opened by the owner.
    EXPECT_FALSE(IsReadAhead(*files_.OpenRandomAccess(Cached(1))));
}

// Each change by this file system, after the heads were read: the file is
// read as it is now, not as it was read ahead.
TEST_F(PosixFileSystemHeadsTest, FilesTheFileSystemChangedAreReadAfresh) {
    WriteFileBytes(temp_.path() / "Maps/Elsewhere.unr", ContentOf(7001, 300));
    WriteFileBytes(Cache() / "Replacement.tmp", ContentOf(7002, 80));
    struct Change {
        const char* what;
        std::size_t index;
        std::function<void(PosixFileSystem&, const std::string&)> make;
    };
    const std::vector<Change> changes = {
        {"moved away", 11,
         [&](PosixFileSystem& files, const std::string& file) {
             ASSERT_TRUE(files.MoveWithoutReplacing(file, At("Maps/Moved.unr")));
         }},
        {"moved onto a removed name", 12,
         [&](PosixFileSystem& files, const std::string& file) {
             ASSERT_TRUE(files.Remove(file));
             ASSERT_TRUE(files.MoveWithoutReplacing(At("Maps/Elsewhere.unr"), file));
         }},
        {"replaced", 13,
         [&](PosixFileSystem& files, const std::string& file) {
             ASSERT_TRUE(files.ReplaceAtomically(At("Cache/Replacement.tmp"), file));
         }},
        {"removed", 14,
         [&](PosixFileSystem& files, const std::string& file) { ASSERT_TRUE(files.Remove(file)); }},
        {"written", 18,
         [&](PosixFileSystem& files, const std::string& file) {
             auto writer = files.CreateWriter(file);
             writer->Append(ContentOf(7003, 90));
             writer->Close();
         }},
        {"emptied", 19,
         [&](PosixFileSystem& files, const std::string& file) {
             files.CreateWriter(file)->Close();
         }},
        {"made read-only", 15,
         [&](PosixFileSystem& files, const std::string& file) {
             ASSERT_TRUE(files.WriteAttributes(file, kAttrReadOnly));
         }},
    };
    StartReading();
    for (const Change& change : changes) change.make(files_, Cached(change.index));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const fs::path disk = Cache() / FileName(change.index);
        if (!fs::exists(disk)) {
            EXPECT_THROW(files_.OpenRandomAccess(Cached(change.index)), IoError);
            continue;
        }
        ExpectReadsAlike(*files_.OpenRandomAccess(Cached(change.index)), *OpenDirectly(disk),
                         change.what);
    }
    ExpectReadsAlike(*files_.OpenRandomAccess(At("Maps/Moved.unr")),
                     *OpenDirectly(temp_.path() / "Maps/Moved.unr"), "moved file");
    // The files not changed are still the disk's.
    for (std::size_t index = 20; index < 30; ++index) {
        ExpectReadsAlike(*files_.OpenRandomAccess(Cached(index)),
                         *OpenDirectly(Cache() / FileName(index)), FileName(index));
    }
}

// A file open while this file system changes it reads as one opened at once
// would: the file it was, moved, removed or replaced, or the one written.
TEST_F(PosixFileSystemHeadsTest, AnOpenFileReadsAsOneOpenedAtOnceAcrossTheFileSystemsChanges) {
    WriteFileBytes(Cache() / "Replacement.tmp", ContentOf(7002, 80));
    struct Change {
        const char* what;
        std::size_t hundred;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Change> changes = {
        {"moved away", 100,
         [&](const std::string& file) {
             ASSERT_TRUE(files_.MoveWithoutReplacing(file, At("Maps/Moved.unr")));
         }},
        {"removed", 200, [&](const std::string& file) { ASSERT_TRUE(files_.Remove(file)); }},
        {"replaced", 300,
         [&](const std::string& file) {
             ASSERT_TRUE(files_.ReplaceAtomically(At("Cache/Replacement.tmp"), file));
         }},
        {"written", 400,
         [&](const std::string& file) {
             auto writer = files_.CreateWriter(file);
             writer->Append(ContentOf(7003, 90));
             writer->Close();
         }},
        {"made read-only", 500,
         [&](const std::string& file) {
             ASSERT_TRUE(files_.WriteAttributes(file, kAttrReadOnly));
         }},
    };
    StartReading();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        std::size_t index = 0;
        const std::unique_ptr<RandomAccessFile> file = OpenOneReadAhead(change.hundred, index);
        const std::unique_ptr<RandomAccessFile> direct = OpenDirectly(Cache() / FileName(index));
        change.make(Cached(index));
        ExpectReadsAlike(*file, *direct, change.what);
        file->Close();
    }
}

// Changed by someone else before a read past the head: another file's bytes
// are never given for the one read ahead; the read fails as for a file not
// found. Reads within the head stay as read ahead until then.
TEST_F(PosixFileSystemHeadsTest, AReadPastTheHeadOfAFileChangedBySomeoneElseFails) {
    WriteFileBytes(temp_.path() / "Other.tmp", ContentOf(7004, 4096));
    struct Change {
        const char* what;
        std::size_t hundred;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Change> changes = {
        {"replaced by another file", 100,
         [&](const fs::path& file) { fs::rename(temp_.path() / "Other.tmp", file); }},
        {"removed", 200, [](const fs::path& file) { fs::remove(file); }},
        {"grown", 300, [](const fs::path& file) { fs::resize_file(file, 5000); }},
    };
    StartReading();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        std::size_t index = 0;
        const std::unique_ptr<RandomAccessFile> file = OpenOneReadAhead(change.hundred, index);
        // A file opened at once reads the file it opened, changed or not.
        if (!IsReadAhead(*file)) continue;
        const std::string content = ContentOf(index);
        change.make(Cache() / FileName(index));
        EXPECT_EQ(file->Size(), content.size());
        EXPECT_EQ(ReadAt(*file, 0, 52), content.substr(0, 52));
        try {
            ReadAt(*file, 0, 4096);
            ADD_FAILURE() << "read another file's bytes";
        } catch (const IoError& error) {
            EXPECT_STREQ(error.what(), "File not found");
        }
        // Failed for good.
        EXPECT_THROW(ReadAt(*file, 0, 52), IoError);
    }
}

// The listings forgotten (a run's end) or the file system gone while the
// threads read heads: they are stopped and joined, a new span reads afresh,
// and a file open still reads its file.
TEST_F(PosixFileSystemHeadsTest, EndingTheSpanMidBatchStopsTheReading) {
    files_.OpenRandomAccess(Cached(0))->Close();
    files_.ForgetCachedListings();
    WriteFileBytes(Cache() / FileName(38), "changed since");
    EXPECT_EQ(ReadAt(*files_.OpenRandomAccess(Cached(38)), 0, 64), "changed since");
    std::unique_ptr<RandomAccessFile> outliving;
    for (int round = 0; round < 5; ++round) {
        PosixFileSystem other;
        other.OpenRandomAccess(Cached(0))->Close();
        if (round == 4) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            outliving = other.OpenRandomAccess(Cached(48));
        }
    }
    ExpectReadsAlike(*outliving, *OpenDirectly(Cache() / FileName(48)),
                     "outliving its file system");
}

}  // namespace
}  // namespace stowfold::posix
