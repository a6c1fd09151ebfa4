/*
 * Checks HQ positions, which pair a map cell with an owner, and the list that keeps them sorted by
 * owner. Single positions are tested for refused values and for their 12-byte record. The list is
 * tested for adding, finding and removing by cell, and for a round trip through a scenario
 * database.
 */
#include "model/scenario/ScenarioFixture.h"

#include <gtest/gtest.h>

using namespace scen_test;

namespace {

// Reduces the list to its owners in list order, so one comparison checks both content and sorting.
std::vector<int32_t> Owners(const CHQPosList& list)
{
    std::vector<int32_t> owners;
    for (const CHQPos& p : list)
        owners.push_back(p.get_owner());
    return owners;
}

TEST(HQPos, InvalidPositionsAreRefused)
{
    EXPECT_THROW(CHQPos({1, 1}, 5), CStringError);
    EXPECT_THROW(CHQPos({-1, 1}, 1), CStringError);
    // Cell (2, 3) is fine; the third word, owner 9, is what gets refused.
    const std::array<uint8_t, 12> bytes = {2, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0};
    try {
        CHQPos p(CHQPos::storage::from_bytes(bytes.data(), bytes.size()));
        ADD_FAILURE();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CHQPos load storage ctor: invalid");
    }
}

TEST(HQPos, StorageIsCellThenOwner)
{
    const CHQPos p({0x102, 3}, 4);
    CHQPos::storage rec;
    p.get_storage(rec);
    // x 0x102 is stored as 02 01, then y 3 and owner 4.
    const std::array<uint8_t, 12> bytes = {2, 1, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_EQ(rec.to_bytes(), bytes);
    const CHQPos back(CHQPos::storage::from_bytes(bytes.data(), bytes.size()));
    EXPECT_EQ(back.get_pos(), CPoint(0x102, 3));
    EXPECT_EQ(back.get_owner(), 4);
    EXPECT_THROW(CHQPos::storage::from_bytes(bytes.data(), 0), CStringError);
}

TEST(HQPosList, KeptByOwnerAndRefusingDuplicates)
{
    CHQPosList list;
    list.add({1, 1}, 3);
    list.add({2, 2}, 1);
    list.add({3, 3}, 2);
    EXPECT_EQ(Owners(list), (std::vector<int32_t>{1, 2, 3}));
    try {
        // Owner 0 would go in front of owner 1, whose cell is (2, 2) as well. That entry is still
        // compared, so the clash is found.
        list.add({2, 2}, 0);
        ADD_FAILURE();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CHQPos duplicates");
    }
    EXPECT_EQ(list.count(), 3u);
    EXPECT_TRUE(list.contains({3, 3}, 2));
    EXPECT_FALSE(list.contains({3, 3}, 1));
    // 5 is no valid owner; here it matches the cell whoever owns it.
    EXPECT_TRUE(list.contains({3, 3}, 5));
    EXPECT_THROW(list.remove({9, 9}), CStringError);
}

TEST(HQPosList, RemoveTakesOnlyTheFirstOnTheCell)
{
    // The duplicate test stops at the position before which the new one goes, so a cell can
    // end up twice in the list.
    CHQPosList list;
    list.add({5, 5}, 2);
    list.add({6, 6}, 1);
    // Owner 0 belongs before owner 1 at (6, 6), so the search stops there and never reaches owner
    // 2 on (5, 5).
    list.add({5, 5}, 0);
    ASSERT_EQ(Owners(list), (std::vector<int32_t>{0, 1, 2}));
    // The first match in owner order goes, which is the one of owner 0; owner 2 keeps the cell.
    list.remove({5, 5});
    EXPECT_EQ(Owners(list), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(list.contains({5, 5}, 2));
}

TEST(HQPosList, SaveAndLoadAgain)
{
    TempDir dir;
    ScenarioDescription d;
    d.hq = {{4, 4, 2}, {1, 1, 0}};
    const std::string path = WriteScenario(dir, "hq.mdb", d);
    CHQPosList list;
    CDaoDatabase db;
    db.Open(path, false, false, DaoConnectString(DbPasswords().m_scenario));
    EXPECT_TRUE(list.load(db, "SELECT * from [HQ On Map];"));
    EXPECT_EQ(Owners(list), (std::vector<int32_t>{0, 2}));
    list.add({9, 9}, 1);
    // The reload below finds three positions, not five, so save replaces the two old rows and does
    // not append to them.
    list.save(db, "SELECT * from [HQ On Map];");
    CHQPosList again;
    again.load(db, "SELECT * from [HQ On Map];");
    EXPECT_EQ(Owners(again), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(again.contains({9, 9}, 1));
    CHQPosList none;
    db.Execute("DELETE FROM [HQ On Map];");
    // An empty table is no error: load returns false.
    EXPECT_FALSE(none.load(db, "SELECT * from [HQ On Map];"));
    db.Close();
}

} // namespace
