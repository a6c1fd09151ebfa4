#include "model/rules/ShotCheck.h"

#include "RulesTestFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace rules_test;

class ShotCheck : public ::testing::Test {
protected:
    CShotCheck shot(const CMilitaryUnit& shooter, CPoint target, bool allied = false)
    {
        return CShotCheck(target, shooter, m_scene.scenario(), allied);
    }
    CPoint target_of(const CShotCheck& s)
    {
        CPoint p;
        s.get_target(p);
        return p;
    }
    CPoint hit_of(const CShotCheck& s)
    {
        CPoint p;
        s.get_hit_cell(&p);
        return p;
    }
    Scene m_scene;
};

TEST_F(ShotCheck, RefusalsComeInTheirOrder)
{
    CMilitaryUnit* boat = m_scene.unit(uBoat, 1, CPoint(5, 5));       // 2 x 1, range 6
    CMilitaryUnit* convoy = m_scene.unit(uConvoy, 2, CPoint(5, 10));  // unarmed
    CMilitaryUnit* inf = m_scene.unit(uInfantry, 3, CPoint(10, 10));  // range 4, 4 points a shot
    m_scene.unit(uInfantry, 4, CPoint(12, 10), 2);
    m_scene.unit(uInfantry, 5, CPoint(10, 12), 1);

    EXPECT_EQ(shot(*boat, CPoint(-1, 5)).get_code(), shotInvalidTarget);
    EXPECT_EQ(shot(*boat, CPoint(24, 5)).get_code(), shotInvalidTarget);
    EXPECT_EQ(shot(*boat, CPoint(6, 5)).get_code(), shotInvalidTarget);
    // No weapon wins over the range.
    EXPECT_EQ(shot(*convoy, CPoint(23, 23)).get_code(), shotNoWeapon);
    // Available points are the current less the owed ones.
    inf->set_current_ap(9);
    inf->take_damage(12, damagetype_ap);
    inf->set_current_ap(6);
    ASSERT_EQ(inf->get_available_ap(), 3);
    EXPECT_EQ(shot(*inf, CPoint(12, 10)).get_code(), shotNoActionPoints);
    inf->refill_ap();
    // Own and allied units are no targets; player 2 is hostile unless allied.
    EXPECT_EQ(shot(*inf, CPoint(10, 12)).get_code(), shotInvalidTarget);
    EXPECT_EQ(shot(*inf, CPoint(12, 10), true).get_code(), shotInvalidTarget);
    const CShotCheck ok = shot(*inf, CPoint(12, 10));
    EXPECT_TRUE(ok.can_fire());
    EXPECT_EQ(target_of(ok), CPoint(12, 10));
    EXPECT_FALSE(ok.get_hit_cell(nullptr));
    // An empty cell is a target; range 4 is inside, 5 outside.
    EXPECT_EQ(shot(*inf, CPoint(14, 14)).get_code(), shotOk);
    EXPECT_EQ(shot(*inf, CPoint(15, 10)).get_code(), shotOutOfRange);
}

TEST_F(ShotCheck, MinimumRangeAndLinesOfFire)
{
    CMilitaryUnit* art = m_scene.unit(uArtillery, 1, CPoint(5, 5));  // range 8, minimum 2
    EXPECT_EQ(shot(*art, CPoint(7, 6)).get_code(), shotTooClose);
    EXPECT_EQ(shot(*art, CPoint(8, 5)).get_code(), shotOk);

    // Another unit on the line stops the shot there.
    m_scene.unit(uTank, 2, CPoint(7, 5), 2);
    const CShotCheck blocked = shot(*art, CPoint(10, 5));
    EXPECT_EQ(blocked.get_code(), shotNoLineOfFire);
    EXPECT_EQ(hit_of(blocked), CPoint(7, 5));
    // Forest and walls block; a grav fighter fires without a line.
    m_scene.terrain(6, 9, "FOREST");
    EXPECT_EQ(shot(*art, CPoint(7, 13)).get_code(), shotNoLineOfFire);
    m_scene.wall(1, CPoint(5, 8));
    EXPECT_EQ(shot(*art, CPoint(5, 10)).get_code(), shotNoLineOfFire);
    CMilitaryUnit* grav = m_scene.unit(uGrav, 3, CPoint(5, 12));
    EXPECT_EQ(shot(*grav, CPoint(5, 6)).get_code(), shotOk);
}

TEST_F(ShotCheck, TheShootersOwnCellsDoNotBlock)
{
    CMilitaryUnit* boat = m_scene.unit(uBoat, 1, CPoint(5, 5));  // centre (5, 5), covers (6, 5)
    m_scene.unit(uTank, 2, CPoint(9, 5), 2);
    const CShotCheck s = shot(*boat, CPoint(9, 5));
    EXPECT_EQ(s.get_code(), shotOk);
    EXPECT_EQ(CShotCheck::area_centre(CRect(4, 4, 7, 7)), CPoint(5, 5));
    EXPECT_EQ(CShotCheck::area_centre(CRect(4, 4, 6, 6)), CPoint(4, 4));
}

TEST_F(ShotCheck, ABlockedNearCellOfALargeTargetFallsBackToAFarOne)
{
    CMilitaryUnit* inf = m_scene.unit(uInfantry, 1, CPoint(11, 1));
    m_scene.unit(uBoat, 2, CPoint(10, 5), 2);  // (10, 5) and (11, 5)
    m_scene.wall(0, CPoint(10, 4), 2);
    const CShotCheck s = shot(*inf, CPoint(10, 5));
    ASSERT_EQ(s.get_code(), shotOk);
    EXPECT_EQ(target_of(s), CPoint(11, 5));
}

TEST_F(ShotCheck, FloatingMinesAreMetOnTheLine)
{
    CMilitaryUnit* inf = m_scene.unit(uInfantry, 1, CPoint(5, 5));
    CMineUnit* sea = m_scene.mine(1, CPoint(7, 5), 0);  // hidden from player 1
    const CShotCheck unknown = shot(*inf, CPoint(9, 5));
    EXPECT_EQ(unknown.get_code(), shotOk);
    EXPECT_TRUE(unknown.get_hit_cell(nullptr));
    EXPECT_EQ(hit_of(unknown), CPoint(7, 5));
    // A land mine is no obstacle; a known floating one stops the shot.
    m_scene.mine(0, CPoint(5, 7), 0)->reveal(1);
    EXPECT_EQ(shot(*inf, CPoint(5, 9)).get_code(), shotOk);
    sea->reveal(1);
    const CShotCheck known = shot(*inf, CPoint(9, 5));
    EXPECT_EQ(known.get_code(), shotNoLineOfFire);
    EXPECT_EQ(hit_of(known), CPoint(7, 5));
}

TEST_F(ShotCheck, BuildingsOnTheLineAndAsTargets)
{
    CMilitaryUnit* art = m_scene.unit(uArtillery, 1, CPoint(14, 10));
    // A 2 x 2 enemy building: its own cell (8, 10) blocks the line to (7, 10); the shot may cross
    // the building only towards three of its corner cells, so the aim moves to (7, 11).
    m_scene.building(bResearch, 1000000, CPoint(7, 10), 2);
    const CShotCheck s = shot(*art, CPoint(7, 10));
    ASSERT_EQ(s.get_code(), shotOk);
    EXPECT_EQ(target_of(s), CPoint(7, 11));
    // Its own building is no target, and a 1 x 1 building on the line blocks.
    m_scene.building(bTurret, 1000001, CPoint(14, 14), 1);
    EXPECT_EQ(shot(*art, CPoint(14, 14)).get_code(), shotInvalidTarget);
    EXPECT_EQ(shot(*art, CPoint(14, 17)).get_code(), shotNoLineOfFire);
}

TEST_F(ShotCheck, TheUnitsOwnCheckIsTheRule)
{
    CMilitaryUnit* art = m_scene.unit(uArtillery, 1, CPoint(10, 10));
    m_scene.unit(uTank, 2, CPoint(13, 10), 2);
    m_scene.unit(uBoat, 3, CPoint(7, 12), 2);
    m_scene.wall(1, CPoint(10, 13));
    m_scene.terrain(12, 7, "FOREST");
    m_scene.mine(1, CPoint(8, 8), 0);
    int alliedMatters = 0;
    for (int32_t x = -1; x <= 24; ++x)
        for (int32_t y = -1; y <= 24; ++y) {
            const CPoint cell(x, y);
            for (bool allied : {false, true}) {
                const CShotCheck member = art->check_shot(cell, m_scene.scenario(), allied);
                const CShotCheck rule = check_shot(*art, cell, m_scene.scenario(), allied);
                ASSERT_EQ(member.get_code(), rule.get_code()) << x << "," << y << " allied " << allied;
                ASSERT_EQ(target_of(member), target_of(rule)) << x << "," << y;
                ASSERT_EQ(hit_of(member), hit_of(rule)) << x << "," << y;
            }
            alliedMatters += art->check_shot(cell, m_scene.scenario(), true).get_code() !=
                             art->check_shot(cell, m_scene.scenario(), false).get_code();
        }
    EXPECT_GT(alliedMatters, 0) << "the sweep must tell the allied flag's two values apart";
}

} // namespace
