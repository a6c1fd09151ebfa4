// The client's player record.
#include <gtest/gtest.h>

#include <memory>

#include "model/player/PlayerClient.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "support/TempDir.h"
#include "tools/gendata/GenRules.h"

namespace {

// The rules are loaded once and shared by the whole suite, while each test makes its own player,
// so nothing a test stores in a record reaches another.
class PlayerClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The order is fixed: the directory must exist before the database is written into it, and
        // the database before the rules are loaded from it.
        s_dir = new TempDir;
        WriteRulesDb(s_dir->file("Global.mdb"));
        s_rules = new CGlobalTypes(0, 0, PaletteEntries256{}, s_dir->file("Global.mdb"));
    }
    static void TearDownTestSuite()
    {
        // The rules go before the directory that holds the file they were loaded from.
        delete s_rules;
        delete s_dir;
    }
    static CUnitTypeId Unit(int32_t value)
    {
        // Looks the number up in the loaded rules, so it works only between suite setup and
        // teardown.
        return CUnitTypeId(s_rules->get_unit_type_ids()->get_index(long(value)));
    }

    static TempDir* s_dir;
    static CGlobalTypes* s_rules;
};

TempDir* PlayerClientTest::s_dir = nullptr;
CGlobalTypes* PlayerClientTest::s_rules = nullptr;

} // namespace

TEST_F(PlayerClientTest, FreshRecordIsEmptyAndAnswersLevelZero)
{
    CPlayerClient player(*s_rules, 3);
    EXPECT_EQ(player.player_id(), 3);
    // Starts at -1 so that a 0 cannot come from the variable's initial value.
    int32_t v = -1;
    EXPECT_EQ(player.strategic_resources(v), 0);
    EXPECT_EQ(player.tactical_resources(v), 0);
    EXPECT_EQ(player.technical_resources(v), 0);
    EXPECT_TRUE(player.unit_types().empty());
    EXPECT_TRUE(player.automated_types().empty());
    int32_t level = -1;
    // The getter writes into the caller's variable and returns a reference to that same variable,
    // which lets the call stand inside a comparison.
    EXPECT_EQ(&player.tech_level(level, Unit(1)), &level);
    EXPECT_EQ(level, 0);
    // The lookup created the entry: setting it now changes that entry.
    player.set_tech_level(Unit(1), 6);
    EXPECT_EQ(player.tech_level(level, Unit(1)), 6);
}

TEST_F(PlayerClientTest, CountersAreKeptAsGiven)
{
    CPlayerClient player(*s_rules, 1);
    // A negative amount is not clamped to 0.
    player.set_strategic_resources(-7);
    player.set_tactical_resources(2000);
    player.set_technical_resources(15);
    int32_t v = 0;
    EXPECT_EQ(player.strategic_resources(v), -7);
    EXPECT_EQ(player.tactical_resources(v), 2000);
    EXPECT_EQ(player.technical_resources(v), 15);
}

TEST_F(PlayerClientTest, LevelsOutsideTheRulesAreStoredUnchanged)
{
    CPlayerClient player(*s_rules, 1);
    EXPECT_EQ(long(player.set_tech_level(Unit(0), 12)), 12);
    EXPECT_EQ(long(player.set_tech_level(Unit(2), -1)), -1);
    int32_t level = 0;
    EXPECT_EQ(player.tech_level(level, Unit(0)), 12);
    EXPECT_EQ(player.tech_level(level, Unit(2)), -1);
}

TEST_F(PlayerClientTest, TypesAreListedOnceInOrderOfAddition)
{
    CPlayerClient player(*s_rules, 1);
    const auto first = player.add_unit_type(Unit(3));
    player.add_unit_type(Unit(1));
    // Adding a type again returns what the first addition returned, even with another type added
    // in between, and the list stays at two entries.
    EXPECT_EQ(player.add_unit_type(Unit(3)), first);
    ASSERT_EQ(player.unit_types().size(), 2u);
    EXPECT_EQ(player.unit_types().front(), Unit(3));
    EXPECT_EQ(player.unit_types().back(), Unit(1));

    const auto autoFirst = player.add_automated_type(autotypeID(5));
    EXPECT_EQ(player.add_automated_type(autotypeID(5)), autoFirst);
    player.add_automated_type(autotypeID(2));
    EXPECT_EQ(player.automated_types().size(), 2u);

    player.clear_unit_types();
    player.clear_automated_types();
    EXPECT_TRUE(player.unit_types().empty());
    EXPECT_TRUE(player.automated_types().empty());
}
