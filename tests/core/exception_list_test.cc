#include "core/exception_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/platform.h"

namespace stowfold {
namespace {

class RecordingObserver final : public ExceptionListObserver {
  public:
    void Inserting(std::size_t index, const std::string& name) override {
        if (refuse) throw ListError("Unable to insert a line");
        events.push_back("insert " + std::to_string(index) + " " + name);
    }
    void Removed(std::size_t index) override {
        events.push_back("removed " + std::to_string(index));
    }
    bool refuse = false;
    std::vector<std::string> events;
};

class ExceptionListTest : public ::testing::Test {
  protected:
    std::unique_ptr<Locale> locale_ = MakeHostLocale();
    ExceptionList list_{*locale_};
};

TEST_F(ExceptionListTest, KeepsAlphabeticalOrderWithoutRegardToCase) {
    for (const char* name : {"banana", "Cherry", "apple", "", "Banana", "APPLE"})
        list_.Insert(name);
    // Names comparing equal stay in the order they came.
    EXPECT_EQ(list_.names(),
              (std::vector<std::string>{"", "apple", "APPLE", "banana", "Banana", "Cherry"}));
}

TEST_F(ExceptionListTest, SamePackageNameIsEqualAfterLowerCasingAccentsIncluded) {
    EXPECT_TRUE(list_.InsertIfAbsent("\xC9t\xE9.u"));   // Été.u in Windows-1252
    EXPECT_FALSE(list_.InsertIfAbsent("\xE9T\xC9.U"));  // éTÉ.U
    EXPECT_TRUE(list_.Contains("\xE9t\xE9.u"));
    EXPECT_TRUE(list_.ContainsLowered("\xE9t\xE9.u"));
    EXPECT_FALSE(list_.Contains(" \xE9t\xE9.u"));
    EXPECT_TRUE(list_.InsertIfAbsent(""));
    EXPECT_FALSE(list_.InsertIfAbsent(""));
    EXPECT_EQ(list_.size(), 2u);
}

TEST_F(ExceptionListTest, RemoveTakesOnlyTheFirstEntryInListOrder) {
    list_.Insert("Foo.u");
    list_.Insert("FOO.u");
    list_.Insert("bar.u");
    EXPECT_TRUE(list_.RemoveFirst("foo.U"));
    EXPECT_EQ(list_.names(), (std::vector<std::string>{"bar.u", "FOO.u"}));
    EXPECT_TRUE(list_.Contains("foo.u"));  // the other case variant is still there
    EXPECT_TRUE(list_.RemoveFirst("foo.u"));
    EXPECT_FALSE(list_.Contains("foo.u"));
    EXPECT_FALSE(list_.RemoveFirst("foo.u"));
    EXPECT_FALSE(list_.RemoveFirst("bar.u "));
    EXPECT_EQ(list_.names(), (std::vector<std::string>{"bar.u"}));
}

TEST_F(ExceptionListTest, ObserverHearsOfInsertionsBeforeAndRemovalsAfter) {
    RecordingObserver observer;
    list_.SetObserver(&observer);
    list_.Insert("b.u");
    list_.Insert("a.u");
    list_.Insert("c.u");
    list_.RemoveFirst("B.U");
    EXPECT_EQ(observer.events, (std::vector<std::string>{"insert 0 b.u", "insert 0 a.u",
                                                         "insert 2 c.u", "removed 1"}));
}

TEST_F(ExceptionListTest, RefusedInsertionLeavesTheListUnchanged) {
    RecordingObserver observer;
    list_.SetObserver(&observer);
    list_.Insert("a.u");
    observer.refuse = true;
    EXPECT_THROW(list_.InsertIfAbsent("b.u"), ListError);
    EXPECT_EQ(list_.names(), (std::vector<std::string>{"a.u"}));
    EXPECT_FALSE(list_.Contains("b.u"));
}

TEST_F(ExceptionListTest, EntriesHaveNoLengthLimit) {
    const std::string long_name = std::string(10'000, 'n') + ".unr";
    list_.Insert(long_name);
    EXPECT_EQ(list_.at(0), long_name);
    EXPECT_TRUE(list_.Contains(long_name));
}

}  // namespace
}  // namespace stowfold
