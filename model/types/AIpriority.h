#pragma once
// How much a computer-controlled unit of one AI category wants to attack an object of another
// (categories 0..10; walls are 7, mines 8).
#include <array>
#include <cstdint>

class CDaoDatabase;

class CAIpriority {
public:
    static constexpr int32_t categories = 11;

    // Reads "AI Priority". Throws "CAIpriority Ctor Initialisation error" when a row names a
    // pair that already holds a non-zero priority; a row whose categories lie outside 0..10 is
    // skipped. A database error passes on as CDaoException.
    explicit CAIpriority(CDaoDatabase& db);
    virtual ~CAIpriority() = default;

    // The priority of the pair; 0 for categories outside 0..10.
    void get(int32_t& out, int32_t source, int32_t target) const;

private:
    std::array<int32_t, categories * categories> m_priorities{};
};
