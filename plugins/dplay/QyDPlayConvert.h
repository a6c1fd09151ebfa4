#pragma once
// What the DirectPlay plug-in translates between the session library and the session layer:
// result codes, session records, system messages, application identifiers and the send throttle.
#include "netlib/QyPlugin.h"
#include "platform/dplay/DPlayTypes.h"

#include <cstdint>
#include <string>

// Every layer result passes through here; a result outside the table gives -1.
int32_t QyMapDPResult(DPResult result);

// Session records: DirectPlay counts the host's own "LSVR" player, so its numbers are one more.
void QySessionToDesc(const QyMSession_Struct& session, DPSessionDesc& desc);
void QyDescToSession(const DPSessionDesc& desc, QyMSession_Struct& session);

// A layer system message (sender DPID_SYSMSG) as the library's 100-byte record from 0xfffe. A
// message too short for its type, or of an unlisted type, gives a record of zeros.
void QyConvertSystemMessage(const void* message, uint32_t length, DPID serverPlayer, QyMServer_Struct& record);

// A GUID text of exactly 36 characters, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", all hexadecimal.
bool QyParseGuidText(const std::string& text, DPGuid& guid);
std::string QyGuidText(const DPGuid& guid);

// Milliseconds to wait after a send that left n messages queued of at most maxQueue.
uint32_t QySendThrottleMs(uint32_t n, uint32_t maxQueue);

// The locate chat answer "<text> Cannot Be Found!" from "Server" to the player, cut to fit
// maxLength bytes; returns its length.
uint32_t QyBuildLocateAnswer(uint32_t player, const char* text, uint8_t* packet, uint32_t maxLength);
