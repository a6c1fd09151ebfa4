/*
 * Animates the display palette from a list of records, each giving a step, a palette index and a
 * colour. The constructor copies the 256 base colours and starts a window timer; on each tick
 * OnTimer lays the current step's records over that copy, sends it to the display and moves to the
 * next step. The list comes from Add or from a binary or text file, and a file replaces the old
 * list only after it has been read completely.
 */
#include "engine/frame/PaletteCycling.h"

#include "platform/display/Palette.h"
#include "platform/sys/FileNames.h"
#include "platform/window/WindowTimers.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

void CyclingTimerProc(const void* owner, uint32_t, void*)
{
    const_cast<CPaletteCycling*>(static_cast<const CPaletteCycling*>(owner))->OnTimer();
}

// A decimal value of a text line after leading blanks (spaces or tabs); false when none or
// outside 0..max.
bool ReadValue(const std::string& line, size_t& at, long max, long& value)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    // The position is left just behind the digits, so repeated calls walk along the line: in "  7
    // 255" the first call gives 7 and the next one 255.
    const size_t begin = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - begin < 10)
        ++at;
    if (at == begin)
        return false;
    value = std::stol(line.substr(begin, at - begin));
    return value <= max;
}

}  // namespace

CPaletteCycling::CPaletteCycling(std::function<Palette*()> ddPalette, std::function<bool()> isActive,
                                 CWindowTimers* timers)
    : m_ddPalette(std::move(ddPalette)), m_isActive(std::move(isActive)), m_timers(timers)
{
    // OnTimer starts from this copy and not from the display's current colours. Without a palette
    // at this moment the copy is not filled from the display.
    if (Palette* palette = m_ddPalette ? m_ddPalette() : nullptr)
        palette->GetEntries(0, 256, m_basePalette.data());
    if (m_timers && m_timers->SetTimer(this, kTimerId, kTimerMs, CyclingTimerProc, nullptr))
        m_timerId = kTimerId;
}

CPaletteCycling::~CPaletteCycling()
{
    // The timer holds a raw pointer to this object and must stop before the object goes; the timer
    // list therefore has to outlive it.
    if (m_timerId != 0 && m_timers)
        m_timers->KillTimer(this, m_timerId);
    RemoveAll();
}

bool CPaletteCycling::Load(const std::string& fileName)
{
    std::ifstream in(ResolvePath(fileName), std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    uint8_t head[4];
    if (size < 4 || !in.read(reinterpret_cast<char*>(head), 4))
        return false;
    // The count is stored low byte first: bytes 2C 01 00 00 give 44 + 256 = 300.
    const uint32_t count = head[0] | (head[1] << 8) | (head[2] << 16) | (uint32_t(head[3]) << 24);
    // The count must be covered by the file: a short or damaged file is refused whole.
    if (uint64_t(count) * sizeof(CPalIndex) > uint64_t(size) - 4)
        return false;
    std::vector<std::unique_ptr<CPalIndex>> records;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<CPalIndex>();
        // Records are the raw bytes of CPalIndex, so changing that struct's layout makes existing
        // files unreadable.
        if (!in.read(reinterpret_cast<char*>(record.get()), sizeof(CPalIndex)))
            return false;
        records.push_back(std::move(record));
    }
    // Reached only when every record was read; a failure above leaves the old list in use.
    m_records = std::move(records);
    return true;
}

bool CPaletteCycling::Save(const std::string& fileName) const
{
    std::ofstream out(ResolvePath(fileName), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const uint32_t count = uint32_t(m_records.size());
    const uint8_t head[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    out.write(reinterpret_cast<const char*>(head), 4);
    for (const auto& r : m_records)
        out.write(reinterpret_cast<const char*>(r.get()), sizeof(CPalIndex));
    // Flushing here lets a write error that was still buffered show in the result.
    return bool(out.flush());
}

bool CPaletteCycling::LoadText(const std::string& fileName)
{
    std::ifstream in(ResolvePath(fileName));
    if (!in)
        return false;
    std::string line;
    long count = 0;
    size_t at = 0;
    if (!std::getline(in, line) || !ReadValue(line, at, 0x7FFFFFFF, count))
        return false;
    std::vector<std::unique_ptr<CPalIndex>> records;
    for (long i = 0; i < count; ++i) {
        // Each record needs a line of its own: the count cannot make us allocate beyond them.
        if (!std::getline(in, line))
            return false;
        // Order on the line: step, index, red, green, blue. Each must fit a byte; text after the
        // fifth value is ignored.
        long v[5];
        at = 0;
        for (long& value : v)
            if (!ReadValue(line, at, 255, value))
                return false;
        auto record = std::make_unique<CPalIndex>();
        record->step = uint8_t(v[0]);
        record->index = uint8_t(v[1]);
        record->red = uint8_t(v[2]);
        record->green = uint8_t(v[3]);
        record->blue = uint8_t(v[4]);
        records.push_back(std::move(record));
    }
    m_records = std::move(records);
    return true;
}

bool CPaletteCycling::SaveText(const std::string& fileName) const
{
    std::ofstream out(ResolvePath(fileName), std::ios::trunc);
    if (!out)
        return false;
    char line[64];
    std::snprintf(line, sizeof line, "%d\n", int(m_records.size()));
    out << line;
    for (const auto& r : m_records) {
        // Padding to three places only aligns the columns; ReadValue skips the blanks when the
        // file is loaded.
        std::snprintf(line, sizeof line, "%3d %3d %3d %3d %3d\n", r->step, r->index, r->red, r->green, r->blue);
        out << line;
    }
    return bool(out.flush());
}

void CPaletteCycling::Add(const CPalIndex& record) { m_records.push_back(std::make_unique<CPalIndex>(record)); }

void CPaletteCycling::RemoveAt(size_t position)
{
    if (position < m_records.size())
        m_records.erase(m_records.begin() + std::ptrdiff_t(position));
}

void CPaletteCycling::RemoveAll() { m_records.clear(); }

void CPaletteCycling::OnTimer()
{
    Palette* palette = m_ddPalette ? m_ddPalette() : nullptr;
    // Leaves the step unchanged, so cycling later resumes where it stopped.
    if (!palette || !m_isActive || !m_isActive())
        return;
    // Swallows a single tick. It is tested before the suspend count, so a suspended tick uses the
    // flag up too.
    if (m_skip) {
        m_skip = false;
        return;
    }
    if (m_suspendCount < 0)
        return;
    // Starting from the base colours returns an index changed by the previous step to its base
    // colour, unless this step sets it again.
    std::array<PALETTEENTRY, 256> copy = m_basePalette;
    uint32_t largest = 0;
    bool changed = false;
    for (const auto& r : m_records) {
        // Found anew on each tick over the whole list, so adding or removing records changes the
        // cycle's length at once.
        largest = std::max<uint32_t>(largest, r->step);
        if (r->step == m_currentStep) {
            PALETTEENTRY& e = copy[r->index];
            e.peRed = r->red;
            e.peGreen = r->green;
            e.peBlue = r->blue;
            changed = true;
        }
    }
    // A step without records sends nothing, and the colours of the step before stay visible.
    if (changed)
        palette->SetEntries(0, 256, copy.data());
    // With records for steps 0, 1 and 3 the largest is 3 and the cycle runs 0, 1, 2, 3, 0; step 2
    // just holds the colours of step 1. An empty list stays at step 0.
    if (++m_currentStep > largest)
        m_currentStep = 0;
}
