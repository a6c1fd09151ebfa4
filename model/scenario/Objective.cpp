/*
 * Judges whether a scenario has been won or lost, with one class for each victory rule. A rule's
 * evaluate sets done and success from the scenario's current objects, and most rules then hand
 * both to CObjective::evaluate, which applies forced results and the turn limit. An objective is
 * loaded as a plain CObjective, and MakeObjective then copies it into the class for its type id.
 * The scenario is only pointed to and must outlive the objective.
 */
#include "model/scenario/Objective.h"

#include "model/db/DaoHelpers.h"
#include "model/objects/Building.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/scenario/ScenarioCommon.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

namespace {

// Units and buildings with any other owner count as the human side.
constexpr int32_t kComputerSide = 0;

} // namespace

CObjective::CObjective(CScenarioCommon* scenario)
    : m_turnNumber(scenario ? scenario->get_turn_qty() : 0), m_scenario(scenario)
{
    // Every rule counts the scenario's objects.
    if (!scenario)
        throw CStringError("CObjective ctor");
}

// Copies the held turns and forced results too, so an objective rebuilt by MakeObjective keeps its
// progress.
CObjective::CObjective(const CObjective& other)
    : m_typeId(other.m_typeId), m_turnNumber(other.m_turnNumber), m_scenario(other.m_scenario),
      m_heldTurns(other.m_heldTurns), m_lastCountedTurn(other.m_lastCountedTurn),
      m_forcedSuccess(other.m_forcedSuccess), m_forcedFailure(other.m_forcedFailure)
{
    m_ids = other.m_ids;
    m_positions = other.m_positions;
}

int32_t CObjective::turn_qty() const { return m_scenario->get_turn_qty(); }

// The current turn is included: of 20 turns, turn 20 still leaves 1.
int32_t CObjective::turns_left(int32_t turn) const { return turn_qty() - turn + 1; }

int32_t CObjective::progress(int32_t /*turn*/) const { return m_heldTurns; }

// Runs after a rule has set both flags. A forced result overrides whatever the rule decided,
// success before failure, whereas the turn limit fails only an objective that is still open. In a
// 20 turn scenario that happens from turn 21.
void CObjective::evaluate(bool& done, bool& success, int32_t turn)
{
    if (m_forcedSuccess) {
        done = true;
        success = true;
    } else if (m_forcedFailure) {
        done = true;
        success = false;
    } else if (turn > 0 && !done && turn > turn_qty()) {
        done = true;
        success = false;
    }
}

void CObjective::load(CDaoDatabase& db, const CGlobalTypes& /*globals*/)
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, "SELECT * from [Objective];", dbForwardOnly);
    // With no row, the type and turn number keep the values they had.
    if (!rs.IsEOF()) {
        m_typeId = DAO_GetLongField("ObjectifId", rs);
        m_turnNumber = DAO_GetLongField("TurnNumber", rs);
    }
    rs.Close();
    m_ids.load(db, "SELECT * from [Objectives ID List];");
    m_positions.load(db, "SELECT * from [Objectives Pos List];");
}

// Replaces the stored objective and both lists. The [Objective] recordset is returned still open
// and belongs to the caller.
std::unique_ptr<CDaoRecordset> CObjective::save(CDaoDatabase& db) const
{
    auto rs = std::make_unique<CDaoRecordset>(&db);
    rs->Open(dbOpenDynaset, "SELECT * from [Objective];");
    while (!rs->IsEOF()) {
        rs->Delete();
        rs->MoveNext();
    }
    rs->AddNew();
    DAO_SetLongField(m_typeId, "ObjectifId", *rs);
    DAO_SetLongField(m_turnNumber, "TurnNumber", *rs);
    rs->Update();
    m_ids.save(db, "SELECT * from [Objectives ID List];");
    m_positions.save(db, "SELECT * from [Objectives Pos List];");
    return rs;
}

bool CObjective::unit_exists(int32_t id) const { return m_scenario->get_units().find(id) != nullptr; }

bool CObjective::exists(int32_t id) const
{
    return unit_exists(id) || m_scenario->get_buildings().find(id) != nullptr;
}

// Only the top left cell of a unit counts: a larger unit at (3, 3) that also covers a listed (4,
// 4) has not arrived.
bool CObjective::listed_unit_on_listed_cell() const
{
    for (int32_t id : m_ids) {
        const CMilitaryUnit* u = m_scenario->get_units().find(id);
        if (!u)
            continue;
        const CPoint first(u->get_area().left, u->get_area().top);
        if (m_positions.find(first))
            return true;
    }
    return false;
}

bool CObjective::any_listed_unit_exists() const
{
    for (int32_t id : m_ids)
        if (unit_exists(id))
            return true;
    return false;
}

bool CObjective::any_listed_object_lost() const
{
    for (int32_t id : m_ids)
        if (!exists(id))
            return true;
    return false;
}

// Listed ids stand for units and buildings, listed cells for roads and mines. One survivor keeps
// the objective open, and with both lists empty it succeeds at once.
void CObjDestroy::evaluate(bool& done, bool& success, int32_t turn)
{
    done = true;
    for (int32_t id : m_ids)
        if (exists(id))
            done = false;
    for (const CPoint& cell : m_positions)
        if (m_scenario->get_roads().object_at(cell) || m_scenario->get_mines().object_at(cell))
            done = false;
    success = done;
    CObjective::evaluate(done, success, turn);
}

// A streak survives until a whole turn passes uncounted: last counted on turn 5, it still shows on
// turn 6 and reads 0 from turn 7. Nothing is reset here; evaluate does that.
int32_t CObjHoldPos::progress(int32_t turn) const
{
    return turn > m_lastCountedTurn + 1 ? 0 : m_heldTurns;
}

void CObjHoldPos::evaluate(bool& done, bool& success, int32_t turn)
{
    done = false;
    success = false;
    if (turn > m_lastCountedTurn + 1)
        m_heldTurns = 0;
    for (const CPoint& cell : m_positions) {
        const CMilitaryUnit* u = m_scenario->get_units().object_at(cell);
        if (u && u->get_owner() != kComputerSide) {
            // evaluate may run several times in a turn, so the turn is remembered and counted
            // once. One unit on one listed cell is enough.
            if (m_lastCountedTurn != turn) {
                ++m_heldTurns;
                m_lastCountedTurn = turn;
            }
            break;
        }
    }
    // The count must exceed the turn number: 3 needs four counted turns. Failure comes early once
    // too many turns were missed: with 20 turns, a number of 5 and none held, turn 16 fails
    // because 16 > 15.
    if (m_heldTurns > m_turnNumber) {
        done = true;
        success = true;
    } else if (turn > 0 && turn - m_heldTurns > turn_qty() - m_turnNumber) {
        done = true;
    }
    CObjective::evaluate(done, success, turn);
}

// Arrival is tested first, so one listed unit on a listed cell wins even if the others are gone.
// An empty id list fails at once.
void CObjEscort::evaluate(bool& done, bool& success, int32_t turn)
{
    done = false;
    success = false;
    if (listed_unit_on_listed_cell()) {
        done = true;
        success = true;
    } else if (!any_listed_unit_exists()) {
        done = true;
    }
    CObjective::evaluate(done, success, turn);
}

void CObjProtect::evaluate(bool& done, bool& success, int32_t turn)
{
    done = false;
    success = false;
    if (turn > turn_qty()) {
        done = true;
        success = true;
    } else if (turn == turn_qty()) {
        bool occupied = false;
        for (const CPoint& cell : m_positions) {
            const CMilitaryUnit* u = m_scenario->get_units().object_at(cell);
            occupied = occupied || (u && u->get_owner() == kComputerSide);
        }
        // On the last turn an occupied cell ends the game as a loss, but a clear one only marks
        // success and leaves done false; the win becomes final on the next turn.
        if (occupied)
            done = true;
        else
            success = true;
    }
    CObjective::evaluate(done, success, turn);
}

// The reverse of CObjEscort: an arrival loses, and the loss of all listed units wins. Running out
// of turns counts as failure, through the base.
void CObjIntercept::evaluate(bool& done, bool& success, int32_t turn)
{
    done = false;
    success = false;
    if (listed_unit_on_listed_cell()) {
        done = true;
    } else if (!any_listed_unit_exists()) {
        done = true;
        success = true;
    }
    CObjective::evaluate(done, success, turn);
}

void CObjKeepAlive::evaluate(bool& done, bool& success, int32_t turn)
{
    done = false;
    success = false;
    if (any_listed_object_lost()) {
        done = true;
    } else {
        // Success is reported while everything listed exists, but done waits until the turns are
        // over. Setting done there keeps the base from turning the win into a time-out.
        success = true;
        done = turn > turn_qty();
    }
    CObjective::evaluate(done, success, turn);
}

void CObjDestroyAll::evaluate(bool& done, bool& success, int32_t turn)
{
    done = false;
    success = false;
    if (any_listed_object_lost()) {
        done = true;
    } else {
        bool enemyLeft = false;
        // Listed computer units are exempt, since losing any listed object has already failed the
        // objective above.
        for (const CMilitaryUnit& u : m_scenario->get_units())
            enemyLeft = enemyLeft || (u.get_owner() == kComputerSide && !m_ids.contains(u.get_id()));
        done = success = !enemyLeft;
    }
    CObjective::evaluate(done, success, turn);
}

CObjCAtt::CObjCAtt(CScenarioCommon* scenario) : CObjective(scenario)
{
    m_typeId = 7;
    m_turnNumber = 99;
}

// Counts down to the objective's own turn number, not the scenario's: with 99, turn 1 leaves 99.
int32_t CObjCAtt::turns_left(int32_t turn) const { return m_turnNumber - turn + 1; }

// Does not call the base, so the order here is final: having no computer units left wins even over
// a forced failure, and having no human buildings left loses even over a forced success. Reaching
// the turn number is a win, already during that turn.
void CObjCAtt::evaluate(bool& done, bool& success, int32_t turn)
{
    done = false;
    success = false;
    bool computerLeft = false;
    for (const CMilitaryUnit& u : m_scenario->get_units())
        computerLeft = computerLeft || u.get_owner() == kComputerSide;
    bool humanBuildingLeft = false;
    for (const CBuilding& b : m_scenario->get_buildings())
        humanBuildingLeft = humanBuildingLeft || b.get_owner() != kComputerSide;
    if (!computerLeft) {
        done = true;
        success = true;
    } else if (!humanBuildingLeft) {
        done = true;
    } else if (m_forcedSuccess) {
        done = true;
        success = true;
    } else if (m_forcedFailure) {
        done = true;
    } else if (turn >= 1 && turn >= m_turnNumber) {
        done = true;
        success = true;
    }
}

// An unknown type id gives a null pointer, which callers must check for. The loaded objective
// itself is left unchanged.
std::unique_ptr<CObjective> MakeObjective(const CObjective& loaded)
{
    switch (loaded.get_type_id()) {
    case 0:
        return std::make_unique<CObjDestroy>(loaded);
    case 1:
        return std::make_unique<CObjHoldPos>(loaded);
    case 2:
        return std::make_unique<CObjEscort>(loaded);
    case 3:
        return std::make_unique<CObjProtect>(loaded);
    case 4:
        return std::make_unique<CObjIntercept>(loaded);
    case 5:
        return std::make_unique<CObjKeepAlive>(loaded);
    case 6:
        return std::make_unique<CObjDestroyAll>(loaded);
    case 7:
        return std::make_unique<CObjCAtt>(loaded);
    default:
        return nullptr;
    }
}
