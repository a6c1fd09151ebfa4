#pragma once
// The objective of a scenario: its kind, turn number and lists of ids and cells, read from and
// written to the scenario database, and judged each turn: whether the battle is decided and
// whether the human side won.
#include "model/lists/IdList.h"
#include "model/lists/PosList.h"

#include <cstdint>
#include <memory>

class CDaoDatabase;
class CDaoRecordset;
class CGlobalTypes;
class CScenarioCommon;

class CObjective {
public:
    // Objective kinds are 0..7; this value names none.
    static constexpr int32_t noObjective = 8;

    // Empty lists; the turn number is the scenario's turn_qty.
    explicit CObjective(CScenarioCommon* scenario);
    CObjective(const CObjective& other);
    CObjective& operator=(const CObjective&) = delete;
    virtual ~CObjective() = default;

    // turn_qty of the scenario - turn + 1.
    virtual int32_t turns_left(int32_t turn) const;
    // The held-turn counter.
    virtual int32_t progress(int32_t turn) const;
    // The rule common to kinds 0..6: a forced outcome, else failure once the turns ran out.
    virtual void evaluate(bool& done, bool& success, int32_t turn);

    // Reads "ObjectifId" and "TurnNumber" of the first row of "Objective", then the id and cell
    // lists. A table without a row leaves the objective without a kind. Database errors pass on.
    void load(CDaoDatabase& db, const CGlobalTypes& globals);
    // Rewrites the three tables and answers the open recordset of "Objective", which the caller
    // keeps until it commits.
    std::unique_ptr<CDaoRecordset> save(CDaoDatabase& db) const;

    void force_success() { m_forcedSuccess = 1; }
    void force_failure() { m_forcedFailure = 1; }

    int32_t get_type_id() const { return m_typeId; }
    int32_t get_turn_number() const { return m_turnNumber; }
    const CIdList& get_ids() const { return m_ids; }
    const CPosList& get_positions() const { return m_positions; }
    CIdList& get_ids() { return m_ids; }
    CPosList& get_positions() { return m_positions; }
    void set_type_id(int32_t typeId) { m_typeId = typeId; }
    void set_turn_number(int32_t turnNumber) { m_turnNumber = turnNumber; }

protected:
    int32_t turn_qty() const;
    // Whether the unit list or the building list holds the id.
    bool exists(int32_t id) const;
    bool unit_exists(int32_t id) const;
    // The listed unit that exists and whose first cell is a listed cell, or none.
    bool listed_unit_on_listed_cell() const;
    bool any_listed_unit_exists() const;
    // Whether a listed unit or building is gone from the scenario.
    bool any_listed_object_lost() const;

    int32_t m_typeId = noObjective;
    int32_t m_turnNumber = 0;
    CIdList m_ids;
    CPosList m_positions;
    CScenarioCommon* m_scenario = nullptr;
    int32_t m_heldTurns = 0;
    int32_t m_lastCountedTurn = -1;
    uint8_t m_forcedSuccess = 0;
    uint8_t m_forcedFailure = 0;
};

// 0: destroy the listed units and buildings and the roads and mines on the listed cells.
class CObjDestroy : public CObjective {
public:
    explicit CObjDestroy(const CObjective& loaded) : CObjective(loaded) {}
    void evaluate(bool& done, bool& success, int32_t turn) override;
};

// 1: keep a human unit on a listed cell for more than the turn number of turns.
class CObjHoldPos : public CObjective {
public:
    explicit CObjHoldPos(const CObjective& loaded) : CObjective(loaded) {}
    int32_t progress(int32_t turn) const override;
    void evaluate(bool& done, bool& success, int32_t turn) override;
};

// 2: bring a listed unit onto a listed cell.
class CObjEscort : public CObjective {
public:
    explicit CObjEscort(const CObjective& loaded) : CObjective(loaded) {}
    void evaluate(bool& done, bool& success, int32_t turn) override;
};

// 3: at the last turn no computer-side unit stands on a listed cell.
class CObjProtect : public CObjective {
public:
    explicit CObjProtect(const CObjective& loaded) : CObjective(loaded) {}
    void evaluate(bool& done, bool& success, int32_t turn) override;
};

// 4: stop the listed units before one reaches a listed cell.
class CObjIntercept : public CObjective {
public:
    explicit CObjIntercept(const CObjective& loaded) : CObjective(loaded) {}
    void evaluate(bool& done, bool& success, int32_t turn) override;
};

// 5: keep the listed units and buildings alive until the turn limit.
class CObjKeepAlive : public CObjective {
public:
    explicit CObjKeepAlive(const CObjective& loaded) : CObjective(loaded) {}
    void evaluate(bool& done, bool& success, int32_t turn) override;
};

// 6: destroy every computer-side unit that is not listed, losing none of the listed.
class CObjDestroyAll : public CObjective {
public:
    explicit CObjDestroyAll(const CObjective& loaded) : CObjective(loaded) {}
    void evaluate(bool& done, bool& success, int32_t turn) override;
};

// 7: counter-attack: hold out against the computer side.
class CObjCAtt : public CObjective {
public:
    // Kind 7 with turn number 99.
    explicit CObjCAtt(CScenarioCommon* scenario);
    explicit CObjCAtt(const CObjective& loaded) : CObjective(loaded) {}
    int32_t turns_left(int32_t turn) const override;
    void evaluate(bool& done, bool& success, int32_t turn) override;
};

// The objective of the kind of a loaded plain objective; none for a kind outside 0..7.
std::unique_ptr<CObjective> MakeObjective(const CObjective& loaded);
