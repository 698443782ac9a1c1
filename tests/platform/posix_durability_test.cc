// The order in which the POSIX layer makes a replaced file durable, for the
// cache index and for the store file: its bytes written, the file synced,
// renamed into place, then its folder synced. A crash between any two steps
// then leaves the old file or the whole new one, never a part.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/reg_file_store.h"
#include "platform/posix/system_calls.h"
#include "tests/support/temp_dir.h"

namespace stowfold::posix {
namespace {

namespace fs = std::filesystem;
using stowfold::testing::ReadFileBytes;
using stowfold::testing::TempDir;
using stowfold::testing::WriteFileBytes;

// One file's identity and size on disk.
struct FileState {
    ino_t inode = 0;
    off_t size = -1;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& file) {
    struct stat info;
    if (stat(file.c_str(), &info) != 0) return {};
    return {info.st_ino, info.st_size};
}

// The real calls, recording each sync and rename in order. A file sync
// records the file's identity and the size it had when it was synced, so a
// sync made before the last write shows up as too short.
class RecordingCalls final : public SystemCalls {
  public:
    struct Event {
        std::string what;  // "sync file", "rename" or "sync folder"
        FileState file;    // of "sync file"
        std::string path;  // the target of "rename", the folder of "sync folder"
    };

    int SyncFile(int fd) override {
        struct stat info;
        FileState state;
        if (fstat(fd, &info) == 0) state = {info.st_ino, info.st_size};
        events_.push_back({"sync file", state, ""});
        return SystemCalls::SyncFile(fd);
    }
    int Rename(const char* from, const char* to) override {
        events_.push_back({"rename", {}, to});
        return SystemCalls::Rename(from, to);
    }
    int SyncFolder(const char* folder) override {
        events_.push_back({"sync folder", {}, folder});
        return SystemCalls::SyncFolder(folder);
    }

    const std::vector<Event>& events() const { return events_; }

  private:
    std::vector<Event> events_;
};

// The events as text, for a readable comparison.
std::vector<std::string> Described(const std::vector<RecordingCalls::Event>& events) {
    std::vector<std::string> described;
    for (const auto& event : events) {
        std::string line = event.what;
        if (event.what == "sync file") {
            line += " inode " + std::to_string(event.file.inode) + " size " +
                    std::to_string(event.file.size);
        } else {
            line += " " + event.path;
        }
        described.push_back(line);
    }
    return described;
}

std::string SyncOf(const fs::path& file) {
    const FileState state = StateOf(file);
    return "sync file inode " + std::to_string(state.inode) + " size " + std::to_string(state.size);
}

TEST(DurabilityTest, TheIndexIsWrittenSyncedRenamedThenItsFolderSynced) {
    TempDir temp;
    WriteFileBytes(temp.path() / "Cache/cache.ini", "[Cache]\r\nK1=DM-Old.unr\r\n");
    auto calls = std::make_shared<RecordingCalls>();
    PosixFileSystem files(calls);

    // More than the writer's buffer, so that bytes reach the file before
    // Close, then a line that waits in the buffer until Close writes it.
    const std::string head = "[Cache]\r\n" + std::string(200 * 1024, 'k') + "=DM-New.unr\r\n";
    const std::string tail = "K2=DM-Last.unr\r\n";
    auto writer = files.CreateWriter(temp.text() + "Cache/cache.new");
    writer->Append(head);
    writer->Append(tail);
    writer->Close();
    ASSERT_TRUE(
        files.ReplaceAtomically(temp.text() + "Cache/cache.new", temp.text() + "cache/CACHE.INI"));

    const fs::path replaced = temp.path() / "Cache/cache.ini";
    ASSERT_EQ(ReadFileBytes(replaced), head + tail);
    EXPECT_EQ(Described(calls->events()),
              (std::vector<std::string>{SyncOf(replaced), "rename " + replaced.string(),
                                        "sync folder " + (temp.path() / "Cache").string()}));
}

TEST(DurabilityTest, TheStoreFileIsWrittenSyncedRenamedThenItsFolderSynced) {
    TempDir temp;
    const fs::path file = temp.path() / "stowfold/user.reg";
    auto calls = std::make_shared<RecordingCalls>();
    RegFileStore store(file.string(), calls);
    ASSERT_TRUE(store.OpenKey("Software\\Stowfold", true));
    const std::string folder = "c:\\UnrealTournament";
    ASSERT_TRUE(store.SetValue("UTDir", kTypeString,
                               reinterpret_cast<const unsigned char*>(folder.c_str()),
                               static_cast<std::uint32_t>(folder.size() + 1)));
    store.CloseKey();

    ASSERT_NE(ReadFileBytes(file).find("\"UTDir\"=\"c:\\\\UnrealTournament\""), std::string::npos);
    // Each write step synced its own temporary file; the last one is the
    // file now in place, renamed only after its sync.
    const std::vector<std::string> events = Described(calls->events());
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{SyncOf(file), "rename " + file.string(),
                                        "sync folder " + file.parent_path().string()}));
    for (std::size_t i = 0; i + 3 < events.size(); ++i) {
        EXPECT_TRUE(events[i].starts_with("sync file")) << events[i];
    }
}

}  // namespace
}  // namespace stowfold::posix
