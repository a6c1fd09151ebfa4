#pragma once
// Cells along a straight line between two map cells (lines of fire, projectile paths), and the
// compass sector from one point to another.
#include <cstdint>
#include <memory>
#include <vector>

struct LinePoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const LinePoint&) const = default;
};

// Where a line keeps its points.
class CLineArray {
public:
    virtual ~CLineArray() = default;
    virtual LinePoint* element_for_write(uint32_t i) = 0;
    virtual const LinePoint* element_for_read(uint32_t i) const = 0;
    virtual uint32_t size() const = 0;
    virtual void set_size(uint32_t n) = 0;
    virtual uint32_t max_size() const = 0;
};

// A fixed buffer: the shot check builds one line per candidate cell, so these lines must not
// allocate. 192 points exceed the longest line of the largest map.
class CStaticLineArray : public CLineArray {
public:
    static constexpr uint32_t kCapacity = 192;
    LinePoint* element_for_write(uint32_t i) override { return &m_points[i]; }
    const LinePoint* element_for_read(uint32_t i) const override { return &m_points[i]; }
    uint32_t size() const override { return m_count; }
    void set_size(uint32_t n) override { m_count = n; }
    uint32_t max_size() const override { return kCapacity; }

private:
    LinePoint m_points[kCapacity];
    uint32_t m_count = 0;
};

// A growable store for the client's pixel lines.
class CMFCLineArray : public CLineArray {
public:
    LinePoint* element_for_write(uint32_t i) override { return &m_points[i]; }
    const LinePoint* element_for_read(uint32_t i) const override { return &m_points[i]; }
    uint32_t size() const override { return static_cast<uint32_t>(m_points.size()); }
    void set_size(uint32_t n) override { m_points.resize(n); }
    uint32_t max_size() const override { return 65535; }

private:
    std::vector<LinePoint> m_points;
};

class CLine {
public:
    // The point every out-of-range index gives.
    static constexpr LinePoint kInvalidPoint{INT32_MIN, INT32_MAX};

    // Takes ownership of the store; throws "CLine ctor" without a store or when the store
    // cannot hold the line.
    CLine(LinePoint from, LinePoint to, CLineArray* points);
    CLine(const CLine&) = delete;
    CLine& operator=(const CLine&) = delete;

    LinePoint cell_at(int64_t i) const;
    uint32_t count() const { return m_count; }
    int32_t current_index() const { return m_current; }
    int32_t last_index() const { return m_last; }
    LinePoint from() const { return m_from; }
    LinePoint to() const { return m_to; }

private:
    LinePoint m_from;
    LinePoint m_to;
    uint32_t m_count = 0;
    int32_t m_current = 0;
    int32_t m_last = 0;
    std::unique_ptr<CLineArray> m_points;
};

// Angle of the vector to - from in whole degrees, 0..359.
int angle_degrees(LinePoint from, LinePoint to);
// Compass sector 0..7 of that angle, in the direction numbering of the map.
int direction_code(LinePoint from, LinePoint to);
