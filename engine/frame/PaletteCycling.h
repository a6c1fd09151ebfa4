#pragma once
// Colour animation of the 256-colour display: a list of colour changes tied to step numbers,
// one step applied to the display's palette every 100 ms over the palette that was current
// when the cycler was made. Views suspend it while they are not shown.
#include "platform/display/GdiTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWindowTimers;
class Palette;

#pragma pack(push, 1)
struct CPalIndex {
    uint8_t index = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t step = 0;
    bool operator==(const CPalIndex&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(CPalIndex) == 5);

class CPaletteCycling {
public:
    static constexpr uint32_t kTimerId = 1;
    static constexpr uint32_t kTimerMs = 100;

    // The display palette is asked for on every tick (none: the tick does nothing), as is
    // whether the application is active. The base palette is copied from the display palette
    // now; timer 1 is started on the timers with this object as its owner. Starts suspended.
    CPaletteCycling(std::function<Palette*()> ddPalette, std::function<bool()> isActive, CWindowTimers* timers);
    ~CPaletteCycling();
    CPaletteCycling(const CPaletteCycling&) = delete;
    CPaletteCycling& operator=(const CPaletteCycling&) = delete;

    // The binary cycle file: a 32-bit count, then count records of 5 bytes. False, with the
    // records unchanged, when it cannot be opened or is shorter than its count says.
    bool Load(const std::string& fileName);
    bool Save(const std::string& fileName) const;
    // The text form: the count on the first line, then "step index red green blue" per line.
    bool LoadText(const std::string& fileName);
    bool SaveText(const std::string& fileName) const;

    void Add(const CPalIndex& record);
    void RemoveAt(size_t position);
    void RemoveAll();
    const std::vector<std::unique_ptr<CPalIndex>>& GetRecords() const { return m_records; }

    void Suspend() { --m_suspendCount; }
    void Resume() { ++m_suspendCount; }
    void SkipNextStep() { m_skip = true; }

    // One timer tick (the timer routine calls it).
    void OnTimer();

    int GetSuspendCount() const { return m_suspendCount; }
    uint32_t GetCurrentStep() const { return m_currentStep; }
    bool IsTimerRunning() const { return m_timerId != 0; }
    const std::array<PALETTEENTRY, 256>& GetBasePalette() const { return m_basePalette; }

private:
    std::vector<std::unique_ptr<CPalIndex>> m_records;
    std::array<PALETTEENTRY, 256> m_basePalette{};
    uint32_t m_currentStep = 0;
    uint32_t m_timerId = 0;
    int32_t m_suspendCount = -1;
    bool m_skip = false;
    std::function<Palette*()> m_ddPalette;
    std::function<bool()> m_isActive;
    CWindowTimers* m_timers;
};
