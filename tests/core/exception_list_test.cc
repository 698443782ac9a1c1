/*
 * Exercises a sorted list of package names that takes its order and its lower-casing from the
 * locale and tells an observer of its edits. Two comparisons are at work: Compare decides where a
 * name goes, and equality after Lower decides whether a name is held already. Insert accepts
 * repeated names, InsertIfAbsent refuses them, and RemoveFirst takes one entry at a time. An
 * observer may refuse an insertion by throwing, and the list must then be as it was. After small
 * fixed cases come long series of edits, compared with a plain vector or with a count worked out
 * by hand.
 */
#include "core/exception_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/platform.h"

namespace stowfold {
namespace {

// Turns each notice into a line of text, so that a test can compare the whole series of calls,
// order included, with one vector. A refusal throws before anything is recorded, so a refused
// insertion leaves no event.
class RecordingObserver final : public ExceptionListObserver {
  public:
    void Inserting(std::size_t index, const std::string& name) override {
        if (refuse) throw ListError("Unable to insert a line");
        events.push_back("insert " + std::to_string(index) + " " + name);
    }
    // A batch gives a single event with index and name pairs, as in "insert all 0 a.u 2 c.u", so a
    // list that reported its names one by one would be noticed.
    void InsertingAll(const std::vector<PlacedName>& entries) override {
        if (refuse) throw ListError("Unable to insert a line");
        std::string event = "insert all";
        for (const PlacedName& entry : entries) {
            event.append(" ").append(std::to_string(entry.index)).append(" ").append(entry.name);
        }
        events.push_back(event);
    }
    // Only the index is passed, since the name has left the list by then; refuse has no effect on
    // removals.
    void Removed(std::size_t index) override {
        events.push_back("removed " + std::to_string(index));
    }
    // May be switched in the middle of a test, to fill the list first and refuse later, or to
    // accept again after a refusal.
    bool refuse = false;
    std::vector<std::string> events;
};

class ExceptionListTest : public ::testing::Test {
  protected:
    // Must stay above list_, which is built from it: members are initialized in the order of
    // declaration and destroyed in reverse, so the locale outlives the list.
    std::unique_ptr<Locale> locale_ = MakeHostLocale();
    ExceptionList list_{*locale_};
};

TEST_F(ExceptionListTest, KeepsAlphabeticalOrderWithoutRegardToCase) {
    // Insert takes the empty name, which sorts first, and case variants of names already held, so
    // all six entries remain.
    for (const char* name : {"banana", "Cherry", "apple", "", "Banana", "APPLE"})
        list_.Insert(name);
    // Names comparing equal stay in the order they came.
    EXPECT_EQ(list_.names(),
              (std::vector<std::string>{"", "apple", "APPLE", "banana", "Banana", "Cherry"}));
}

TEST_F(ExceptionListTest, SamePackageNameIsEqualAfterLowerCasingAccentsIncluded) {
    // \xC9 and \xE9 are the capital and small forms of one letter, so both spellings lower to the
    // same bytes and count as one package.
    EXPECT_TRUE(list_.InsertIfAbsent("\xC9t\xE9.u"));   // Été.u in Windows-1252
    EXPECT_FALSE(list_.InsertIfAbsent("\xE9T\xC9.U"));  // éTÉ.U
    EXPECT_TRUE(list_.Contains("\xE9t\xE9.u"));
    // The same lookup for a name that is in lower case already, as this one is.
    EXPECT_TRUE(list_.ContainsLowered("\xE9t\xE9.u"));
    // Spaces count: a leading one makes another name, and nothing is trimmed.
    EXPECT_FALSE(list_.Contains(" \xE9t\xE9.u"));
    // The empty name is a name like the others. It is added once and then refused, which gives the
    // size of 2 below.
    EXPECT_TRUE(list_.InsertIfAbsent(""));
    EXPECT_FALSE(list_.InsertIfAbsent(""));
    EXPECT_EQ(list_.size(), 2u);
}

TEST_F(ExceptionListTest, RemoveTakesOnlyTheFirstEntryInListOrder) {
    list_.Insert("Foo.u");
    list_.Insert("FOO.u");
    list_.Insert("bar.u");
    // The list now reads bar.u, Foo.u, FOO.u. "foo.U" matches the last two, and the earlier one
    // goes, whichever spelling was asked for.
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
    // The list is given a plain pointer, so the observer has to live through all the edits that
    // follow.
    list_.SetObserver(&observer);
    list_.Insert("b.u");
    list_.Insert("a.u");
    list_.Insert("c.u");
    list_.RemoveFirst("B.U");
    // The index of an insertion is the place the name will take: a.u goes before b.u at 0, and c.u
    // after both at 2. By then b.u stands at 1, which is the index its removal reports.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"insert 0 b.u", "insert 0 a.u",
                                                         "insert 2 c.u", "removed 1"}));
}

TEST_F(ExceptionListTest, RefusedInsertionLeavesTheListUnchanged) {
    RecordingObserver observer;
    list_.SetObserver(&observer);
    list_.Insert("a.u");
    // Switched on only now, so that a.u gets in and the refused insertion meets a list that is not
    // empty.
    observer.refuse = true;
    EXPECT_THROW(list_.InsertIfAbsent("b.u"), ListError);
    // Both the order and the lookup are checked, since an insertion undone by halves might show in
    // only one of them.
    EXPECT_EQ(list_.names(), (std::vector<std::string>{"a.u"}));
    EXPECT_FALSE(list_.Contains("b.u"));
}

// A batch lands where the same names, inserted one by one in its order,
// would land; the observer hears of it once, with the places in the list
// after the batch.
TEST_F(ExceptionListTest, ABatchGoesWhereOneByOneInsertionsWouldGo) {
    struct Case {
        const char* name;
        std::vector<std::string> held;
        std::vector<std::string> batch;
    };
    const Case cases[] = {
        {"into an empty list", {}, {"c.u", "a.u", "b.u"}},
        {"in descending order", {"m.u"}, {"z.u", "y.u", "x.u", "b.u", "a.u"}},
        {"equal names after the held ones, in batch order",
         {"Foo.u", "bar.u"},
         {"FOO.U", "foo.u", "BAR.u", ""}},
        {"between held entries", {"b.u", "d.u", "f.u"}, {"g.u", "e.u", "c.u", "a.u"}},
    };
    for (const Case& c : cases) {
        ExceptionList one_by_one(*locale_);
        ExceptionList batched(*locale_);
        for (const std::string& name : c.held) {
            one_by_one.Insert(name);
            batched.Insert(name);
        }
        for (const std::string& name : c.batch) one_by_one.Insert(name);
        RecordingObserver observer;
        // Set after the held names are in, so that the batch is the only thing the observer can
        // hear of.
        batched.SetObserver(&observer);

        batched.InsertAll(c.batch);

        const std::vector<std::string> names = batched.names();
        EXPECT_EQ(names, one_by_one.names()) << c.name;
        ASSERT_EQ(observer.events.size(), 1u) << c.name;
        // Each new name at its index, the indexes ascending (no held name is
        // spelled as a name of the batch).
        std::vector<std::size_t> new_indexes;
        // Works out the event from the final list. In the last case b, d, f are held and g, e, c,
        // a arrive, so the new names stand at 0, 2, 4 and 6, and the event is "insert all 0 a.u 2
        // c.u 4 e.u 6 g.u".
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (std::find(c.held.begin(), c.held.end(), names[i]) == c.held.end()) {
                new_indexes.push_back(i);
            }
        }
        std::string expected = "insert all";
        for (std::size_t index : new_indexes) {
            expected.append(" ").append(std::to_string(index)).append(" ").append(names[index]);
        }
        EXPECT_EQ(observer.events[0], expected) << c.name;
        for (const std::string& name : c.batch) EXPECT_TRUE(batched.Contains(name)) << c.name;
    }
}

TEST_F(ExceptionListTest, ARefusedBatchLeavesTheListUnchanged) {
    RecordingObserver observer;
    // Added before the observer is set, so it leaves no event and the last expectation can list
    // just one.
    list_.Insert("b.u");
    list_.SetObserver(&observer);
    observer.refuse = true;
    EXPECT_THROW(list_.InsertAll({"a.u", "c.u"}), ListError);
    EXPECT_EQ(list_.names(), (std::vector<std::string>{"b.u"}));
    EXPECT_FALSE(list_.Contains("a.u"));
    EXPECT_FALSE(list_.Contains("c.u"));
    observer.refuse = false;
    // Shows that the list still works after the refusal: a.u counts as absent, goes in at 0, and
    // is reported as a single insertion.
    EXPECT_TRUE(list_.InsertIfAbsent("a.u"));
    EXPECT_EQ(observer.events, (std::vector<std::string>{"insert 0 a.u"}));
}

// Many edits of every kind against the plain sorted vector that the list
// must behave like: names from a small alphabet, so that case variants and
// equal names meet often.
TEST_F(ExceptionListTest, ManyEditsKeepTheOrderOfASortedVector) {
    std::vector<std::string> model;
    // upper_bound finds the place behind all names that compare equal, which keeps equal names in
    // order of arrival, as the list must.
    const auto model_insert = [&](const std::string& name) {
        const auto place = std::upper_bound(
            model.begin(), model.end(), name,
            [&](const std::string& a, const std::string& b) { return locale_->Compare(a, b) < 0; });
        model.insert(place, name);
    };
    // Looks for the lowered spelling and not for a Compare result of zero, since that is how the
    // list decides that a name is held.
    const auto model_contains = [&](const std::string& name) {
        const std::string lowered = locale_->Lower(name);
        return std::any_of(model.begin(), model.end(), [&](const std::string& held) {
            return locale_->Lower(held) == lowered;
        });
    };
    // A constant seed, so that a failing step comes back with the same edits on the next run.
    std::mt19937 random(11);
    const auto random_name = [&] {
        std::string name;
        // Up to two letters out of six and one of two endings give 86 spellings but only 13 names
        // once lowered, so 3000 steps meet repeated names all the time.
        const int length = static_cast<int>(random() % 3);
        for (int i = 0; i < length; ++i) name += "aAbB\xE9\xC9"[random() % 6];
        return name + (random() % 2 ? ".u" : ".U");
    };
    for (int step = 0; step < 3000; ++step) {
        switch (random() % 4) {
            case 0: {
                const std::string name = random_name();
                list_.Insert(name);
                model_insert(name);
                break;
            }
            case 1: {
                const std::string name = random_name();
                // Asked before the list is edited, and the model is then changed only when the
                // list should have taken the name.
                const bool absent = !model_contains(name);
                EXPECT_EQ(list_.InsertIfAbsent(name), absent) << name;
                if (absent) model_insert(name);
                break;
            }
            case 2: {
                const std::string name = random_name();
                const std::string lowered = locale_->Lower(name);
                // The model is in list order, so the first match here is the very entry that
                // RemoveFirst must take, even among several case variants.
                const auto first = std::find_if(
                    model.begin(), model.end(),
                    [&](const std::string& held) { return locale_->Lower(held) == lowered; });
                EXPECT_EQ(list_.RemoveFirst(name), first != model.end()) << name;
                if (first != model.end()) model.erase(first);
                break;
            }
            case 3: {
                std::vector<std::string> batch;
                // Draws 0 to 4 names, so empty batches occur too.
                for (int i = static_cast<int>(random() % 5); i > 0; --i)
                    batch.push_back(random_name());
                list_.InsertAll(batch);
                for (const std::string& name : batch) model_insert(name);
                break;
            }
        }
        // The size is compared after each step, which names the first step that goes wrong; the
        // full order is compared once, after the last step.
        ASSERT_EQ(list_.size(), model.size()) << "step " << step;
    }
    EXPECT_EQ(list_.names(), model);
    for (std::size_t i = 0; i < model.size(); i += 7) EXPECT_EQ(list_.at(i), model[i]);
}

// Plain ASCII names are ordered by the locale's cheaper keys until a name
// that needs its full keys arrives, alone or in a batch; the list then keeps
// the same order, equal names in their order of arrival, and goes on.
TEST_F(ExceptionListTest, TheFirstNameBeyondAsciiKeepsTheOrderOfTheOthers) {
    // Holds several names that differ only in case, an empty one and one that begins with a
    // hyphen, so that a change of keys has ties and punctuation to get wrong.
    const std::vector<std::string> ascii = {"b.u", "A.u", "a.U", "", "B.u", "-z.u", "a.u", "Z.u"};
    // The accented name comes alone in the first round, and between two plain names of the same
    // batch in the second.
    const std::vector<std::vector<std::string>> arrivals = {
        {"\xE9t\xE9.u"},
        {"c.u", "\xC9T\xC9.U", "a.u"},
    };
    for (const std::vector<std::string>& later : arrivals) {
        ExceptionList list(*locale_);
        std::vector<std::string> model;
        const auto model_insert = [&](const std::string& name) {
            model.insert(std::upper_bound(model.begin(), model.end(), name,
                                          [&](const std::string& a, const std::string& b) {
                                              return locale_->Compare(a, b) < 0;
                                          }),
                         name);
        };
        for (std::size_t i = 0; i < ascii.size(); ++i) {
            // Takes turns between single insertions and batches of one, so that both ways of
            // adding have filled the list before the accented name arrives.
            if (i % 2 == 0) {
                list.Insert(ascii[i]);
            } else {
                list.InsertAll({ascii[i]});
            }
            model_insert(ascii[i]);
        }
        list.InsertAll(later);
        for (const std::string& name : later) model_insert(name);
        // Added after the change, this name must still line up behind the equal names that came
        // before it.
        list.Insert("A.U");
        model_insert("A.U");
        EXPECT_EQ(list.names(), model) << later.size();
        EXPECT_TRUE(list.Contains("\xE9T\xE9.u"));
        EXPECT_TRUE(list.RemoveFirst("A.U"));
        // "A.u" came first among the names that lower to "a.u", so it is the one removed, not the
        // "A.U" just added. The search cannot fail, as that last name at least is there.
        model.erase(std::find_if(model.begin(), model.end(), [&](const std::string& held) {
            return locale_->Lower(held) == "a.u";
        }));
        EXPECT_EQ(list.names(), model) << later.size();
    }
}

TEST_F(ExceptionListTest, EntriesHaveNoLengthLimit) {
    // 10,004 bytes, which must come back whole from at() and be found by Contains.
    const std::string long_name = std::string(10'000, 'n') + ".unr";
    list_.Insert(long_name);
    EXPECT_EQ(list_.at(0), long_name);
    EXPECT_TRUE(list_.Contains(long_name));
}

// Long names that begin alike are told apart by their last bytes, in every
// case, when added, looked up and removed.
TEST_F(ExceptionListTest, LongNamesThatBeginAlikeStayApart) {
    // All these names share their first 27 bytes, so a lookup that looked only at the beginning
    // would take them for one another.
    const std::string start = "CTF-AVeryLongMapNameIndeed-";
    EXPECT_TRUE(list_.InsertIfAbsent(start + "One.unr"));
    EXPECT_TRUE(list_.InsertIfAbsent(start + "Two.unr"));
    EXPECT_FALSE(list_.InsertIfAbsent("ctf-averylongmapnameindeed-ONE.UNR"));
    EXPECT_FALSE(list_.Contains(start + "Three.unr"));
    // One byte shorter than a held name: a mere beginning of an entry is no match.
    EXPECT_FALSE(list_.Contains(start + "One.un"));
    EXPECT_TRUE(list_.RemoveFirst(start + "TWO.unr"));
    EXPECT_FALSE(list_.Contains(start + "Two.unr"));
    EXPECT_EQ(list_.names(), std::vector<std::string>{start + "One.unr"});
}

// Thousands of names, short and past the bytes a lookup compares at once,
// in case variants, added in batches and one by one through many growths
// and then removed in part: every lookup and removal agrees with the names
// that stay.
TEST_F(ExceptionListTest, ManyNamesOfEveryLengthStayFoundThroughGrowthAndRemoval) {
    // Every third number gives a short name such as "m6.unr", the others a long one. Both
    // spellings of a number are the same once lowered, so either finds the other.
    const auto name_of = [](int i, bool capitals) {
        std::string name = (i % 3 == 0 ? "m" : "CTF-AVeryLongMapNameIndeed-") + std::to_string(i) +
                           (i % 2 == 0 ? ".unr" : ".UNR");
        // toupper needs a value that fits an unsigned char, hence the inner cast.
        if (capitals) {
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return name;
    };
    std::vector<std::string> batch;
    for (int i = 0; i < 3000; ++i) batch.push_back(name_of(i, false));
    list_.InsertAll(batch);
    // Singles follow the batch of 3000, every fifth in capitals. The next loop adds a second entry
    // for each multiple of four; for 3020 it has the very same spelling, which Insert accepts as
    // well.
    for (int i = 3000; i < 4000; ++i) list_.Insert(name_of(i, i % 5 == 0));
    for (int i = 0; i < 4000; i += 4) list_.Insert(name_of(i, true));
    for (int i = 0; i < 4000; i += 2) {
        // Takes one entry of each even number. The spelling asked for changes with i and need not
        // be the one held.
        ASSERT_TRUE(list_.RemoveFirst(name_of(i, i % 3 == 0))) << i;
    }
    for (int i = 0; i < 4000; ++i) {
        // Even names had a second spelling only when a multiple of four.
        const bool kept = i % 2 == 1 || i % 4 == 0;
        EXPECT_EQ(list_.Contains(name_of(i, true)), kept) << i;
        // One more byte at the end must match nothing, for short names and long ones alike.
        EXPECT_EQ(list_.Contains(name_of(i, false) + "x"), false) << i;
    }
    // 3000 entries stay: the 2000 odd numbers, and one entry for each of the 1000 multiples of
    // four.
    EXPECT_EQ(list_.size(), 4000u + 1000u - 2000u);
}

}  // namespace
}  // namespace stowfold
