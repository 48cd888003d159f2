// History lists: one per number, newest first, each text once, bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "twin/file_dialog.h"

namespace {

using Entries = std::vector<std::string>;

// The lists are shared by the whole process, so they are emptied on both sides of a test to keep
// entries from leaking between tests.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { twin::HistoryClear(); }
    void TearDown() override { twin::HistoryClear(); }
};

TEST_F(HistoryTest, NewestFirstAndEachTextOnce) {
    twin::HistoryAdd(0, "a");
    twin::HistoryAdd(0, "b");
    // Adding a text again moves it to the front instead of storing it twice.
    twin::HistoryAdd(0, "a");
    twin::HistoryAdd(0, "");
    EXPECT_EQ(twin::HistoryEntries(0), (Entries{"a", "b"}));
}

TEST_F(HistoryTest, ListsAreKeptApartByNumber) {
    twin::HistoryAdd(0, "zero");
    twin::HistoryAdd(7, "seven");
    EXPECT_EQ(twin::HistoryEntries(0), Entries{"zero"});
    EXPECT_EQ(twin::HistoryEntries(7), Entries{"seven"});
    EXPECT_TRUE(twin::HistoryEntries(1).empty());
}

TEST_F(HistoryTest, TheOldestGoFirstWhenAListIsFull) {
    // Thirty additions against a limit of 20 push out 0 to 9, leaving 29 at the front and 10 at
    // the back.
    for (int i = 0; i < 30; ++i) twin::HistoryAdd(3, std::to_string(i));
    const Entries& list = twin::HistoryEntries(3);
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front(), "29");
    EXPECT_EQ(list.back(), "10");
}

}  // namespace
