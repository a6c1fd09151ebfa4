// Player update messages applied to the client's player record.
#include <gtest/gtest.h>

#include "MsgTestSupport.h"
#include "model/map/HashAutoInit.h"
#include "model/messages/PlayerUpdateMessages.h"
#include "model/player/PlayerClient.h"

using namespace msg_test;

// Each update passes through RoundTrip first, so the values compared have been encoded and
// decoded, not just stored. The negative tactical value checks that the sign survives the trip.
TEST(PlayerUpdateMessages, ResourcesSetTheThreeCounters)
{
    CPlayerClient player(Rules::get(), 2);
    CUpdClientResources update(2);
    update.set_strategic(300);
    update.set_tactical(-20);
    update.set_technical(45);
    RoundTrip(update).apply(player);
    int32_t v = 0;
    EXPECT_EQ(player.strategic_resources(v), 300);
    EXPECT_EQ(player.tactical_resources(v), -20);
    EXPECT_EQ(player.technical_resources(v), 45);
}

TEST(PlayerUpdateMessages, TechLevelsCreateMissingEntries)
{
    const auto& rules = Rules::get();
    CUnitTypeTL table(&rules);
    // The player built below is given no level for this type, so the 5 read back can only come
    // from the update.
    table.get(Rules::unit_id(uTank)) = TechLevel(5);
    CUpdClientUnitTL update(1);
    update.set_levels(table);

    CPlayerClient player(rules, 1);
    RoundTrip(update).apply(player, rules);
    int32_t level = -1;
    EXPECT_EQ(player.tech_level(level, Rules::unit_id(uTank)), 5);
}

TEST(PlayerUpdateMessages, UnknownTypeIdChangesNothing)
{
    const auto& rules = Rules::get();
    CPlayerClient player(rules, 1);
    player.set_tech_level(Rules::unit_id(uTank), 3);
    player.add_unit_type(Rules::unit_id(uInfantry));

    // The body holds two pairs of type and level: the tank with 9, then the unknown 4711 with 1.
    // The good pair comes first on purpose: if apply stored levels while still looking ids up, the
    // tank would read 9 after the exception instead of 3.
    const auto levels = Decoded<CUpdClientUnitTL>(Bytes().u32(1).u32(2).u32(uTank).u32(9).u32(4711).u32(1));
    EXPECT_THROW(levels.apply(player, rules), CStringError);
    int32_t level = -1;
    EXPECT_EQ(player.tech_level(level, Rules::unit_id(uTank)), 3);

    // Here the counts are two unit types and zero automated types. As above, the known tank
    // precedes 4711, so a list replaced too early would no longer hold just the infantry.
    const auto available = Decoded<CUpdClientUnitAvailable>(Bytes().u32(1).u32(2).u32(uTank).u32(4711).u32(0));
    EXPECT_THROW(available.apply(player, rules), CStringError);
    ASSERT_EQ(player.unit_types().size(), 1u);
    EXPECT_EQ(player.unit_types().front(), Rules::unit_id(uInfantry));
}

TEST(PlayerUpdateMessages, AvailabilityReplacesBothLists)
{
    const auto& rules = Rules::get();
    CPlayerClient player(rules, 1);
    player.add_unit_type(Rules::unit_id(uInfantry));
    player.add_automated_type(autotypeID(1));

    CUnitTypeIdList units;
    units.add(Rules::unit_id(uTank));
    // The tank is added twice, yet the player must end up with one entry. The infantry and
    // automated type 1 set earlier must be gone, since the update replaces the lists and does not
    // merge into them.
    units.add(Rules::unit_id(uTank));
    CAutoTypeIdList autos;
    autos.add(autotypeID(4));
    CUpdClientUnitAvailable update(1);
    update.fill(units);
    update.fill(autos);
    RoundTrip(update).apply(player, rules);

    ASSERT_EQ(player.unit_types().size(), 1u);
    EXPECT_EQ(player.unit_types().front(), Rules::unit_id(uTank));
    ASSERT_EQ(player.automated_types().size(), 1u);
    EXPECT_EQ(player.automated_types().front(), autotypeID(4));
}

TEST(PlayerUpdateMessages, CountsAreBoundedByTheBody)
{
    // A count of 1000000 is followed by 8 bytes, enough for a single pair. No apply is called, so
    // the error has to come from decoding.
    EXPECT_THROW(Decoded<CUpdClientUnitTL>(Bytes().u32(1).u32(1000000).u32(0).u32(0)), CStringError);
    // The unit list is empty, and the second list claims three entries with one word left, so the
    // second count is checked as well.
    EXPECT_THROW(Decoded<CUpdClientUnitAvailable>(Bytes().u32(1).u32(0).u32(3).u32(1)), CStringError);
}

TEST(PlayerUpdateMessages, TechRequestLooksTheTypeUp)
{
    const auto& rules = Rules::get();
    const auto request = RoundTrip(CReqUpdUnitTechMsg(Rules::unit_id(uTank), 4));
    EXPECT_EQ(request.get_unit_type(rules), Rules::unit_id(uTank));
    EXPECT_EQ(request.get_level(), 4u);
    const CReqUpdUnitTechMsg blank;
    EXPECT_EQ(blank.get_type_value(), 0u);
    EXPECT_EQ(blank.get_level(), 0u);
    // An unknown unit type ends in an exception here, whereas the build requests in the strategic
    // tests return a null type.
    EXPECT_THROW(Decoded<CReqUpdUnitTechMsg>(Bytes().u32(4711).u32(1)).get_unit_type(rules), CStringError);
}
