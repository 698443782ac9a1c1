// The Win32 file layer's own rules: Windows error numbers, sharing, and the
// attributes that only Windows has.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_handle.h"
#include "tests/support/temp_dir.h"

namespace stowfold {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Four numbers have a text of their own. The others fall back to "I/O error" and the decimal
// number, so ERROR_SHARING_VIOLATION gives "I/O error 32".
TEST(Win32IoErrorTest, MessageFollowsTheErrorNumber) {
    const struct {
        unsigned long number;
        const char* message;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, "File not found"},
        {ERROR_PATH_NOT_FOUND, "Invalid filename"},
        {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
        {ERROR_ACCESS_DENIED, "File access denied"},
        {ERROR_SHARING_VIOLATION, "I/O error 32"},
        {ERROR_DISK_FULL, "I/O error 112"},
        {ERROR_HANDLE_DISK_FULL, "I/O error 39"},
    };
    for (const auto& c : cases) {
        const IoError error = win32::MakeIoError(c.number);
        // The std::string makes this compare characters. Two char pointers would be compared by
        // address.
        EXPECT_EQ(error.what(), std::string(c.message)) << c.number;
        EXPECT_EQ(error.error_number(), static_cast<int>(c.number));
    }
}

// Gives each test an empty folder and the host's file system. The helpers turn exceptions into
// text, so a refusal can be checked in one line.
class Win32FileSystemTest : public ::testing::Test {
  protected:
    // The name is appended with nothing between, so this relies on text() ending in a separator.
    std::string PathOf(const std::string& name) const { return dir_.text() + name; }

    // Opens the file as another program would, with the given access and sharing.
    win32::ScopedHandle OpenAsOtherProgram(const std::string& name, DWORD access, DWORD sharing) {
        // Windows checks sharing both ways: the access asked for here must be shared by those who
        // already hold the file, and their access must be shared here. OPEN_EXISTING never creates
        // a file, so a refusal gives an invalid handle and leaves the folder unchanged.
        return win32::ScopedHandle(CreateFileA(PathOf(name).c_str(), access, sharing, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    // The writer is dropped at once, so only the outcome of opening counts. "no error" matches no
    // expected message, and a wrongly accepted open therefore fails the comparison. Exceptions
    // other than IoError pass through to the test.
    std::string MessageOfCreateWriter(const std::string& name) {
        try {
            file_system_->CreateWriter(PathOf(name));
        } catch (const IoError& error) {
            return error.what();
        }
        return "no error";
    }

    std::string MessageOfOpenReader(const std::string& name) {
        try {
            file_system_->OpenReader(PathOf(name));
        } catch (const IoError& error) {
            return error.what();
        }
        return "no error";
    }

    // Declared before the file system, so the folder is removed after the file system is gone.
    TempDir dir_;
    std::unique_ptr<FileSystem> file_system_ = MakeHostFileSystem();
};

TEST_F(Win32FileSystemTest, SeparatorIsBackslashAndSlashIsAcceptedToo) {
    EXPECT_EQ(file_system_->Separator(), '\\');
    WriteFileBytes(dir_.path() / "Cache" / "cache.ini", "[Cache]\r\n");
    EXPECT_TRUE(file_system_->FolderExists(dir_.text() + "Cache/"));
    // Neither the folder nor the file is spelled as it was made: lookups ignore case as well as
    // the kind of slash.
    EXPECT_TRUE(file_system_->FileExists(dir_.text() + "cache/CACHE.INI"));
    EXPECT_TRUE(file_system_->FolderExists(dir_.text() + "CACHE\\"));
}

TEST_F(Win32FileSystemTest, WriterRefusesHiddenSystemAndReadOnlyFiles) {
    const struct {
        const char* name;
        DWORD attributes;
    } cases[] = {
        {"hidden.new", FILE_ATTRIBUTE_HIDDEN},
        {"system.new", FILE_ATTRIBUTE_SYSTEM},
        {"readonly.new", FILE_ATTRIBUTE_READONLY},
    };
    for (const auto& c : cases) {
        WriteFileBytes(dir_.path() / c.name, "kept");
        // Must succeed, because the writer would have no reason to refuse a plain file.
        ASSERT_TRUE(SetFileAttributesA(PathOf(c.name).c_str(), c.attributes));
        EXPECT_EQ(MessageOfCreateWriter(c.name), "File access denied") << c.name;
        // Back to normal before anything else, since Windows does not delete a read-only file and
        // the folder has to be cleared afterwards.
        SetFileAttributesA(PathOf(c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
        // The old bytes show that the refusal came before the file was emptied.
        EXPECT_EQ(ReadFileBytes(dir_.path() / c.name), "kept") << c.name;
    }
}

// Reading and writing must give the same message, though the name exists and is no file.
TEST_F(Win32FileSystemTest, FolderOpenedAsFileIsAccessDenied) {
    std::filesystem::create_directory(dir_.path() / "Maps");
    EXPECT_EQ(MessageOfOpenReader("Maps"), "File access denied");
    EXPECT_EQ(MessageOfCreateWriter("Maps"), "File access denied");
}

TEST_F(Win32FileSystemTest, MissingFileAndMissingFolderHaveTheirOwnMessages) {
    EXPECT_EQ(MessageOfOpenReader("cache.ini"), "File not found");
    // Here the folder itself is missing, which Windows reports with another number than a missing
    // file. The writer below gets the same message, so it does not create folders.
    EXPECT_EQ(MessageOfOpenReader("Cache\\cache.ini"), "Invalid filename");
    EXPECT_EQ(MessageOfCreateWriter("Cache\\cache.new"), "Invalid filename");
}

TEST_F(Win32FileSystemTest, HeldReaderLetsOthersReadButNotWriteOrDelete) {
    WriteFileBytes(dir_.path() / "cache.ini", "[Cache]\r\n");
    auto reader = file_system_->OpenReader(PathOf("cache.ini"));

    // The other program shares everything in each attempt, so a refusal can come only from the
    // sharing the reader chose.
    EXPECT_TRUE(OpenAsOtherProgram("cache.ini", GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
                    .is_valid());
    EXPECT_FALSE(OpenAsOtherProgram("cache.ini", GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
                     .is_valid());
    // Read straight after the failed open, before another Win32 call can replace the thread's last
    // error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA(PathOf("cache.ini").c_str()));

    // The reader object lives on, so it is Close itself that must release the file.
    reader->Close();
    EXPECT_TRUE(DeleteFileA(PathOf("cache.ini").c_str()));
}

TEST_F(Win32FileSystemTest, HeldWriterLetsOthersReadButNotWriteOrDelete) {
    auto writer = file_system_->CreateWriter(PathOf("cache.new"));
    writer->Append("[Cache]\r\n");

    // Sharing writes is needed for this open to succeed, because the writer already holds write
    // access.
    EXPECT_TRUE(OpenAsOtherProgram("cache.new", GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
                    .is_valid());
    EXPECT_FALSE(DeleteFileA(PathOf("cache.new").c_str()));

    // Closed before the bytes are checked, as an append may still be waiting in a buffer.
    writer->Close();
    EXPECT_EQ(ReadFileBytes(dir_.path() / "cache.new"), "[Cache]\r\n");
}

TEST_F(Win32FileSystemTest, IndexHeldOpenForWritingCannotBeRead) {
    WriteFileBytes(dir_.path() / "cache.ini", "[Cache]\r\n");
    // Shares reading only and stays open through the try block. A reader that does not share
    // writing must then be refused.
    auto other = OpenAsOtherProgram("cache.ini", GENERIC_WRITE, FILE_SHARE_READ);
    // If this handle were invalid, the reader would open the file and the test would blame the
    // wrong side.
    ASSERT_TRUE(other.is_valid());
    try {
        file_system_->OpenReader(PathOf("cache.ini"));
        FAIL() << "opened a file held for writing";
    } catch (const IoError& error) {
        EXPECT_EQ(error.what(), std::string("I/O error 32"));
        EXPECT_EQ(error.error_number(), ERROR_SHARING_VIOLATION);
    }
}

TEST_F(Win32FileSystemTest, ReplacingKeepsAHiddenTargetsPlaceAndRefusesAReadOnlyOne) {
    WriteFileBytes(dir_.path() / "cache.ini", "old");
    WriteFileBytes(dir_.path() / "cache.new", "new");
    // A hidden target does not stop a replacement, although CreateWriter refuses to write over
    // such a file.
    ASSERT_TRUE(SetFileAttributesA(PathOf("cache.ini").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(file_system_->ReplaceAtomically(PathOf("cache.new"), PathOf("cache.ini")));
    EXPECT_EQ(ReadFileBytes(dir_.path() / "cache.ini"), "new");
    // The new file was moved, not copied, so its old name is gone.
    EXPECT_FALSE(file_system_->FileExists(PathOf("cache.new")));

    WriteFileBytes(dir_.path() / "cache.new", "newer");
    ASSERT_TRUE(SetFileAttributesA(PathOf("cache.ini").c_str(), FILE_ATTRIBUTE_READONLY));
    // Refusal comes back as false, not as an exception. Both files keep their bytes, so the caller
    // loses neither the old contents nor the new.
    EXPECT_FALSE(file_system_->ReplaceAtomically(PathOf("cache.new"), PathOf("cache.ini")));
    EXPECT_EQ(ReadFileBytes(dir_.path() / "cache.ini"), "new");
    EXPECT_EQ(ReadFileBytes(dir_.path() / "cache.new"), "newer");
}

TEST_F(Win32FileSystemTest, AttributesRoundTripWithWindowsValues) {
    WriteFileBytes(dir_.path() / "cache.ini", "x");
    const FileAttributes set = kAttrHidden | kAttrArchive;
    ASSERT_TRUE(file_system_->WriteAttributes(PathOf("cache.ini"), set));
    EXPECT_EQ(file_system_->ReadAttributes(PathOf("cache.ini")), set);
    // A missing file is reported through return values too: kInvalidAttributes when reading, false
    // when writing.
    EXPECT_EQ(file_system_->ReadAttributes(PathOf("missing.ini")), kInvalidAttributes);
    EXPECT_FALSE(file_system_->WriteAttributes(PathOf("missing.ini"), kAttrReadOnly));
}

TEST_F(Win32FileSystemTest, WriterCarriesLargeAppendsAndBufferedRestToTheDisk) {
    // 204,807 bytes, no round multiple of a likely buffer size. With "head" and "tail" the file
    // must have 204,815.
    const std::string big(200 * 1024 + 7, 'x');
    auto writer = file_system_->CreateWriter(PathOf("big.new"));
    writer->Append("head");
    // If a large append goes straight to the disk, the buffered "head" has to be written first or
    // the order breaks.
    writer->Append(big);
    writer->Append("tail");
    writer->Close();
    EXPECT_EQ(ReadFileBytes(dir_.path() / "big.new"), "head" + big + "tail");
}

}  // namespace
}  // namespace stowfold
