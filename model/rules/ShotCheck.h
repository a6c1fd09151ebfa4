#pragma once
// Whether a military unit can fire at a cell and, when it cannot, why; on success the cell that
// the shot will hit, and the cell on the line where the shot stops or meets a floating mine.
#include "model/util/Rect.h"

#include <cstdint>

class CMilitaryUnit;
class CScenarioCommon;

enum ShotCheckResult : int32_t {
    shotOk = 0,
    shotInvalidTarget = 1,  // off the map, inside the shooter's own area, or not hostile
    shotNoWeapon = 2,
    shotNoActionPoints = 3,
    shotOutOfRange = 4,
    shotTooClose = 5,
    shotNoLineOfFire = 6
};

class CShotCheck {
public:
    static constexpr CPoint kNoCell{-1, -1};

    // From the centre of the shooter's area.
    CShotCheck(const CPoint& target, const CMilitaryUnit& shooter, const CScenarioCommon& scenario,
               bool allied);
    // From the given origin cell.
    CShotCheck(const CPoint& target, const CPoint& origin, const CMilitaryUnit& shooter,
               const CScenarioCommon& scenario, bool allied);
    CShotCheck(const CShotCheck&) = default;
    CShotCheck& operator=(const CShotCheck&) = default;

    bool can_fire() const { return m_code == shotOk; }
    int32_t get_code() const { return m_code; }
    void get_target(CPoint& out) const { out = m_target; }
    // Copies the hit cell when out is given; whether there is one.
    bool get_hit_cell(CPoint* out) const;

    // x = left + (width - 1) / 2, y likewise, by shifts.
    static CPoint area_centre(const CRect& area);

private:
    void run(const CPoint& origin, const CMilitaryUnit& shooter, const CScenarioCommon& scenario,
             bool allied);
    bool line_of_fire(const CPoint& origin, const CPoint& cell, const CMilitaryUnit& shooter,
                      const CScenarioCommon& scenario);

    int32_t m_code = shotOk;
    CPoint m_target;
    CPoint m_hit = kNoCell;
};

// The check from the centre of the unit's area.
CShotCheck check_shot(const CMilitaryUnit& unit, const CPoint& target, const CScenarioCommon& scenario,
                      bool allied);
