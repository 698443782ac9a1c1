// The POSIX store file's own rules: its text form, what survives a write,
// a writer that dies or fails in mid-step, damaged files, temporary files
// and the lock.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/posix/reg_file_format.h"
#include "platform/posix/reg_file_store.h"
#include "tests/support/temp_dir.h"

namespace stowfold::posix {
namespace {

using stowfold::testing::ReadFileBytes;
using stowfold::testing::TempDir;
using stowfold::testing::WriteFileBytes;

// Names the key without its root. The store puts it under HKEY_CURRENT_USER, so it stands in the
// file as [HKEY_CURRENT_USER\Software\Stowfold], the section the expected texts below spell out.
constexpr const char* kKey = "Software\\Stowfold";

// Passes just the bytes of `data` and adds no terminator. A registry string that should end in a
// zero must carry it in `data`, as in std::string("f\0", 2), or it is stored without one.
bool Set(SettingsStore& store, const std::string& name, ValueType type, const std::string& data) {
    return store.SetValue(name, type, reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<std::uint32_t>(data.size()));
}

// Turns each status other than kOk into nullopt, so a missing value and a failed query look alike
// here. A test that must tell them apart calls QueryValue itself, as the damaged file test does.
std::optional<std::pair<ValueType, std::string>> Get(SettingsStore& store,
                                                     const std::string& name) {
    ValueType type = kTypeNone;
    unsigned char data[4096];
    // Goes in as the room in the buffer and comes back as the length of the value. The string is
    // built from that length, so zeros within or at the end of the data are kept and compared.
    std::uint32_t size = sizeof data;
    if (store.QueryValue(name, &type, data, &size) != QueryStatus::kOk) return std::nullopt;
    return std::make_pair(type, std::string(reinterpret_cast<char*>(data), size));
}

// Gives the names in sorted order, so a comparison does not depend on the order in which the
// folder lists them. The directory iterator throws where the folder does not exist, so the folder
// has to be there first.
std::set<std::string> FolderNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Places the store file two folders below the temporary one and makes neither folder itself. A
// test thus starts without a store file, and the first open with create has to make the path. Each
// test gets its own fixture object, and so its own folder.
class PosixStoreFileTest : public ::testing::Test {
  protected:
    std::string file() const { return (dir_.path() / "cfg" / "stowfold" / "user.reg").string(); }
    std::filesystem::path folder() const { return dir_.path() / "cfg" / "stowfold"; }

    TempDir dir_;
};

// Changes the environment of the whole process, so the old values are saved first and put back at
// the end for the tests that run later.
TEST(StoreFilePathTest, FollowsXdgConfigHomeElseHome) {
    struct Case {
        std::optional<std::string> config_home;
        std::string expected;
    };
    // A slash at the end of XDG_CONFIG_HOME must not be doubled in the result. An empty, an unset
    // and a relative value are treated the same: the path then comes from HOME with .config added.
    const Case cases[] = {
        {"/x/cfg", "/x/cfg/stowfold/user.reg"},
        {"/x/cfg/", "/x/cfg/stowfold/user.reg"},
        {"", "/home/u/.config/stowfold/user.reg"},
        {std::nullopt, "/home/u/.config/stowfold/user.reg"},
        {"relative/cfg", "/home/u/.config/stowfold/user.reg"},
    };
    // Copies the text and does not keep the pointers, because setenv may change or free what
    // getenv returned. An empty optional records that the variable was not set, which is restored
    // with unsetenv and not with an empty string.
    std::optional<std::string> saved_home, saved_config;
    if (const char* v = std::getenv("HOME")) saved_home = v;
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) saved_config = v;
    ::setenv("HOME", "/home/u", 1);
    for (const Case& c : cases) {
        if (c.config_home) {
            ::setenv("XDG_CONFIG_HOME", c.config_home->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        // An EXPECT and not an ASSERT: a failed ASSERT would leave the test at once and skip the
        // lines that restore the environment.
        EXPECT_EQ(StoreFilePathFromEnvironment(), c.expected) << c.config_home.value_or("unset");
    }
    saved_home ? ::setenv("HOME", saved_home->c_str(), 1) : ::unsetenv("HOME");
    saved_config ? ::setenv("XDG_CONFIG_HOME", saved_config->c_str(), 1)
                 : ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PosixStoreFileTest, WritesTheRegistryExportFormWithCrLf) {
    RegFileStore store(file());
    ASSERT_TRUE(store.OpenKey(kKey, true));
    // Each entry picks one written form. Data that holds a zero is built with its length, since a
    // std::string made from a literal alone ends at the first zero. The plain string form needs a
    // zero at the end and text it can show: "Accent" holds the byte e9 and "NoZero" lacks the
    // zero, so both are written as hex(1). A dword of two bytes likewise becomes hex(4).
    const std::pair<std::string, std::pair<ValueType, std::string>> values[] = {
        {"CopyMaps", {kTypeDword, std::string("\x01\0\0\0", 4)}},
        {"UTDir", {kTypeString, std::string("c:\\Unreal \"T\"\0", 14)}},
        {"Accent", {kTypeString, std::string("caf\xe9\0", 5)}},
        {"NoZero", {kTypeString, "ab"}},
        {"Expand", {kTypeExpandString, std::string("%A%\0", 4)}},
        {"Bin", {kTypeBinary, std::string("\x00\x01\xff", 3)}},
        {"Multi", {7, std::string("a\0\0", 3)}},
        {"", {kTypeString, std::string("x\0", 2)}},
        {"Short", {kTypeDword, std::string("\x01\0", 2)}},
        {"Empty", {kTypeString, ""}},
        {"Big", {0x1234, "z"}},
    };
    for (const auto& [name, value] : values)
        ASSERT_TRUE(Set(store, name, value.first, value.second));
    // Read before the close, when the store file does not have these values yet, so the step must
    // answer from what it has been given so far.
    for (const auto& [name, value] : values)
        EXPECT_EQ(Get(store, name), value) << name << " read back within the step";
    store.CloseKey();
    // Values stand in the order in which they were set, not sorted. The dword bytes 01 00 00 00
    // are read with the lowest first and give 00000001. The quoted form drops the closing zero and
    // doubles backslashes, and the number in hex(1234) is the type in hexadecimal.
    EXPECT_EQ(ReadFileBytes(file()),
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Stowfold]\r\n"
              "\"CopyMaps\"=dword:00000001\r\n"
              "\"UTDir\"=\"c:\\\\Unreal \\\"T\\\"\"\r\n"
              "\"Accent\"=hex(1):63,61,66,e9,00\r\n"
              "\"NoZero\"=hex(1):61,62\r\n"
              "\"Expand\"=hex(2):25,41,25,00\r\n"
              "\"Bin\"=hex:00,01,ff\r\n"
              "\"Multi\"=hex(7):61,00,00\r\n"
              "@=\"x\"\r\n"
              "\"Short\"=hex(4):01,00\r\n"
              "\"Empty\"=hex(1):\r\n"
              "\"Big\"=hex(1234):7a\r\n"
              "\r\n");
    RegFileStore reader(file());
    ASSERT_TRUE(reader.OpenKey(kKey, false));
    for (const auto& [name, value] : values) EXPECT_EQ(Get(reader, name), value) << name;
}

TEST_F(PosixStoreFileTest, LongHexListsGoOnOverContinuationLines) {
    std::string data;
    // The cast keeps the low eight bits of i * 7. As 7 shares no factor with 256, the first 256
    // steps already give each byte value once, so the list covers the full range of two-digit
    // pairs.
    for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7);
    {
        // No CloseKey is called here. The end of the block destroys the store, and the file read
        // below is there only because that ends the step as a close does.
        RegFileStore store(file());
        ASSERT_TRUE(store.OpenKey(kKey, true));
        ASSERT_TRUE(Set(store, "Long", kTypeBinary, data));
    }
    const std::string text = ReadFileBytes(file());
    std::size_t continued = 0;
    // Walks the lines by their CR LF ends and steps over both characters. The last line is seen
    // too, because the text ends with a line end.
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 80u) << line;
        if (!line.empty() && line.back() == '\\') ++continued;
    }
    // 300 bytes at two digits and a comma each take about 900 characters. With at most 80 to a
    // line that needs 12 lines or more, of which all but the last end in a backslash, so 10 is a
    // bound with some room.
    EXPECT_GE(continued, 10u);
    RegFileStore reader(file());
    ASSERT_TRUE(reader.OpenKey(kKey, false));
    EXPECT_EQ(Get(reader, "Long"), std::make_pair(kTypeBinary, data));
}

TEST_F(PosixStoreFileTest, ReadsHandWrittenFilesWithLfOrCrLfLineEnds) {
    // Differs from what the store writes wherever a person might: case of the root, key, value
    // names and HEX, spaces around the equals sign and at both ends of a line, a dword of one
    // digit, capital hex digits, a comment, and continuation lines with different indents.
    const std::string lines[] = {
        "REGEDIT4",
        "; written by hand",
        "",
        "[hkey_current_user\\software\\STOWFOLD]",
        "\"copymaps\" = dword:2",
        "  \"UTDir\"=\"d:\\\\Games\\\\UT\"  ",
        "\"Bin\"=hex:0A,0b,\\",
        "    0c,\\",
        "  0D",
        "\"Expand\"=HEX(2):25,00",
        "@=\"default\"",
    };
    for (const std::string line_end : {"\n", "\r\n"}) {
        std::string text;
        for (const std::string& line : lines) text += line + line_end;
        WriteFileBytes(file(), text);
        RegFileStore store(file());
        ASSERT_TRUE(store.OpenKey(kKey, false));
        EXPECT_EQ(Get(store, "CopyMaps"), std::make_pair(kTypeDword, std::string("\x02\0\0\0", 4)));
        // The parser adds the closing zero that the quoted form leaves out. The name, the ten
        // characters after the drive letter and that zero make 12 bytes, with each doubled
        // backslash read as one.
        EXPECT_EQ(Get(store, "utdir"),
                  std::make_pair(kTypeString, std::string("d:\\Games\\UT\0", 12)));
        EXPECT_EQ(Get(store, "Bin"), std::make_pair(kTypeBinary, std::string("\x0a\x0b\x0c\x0d")));
        EXPECT_EQ(Get(store, "Expand"), std::make_pair(kTypeExpandString, std::string("%\0", 2)));
        EXPECT_EQ(Get(store, ""), std::make_pair(kTypeString, std::string("default\0", 8)));
    }
}

TEST_F(PosixStoreFileTest, KeysAndValuesWeDoNotKnowSurviveAWrite) {
    const std::string original =
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "\"Keep\"=\"me\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Stowfold]\r\n"
        "@=\"default\"\r\n"
        "\"Unknown\"=hex(7):61,00,00\r\n"
        "\"copymaps\"=dword:00000000\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Stowfold]\r\n"
        "\"CopyMaps\"=dword:00000005\r\n\r\n";
    // Edits the original text where a change is due, so that a difference anywhere else fails the
    // test. "dword:00000000" is 14 characters long and stands once, as the value of the same name
    // under HKEY_LOCAL_MACHINE is 5.
    std::string expected = original;
    expected.replace(expected.find("dword:00000000"), 14, "dword:00000001");
    // The search finds the end of the last value line of our key, and adding 2 steps over its CR
    // LF. The new value therefore goes after the values already there and before the blank line
    // that closes the section.
    expected.insert(expected.find("\r\n\r\n[HKEY_LOCAL_MACHINE") + 2, "\"UTDir\"=\"c:\\\\UT\"\r\n");
    // A key opened for reading holds only what it reads until its first
    // write, which reads the whole file again.
    for (const bool create : {true, false}) {
        SCOPED_TRACE(create ? "opened with create" : "opened for reading");
        WriteFileBytes(file(), original);
        RegFileStore store(file());
        ASSERT_TRUE(store.OpenKey(kKey, create));
        // Must find the stored "copymaps" without regard to case and change it in place. A second
        // entry under the new spelling would make the file differ from `expected`.
        ASSERT_TRUE(Set(store, "CopyMaps", kTypeDword, std::string("\x01\0\0\0", 4)));
        ASSERT_TRUE(Set(store, "UTDir", kTypeString, std::string("c:\\UT\0", 6)));
        EXPECT_EQ(Get(store, ""), std::make_pair(kTypeString, std::string("default\0", 8)));
        store.CloseKey();
        EXPECT_EQ(ReadFileBytes(file()), expected) << "the stored name's spelling is kept";
    }
}

TEST_F(PosixStoreFileTest, ValuesAnotherWriterStoredBetweenOurLoadAndOurSaveSurvive) {
    {
        RegFileStore first(file());
        ASSERT_TRUE(first.OpenKey(kKey, true));
        ASSERT_TRUE(Set(first, "First", kTypeString, std::string("f\0", 2)));
    }
    // Stays open while the next block writes. That the other writer gets through shows that a key
    // opened for reading does not hold the lock.
    RegFileStore load(file());
    ASSERT_TRUE(load.OpenKey(kKey, false));
    {
        RegFileStore theirs(file());
        ASSERT_TRUE(theirs.OpenKey(kKey, true));
        ASSERT_TRUE(Set(theirs, "Theirs", kTypeString, std::string("t\0", 2)));
    }
    EXPECT_FALSE(Get(load, "Theirs")) << "a load reads the file once, at its open";
    load.CloseKey();
    {
        // Opened after the other writer's close, so this step starts from a file that already has
        // "Theirs". A step built on older contents would drop that value when it replaces the
        // file.
        RegFileStore ours(file());
        ASSERT_TRUE(ours.OpenKey(kKey, true));
        EXPECT_TRUE(Get(ours, "Theirs")) << "a save reads the file at its open";
        ASSERT_TRUE(Set(ours, "Ours", kTypeString, std::string("o\0", 2)));
    }
    RegFileStore reader(file());
    ASSERT_TRUE(reader.OpenKey(kKey, false));
    for (const char* name : {"First", "Theirs", "Ours"}) EXPECT_TRUE(Get(reader, name)) << name;
}

// The lock is held from an open for writing to the close, so a second
// writer's whole step comes after the first's and builds on it.
TEST_F(PosixStoreFileTest, ASecondWriterWaitsForTheFirstStepToClose) {
    RegFileStore first(file());
    ASSERT_TRUE(first.OpenKey(kKey, true));
    ASSERT_TRUE(Set(first, "One", kTypeString, std::string("1\0", 2)));
    // Atomic because the main thread reads it while the second thread may be running. `seen` can
    // be a plain object, as it is read only after the join.
    std::atomic<bool> opened = false;
    std::optional<std::pair<ValueType, std::string>> seen;
    std::thread second([&] {
        RegFileStore store(file());
        opened = store.OpenKey(kKey, true);
        seen = Get(store, "Two");
        Set(store, "Three", kTypeString, std::string("3\0", 2));
    });
    // Gives the second thread time to reach its open. The check after it does not depend on timing
    // to hold: as long as the first step keeps the lock, the second cannot have opened.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(opened) << "opened for writing while another step was open";
    // Stored while the second writer is waiting. For that writer to see "Two" it must read the
    // file after it has the lock, not before it starts to wait.
    ASSERT_TRUE(Set(first, "Two", kTypeString, std::string("2\0", 2)));
    // The close has to come before the join. The second thread waits for this lock, so the other
    // order would never end.
    first.CloseKey();
    second.join();
    EXPECT_TRUE(opened);
    EXPECT_EQ(seen, std::make_pair(kTypeString, std::string("2\0", 2)));
    RegFileStore reader(file());
    ASSERT_TRUE(reader.OpenKey(kKey, false));
    for (const char* name : {"One", "Two", "Three"}) EXPECT_TRUE(Get(reader, name)) << name;
}

TEST_F(PosixStoreFileTest, AWriterWaitsForTheLockHolder) {
    {
        // Makes the folder and the lock file and then closes its step. The open below has no
        // O_CREAT and fails where the lock file is not there yet.
        RegFileStore creator(file());
        ASSERT_TRUE(creator.OpenKey(kKey, true));
    }
    const int lock = ::open((file() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    // An flock belongs to the open file description, not to the process. The stores open the lock
    // file on their own, so they have to wait for this lock even though they run in the same
    // process.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // Opened without create, a key takes the lock at its first write.
    RegFileStore reading(file());
    ASSERT_TRUE(reading.OpenKey(kKey, false)) << "reading needs no lock";
    std::atomic<bool> created = false;
    std::atomic<bool> stored = false;
    std::thread creating([&] {
        RegFileStore store(file());
        created = store.OpenKey(kKey, true);
    });
    // From here to its join only this thread uses `reading`, so the store itself needs no guard.
    // Its open did not take the lock, which leaves its first Set to wait for it.
    std::thread writing(
        [&] { stored = Set(reading, "CopyMaps", kTypeDword, std::string(4, '\0')); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(created) << "opened for writing while another held the lock";
    EXPECT_FALSE(stored) << "wrote while another held the lock";
    ::close(lock);
    // The two threads may get the lock in either order. If the writer is first, its store keeps
    // the lock until CloseKey, so the close must come before the join of the other thread, which
    // would otherwise wait for ever.
    writing.join();
    reading.CloseKey();
    creating.join();
    EXPECT_TRUE(created);
    EXPECT_TRUE(stored);
}

// Runs `step` in a child process. The step ends the child itself with
// _exit, as a kill would end it: no destructor and no CloseKey run.
int ExitStatusOfChild(const std::function<void()>& step) {
    const pid_t child = ::fork();
    if (child == 0) {
        step();
        ::_exit(99);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kPreviousFile =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Stowfold]\r\n\"CopyMaps\"=dword:"
    "00000002\r\n\r\n";

TEST_F(PosixStoreFileTest, AStepThatDiesBeforeItsCloseLeavesTheOldFileWhole) {
    struct Case {
        bool previous_file;
        int values_before_death;
    };
    // Covers a death right after the open and after one or more values, with and without an
    // earlier file. Without one the open itself has a new key to write, so even the case of no
    // values leaves something behind.
    const Case cases[] = {{true, 0}, {true, 1}, {true, 3}, {true, 7}, {false, 0}, {false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "previous file " << c.previous_file << ", "
                                          << c.values_before_death << " values");
        std::filesystem::remove_all(folder());
        if (c.previous_file) WriteFileBytes(file(), kPreviousFile);
        std::filesystem::create_directories(folder());
        const int status = ExitStatusOfChild([&] {
            RegFileStore store(file());
            if (!store.OpenKey(kKey, true)) ::_exit(1);
            for (int i = 0; i < c.values_before_death; ++i) {
                if (!Set(store, "V" + std::to_string(i), kTypeDword, std::string(4, '\1'))) {
                    ::_exit(2);
                }
            }
            ::_exit(0);
        });
        // Shows that the child got as far as intended: 1 would mean that its open failed and 2
        // that a value was refused. Without this check an early failure could pass for a file left
        // whole.
        ASSERT_EQ(status, 0);
        if (c.previous_file) {
            EXPECT_EQ(ReadFileBytes(file()), kPreviousFile);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file()));
        }
        // A step that wrote anything (a new key is written at the open) leaves
        // its temporary file behind.
        const bool wrote = c.values_before_death > 0 || !c.previous_file;
        // Adds up the lock file, the earlier store file and the temporary file, with each bool
        // counting as 0 or 1. For {true, 3} that is 3 names, for {true, 0} and {false, 0} it is 2.
        EXPECT_EQ(FolderNames(folder()).size(), 1u + c.previous_file + wrote);

        // A reader must not take the leftover temporary file for the store: where no store file
        // was there before, the open still finds no key.
        RegFileStore next_start(file());
        EXPECT_EQ(next_start.OpenKey(kKey, false), c.previous_file);
        EXPECT_EQ(Get(next_start, "V0"), std::nullopt);
        next_start.CloseKey();

        // This open does not hang on the dead writer, because the system drops an flock when the
        // process that held it ends.
        RegFileStore next_save(file());
        ASSERT_TRUE(next_save.OpenKey(kKey, true));
        ASSERT_TRUE(Set(next_save, "CopyMusic", kTypeDword, std::string(4, '\0')));
        next_save.CloseKey();
        EXPECT_EQ(FolderNames(folder()), (std::set<std::string>{"user.reg", "user.reg.lock"}))
            << "the next save removes what the dead writer left";
        RegFileStore reader(file());
        ASSERT_TRUE(reader.OpenKey(kKey, false));
        EXPECT_TRUE(Get(reader, "CopyMusic"));
        EXPECT_EQ(Get(reader, "V0"), std::nullopt);
        // The new step was built on the old file and not on the leftover, so "CopyMaps" is there
        // just where there was a file before and "V0" is never there.
        EXPECT_EQ(Get(reader, "CopyMaps").has_value(), c.previous_file);
    }
}

// A real write failure: the file size limit of the child refuses the
// temporary file that would hold the big value, whether the limit is a
// whole number of disk blocks or lies within one.
TEST_F(PosixStoreFileTest, AFailedWriteLeavesTheStepAsItWasBeforeThatValue) {
    for (const rlim_t size_limit : {rlim_t{4096}, rlim_t{3000}}) {
        SCOPED_TRACE("file size limit " + std::to_string(size_limit));
        WriteFileBytes(file(), kPreviousFile);
        // Powers of two, so that several problems fit in one exit status: 12, for example, means
        // that the big value was stored and was also seen. Their sum is 31, which fits the eight
        // bits that an exit status has and stays clear of 98 and 99.
        enum Problem {
            kNotOpened = 1,
            kBeforeFailed = 2,
            kBigStored = 4,
            kBigSeen = 8,
            kAfterFailed = 16
        };
        const int status = ExitStatusOfChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // SIGXFSZ is ignored first because by default it ends a process that writes past this
            // limit. Once it is ignored, the write fails with an error that the store can report.
            // The limit is set in the child alone, so the parent can still write its files for the
            // next round.
            const rlimit limit{size_limit, size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(98);
            RegFileStore store(file());
            if (!store.OpenKey(kKey, true)) ::_exit(kNotOpened);
            int problems = 0;
            if (!Set(store, "Before", kTypeString, std::string("b\0", 2)))
                problems |= kBeforeFailed;
            // 8192 bytes take two hex digits and a comma each, about 24,000 characters, which is
            // far over both limits. The values around it are small enough to fit.
            if (Set(store, "Big", kTypeBinary, std::string(8192, 'x'))) problems |= kBigStored;
            if (Get(store, "Big")) problems |= kBigSeen;
            // Works only if the refused value is gone from the step. Were it still among the
            // values to be written, this write would go over the limit as well.
            if (!Set(store, "After", kTypeString, std::string("a\0", 2))) problems |= kAfterFailed;
            store.CloseKey();
            ::_exit(problems);
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(FolderNames(folder()), (std::set<std::string>{"user.reg", "user.reg.lock"}));
        RegFileStore reader(file());
        ASSERT_TRUE(reader.OpenKey(kKey, false));
        EXPECT_EQ(Get(reader, "CopyMaps"),
                  std::make_pair(kTypeDword, std::string("\x02\0\0\0", 4)));
        EXPECT_TRUE(Get(reader, "Before"));
        EXPECT_EQ(Get(reader, "Big"), std::nullopt);
        EXPECT_TRUE(Get(reader, "After"));
    }
}

// Pairs a file text with the line, counted from 1, that the error has to name.
struct DamagedCase {
    std::string text;
    std::size_t line;
};

TEST_F(PosixStoreFileTest, ADamagedFileIsNamedWithItsLineAndNeverWritten) {
    const std::string header = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Stowfold]\r\n";
    const DamagedCase cases[] = {
        {"", 1},
        {"\r\n\r\n", 3},
        {"Windows Registry Editor Version 5.00\r\n", 1},
        {"REGEDIT4\r\n\"CopyMaps\"=dword:00000001\r\n", 2},
        {header + "\"CopyMaps\"=dword:000000001\r\n", 4},
        {header + "\"CopyMaps\"=dword:\r\n", 4},
        {header + "\"CopyMaps\"=dword:0000000g\r\n", 4},
        {header + "\"UTDir\"=\"c:\\UT\"\r\n", 4},
        {header + "\"UTDir\"=\"open\r\n", 4},
        {header + "\"UTDir\"=\"a\" b\r\n", 4},
        {header + "\"UTDir\"\r\n", 4},
        {header + "UTDir=\"a\"\r\n", 4},
        {header + "\"Bin\"=hex:1,2,xyz\r\n", 4},
        {header + "\"Bin\"=hex:1,,2\r\n", 4},
        {header + "\"Bin\"=hex:100\r\n", 4},
        {header + "\"Bin\"=hex(q):00\r\n", 4},
        {header + "\"Ok\"=hex:01\r\n\"Bin\"=hex:01,\\\r\n", 5},
        {header + "\"Name\"=-\r\n", 4},
        {header + "[HKEY_CURRENT_USER\\Software\r\n", 4},
        {header + "[]\r\n", 4},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(file(), c.text);
        RegFileStore store(file());
        try {
            // Reading reports the damage by an exception, while the open with create below returns
            // true on the same store and leaves the failure to each later call.
            store.OpenKey(kKey, false);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Settings file " + file() + " is damaged at line " + std::to_string(c.line));
        }
        ASSERT_TRUE(store.OpenKey(kKey, true)) << "opens, so that each write fails by name";
        EXPECT_FALSE(Set(store, "CopyMaps", kTypeDword, std::string(4, '\0')));
        std::uint32_t size = 0;
        // Asks with null for type and data, so only the status matters. It has to be kFailed: an
        // answer that the value is not there would hide the damage from the caller.
        EXPECT_EQ(store.QueryValue("CopyMaps", nullptr, nullptr, &size), QueryStatus::kFailed);
        EXPECT_EQ(ReadFileBytes(file()), c.text);
        // The step is still open here, so the absence of a temporary file shows that the refused
        // Set did not even begin one. The lock file comes from the open with create.
        EXPECT_EQ(FolderNames(folder()), (std::set<std::string>{"user.reg", "user.reg.lock"}));
    }
}

TEST_F(PosixStoreFileTest, WritesLeaveNoTemporaryFileBehind) {
    EXPECT_FALSE(std::filesystem::exists(folder()));
    RegFileStore store(file());
    ASSERT_TRUE(store.OpenKey(kKey, true)) << "the folders are made";
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Set(store, "V" + std::to_string(i), kTypeBinary, "x"));
    // A value takes up lines of text in the file, and a line end within its name would break that
    // form, so the name is refused. The step stays usable, and the close below still puts its five
    // values in place.
    EXPECT_FALSE(Set(store, "Bad\nName", kTypeBinary, "x"));
    const std::set<std::string> in_step = FolderNames(folder());
    ASSERT_EQ(in_step.size(), 2u);
    // The set is sorted, so the lock file comes before the temporary one. The store file itself is
    // not among the two names, as it only appears at the close.
    EXPECT_EQ(*in_step.begin(), "user.reg.lock");
    EXPECT_TRUE(in_step.rbegin()->starts_with("user.reg.tmp-"))
        << "one temporary file holds the step so far";
    store.CloseKey();
    EXPECT_EQ(FolderNames(folder()), (std::set<std::string>{"user.reg", "user.reg.lock"}));
    // The folder is for its owner alone, mode 0700. The mask with perms::all drops the special
    // bits, such as set-group-ID, which a parent folder may pass on.
    EXPECT_EQ(std::filesystem::status(folder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(PosixStoreFileTest, ANewKeyWithoutValuesIsThereAfterTheClose) {
    {
        RegFileStore store(file());
        // No value is set, so the section in the file comes from the open with create alone. A
        // later open for reading can then tell a key without values from one that is not there.
        ASSERT_TRUE(store.OpenKey(kKey, true));
    }
    EXPECT_EQ(ReadFileBytes(file()),
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Stowfold]\r\n\r\n");
    RegFileStore reader(file());
    EXPECT_TRUE(reader.OpenKey(kKey, false));
}

TEST_F(PosixStoreFileTest, NoStoreOpensWhereTheFolderCannotBeMade) {
    // A plain file stands where the first folder should be, so no folder can be made below it.
    // Both opens then return false and do not throw, and a Set on the store without an open key
    // fails too.
    WriteFileBytes(dir_.path() / "cfg", "a file, not a folder");
    RegFileStore store(file());
    EXPECT_FALSE(store.OpenKey(kKey, false));
    EXPECT_FALSE(store.OpenKey(kKey, true));
    EXPECT_FALSE(Set(store, "CopyMaps", kTypeDword, std::string(4, '\0')));
}

// Any model the writer is given comes back from the parser unchanged.
TEST(RegFileFormatTest, WhatIsWrittenParsesBackToTheSameModel) {
    // The seed is fixed and the standard defines the numbers that mt19937 gives, so a failing
    // round comes back the same on the next run.
    std::mt19937 random(20240601);
    // Makes 0 to `max_size` bytes of any value. With `line_safe` a zero, CR or LF is drawn again,
    // since names and paths stand within one line of the file. Value data needs no such care,
    // because it can go out as hex.
    auto random_text = [&](std::size_t max_size, bool line_safe) {
        std::string text(random() % (max_size + 1), '\0');
        for (char& c : text) {
            do {
                c = static_cast<char>(random() % 256);
            } while (line_safe && (c == '\0' || c == '\r' || c == '\n'));
        }
        return text;
    };
    const ValueType types[] = {kTypeNone, kTypeString, kTypeExpandString, kTypeBinary, kTypeDword,
                               7,         11,          0xffffffffu};
    for (int round = 0; round < 300; ++round) {
        RegFile model;
        const std::size_t key_count = random() % 4;
        for (std::size_t k = 0; k < key_count; ++k) {
            // The index at the end keeps the paths of a round apart whatever the random part is: k
            // is at most 2, a single digit. Equal paths would be merged by the parser and change
            // the number of keys.
            const std::string path =
                "HKEY_CURRENT_USER\\" + random_text(12, true) + std::to_string(k);
            if (FindRegKey(model, path)) continue;
            RegKey& key = model.keys.emplace_back(RegKey{path, {}});
            const std::size_t value_count = random() % 6;
            for (std::size_t v = 0; v < value_count; ++v) {
                std::string data = random_text(40, false);
                const ValueType type = types[random() % std::size(types)];
                // Random bytes rarely end in a zero with only printable text before it. About half
                // of the string values are therefore replaced by one that can take the quoted
                // form, with a quote and a backslash to escape.
                if (random() % 2 && type == kTypeString)
                    data = "printable \"\\ text" + std::string(1, '\0');
                // The first part draws a length of at most 0 and is thus empty, which leaves the
                // four bytes that the dword form needs. Dwords that keep their random data can
                // have another length and go out as hex(4).
                if (type == kTypeDword && random() % 2)
                    data = random_text(0, false) + std::string(4, 'a');
                // A random name may be empty or come up twice in a key, so the checks below take
                // the number of values from the model and not from `value_count`.
                SetRegValue(key, random_text(10, true), type, data);
            }
        }
        const std::string text = FormatRegFile(model);
        // The counted sizes add up to the text: the file, each key, each value.
        ASSERT_EQ(FormattedSize(model), text.size());
        std::size_t counted = FormattedSize(RegFile());
        for (const RegKey& key : model.keys) {
            std::size_t values = 0;
            for (const RegValue& value : key.values) values += FormattedSize(value);
            // The size of a key is that of its empty section plus those of its values. The sums
            // must be exact, so that a size can be kept up to date value by value without
            // formatting the text again.
            ASSERT_EQ(FormattedSize(key), FormattedSize(RegKey{key.path, {}}) + values);
            counted += FormattedSize(key);
        }
        ASSERT_EQ(counted, text.size());
        const RegParseResult parsed = ParseRegFile(text);
        ASSERT_TRUE(parsed.ok) << "line " << parsed.line << " of\n" << text;
        ASSERT_EQ(FormatRegFile(parsed.file), text);
        EXPECT_EQ(parsed.formatted_size, text.size());
        // Asserted before the loops, which use the indexes of the model on the parsed keys as
        // well.
        ASSERT_EQ(parsed.file.keys.size(), model.keys.size());
        for (std::size_t k = 0; k < model.keys.size(); ++k) {
            ASSERT_EQ(parsed.file.keys[k].values.size(), model.keys[k].values.size());
            for (std::size_t v = 0; v < model.keys[k].values.size(); ++v) {
                const RegValue& want = model.keys[k].values[v];
                const RegValue& got = parsed.file.keys[k].values[v];
                EXPECT_EQ(got.name, want.name);
                EXPECT_EQ(got.type, want.type);
                EXPECT_EQ(got.data, want.data);
            }
        }
    }
}

// Sections of one name merge into the first, wherever the others stand and
// however their names are spelled; of two values of one name in a key the
// later wins and the first spelling stays. Thousands of keys, so that each
// merge must find its key by name.
TEST(RegFileFormatTest, SectionsAndValuesOfOneNameMergeWhereverTheyStand) {
    std::string text = "REGEDIT4\r\n";
    constexpr int kKeys = 5000;
    for (int k = 0; k < kKeys; ++k) {
        text += "\r\n[HKEY_CURRENT_USER\\Software\\Other\\Key" + std::to_string(k) + "]\r\n";
        text += "\"Value\"=dword:" + std::string(7, '0') + std::to_string(k % 10) + "\r\n";
    }
    // Again, in other spellings: one value replaced, one added.
    for (int k = 0; k < kKeys; k += 1000) {
        text += "\r\n[hkey_current_user\\SOFTWARE\\other\\KEY" + std::to_string(k) + "]\r\n";
        text += "\"VALUE\"=\"again\"\r\n\"Added\"=dword:00000001\r\n";
    }
    const RegParseResult parsed = ParseRegFile(text);
    ASSERT_TRUE(parsed.ok) << "line " << parsed.line;
    // The parser's count has to follow the merged result and not the text it read: a replaced
    // value counts with its new size only, and the repeated section headers do not count.
    EXPECT_EQ(parsed.formatted_size, FormattedSize(parsed.file));
    ASSERT_EQ(parsed.file.keys.size(), static_cast<std::size_t>(kKeys));
    for (int k = 0; k < kKeys; ++k) {
        const RegKey& key = parsed.file.keys[k];
        ASSERT_EQ(key.path, "HKEY_CURRENT_USER\\Software\\Other\\Key" + std::to_string(k));
        const bool met_again = k % 1000 == 0;
        // k % 1000 is 0 for five keys, 0 to 4000. These have the replaced "Value", now a string,
        // and after it "Added"; the others keep their single dword.
        ASSERT_EQ(key.values.size(), met_again ? 2u : 1u) << key.path;
        EXPECT_EQ(key.values[0].name, "Value");
        EXPECT_EQ(key.values[0].type, met_again ? kTypeString : kTypeDword) << key.path;
        if (met_again) {
            EXPECT_EQ(key.values[0].data, std::string("again\0", 6));
            EXPECT_EQ(key.values[1].name, "Added");
        }
    }
}

// A key of many values finds each by name too: a value met again, in its
// own section or in a later one of another spelling, replaces the first and
// keeps its place and spelling; one of the same name in another key is
// another value.
TEST(RegFileFormatTest, AKeyOfManyValuesMergesThemByName) {
    constexpr int kValues = 200;
    std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Many]\r\n";
    for (int v = 0; v < kValues; ++v) {
        text += "\"Value" + std::to_string(v) + "\"=dword:0000000" + std::to_string(v % 10) + "\r\n";
    }
    text += "\"value150\"=hex:ff\r\n";
    text += "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n";
    // The same names with the value 9 in another key. If the lookup by name were not bound to its
    // key, Value5 of the first key would come out as 9 and not as 5.
    for (int v = 0; v < 10; ++v) text += "\"Value" + std::to_string(v) + "\"=dword:00000009\r\n";
    text += "\r\n[hkey_current_user\\software\\MANY]\r\n";
    // Meets Value0, Value50, Value100 and Value150 again. The last of these was already replaced
    // by the hex value in its own section, so it is stored three times and the final text must
    // win.
    for (int v = 0; v < kValues; v += 50) text += "\"VALUE" + std::to_string(v) + "\"=\"again\"\r\n";
    text += "\"Added\"=dword:00000001\r\n";

    const RegParseResult parsed = ParseRegFile(text);
    ASSERT_TRUE(parsed.ok) << "line " << parsed.line;
    ASSERT_EQ(parsed.file.keys.size(), 2u);
    const std::vector<RegValue>& many = parsed.file.keys[0].values;
    ASSERT_EQ(many.size(), static_cast<std::size_t>(kValues + 1));
    for (int v = 0; v < kValues; ++v) {
        const RegValue& value = many[v];
        ASSERT_EQ(value.name, "Value" + std::to_string(v));
        if (v % 50 == 0) {
            EXPECT_EQ(value.type, kTypeString) << value.name;
            EXPECT_EQ(value.data, std::string("again\0", 6)) << value.name;
        } else if (v == 150) {
            EXPECT_EQ(value.type, kTypeBinary);
        } else {
            // The digit written in the text is the lowest byte of the dword and comes first:
            // Value57 holds 07 00 00 00.
            EXPECT_EQ(value.data, std::string(1, static_cast<char>(v % 10)) + std::string(3, '\0'))
                << value.name;
        }
    }
    EXPECT_EQ(many.back().name, "Added");
    EXPECT_EQ(parsed.formatted_size, FormattedSize(parsed.file)) << "counted through the merges";
    for (const RegValue& value : parsed.file.keys[1].values) {
        EXPECT_EQ(value.data, std::string("\x09\0\0\0", 4)) << value.name;
    }
    EXPECT_EQ(parsed.file.keys[1].values.size(), 10u);
}

// A reader that wants one key gets it and the keys below it, merged as in
// the whole file, while the rest of the file is still checked.
TEST(RegFileFormatTest, OneSubtreeIsKeptAndTheWholeFileChecked) {
    // StowfoldOther begins with the same letters as Stowfold but is a sibling and not a key below
    // it. Inner lies below it, and the last section is Stowfold again in another spelling, which
    // merges into the first.
    const std::string text =
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"A\"=dword:00000001\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Stowfold]\r\n\"CopyMaps\"=dword:00000001\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\StowfoldOther]\r\n\"B\"=dword:00000001\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Stowfold\\Inner]\r\n\"C\"=hex:01,\\\r\n  02\r\n\r\n"
        "[hkey_current_user\\software\\STOWFOLD]\r\n\"copymaps\"=dword:00000000\r\n"
        "\"UTDir\"=\"c:\\\\UT\"\r\n";
    const RegParseResult whole = ParseRegFile(text);
    ASSERT_TRUE(whole.ok) << "line " << whole.line;
    struct Case {
        std::string subtree;
        std::vector<std::size_t> kept;  // the whole file's keys, by index
    };
    // After the merge the whole file has Other, Stowfold, StowfoldOther and Inner at 0 to 3. A
    // subtree is matched by whole path parts and without regard to case, so "Stow" keeps nothing,
    // while the empty string sets no bound and keeps the four.
    const Case cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Stowfold", {1, 3}},
        {"hkey_current_user\\software\\stowfold\\inner", {3}},
        {"HKEY_CURRENT_USER\\Software", {0, 1, 2, 3}},
        {"HKEY_CURRENT_USER\\Software\\Stow", {}},
        {"", {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtree);
        const RegParseResult parsed = ParseRegFile(text, c.subtree);
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.formatted_size, FormattedSize(parsed.file));
        ASSERT_EQ(parsed.file.keys.size(), c.kept.size());
        for (std::size_t k = 0; k < c.kept.size(); ++k) {
            const RegKey& want = whole.file.keys[c.kept[k]];
            const RegKey& got = parsed.file.keys[k];
            EXPECT_EQ(got.path, want.path);
            ASSERT_EQ(got.values.size(), want.values.size());
            for (std::size_t v = 0; v < want.values.size(); ++v) {
                EXPECT_EQ(got.values[v].name, want.values[v].name);
                EXPECT_EQ(got.values[v].type, want.values[v].type);
                EXPECT_EQ(got.values[v].data, want.values[v].data);
            }
        }
    }
    // The text ends with a line end, so the added part begins on a new line: a blank one, the
    // section and then the bad dword, which is the third after those counted.
    const std::size_t damaged_line = std::count(text.begin(), text.end(), '\n') + 3;
    const RegParseResult damaged = ParseRegFile(
        text + "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"D\"=dword:x\r\n", cases[0].subtree);
    EXPECT_FALSE(damaged.ok);
    EXPECT_EQ(damaged.line, damaged_line) << "damage in a key that is not kept";
}

// A file far larger than one piece reaches the writer in pieces that end
// at line ends and make the same text; a writer that fails stops it.
TEST(RegFileFormatTest, ALargeFileIsWrittenInPiecesOfTheSameText) {
    RegFile model;
    for (int k = 0; k < 2000; ++k) {
        RegKey& key = model.keys.emplace_back(
            RegKey{"HKEY_CURRENT_USER\\Software\\Other\\Key" + std::to_string(k), {}});
        SetRegValue(key, "Text", kTypeString,
                    "a \"quoted\" \\ text " + std::to_string(k) + std::string(1, '\0'));
        // Gives 100 to 149 bytes a key. As hex that is at least 300 characters, so 2000 keys pass
        // 600,000, well over the 262,144 asked for below.
        SetRegValue(key, "Bytes", kTypeBinary, std::string(100 + k % 50, static_cast<char>(k)));
    }
    const std::string text = FormatRegFile(model);
    ASSERT_GT(text.size(), 4u * 64 * 1024);
    EXPECT_EQ(FormattedSize(model), text.size());
    std::vector<std::string> pieces;
    ASSERT_TRUE(FormatRegFile(model, [&](std::string_view piece) {
        // Copies the piece, as the view is only sure to be valid during the call.
        pieces.emplace_back(piece);
        return true;
    }));
    EXPECT_GT(pieces.size(), 4u);
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_TRUE(piece.ends_with("\r\n"));
        joined += piece;
    }
    EXPECT_EQ(joined, text);
    int calls = 0;
    // Accepts the first piece and refuses the second: `calls` is then 2, and 2 < 2 is false. The
    // refusal must come back as the result, and a third call would show that the writing went on.
    EXPECT_FALSE(FormatRegFile(model, [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2) << "nothing is handed on after a refused piece";
}

}  // namespace
}  // namespace stowfold::posix
