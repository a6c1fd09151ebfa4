#pragma once
// The datagrams of the session layer. Every datagram is a 24-byte header and a payload whose
// size the header names and whose kind fixes it; all integers little-endian.
#include "platform/dplay/DPlayTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t DPW_MAGIC = 0x31504451;  // "QDP1"
constexpr size_t DPW_HEADER = 28;
// The largest user message: a session-library packet carrying a whole game block; with our header,
// UDP's and IPv6's it stays within the 1280 bytes that every IPv6 path (and so every usual IPv4
// one) carries.
constexpr uint32_t DPW_MAX_PAYLOAD = 1200;
constexpr size_t DPW_MAX_DATAGRAM = DPW_HEADER + DPW_MAX_PAYLOAD;

enum DPWKind : uint8_t {
    DPW_ENUM_REQUEST = 1,
    DPW_ENUM_REPLY = 2,
    DPW_JOIN_REQUEST = 3,
    DPW_JOIN_REPLY = 4,
    DPW_ACK = 5,
    DPW_DATA = 6,
    DPW_CONTROL = 7,
    DPW_PING = 8,
    DPW_LEAVE = 9,
    DPW_SESSION_END = 10,
};

constexpr uint8_t DPW_FLAG_RELIABLE = 1;

struct DPWHeader {
    uint32_t magic = DPW_MAGIC;
    uint8_t kind = 0;
    uint8_t flags = 0;
    uint16_t length = 0;  // payload bytes
    uint32_t session = 0;
    uint32_t seq = 0;     // reliable sequence number, or the acknowledged one in an ACK
    DPID from = 0;
    DPID to = 0;
    uint32_t checksum = 0;  // of the whole datagram with this field 0
};

// A session as a host announces it.
struct DPWSessionInfo {
    DPGuid application;
    uint32_t session = 0;
    uint32_t maxPlayers = 0;
    uint32_t currentPlayers = 0;
    uint32_t flags = 0;  // DPWS_ACCEPTING, DPWS_PASSWORD
    uint32_t user[4] = {};
    char name[DPSESSIONNAMELEN] = {};
};
constexpr uint32_t DPWS_ACCEPTING = 1;
constexpr uint32_t DPWS_PASSWORD = 2;

struct DPWEnumRequest {
    DPGuid application;
    uint32_t flags = 0;
};

struct DPWJoinRequest {
    DPGuid application;
    char password[DPPASSWORDLEN] = {};
    uint32_t nonce = 0;
};

struct DPWJoinReply {
    uint32_t result = 0;
    uint32_t nonce = 0;
    DPWSessionInfo info;
};

// Control operations travel on the reliable stream in one fixed record.
enum DPWOp : uint32_t {
    DPWOP_REQ_CREATE = 1,     // a: player type; names
    DPWOP_REQ_DESTROY = 2,    // a: id
    DPWOP_REQ_ADDMEMBER = 3,  // a: group, b: player
    DPWOP_REQ_DELMEMBER = 4,
    DPWOP_REPLY = 10,         // request, result, a: new id
    DPWOP_NOTE_CREATED = 20,  // a: id, type, b: 1 when the player belongs to the addressee, notify, names
    DPWOP_NOTE_DELETED = 21,  // a: id, type, notify
    DPWOP_NOTE_MEMBER_ADD = 22,  // a: group, b: player, notify
    DPWOP_NOTE_MEMBER_DEL = 23,
    DPWOP_SNAPSHOT_END = 24,
};

struct DPWControl {
    uint32_t op = 0;
    uint32_t request = 0;
    uint32_t result = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t type = 0;
    uint32_t notify = 0;
    uint32_t currentPlayers = 0;
    char shortName[DPSHORTNAMELEN] = {};
    char longName[DPLONGNAMELEN] = {};
};

// Payload sizes on the wire; a datagram of another size for its kind is dropped.
constexpr size_t DPW_GUID_SIZE = 16;
constexpr size_t DPW_SESSION_INFO_SIZE = 16 + 5 * 4 + 16 + DPSESSIONNAMELEN;  // 84
constexpr size_t DPW_ENUM_REQUEST_SIZE = 20;
constexpr size_t DPW_JOIN_REQUEST_SIZE = 16 + DPPASSWORDLEN + 4;  // 36
constexpr size_t DPW_JOIN_REPLY_SIZE = 8 + DPW_SESSION_INFO_SIZE;  // 92
constexpr size_t DPW_CONTROL_SIZE = 8 * 4 + DPSHORTNAMELEN + DPLONGNAMELEN;  // 116

// Encoders append the little-endian form to out; decoders read exactly their size from p.
void DPWPutHeader(std::vector<uint8_t>& out, const DPWHeader& h);
bool DPWGetHeader(const uint8_t* p, size_t size, DPWHeader& h);
// The checksum of a whole datagram (its checksum field counted as 0), and writing it in place.
uint32_t DPWChecksum(const uint8_t* datagram, size_t size);
void DPWSeal(std::vector<uint8_t>& datagram);
void DPWPutSessionInfo(std::vector<uint8_t>& out, const DPWSessionInfo& s);
DPWSessionInfo DPWGetSessionInfo(const uint8_t* p);
void DPWPutEnumRequest(std::vector<uint8_t>& out, const DPWEnumRequest& r);
DPWEnumRequest DPWGetEnumRequest(const uint8_t* p);
void DPWPutJoinRequest(std::vector<uint8_t>& out, const DPWJoinRequest& r);
DPWJoinRequest DPWGetJoinRequest(const uint8_t* p);
void DPWPutJoinReply(std::vector<uint8_t>& out, const DPWJoinReply& r);
DPWJoinReply DPWGetJoinReply(const uint8_t* p);
void DPWPutControl(std::vector<uint8_t>& out, const DPWControl& c);
DPWControl DPWGetControl(const uint8_t* p);

// The payload size a kind requires, or -1 for a kind of variable size (data) or an unknown kind.
int DPWFixedPayload(uint8_t kind);
bool DPWKnownKind(uint8_t kind);
