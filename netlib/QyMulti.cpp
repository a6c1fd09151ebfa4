/*
 * Starts and ends the library's services and keeps its statistics. A service is a row of a static
 * table naming a plug-in file; starting one binds that file, lets the plug-in identify itself,
 * sizes the receive buffer and hands over the receive event. The plug-in binding is shared by the
 * whole process, so g_serviceOwner records which object may unload it. Closing runs the other way:
 * session, receive thread, plug-in, then event.
 */
#include "netlib/QyMulti.h"

#include "netlib/QyClock.h"
#include "netlib/QyInternal.h"
#include "netlib/QyLog.h"
#include "netlib/QyPlugInBinding.h"
#include "netlib/QyServiceTable.h"
#include "platform/sys/Clock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The library object whose service holds the process-wide plug-in binding: only it unloads it.
QyMultiState* g_serviceOwner = nullptr;

void SignalEvent(void* context)
{
    static_cast<CEvent*>(context)->Set();
}

bool FileReadable(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

void FillRecord(QyMService_Struct& record, const QyServiceEntry& row)
{
    QyCopyText(record.name, sizeof record.name, row.name);
    record.kind = row.kind;
    record.transport = row.transport;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// Zeroes the rest of the field, so no old bytes remain behind the text. With a size of 8,
// "abcdefghij" becomes "abcdefg" and a NUL; a null text gives an all-zero field.
void QyCopyText(char* field, size_t size, const char* text)
{
    if (size == 0)
        return;
    size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        std::memcpy(field, text, n);
    std::memset(field + n, 0, size - n);
}

CQyMulti::CQyMulti() : m_state(new QyMultiState)
{
    m_state->rcvEvent.context = &m_state->event;
    m_state->rcvEvent.Signal = &SignalEvent;
    m_state->session.id = -1;
    m_state->receiveBuffer.resize(QY_RECEIVE_BUFFER);
    // The first resend check falls due 10000 ms after construction.
    m_state->nextResendCheck = CQyClock::RawTime() + 10000.0;
    m_state->statsReset = CQyClock::RawTime();
    CQyLog::Open();
}

// The service is closed while the state still exists, and the log comes last because CloseService
// writes to it.
CQyMulti::~CQyMulti()
{
    CloseService();
    QyStopReceiveThread(*m_state);
    delete m_state;
    CQyLog::Close();
}

void CQyMulti::SetClock(IClock* clock)
{
    ::SetClock(clock);
    CQyClock::ResetWrap();
}

void CQyMulti::SetPlugInFolder(const char* folder)
{
    QySetPlugInFolder(folder);
}

int CQyMulti::EnumServices(QyServiceCallback callback, void* context, uint32_t user)
{
    for (int i = 0; g_qyServiceTable[i].family != -1; ++i) {
        const QyServiceEntry& row = g_qyServiceTable[i];
        if (row.kind != 1 && row.kind != 2)
            continue;
        if (!FileReadable(QyPlugInPath(row.file)))
            continue;
        QyMService_Struct record{};
        FillRecord(record, row);
        // The position counts skipped rows too, so that InitService can turn the number back into
        // a row by subtracting one.
        record.number = i + 1;
        if (callback)
            callback(&record, context, user);
    }
    return 0;
}

// Loads the row's plug-in, identifies it and starts it; the plug-in's start result.
static int StartService(CQyMulti& multi, int row, const char* commandLine, const char* data, bool autoLaunch)
{
    QyMultiState& s = *multi.State();
    const QyServiceEntry& entry = g_qyServiceTable[row];
    // The binding is process-wide: a plug-in that another library object started is released
    // before it is unloaded.
    if (QyPlugInBound())
        QyDll().QyMDllDestruct();
    // Cleared before the bind, so that a failed bind leaves no owner. The object that lost its
    // plug-in this way then skips the destruct and unbind in its own CloseService.
    g_serviceOwner = nullptr;
    if (QyBindPlugIn(entry.file) != 0)
        return -1;
    g_serviceOwner = &s;
    QyMService_Struct record{};
    FillRecord(record, entry);
    record.number = entry.family;
    CQyLog::Timed("InitService Name: [%s]", record.name);
    // The record goes both ways: it carries the table row in, and the plug-in's version and
    // largest packet are read from it afterwards.
    int r = QyDll().QyMDllIdentify(&record, CQyLog::Object());
    if (r != 0 || !(record.version >= QYM_PLUGIN_MIN_VERSION)) {
        // The destruct function lives in the plug-in, so it must run before the unbind.
        QyDll().QyMDllDestruct();
        QyUnbindPlugIn();
        g_serviceOwner = nullptr;
        return -1;
    }
    s.maxPacket = record.maxPacket;
    // The buffer holds the largest packet the plug-in announced, and never less than the
    // service's own records need.
    std::lock_guard<std::recursive_mutex> lock(s.receiveMutex);
    // A largest packet of 1400 needs 1404 bytes and keeps the minimum of 2064, while 4000 gives
    // 4004. The receive mutex is held because this can move the buffer.
    s.receiveBuffer.assign(std::max<uint32_t>(QY_RECEIVE_BUFFER, uint32_t(record.maxPacket) + 4u), 0);
    if (autoLaunch || !s.eventExists) {
        s.event.Reset();
        s.eventExists = true;
    }
    // Passed by address so that the plug-in can set it to null, which marks the event as not
    // existing.
    s.eventHandle = &s.rcvEvent;
    const char* text = data ? data : "";
    if (autoLaunch)
        r = QyDll().QyMDllInitAutoLch(text, &record, commandLine ? commandLine : "", &s.eventHandle);
    else
        r = QyDll().QyMDllInitService(text, &record, 0, &s.eventHandle);
    if (s.eventHandle == nullptr)
        s.eventExists = false;
    s.serviceIndex = row;
    return r;
}

int CQyMulti::InitService(int number, const char* data)
{
    // Runs before the range check, so an invalid number also ends the current service.
    CloseService();
    if (number < 1 || number > QyServiceCount())
        return -15;
    return StartService(*this, number - 1, nullptr, data, false);
}

// Picks the service from a command line. The first word beginning with QY, DP or WI is looked for,
// and everything before it is skipped: "/n 5 DPABC 7" gives the code "DPABC". Without such a word
// the code stays "QYONL". An unknown code returns before anything is closed, so the running
// service survives.
int CQyMulti::InitAutoLaunch(const char* commandLine, const char* data, int kind)
{
    const char* text = commandLine ? commandLine : "";
    if (kind == 3 && *text == 0)
        return -33;
    const char* p = text;
    while (*p && IsBlank(*p))
        ++p;
    while (*p && !StartsWith(p, "QY") && !StartsWith(p, "DP") && !StartsWith(p, "WI")) {
        while (*p && !IsBlank(*p))
            ++p;
        while (*p && IsBlank(*p))
            ++p;
    }
    std::string code = "QYONL";
    if (StartsWith(p, "DP") || StartsWith(p, "QY") || StartsWith(p, "WIN")) {
        const char* end = p;
        while (*end && !IsBlank(*end))
            ++end;
        code.assign(p, end);
    }
    CQyLog::Timed("InitAutoLaunch Command Line: [%s]", p);
    CQyLog::Timed("QYElong test %08x %08x", 255u, QYDlong(255));
    CQyLog::Timed("QYEshort test %04x %04x", 255u, unsigned(QYDshort(255)));
    int row = -1;
    if (code.size() <= 29) {
        for (int i = 0; g_qyServiceTable[i].family != -1; ++i) {
            // The kind must match as well, so a name listed under another kind is not taken.
            if (g_qyServiceTable[i].kind == kind && code == g_qyServiceTable[i].name) {
                row = i;
                break;
            }
        }
    }
    if (row < 0)
        return -15;
    // A service still bound is closed first, so that its plug-in is destructed before unloading.
    if (QyPlugInBound())
        CloseService();
    return StartService(*this, row, text, data, true);
}

// A null record is allowed and turns the call into a test for a started service.
int CQyMulti::CurrentService(QyMService_Struct* service)
{
    QyMultiState& s = *m_state;
    if (s.serviceIndex < 0)
        return -1;
    if (service) {
        const QyServiceEntry& row = g_qyServiceTable[s.serviceIndex];
        QyCopyText(service->name, sizeof service->name, row.name);
        service->number = s.serviceIndex + 1;
        service->kind = row.kind;
        service->transport = row.transport;
    }
    return 0;
}

// Safe to repeat, since each step checks or resets its own state. The session and the receive
// thread end while the plug-in is still loaded. A binding owned by another library object is left
// alone.
int CQyMulti::CloseService()
{
    QyMultiState& s = *m_state;
    CloseSession();
    QyStopReceiveThread(s);
    if (QyPlugInBound() && g_serviceOwner == &s) {
        QyDll().QyMDllDestruct();
        QyUnbindPlugIn();
        g_serviceOwner = nullptr;
    }
    s.serviceIndex = -1;
    s.maxPacket = 0;
    if (s.eventExists) {
        CQyLog::Timed("RmRcvEvent: Closing Event Handle");
        s.eventExists = false;
        s.eventHandle = nullptr;
    }
    return 0;
}

// Each figure is read under its own lock, one after another, so together they are not a snapshot
// of a single moment.
int CQyMulti::GetQStatus(QyMStatus_Struct* status)
{
    QyMultiState& s = *m_state;
    if (!status)
        return 0;
    status->receiveQueue = uint32_t(s.receive.Count());
    status->guaranteedWaiting = uint32_t(s.guaranteed.Count());
    {
        std::lock_guard<std::mutex> lock(s.statsMutex);
        status->resent = s.stats.resent;
    }
    status->acksWaiting = uint32_t(s.acks.Count());
    status->partsWaiting = uint32_t(s.parts.Count());
    std::lock_guard<std::mutex> lock(s.historyMutex);
    status->resendHistoryPos = uint32_t(s.resendPos);
    return 0;
}

int CQyMulti::GetStats(QyMStats_Struct* stats)
{
    // Held during the copy so that the counters belong together.
    std::lock_guard<std::mutex> lock(m_state->statsMutex);
    if (stats)
        *stats = m_state->stats;
    return 0;
}

int CQyMulti::ResetStats()
{
    std::lock_guard<std::mutex> lock(m_state->statsMutex);
    m_state->stats = QyMStats_Struct{};
    m_state->deliveryCount = 0;
    m_state->ackCount = 0;
    // The rate divides by the time since this moment, so it must restart along with the byte
    // count.
    m_state->statsReset = CQyClock::RawTime();
    return 0;
}

// The rate uses whole seconds: 3000 bytes after 2500 ms count as 2 seconds and give 12000 bits per
// second.
void QyCountPacket(QyMultiState& s, uint32_t bytes, uint32_t largest)
{
    double now = CQyClock::RawTime();
    std::lock_guard<std::mutex> lock(s.statsMutex);
    s.stats.packets += 1;
    s.stats.bytes += bytes;
    // Whole seconds since the reset; no rate before the first second has passed.
    double seconds = std::floor((now - s.statsReset) / 1000.0);
    s.stats.bitsPerSecond = seconds >= 1.0 ? s.stats.bytes * 8.0 / seconds : 0.0;
    s.stats.longest = std::max(s.stats.longest, largest);
}

extern "C" {
// The wire is little-endian, so these four return their argument on a little-endian machine; a
// big-endian one would need them to swap bytes.
uint16_t QYEshort(uint16_t value)
{
    return value;
}
uint32_t QYElong(uint32_t value)
{
    return value;
}
uint16_t QYDshort(uint16_t value)
{
    return value;
}
uint32_t QYDlong(uint32_t value)
{
    return value;
}
}
