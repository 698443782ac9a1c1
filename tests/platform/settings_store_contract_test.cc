// The contract of SettingsStore, through the interface only, run against
// the host's store (the store file on POSIX, the registry under Wine) and
// against the wrappers that tests put over it, with no fault set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/settings_store.h"
#include "platform/settings_store_wrapper.h"
#include "tests/platform/contract_subject.h"
#include "tests/settings/faulty_store.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace stowfold::testing {
namespace {

using StoreSubject = ContractSubject<SettingsStoreFactory>;

// A key of each test's own, so that the test never meets the program's
// settings nor a test running beside it.
std::string UniqueParentKey() {
    // One draw is a full unsigned int, so two tests running at once are unlikely to meet. A draw
    // of 4711 gives Software\StowfoldContractTest4711.
    std::random_device entropy;
    return "Software\\StowfoldContractTest" + std::to_string(entropy());
}

// The upper-cased path: the same key to the registry.
std::string Capitals(std::string path) {
    for (char& byte : path) {
        // Only ASCII letters move, so digits and backslashes stay and the path keeps its parts:
        // 'f' (102) becomes 102 - 97 + 65 = 70, 'F'.
        if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    }
    return path;
}

// A value's type and raw bytes, compared together, so the right bytes under a wrong type still
// fail. Any terminating zero counts as part of data.
struct Stored {
    ValueType type;
    std::string data;
    bool operator==(const Stored&) const = default;
};

// Runs each test on the factory its parameter makes, with the POSIX configuration folder pointed
// at a temporary one.
class SettingsStoreContractTest : public ::testing::TestWithParam<StoreSubject> {
  protected:
    SettingsStoreContractTest() {
#ifndef _WIN32
        // The old value is copied because setenv may invalidate the pointer getenv returned. An
        // unset variable leaves the optional empty, which the destructor tells apart from a
        // variable set to nothing.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_config_home_ = old;
        ::setenv("XDG_CONFIG_HOME", config_home_.path().c_str(), 1);
#endif
        // Made in the body, not in an initializer, so that the variable is already changed
        // whenever the factory or its stores look at it.
        factory_ = GetParam().make();
    }
    ~SettingsStoreContractTest() override {
#ifdef _WIN32
        // Deleting the parent takes Inner and its values along. The result is ignored, since a
        // test that stopped early may have left no key.
        RegDeleteTreeA(HKEY_CURRENT_USER, parent_key_.c_str());
#else
        if (saved_config_home_) {
            ::setenv("XDG_CONFIG_HOME", saved_config_home_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
#endif
    }

    // A fresh store object with the test's key open (created when asked).
    std::unique_ptr<SettingsStore> Opened(bool create) {
        // The check is EXPECT because ASSERT needs a function returning void. After a failed open
        // the caller still gets a store, but one without the key.
        auto store = factory_->Create();
        EXPECT_TRUE(store->OpenKey(key_, create));
        return store;
    }

    // Passes the string's whole length, embedded zeros included. Nothing is appended, so text must
    // bring its own terminator.
    bool Set(SettingsStore& store, const std::string& name, ValueType type,
             const std::string& data) {
        return store.SetValue(name, type, reinterpret_cast<const unsigned char*>(data.data()),
                              static_cast<std::uint32_t>(data.size()));
    }

    // Type and size first, then the data, as a reader of the registry does.
    std::optional<Stored> Get(SettingsStore& store, const std::string& name) {
        // The null buffer asks for the size alone, and the second call fills a buffer of just that
        // size. Every status but kOk becomes nullopt, so a missing value and a failed read look
        // alike here.
        ValueType type = kTypeNone;
        std::uint32_t size = 0;
        if (store.QueryValue(name, &type, nullptr, &size) != QueryStatus::kOk) return std::nullopt;
        std::vector<unsigned char> data(size);
        std::uint32_t room = size;
        if (store.QueryValue(name, &type, data.data(), &room) != QueryStatus::kOk) {
            return std::nullopt;
        }
        // The second call turns room from bytes available into bytes delivered. Nothing writes
        // between the calls, so both sizes must agree.
        EXPECT_EQ(room, size);
        return Stored{type, std::string(data.begin(), data.end())};
    }

    // Members are initialized in declaration order: key_ is built from parent_key_, so it must
    // follow it. The factory comes last and is therefore destroyed before the temporary folder.
    const std::string parent_key_ = UniqueParentKey();
    const std::string key_ = parent_key_ + "\\Inner";
    TempDir config_home_;
    std::optional<std::string> saved_config_home_;
    std::shared_ptr<SettingsStoreFactory> factory_;
};

// Calls the factory directly, because Opened() would report the refused opens as failures.
TEST_P(SettingsStoreContractTest, AKeyOpensWithoutCreatingOnlyOnceItExists) {
    auto store = factory_->Create();
    EXPECT_FALSE(store->OpenKey(key_, false));
    // Also shows that the refused open above did not create the parent on its way down.
    EXPECT_FALSE(store->OpenKey(parent_key_, false));
    EXPECT_TRUE(store->OpenKey(key_, true));
    store->CloseKey();
    EXPECT_TRUE(store->OpenKey(key_, true)) << "creating an existing key opens it";
    store->CloseKey();

    // A second store object proves that the key outlives the one that created it.
    auto later = factory_->Create();
    EXPECT_TRUE(later->OpenKey(key_, false));
    later->CloseKey();
    EXPECT_TRUE(later->OpenKey(parent_key_, false)) << "the key above was created too";
    later->CloseKey();
    EXPECT_TRUE(later->OpenKey(Capitals(key_), false));
}

TEST_P(SettingsStoreContractTest, EveryTypeRoundTripsByteForByte) {
    std::string all_bytes;
    for (int byte = 0; byte < 256; ++byte) all_bytes += static_cast<char>(byte);
    // Text cannot hold a zero before its end, so the leading zero is dropped and one is put at the
    // end: bytes 1 to 255, then 0.
    std::string text_bytes = all_bytes.substr(1) + '\0';
    // Lengths are given explicitly because a plain literal would stop at its first zero.
    // "a\0b\0\0" with length 5 keeps both strings and the closing zero.
    const std::pair<std::string, Stored> cases[] = {
        {"Dword", {kTypeDword, std::string("\x02\x00\x00\x80", 4)}},
        {"String", {kTypeString, std::string("c:\\UT \"x\"\0", 11)}},
        {"EmptyString", {kTypeString, std::string("\0", 1)}},
        {"EveryTextByte", {kTypeString, text_bytes}},
        {"Expand", {kTypeExpandString, std::string("%SystemDrive%\\UT\0", 17)}},
        {"Binary", {kTypeBinary, all_bytes}},
        {"EmptyBinary", {kTypeBinary, ""}},
        {"MultiString", {7, std::string("a\0b\0\0", 5)}},
        {"Qword", {11, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)}},
        {"None", {kTypeNone, std::string("\x00\xff", 2)}},
        {"", {kTypeString, std::string("default value\0", 14)}},
    };
    auto writer = Opened(true);
    // All values are stored before any is read, so one that overwrites another shows up below.
    for (const auto& [name, value] : cases) {
        EXPECT_TRUE(Set(*writer, name, value.type, value.data)) << name;
    }
    EXPECT_TRUE(writer->CloseKey()) << "a close after stored values fails nothing";
    // A new store, opened without creating, reads what was left after the close instead of
    // anything the writer object still holds.
    auto reader = Opened(false);
    for (const auto& [name, value] : cases) EXPECT_EQ(Get(*reader, name), value) << name;
}

TEST_P(SettingsStoreContractTest, TooLittleRoomGivesMoreDataAndTheSizeNeeded) {
    auto store = Opened(true);
    ASSERT_TRUE(Set(*store, "CopyMaps", kTypeString, std::string("true\0", 5)));
    unsigned char room[4] = {};
    // Four bytes are offered for the five of "true" and its zero. The answer must be kMoreData
    // with size 5, and the type is reported all the same.
    std::uint32_t size = sizeof room;
    ValueType type = kTypeNone;
    EXPECT_EQ(store->QueryValue("CopyMaps", &type, room, &size), QueryStatus::kMoreData);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(type, kTypeString);

    ASSERT_TRUE(Set(*store, "CopyMaps", kTypeString, std::string("a\0", 2)));
    // The refused query left 5 in size. Without this reset the next call would claim more room
    // than the array has.
    size = sizeof room;
    EXPECT_EQ(store->QueryValue("CopyMaps", &type, room, &size), QueryStatus::kOk);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(type, kTypeString);
    EXPECT_EQ(room[0], 'a');
}

// Asking for the size alone and asking with a buffer must give the same answer.
TEST_P(SettingsStoreContractTest, AMissingValueIsNotFound) {
    auto store = Opened(true);
    std::uint32_t size = 0;
    ValueType type = kTypeNone;
    EXPECT_EQ(store->QueryValue("CopyMusic", &type, nullptr, &size), QueryStatus::kNotFound);
    unsigned char room[4];
    size = sizeof room;
    EXPECT_EQ(store->QueryValue("CopyMusic", &type, room, &size), QueryStatus::kNotFound);
}

TEST_P(SettingsStoreContractTest, ValueNamesAreComparedWithoutRegardToCase) {
    auto store = Opened(true);
    ASSERT_TRUE(Set(*store, "CopyMaps", kTypeDword, std::string("\x01\0\0\0", 4)));
    // This must replace the 1 stored above, not add a second value. The third spelling below then
    // reads four zero bytes.
    ASSERT_TRUE(Set(*store, "COPYMAPS", kTypeDword, std::string("\x00\0\0\0", 4)));
    store->CloseKey();
    auto reader = Opened(false);
    EXPECT_EQ(Get(*reader, "copymaps"), (Stored{kTypeDword, std::string(4, '\0')}));
}

TEST_P(SettingsStoreContractTest, NothingIsReadOrWrittenWithoutAnOpenKey) {
    auto store = Opened(true);
    EXPECT_TRUE(store->CloseKey());
    EXPECT_TRUE(store->CloseKey()) << "closing with no key open";
    EXPECT_FALSE(Set(*store, "CopyMaps", kTypeDword, std::string(4, '\0')));
    std::uint32_t size = 0;
    // Any status but kOk will do here, so each store may choose how it reports a closed key.
    EXPECT_NE(store->QueryValue("CopyMaps", nullptr, nullptr, &size), QueryStatus::kOk);
    // Reopening the key shows that the refused write left nothing behind.
    auto reader = Opened(false);
    EXPECT_EQ(Get(*reader, "CopyMaps"), std::nullopt);
}

// Makes stores that are the forwarding base class over the target's stores.
class ForwardingStoreFactory final : public SettingsStoreFactory {
  public:
    // Holds only a reference, so the target must outlive this factory.
    explicit ForwardingStoreFactory(SettingsStoreFactory& target) : target_(target) {}
    std::unique_ptr<SettingsStore> Create() override {
        return std::make_unique<SettingsStoreWrapper>(target_.Create());
    }

  private:
    SettingsStoreFactory& target_;
};

// Subjects hold this function, not its result, so the host factory is made in the fixture's
// constructor, after the environment is set.
std::shared_ptr<SettingsStoreFactory> Host() { return MakeHostSettingsStore(); }

// Three subjects run through all six tests, giving 18 runs.
INSTANTIATE_TEST_SUITE_P(
    EveryHost, SettingsStoreContractTest,
    ::testing::Values(
        StoreSubject{"Host", Host},
        StoreSubject{
            "ForwardingWrapper",
            [] { return WrapperOver<SettingsStoreFactory, ForwardingStoreFactory>(Host()); }},
        StoreSubject{"FaultyWithNoFault",
                     [] { return WrapperOver<SettingsStoreFactory, FaultyStoreFactory>(Host()); }}),
    SubjectName());

}  // namespace
}  // namespace stowfold::testing
