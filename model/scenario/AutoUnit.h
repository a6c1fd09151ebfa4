#pragma once
// The common base of the automated units that server and client build from an automated-unit
// type: the type and the target cell, which stays (-1, -1) until one is chosen.
#include "model/util/Rect.h"

#include <cstdint>

class CAutoUnitType;

class CAutoUnit {
public:
    explicit CAutoUnit(const CAutoUnitType* type) : m_type(type) {}
    virtual ~CAutoUnit() = default;

    virtual bool has_target() const { return m_targetX != -1 || m_targetY != -1; }

    const CAutoUnitType* get_type() const { return m_type; }
    CPoint get_target() const { return CPoint(m_targetX, m_targetY); }
    void set_target(const CPoint& cell)
    {
        m_targetX = cell.x;
        m_targetY = cell.y;
    }
    int32_t get_targets_left() const { return m_targetsLeft; }
    void set_targets_left(int32_t count) { m_targetsLeft = count; }

protected:
    const CAutoUnitType* m_type = nullptr;
    int32_t m_targetX = -1;
    int32_t m_targetY = -1;
    int32_t m_targetsLeft = 1;
};
