#pragma once
// The built-in service table: every service the library knows and the plug-in file that gives it.
#include <cstdint>

struct QyServiceEntry {
    int32_t family;      // the plug-in generation the row needs; -1 ends the table
    char name[30];       // service name, or the service code of an auto-launch row
    uint8_t kind;        // 1 two-player link, 2 network, 5 and 6 auto-launch
    uint8_t transport;   // 1 modem, 2 TCP/IP (first generation), 4 IPX, 5 serial, 6 TCP/IP, 7 internet
    char file[20];
};
static_assert(sizeof(QyServiceEntry) == 56);

// The 28 rows and the terminating row.
extern const QyServiceEntry g_qyServiceTable[29];
// The rows before the first row whose family code is not positive.
int QyServiceCount();
