#pragma once
// The reachable area of one unit: for every cell the action points that would be left on
// arriving there, found by alternating sweeps over the map, and the path to a chosen cell read
// back from it. The sweep order and the tie rules are part of the rules: the client plans with
// the same map that the server moves by, so both must reach the same cells by the same paths.
#include "model/rules/MoveList.h"
#include "model/util/Rect.h"

#include <cstdint>
#include <vector>

class CMilitaryUnit;
class CScenarioCommon;

// Whether the candidate replaces a best cell of equal worth: the best is still unset (-1, -1), or
// the candidate is nearer to the reference on x or on y. Paths and the computer players' choice
// of targets break their ties by it, so it is shared rather than repeated.
bool is_nearer_step(const CPoint& candidate, const CPoint& best, const CPoint& reference);

class CMoveMap {
public:
    // The points held by the unit's own cell; path cost to a cell is this less its remaining.
    static constexpr int32_t kStartPoints = 0x7FFFFFFF;

    struct Cell {
        int32_t remaining = 0;
        uint8_t cost = 0;
        uint8_t may_stop = 0;
        uint8_t may_enter = 0;
    };

    explicit CMoveMap(const CScenarioCommon& scenario);

    // fill, then relax; true.
    bool compute(const CMilitaryUnit& unit);
    // The path to the target from the last fill; false when the target is off the map, unreached
    // or a cell the unit may not stop on.
    bool get_path(CMoveList& path, const CMilitaryUnit* unit, const CPoint& target);
    bool fill_and_get_path(CMoveList& path, const CMilitaryUnit& unit, const CPoint& target);

    void fill(const CMilitaryUnit& unit);
    void relax();
    bool relax_border();

    bool is_inside(int32_t x, int32_t y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }
    void close_cell(int32_t x, int32_t y, bool may_pass);
    void open_cell(int32_t x, int32_t y);

    int32_t get_width() const { return m_width; }
    int32_t get_height() const { return m_height; }
    const CMilitaryUnit* get_unit() const { return m_unit; }
    // The cell; callers check is_inside first.
    const Cell& cell(int32_t x, int32_t y) const { return m_cells[index(x, y)]; }
    // kStartPoints less the remaining points; 0 at the start, kStartPoints where unreached.
    int32_t path_cost(int32_t x, int32_t y) const { return kStartPoints - cell(x, y).remaining; }

private:
    size_t index(int32_t x, int32_t y) const { return size_t(y) * size_t(m_width) + size_t(x); }
    template <bool Checked>
    bool relax_cell(int32_t x, int32_t y);
    bool extract_path(CMoveList& path, const CPoint& target, const CPoint& start) const;

    const CScenarioCommon& m_scenario;
    int32_t m_width = 0;
    int32_t m_height = 0;
    const CMilitaryUnit* m_unit = nullptr;
    std::vector<Cell> m_cells;
};
