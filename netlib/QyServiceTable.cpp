/*
 * Maps service rows to their plug-in files and counts the rows by scanning up to the terminator,
 * so the count follows the table by itself.
 */
#include "netlib/QyServiceTable.h"

// The name alone does not pick a row: QYONL with kind 6 uses QyOnl5.dll, with kind 5 QyOnlGS5.dll.
// Callers number rows by position, so one inserted in the middle shifts those after it.
const QyServiceEntry g_qyServiceTable[29] = {
    {2, "LAN IPX(DX3)", 2, 4, "QyDp25.dll"},
    {7, "LAN IPX(DX5)", 2, 4, "QyDp35.dll"},
    {1, "LAN IPX(DX2)", 2, 4, "QyDp15.dll"},
    {2, "Modem (2 Player)(DX3)", 1, 1, "QyDp25.dll"},
    {7, "Modem (2 Player)(DX5)", 1, 1, "QyDp35.dll"},
    {1, "Modem (2 Player)(DX2)", 1, 1, "QyDp15.dll"},
    {2, "LAN/WAN TCP/IP(DX3)", 2, 6, "QyDp25.dll"},
    {7, "LAN/WAN TCP/IP(DX5)", 2, 6, "QyDp35.dll"},
    {1, "LAN TCP/IP(DX2)", 2, 2, "QyDp15.dll"},
    {2, "Serial (2 Player)(DX3)", 1, 5, "QyDp25.dll"},
    {7, "Serial (2 Player)(DX5)", 1, 5, "QyDp35.dll"},
    {6, "Launch Internet Play", 2, 7, "QyOl5.dll"},
    {2, "DP2AL", 6, 6, "QyDp25.dll"},
    {7, "DP3AL", 6, 6, "QyDp35.dll"},
    {4, "QYONL", 6, 6, "QyOnl5.dll"},
    {4, "QYONLPS", 6, 6, "QyOnl5.dll"},
    {4, "QYSGL", 6, 5, "QySgl5.dll"},
    {1, "WINCS", 6, 4, "QyDp15.dll"},
    {3, "QYKS", 6, 6, "QyKs5.dll"},
    {5, "QYMP", 6, 6, "QyMp5.dll"},
    {5, "QYMPPS", 6, 6, "QyMp5.dll"},
    {1, "WINCS", 5, 4, "QyDp15.dll"},
    {4, "QYONL", 5, 6, "QyOnlGS5.dll"},
    {4, "QYONLPS", 5, 6, "QyOnlGS5.dll"},
    {3, "QYKS", 5, 6, "QyKs5.dll"},
    {5, "QYMP", 5, 6, "QyMp5.dll"},
    {5, "QYMPPS", 5, 6, "QyMp5.dll"},
    {1, "WINPS", 6, 4, "QyDp15.dll"},
    {-1, "", 0, 0, ""},
};

int QyServiceCount()
{
    int n = 0;
    // The row with family -1 must stay last, or this scan runs past the array.
    while (g_qyServiceTable[n].family > 0)
        ++n;
    return n;
}
