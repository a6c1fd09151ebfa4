#pragma once
// The values that pass between the networked plug-in and our DirectPlay-like session layer:
// identifiers, result codes, session descriptions, capabilities and system messages.
#include <cstdint>
#include <cstring>

using DPResult = uint32_t;
using DPID = uint32_t;

constexpr DPResult DP_OK = 0;
constexpr DPResult DPERR_ALREADYINITIALIZED = 0x88770005;
constexpr DPResult DPERR_ACCESSDENIED = 0x8877000a;
constexpr DPResult DPERR_BUFFERTOOSMALL = 0x8877001e;
constexpr DPResult DPERR_CANTCREATEGROUP = 0x88770032;
constexpr DPResult DPERR_CANTCREATEPLAYER = 0x8877003c;
constexpr DPResult DPERR_CANTCREATESESSION = 0x88770046;
constexpr DPResult DPERR_GENERIC = 0x80004005;
constexpr DPResult DPERR_INVALIDPARAMS = 0x80070057;
constexpr DPResult DPERR_INVALIDPLAYER = 0x88770096;
constexpr DPResult DPERR_NOCONNECTION = 0x887700aa;
constexpr DPResult DPERR_OUTOFMEMORY = 0x8007000e;
constexpr DPResult DPERR_NOMESSAGES = 0x887700be;
constexpr DPResult DPERR_NOSESSIONS = 0x887700dc;
constexpr DPResult DPERR_SENDTOOBIG = 0x887700e6;
constexpr DPResult DPERR_TIMEOUT = 0x887700f0;
constexpr DPResult DPERR_UNSUPPORTED = 0x80004001;
constexpr DPResult DPERR_BUSY = 0x8877010e;

constexpr DPID DPID_SYSMSG = 0;  // the sender of system messages
constexpr DPID DPID_ALLPLAYERS = 0;

struct DPGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const DPGuid& o) const = default;
};

// Open flags.
constexpr uint32_t DPOPEN_OPENSESSION = 1;
constexpr uint32_t DPOPEN_CREATESESSION = 2;
// Enumeration flags: sessions that take players, or every session.
constexpr uint32_t DPENUMSESSIONS_AVAILABLE = 1;
constexpr uint32_t DPENUMSESSIONS_ALL = 4;
// Player enumeration of a session other than the open one.
constexpr uint32_t DPENUMPLAYERS_SESSION = 128;
// Send flags.
constexpr uint32_t DPSEND_GUARANTEE = 1;
constexpr uint32_t DPSEND_TRYONCE = 4;
// Receive flags.
constexpr uint32_t DPRECEIVE_ALL = 1;
constexpr uint32_t DPRECEIVE_PEEK = 8;

constexpr int DPSESSIONNAMELEN = 32;
constexpr int DPPASSWORDLEN = 16;
constexpr int DPSHORTNAMELEN = 32;
constexpr int DPLONGNAMELEN = 52;

struct DPSessionDesc {
    uint32_t size = 124;
    DPGuid application;
    uint32_t session = 0;
    uint32_t maxPlayers = 0;
    uint32_t currentPlayers = 0;
    uint32_t flags = 0;
    char sessionName[DPSESSIONNAMELEN] = {};
    char userField[16] = {};
    uint32_t reserved1 = 0;
    char password[DPPASSWORDLEN] = {};
    uint32_t reserved2 = 0;
    uint32_t user1 = 0;
    uint32_t user2 = 0;
    uint32_t user3 = 0;
    uint32_t user4 = 0;
};

struct DPCaps {
    uint32_t size = 36;
    uint32_t flags = 0;  // DPCAPS_GUARANTEE when delivery is verified
    uint32_t maxBufferSize = 0;
    uint32_t maxQueueSize = 0;
    uint32_t maxPlayers = 0;
    uint32_t hundredsOfBaud = 0;
    uint32_t latencyMs = 0;
};
constexpr uint32_t DPCAPS_GUARANTEE = 1;

// System messages (sender DPID_SYSMSG); the first word is the type.
constexpr uint32_t DPSYS_ADDPLAYER = 3;
constexpr uint32_t DPSYS_DELETEPLAYER = 5;
constexpr uint32_t DPSYS_ADDPLAYERTOGROUP = 7;
constexpr uint32_t DPSYS_DELETEGROUP = 32;
constexpr uint32_t DPSYS_DELETEPLAYERFROMGROUP = 33;
constexpr uint32_t DPSYS_SESSIONLOST = 49;
constexpr uint32_t DPSYS_CONNECT = 18507;

constexpr uint32_t DPPLAYERTYPE_PLAYER = 1;
constexpr uint32_t DPPLAYERTYPE_GROUP = 2;

struct DPMsgAddPlayer {
    uint32_t type = DPSYS_ADDPLAYER;
    uint32_t playerType = DPPLAYERTYPE_PLAYER;
    DPID id = 0;
    uint32_t currentPlayers = 0;
    char shortName[DPSHORTNAMELEN] = {};
    char longName[DPLONGNAMELEN] = {};
};
// DPSYS_DELETEPLAYER and DPSYS_DELETEGROUP.
struct DPMsgDeletePlayer {
    uint32_t type = DPSYS_DELETEPLAYER;
    DPID id = 0;
};
// DPSYS_ADDPLAYERTOGROUP and DPSYS_DELETEPLAYERFROMGROUP.
struct DPMsgGroupMember {
    uint32_t type = DPSYS_ADDPLAYERTOGROUP;
    DPID group = 0;
    DPID player = 0;
};
// DPSYS_SESSIONLOST.
struct DPMsgGeneric {
    uint32_t type = 0;
};

// A service provider of the layer.
struct DPProvider {
    DPGuid id;
    const char* name;
};

// Copies a text into a fixed field, cut so that its terminator fits.
inline void DPCopyName(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    if (text != nullptr)
        std::memcpy(field, text, strnlen(text, size - 1));
}
