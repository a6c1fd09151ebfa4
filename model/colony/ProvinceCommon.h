#pragma once
// A province of a continent: its number and the common part of its record in the colony
// database's [Province List], which the server's and the client's province records extend.
#include <cstdint>
#include <string>

class CDaoRecordset;
class CGlobalTypes;

// A province number, 1 to the province count, taken as it is: callers check it against the
// colony they ask.
class CProvinceNo {
public:
    constexpr CProvinceNo() = default;
    constexpr explicit CProvinceNo(int32_t number) : m_number(number) {}
    constexpr int32_t value() const { return m_number; }
    friend constexpr bool operator==(const CProvinceNo&, const CProvinceNo&) = default;

private:
    int32_t m_number = 0;
};

// The outputs of load_province_record: each field is read only when its output is given.
struct ProvinceRecordOutputs {
    int32_t* number = nullptr;
    std::string* provinceName = nullptr;
    std::string* description = nullptr;
    std::string* title = nullptr;
    std::string* objective = nullptr;
    int32_t* credits = nullptr;
    int32_t* tech = nullptr;
    std::string* anim = nullptr;
};

class CProvinceCommon {
public:
    CProvinceCommon() = default;
    virtual ~CProvinceCommon() = default;

    // Reads the current row of [Province List] into the given outputs, the texts from their
    // language columns. A database error is thrown as its text.
    void load_province_record(const CDaoRecordset& rs, const CGlobalTypes& globals,
                              const ProvinceRecordOutputs& out);

    CProvinceNo get_number() const { return CProvinceNo(m_number); }
    int32_t get_credits() const { return m_credits; }
    int32_t get_tech() const { return m_tech; }

protected:
    int32_t m_number = 0;
    int32_t m_credits = 0;
    int32_t m_tech = 0;
};
