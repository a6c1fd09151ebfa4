#pragma once
// The library's own parts, shared between its source files.
#include "netlib/QyMultiState.h"

#include <cstdint>

// Packets (send path, arrival, acknowledgements, resends)
uint16_t QyNextSequence(QyMultiState& s);
void QyReceiveData(CQyMulti& multi, uint8_t* packet, uint32_t length, uint32_t from, uint32_t to);
void QyProcessAck(CQyMulti& multi, uint32_t word, uint32_t from);
// Forgets the waiting packets to a player that no longer exists.
void QyForgetPeer(QyMultiState& s, uint32_t peer);

// Receive queue and system records
void QyQueueMessage(QyMultiState& s, const uint8_t* data, uint32_t length, uint32_t from, uint32_t to,
                    uint32_t priority, int32_t time);
void QyDeliverSystem(CQyMulti& multi, const void* record, uint32_t length, uint32_t from, uint32_t to);
// A complete user message: chat relay and filter, then the receive queue.
void QyDeliverUser(CQyMulti& multi, uint8_t* message, uint32_t length, uint32_t from, uint32_t to,
                   uint32_t priority, int32_t time);
// Prepares an outgoing chat packet for relaying (may change the sender or the addressee).
void QyPrepareChat(CQyMulti& multi, uint8_t* message, uint32_t length, uint32_t& from, uint32_t& to);
void QyStopReceiveThread(QyMultiState& s);

// Heartbeat
void QyHBCheck(CQyMulti& multi);
void QyHeartbeatHeard(CQyMulti& multi, uint32_t from);

// Statistics: one packet of the given size; largest is compared with the longest length.
void QyCountPacket(QyMultiState& s, uint32_t bytes, uint32_t largest);

// Signed difference of two library times, so that comparisons survive the wrap.
inline int32_t QyTimeDiff(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Copies a text into a fixed field, cut to the field and NUL-terminated.
void QyCopyText(char* field, size_t size, const char* text);
