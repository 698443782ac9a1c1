// The registry store against the real registry (Wine's, in the lane).
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/platform.h"

namespace stowfold {
namespace {

// Works under a random key in the current user's registry and removes it afterwards.
class RegistryStoreTest : public ::testing::Test {
  protected:
    RegistryStoreTest() {
        std::random_device entropy;
        key_path_ = "Software\\StowfoldTest" + std::to_string(entropy()) + "\\Nested\\Key";
        // A draw of 42 gives Software\StowfoldTest42\Nested\Key, cut here to
        // Software\StowfoldTest42. Deleting that root also removes the two keys below it.
        root_path_ = key_path_.substr(0, key_path_.find("\\Nested"));
    }
    ~RegistryStoreTest() override { RegDeleteTreeA(HKEY_CURRENT_USER, root_path_.c_str()); }

    // Reads a value straight from the registry, past the store.
    std::string ReadDirectly(const std::string& name, DWORD* type) {
        char data[256] = {};
        DWORD size = sizeof data;
        // RRF_NOEXPAND keeps %NAME% parts as stored. Any failure, including a value over 256
        // bytes, gives "<missing>", which no test expects.
        if (RegGetValueA(HKEY_CURRENT_USER, key_path_.c_str(), name.c_str(),
                         RRF_RT_ANY | RRF_NOEXPAND, type, data, &size) != ERROR_SUCCESS) {
            return "<missing>";
        }
        return std::string(data, size);
    }

    std::string key_path_;
    std::string root_path_;
    std::unique_ptr<SettingsStoreFactory> factory_ = MakeHostSettingsStore();
};

TEST_F(RegistryStoreTest, OpensOnlyAfterCreateMadeTheKeyAndTheKeysAboveIt) {
    auto store = factory_->Create();
    EXPECT_FALSE(store->OpenKey(key_path_, false));
    EXPECT_TRUE(store->OpenKey(key_path_, true));
    store->CloseKey();
    // A separate store, gone at the end of the statement, finds the key without creating it.
    EXPECT_TRUE(factory_->Create()->OpenKey(key_path_, false));
}

TEST_F(RegistryStoreTest, ValuesReachTheRegistryWithTheirTypesAndSizes) {
    {
        auto store = factory_->Create();
        ASSERT_TRUE(store->OpenKey(key_path_, true));
        const unsigned char one[4] = {1, 0, 0, 0};
        const unsigned char text[] = "c:\\UT";
        ASSERT_TRUE(store->SetValue("CopyMaps", kTypeDword, one, 4));
        // sizeof counts the terminator: five characters and a zero make the six bytes expected
        // below.
        ASSERT_TRUE(store->SetValue("UTDir", kTypeString, text, sizeof text));
    }  // the store closes its key when it goes
    DWORD type = 0;
    EXPECT_EQ(ReadDirectly("CopyMaps", &type), std::string("\1\0\0\0", 4));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(ReadDirectly("UTDir", &type), std::string("c:\\UT\0", 6));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

TEST_F(RegistryStoreTest, QueryReportsMoreDataNotFoundAndUnexpandedText) {
    HKEY key = nullptr;
    // Written through the Windows API, so that the store's reading is tested apart from its
    // writing.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key_path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char expand[] = "%WINDIR%\\ut";
    RegSetValueExA(key, "UTDir", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand),
                   sizeof expand);
    RegCloseKey(key);

    auto store = factory_->Create();
    ASSERT_TRUE(store->OpenKey(key_path_, false));
    ValueType type = kTypeNone;
    unsigned char small[4];
    std::uint32_t size = sizeof small;
    // The text takes 12 bytes with its zero and only four are offered, so size comes back as 12.
    EXPECT_EQ(store->QueryValue("UTDir", &type, small, &size), QueryStatus::kMoreData);
    EXPECT_EQ(size, sizeof expand);

    // Sized from the answer above, so the retry has exactly enough room. The '?' filler shows up
    // in the comparison if a byte is left unwritten.
    std::string data(size, '?');
    EXPECT_EQ(
        store->QueryValue("UTDir", &type, reinterpret_cast<unsigned char*>(data.data()), &size),
        QueryStatus::kOk);
    EXPECT_EQ(type, kTypeExpandString);
    // The variable's name is still in the text: expanding it is left to the caller.
    EXPECT_EQ(data, std::string(expand, sizeof expand));

    size = 0;
    EXPECT_EQ(store->QueryValue("CopyMusic", &type, nullptr, &size), QueryStatus::kNotFound);
}

TEST_F(RegistryStoreTest, ClosedStoreReadsAndWritesNothing) {
    auto store = factory_->Create();
    const unsigned char one[4] = {1, 0, 0, 0};
    std::uint32_t size = 0;
    EXPECT_FALSE(store->SetValue("CopyMaps", kTypeDword, one, 4));
    // With no key ever opened the answer is kFailed, kept apart from kNotFound, which means that
    // an open key lacks the value.
    EXPECT_EQ(store->QueryValue("CopyMaps", nullptr, nullptr, &size), QueryStatus::kFailed);
}

}  // namespace
}  // namespace stowfold
