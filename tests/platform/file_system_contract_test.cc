// The file-system contract (file_system_contract.h), and its instances
// that every host has: the host's own file system and the wrappers that
// tests put over it, with no fault set.
#include "tests/platform/file_system_contract.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system_wrapper.h"
#include "platform/platform.h"
#include "tests/support/faulty_file_system.h"

namespace stowfold::testing {
namespace {

// Checks existence, moves, sizes, removal, attributes, replacement and streams through the
// FileSystem interface alone. Tests lay out files with Put and MakeFolder, which go straight to
// the disk, act through fs_, and compare file contents with Bytes, again from the disk, so fs_
// does not vouch for its own writes. Each test gets a fresh temporary folder and FileSystem. Some
// names are asked in another case than the disk has, so a subject must match names case-blind on
// every host.
TEST_P(FileSystemContractTest, ExistsTellsFilesFromFolders) {
    MakeFolder("Maps");
    Put({"Maps", "DM-Deck.unr"}, "map");
    EXPECT_TRUE(fs_->FolderExists(PathOf({"Maps"})));
    // A trailing separator must not change the answer; temp_.text() ends in one too, since PathOf
    // appends the first name to it directly.
    EXPECT_TRUE(fs_->FolderExists(PathOf({"Maps"}) + fs_->Separator()));
    EXPECT_TRUE(fs_->FolderExists(temp_.text()));
    EXPECT_FALSE(fs_->FileExists(PathOf({"Maps"})));
    EXPECT_TRUE(fs_->FileExists(PathOf({"Maps", "DM-Deck.unr"})));
    EXPECT_FALSE(fs_->FolderExists(PathOf({"Maps", "DM-Deck.unr"})));
    EXPECT_FALSE(fs_->FolderExists(PathOf({"Music"})));
    EXPECT_FALSE(fs_->FileExists(PathOf({"Maps", "DM-Other.unr"})));
    EXPECT_FALSE(fs_->FileExists(PathOf({"Music", "Song.umx"})));
}

TEST_P(FileSystemContractTest, MoveCarriesTheFileToItsNewName) {
    // Put makes Cache along with its file, but nothing else makes Maps, and a move into a missing
    // folder fails.
    MakeFolder("Maps");
    Put({"Cache", "K1.uxx"}, "map bytes");
    ASSERT_TRUE(
        fs_->MoveWithoutReplacing(PathOf({"Cache", "K1.uxx"}), PathOf({"Maps", "DM-Deck.unr"})));
    EXPECT_FALSE(fs_->FileExists(PathOf({"Cache", "K1.uxx"})));
    EXPECT_EQ(Bytes({"Maps", "DM-Deck.unr"}), "map bytes");
}

TEST_P(FileSystemContractTest, MoveFailsAndLeavesBothPlacesAsTheyWere) {
    struct Case {
        const char* what;
        std::vector<std::string> from;
        std::vector<std::string> to;
    };
    // Each row breaks one condition of a move. In the second, dm-DECK.UNR differs from the
    // installed name only in case: a plain rename on a case-sensitive disk would succeed and leave
    // two files, so the target must be looked up case-blind.
    const std::vector<Case> cases = {
        {"target exists", {"Cache", "K1.uxx"}, {"Maps", "DM-Deck.unr"}},
        {"target exists in another case", {"Cache", "K1.uxx"}, {"Maps", "dm-DECK.UNR"}},
        {"target folder missing", {"Cache", "K1.uxx"}, {"Music", "Song.umx"}},
        {"source missing", {"Cache", "K9.uxx"}, {"Maps", "DM-New.unr"}},
        {"source is a folder", {"Cache", "Sub"}, {"Maps", "Sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The layout is rebuilt for each row while fs_ lives on, so anything it remembers about
        // these folders must survive changes made behind it.
        for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) {
            std::filesystem::remove_all(entry.path());
        }
        Put({"Cache", "K1.uxx"}, "cached");
        Put({"Maps", "DM-Deck.unr"}, "installed");
        MakeFolder("Cache/Sub");
        EXPECT_FALSE(fs_->MoveWithoutReplacing(PathOf(c.from), PathOf(c.to)));
        EXPECT_EQ(Bytes({"Cache", "K1.uxx"}), "cached");
        EXPECT_EQ(Bytes({"Maps", "DM-Deck.unr"}), "installed");
        EXPECT_TRUE(fs_->FolderExists(PathOf({"Cache", "Sub"})));
        EXPECT_FALSE(fs_->FileExists(PathOf({"Music", "Song.umx"})));
        EXPECT_FALSE(fs_->FileExists(PathOf({"Maps", "DM-New.unr"})));
        EXPECT_FALSE(fs_->FolderExists(PathOf({"Maps", "Sub"})));
    }
}

TEST_P(FileSystemContractTest, FileSizeCountsTheBytesOfAFileOnly) {
    // 70000 does not fit in 16 bits; a size cut to them would come out as 4464.
    Put({"Cache", "K1.uxx"}, std::string(70000, 'p'));
    Put({"Cache", "empty.uxx"}, "");
    EXPECT_EQ(fs_->FileSize(PathOf({"Cache", "K1.uxx"})), 70000u);
    EXPECT_EQ(fs_->FileSize(PathOf({"cache", "k1.UXX"})), 70000u);
    EXPECT_EQ(fs_->FileSize(PathOf({"Cache", "empty.uxx"})), 0u);
    // No value, rather than 0, lets a caller tell a folder or a missing file from an empty file.
    EXPECT_EQ(fs_->FileSize(PathOf({"Cache"})), std::nullopt);
    EXPECT_EQ(fs_->FileSize(PathOf({"Cache", "missing.uxx"})), std::nullopt);
}

TEST_P(FileSystemContractTest, RemoveDeletesAWritableFileOnly) {
    Put({"cache.ini"}, "index");
    Put({"locked.ini"}, "kept");
    MakeReadOnly({"locked.ini"});
    MakeFolder("Sub");
    EXPECT_TRUE(fs_->Remove(PathOf({"cache.ini"})));
    EXPECT_FALSE(fs_->FileExists(PathOf({"cache.ini"})));
    EXPECT_FALSE(fs_->Remove(PathOf({"cache.ini"})));
    // POSIX unlink asks only for rights on the folder, so there the file system has to check the
    // file's read-only state itself.
    EXPECT_FALSE(fs_->Remove(PathOf({"locked.ini"})));
    EXPECT_EQ(Bytes({"locked.ini"}), "kept");
    // Sub is empty, so the C library's remove() would delete it on POSIX; the contract refuses
    // folders even then.
    EXPECT_FALSE(fs_->Remove(PathOf({"Sub"})));
    EXPECT_TRUE(fs_->FolderExists(PathOf({"Sub"})));
}

TEST_P(FileSystemContractTest, ReadOnlyAttributeRoundTrips) {
    Put({"cache.ini"}, "index");
    const std::string path = PathOf({"cache.ini"});
    const FileAttributes fresh = fs_->ReadAttributes(path);
    // Asserted first, because testing single bits of the invalid value would tell nothing.
    ASSERT_NE(fresh, kInvalidAttributes);
    EXPECT_EQ(fresh & kAttrReadOnly, 0u);

    ASSERT_TRUE(fs_->WriteAttributes(path, fresh | kAttrReadOnly));
    EXPECT_NE(fs_->ReadAttributes(path) & kAttrReadOnly, 0u);
    // WriteAttributes sets the whole value, so writing the first reading back clears the read-only
    // bit and must restore the rest exactly.
    ASSERT_TRUE(fs_->WriteAttributes(path, fresh));
    EXPECT_EQ(fs_->ReadAttributes(path), fresh);

    EXPECT_EQ(fs_->ReadAttributes(PathOf({"missing.ini"})), kInvalidAttributes);
    EXPECT_FALSE(fs_->WriteAttributes(PathOf({"missing.ini"}), kAttrReadOnly));
}

TEST_P(FileSystemContractTest, ReplaceLeavesOneFileWithTheNewBytes) {
    Put({"Cache", "cache.ini"}, "old index");
    Put({"Cache", "cache.new"}, "new index");
    ASSERT_TRUE(
        fs_->ReplaceAtomically(PathOf({"Cache", "cache.new"}), PathOf({"Cache", "cache.ini"})));
    EXPECT_EQ(Bytes({"Cache", "cache.ini"}), "new index");
    EXPECT_FALSE(fs_->FileExists(PathOf({"Cache", "cache.new"})));
}

TEST_P(FileSystemContractTest, ReplaceOfAMissingTargetPutsTheReplacementThere) {
    Put({"Cache", "cache.new"}, "new index");
    ASSERT_TRUE(
        fs_->ReplaceAtomically(PathOf({"Cache", "cache.new"}), PathOf({"Cache", "cache.ini"})));
    EXPECT_EQ(Bytes({"Cache", "cache.ini"}), "new index");
    EXPECT_FALSE(fs_->FileExists(PathOf({"Cache", "cache.new"})));
}

TEST_P(FileSystemContractTest, ReplaceRefusesAReadOnlyTargetAndAMissingReplacement) {
    Put({"Cache", "cache.ini"}, "old index");
    // cache.new is not written until after this call, so here only the replacement is missing.
    EXPECT_FALSE(
        fs_->ReplaceAtomically(PathOf({"Cache", "cache.new"}), PathOf({"Cache", "cache.ini"})));
    EXPECT_EQ(Bytes({"Cache", "cache.ini"}), "old index");

    Put({"Cache", "cache.new"}, "new index");
    MakeReadOnly({"Cache", "cache.ini"});
    // POSIX rename would replace a read-only target, since it needs rights on the folder only, so
    // the refusal takes a check of its own. Both files must keep their bytes.
    EXPECT_FALSE(
        fs_->ReplaceAtomically(PathOf({"Cache", "cache.new"}), PathOf({"Cache", "cache.ini"})));
    EXPECT_EQ(Bytes({"Cache", "cache.ini"}), "old index");
    EXPECT_EQ(Bytes({"Cache", "cache.new"}), "new index");
}

TEST_P(FileSystemContractTest, WriterAndReaderRoundTripEveryByte) {
    std::string bytes;
    // 1200 rounds of 256 make 307200 bytes that hold every byte value, so any translation of line
    // ends or stop at a zero byte shows.
    for (int round = 0; round < 1200; ++round) {
        for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
    }
    const std::string path = PathOf({"cache.new"});
    auto writer = fs_->CreateWriter(path);
    // Pieces of many sizes, some larger than any sensible buffer.
    std::size_t offset = 0;
    // Pieces grow as 1, 4, 13, 40 and so on up to 88573. These eleven add up to 132854, and the
    // twelfth, 265720, is cut to the 174346 bytes left.
    for (std::size_t piece = 1; offset < bytes.size(); piece = piece * 3 + 1) {
        const std::size_t size = std::min(piece, bytes.size() - offset);
        writer->Append(std::string_view(bytes).substr(offset, size));
        offset += size;
    }
    writer->Close();
    EXPECT_EQ(Bytes({"cache.new"}), bytes);

    auto reader = fs_->OpenReader(path);
    std::string read_back;
    char buffer[1000];
    // Only a count of 0 ends the loop. A short read is appended as it is, and the check after the
    // loop asks that reading past the end gives 0 again.
    while (const std::size_t got = reader->Read(buffer, sizeof buffer)) {
        read_back.append(buffer, got);
    }
    EXPECT_EQ(reader->Read(buffer, sizeof buffer), 0u);
    reader->Close();
    EXPECT_EQ(read_back, bytes);
}

TEST_P(FileSystemContractTest, WriterEmptiesAnExistingFile) {
    // These 22 bytes outlast the 9 written next; without emptying the file first, 13 old bytes
    // would trail the new ones.
    Put({"cache.new"}, "a long earlier content");
    auto writer = fs_->CreateWriter(PathOf({"cache.new"}));
    writer->Append("[Cache]\r\n");
    writer->Close();
    EXPECT_EQ(Bytes({"cache.new"}), "[Cache]\r\n");
}

TEST_P(FileSystemContractTest, RandomAccessReadsAnyRangeAndStopsAtTheEnd) {
    std::string bytes;
    for (int round = 0; round < 1200; ++round) {
        // The XOR gives neighbouring blocks of 256 bytes different orders, so a read that is off
        // by a whole block shows. The pattern repeats only every 65536 bytes.
        for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte ^ round));
    }
    Put({"Cache", "K1.uxx"}, bytes);
    auto file = fs_->OpenRandomAccess(PathOf({"Cache", "K1.uxx"}));
    EXPECT_EQ(file->Size(), bytes.size());

    // The expected count is the smaller of the room and the bytes left after the offset, and 0
    // from the end on: 10 bytes before the end, a room of 100 yields 10.
    struct Range {
        std::uint64_t offset;
        std::size_t room;
        std::size_t expected;  // bytes read
    };
    // The largest offset in the rows guards against overflow: adding its room of 16 wraps round to
    // 15, which would pass for a range inside the file.
    const std::uint64_t end = bytes.size();
    // Out of order, so that a read that depends on a position shows.
    const Range ranges[] = {
        {40, 16, 16},
        {0, 52, 52},
        {end - 16, 16, 16},
        {70'001, 65'536, 65'536},
        {end - 10, 100, 10},
        {0, bytes.size() + 1, bytes.size()},
        {end, 16, 0},
        {end + 1'000'000, 16, 0},
        {std::numeric_limits<std::uint64_t>::max(), 16, 0},
        {3, 0, 0},
    };
    // One byte more than the file, to fit the row whose room is the file's size plus one.
    std::string buffer(bytes.size() + 1, '\0');
    for (const Range& r : ranges) {
        SCOPED_TRACE(::testing::Message() << "offset " << r.offset << ", room " << r.room);
        const std::size_t got = file->ReadAt(r.offset, buffer.data(), r.room);
        ASSERT_EQ(got, r.expected);
        // substr throws when its position lies past the end, as it does in two of the rows that
        // read nothing.
        if (got > 0) {
            EXPECT_EQ(buffer.substr(0, got), bytes.substr(static_cast<std::size_t>(r.offset), got));
        }
    }
    file->Close();

    Put({"Cache", "empty.uxx"}, "");
    auto empty = fs_->OpenRandomAccess(PathOf({"Cache", "empty.uxx"}));
    // A file of no bytes must still open; mmap refuses a length of zero, so an implementation that
    // maps files has to treat this one apart.
    EXPECT_EQ(empty->Size(), 0u);
    EXPECT_EQ(empty->ReadAt(0, buffer.data(), 16), 0u);
    empty->Close();
}

TEST_P(FileSystemContractTest, RandomAccessTellsOneFileFromAnother) {
    // Equal bytes in both files, so an identity drawn from content or size would fail the last
    // check.
    Put({"Cache", "K1.uxx"}, "same bytes");
    Put({"Maps", "DM-A.unr"}, "same bytes");
    auto file = fs_->OpenRandomAccess(PathOf({"Cache", "K1.uxx"}));
    auto again = fs_->OpenRandomAccess(PathOf({"Cache", "K1.uxx"}));
    auto other = fs_->OpenRandomAccess(PathOf({"Maps", "DM-A.unr"}));
    EXPECT_TRUE(file->Identity() == again->Identity());
    EXPECT_FALSE(file->Identity() == other->Identity());
}

TEST_P(FileSystemContractTest, ReadersReadAReadOnlyFile) {
    Put({"cache.ini"}, "index");
    MakeReadOnly({"cache.ini"});
    auto reader = fs_->OpenReader(PathOf({"cache.ini"}));
    char buffer[16];
    EXPECT_EQ(std::string(buffer, reader->Read(buffer, sizeof buffer)), "index");
    reader->Close();

    auto random_access = fs_->OpenRandomAccess(PathOf({"cache.ini"}));
    // Offset 1 leaves four of the five bytes. The count sets the string's length, as nothing ends
    // the buffer with a zero.
    EXPECT_EQ(std::string(buffer, random_access->ReadAt(1, buffer, sizeof buffer)), "ndex");
    random_access->Close();
}

TEST_P(FileSystemContractTest, OpeningFailsWithTheMessageOfItsCondition) {
    MakeFolder("Cache");
    Put({"Cache", "locked.new"}, "kept");
    MakeReadOnly({"Cache", "locked.new"});
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* message;
    };
    // A missing last name gives "File not found", a missing folder above it "Invalid filename",
    // and a folder or a read-only file in the way "File access denied". The writer has no row for
    // a missing file, since it creates one.
    const std::vector<Case> cases = {
        {"reader, missing file",
         [&] {
             fs_->OpenReader(PathOf({"Cache", "cache.ini"}));
         },
         "File not found"},
        {"reader, missing folder",
         [&] {
             fs_->OpenReader(PathOf({"Nowhere", "cache.ini"}));
         },
         "Invalid filename"},
        {"reader, folder", [&] { fs_->OpenReader(PathOf({"Cache"})); }, "File access denied"},
        {"random access, missing file",
         [&] {
             fs_->OpenRandomAccess(PathOf({"Cache", "K1.uxx"}));
         },
         "File not found"},
        {"random access, missing folder",
         [&] {
             fs_->OpenRandomAccess(PathOf({"Nowhere", "K1.uxx"}));
         },
         "Invalid filename"},
        {"random access, folder",
         [&] {
             fs_->OpenRandomAccess(PathOf({"Cache"}));
         },
         "File access denied"},
        {"writer, missing folder",
         [&] {
             fs_->CreateWriter(PathOf({"Nowhere", "cache.new"}));
         },
         "Invalid filename"},
        {"writer, read-only file",
         [&] {
             fs_->CreateWriter(PathOf({"Cache", "locked.new"}));
         },
         "File access denied"},
        {"writer, folder", [&] { fs_->CreateWriter(PathOf({"Cache"})); }, "File access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.action), c.message);
    }
    // A refused CreateWriter must fail before it empties the file.
    EXPECT_EQ(Bytes({"Cache", "locked.new"}), "kept");
    EXPECT_FALSE(fs_->FileExists(PathOf({"Nowhere", "cache.new"})));
}

std::shared_ptr<FileSystem> Host() { return MakeHostFileSystem(); }

// Subjects carry factories, which the fixture calls anew for each test. All three rest on the
// host's file system, so a failure in a wrapper alone points to that wrapper.
INSTANTIATE_TEST_SUITE_P(
    EveryHost, FileSystemContractTest,
    ::testing::Values(
        FileSystemSubject{"Host", Host},
        FileSystemSubject{"ForwardingWrapper",
                          [] { return WrapperOver<FileSystem, FileSystemWrapper>(Host()); }},
        FileSystemSubject{"FaultyWithNoFault",
                          [] { return WrapperOver<FileSystem, FaultyFileSystem>(Host()); }}),
    SubjectName());

}  // namespace
}  // namespace stowfold::testing
