#pragma once
// The one door through which client and server exchange game messages. Each side owns one
// network object; the server's shares the client's session-library object. Messages leave as
// blocks through the session library and come back, stepped from the owner's loop, as whole
// streams handed to the owner's delivery callback.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "model/core/MSG_net.h"
#include "model/core/MsgObject.h"
#include "netlib/QyPlugin.h"

class CChatMsgStore;

constexpr uint32_t NET_ID_SERVER = 65534;
constexpr uint32_t NET_ID_ALL_CLIENTS = 65533;
constexpr uint32_t NET_ID_NONE = 0xFFFFFFFFu; // a client object before it joins a session

#pragma pack(push, 4)
struct SERVICEINFO {
    char name[256];
    int32_t code;
};
struct SESSIONINFO {
    char name[256];
    char text[256];
    int32_t id;         // the library's session id
    int32_t maxPlayers; // the player limit
    int32_t curPlayers; // the value that follows it: the players in the session
};
struct PLAYERINFO {
    uint32_t id;
    char name[256];
    char text[256]; // "HOST" for the player who created the session
};
#pragma pack(pop)
static_assert(sizeof(SERVICEINFO) == 260);
static_assert(sizeof(SESSIONINFO) == 524);
static_assert(sizeof(PLAYERINFO) == 516);

class CNetPlayerList : public std::list<PLAYERINFO> {
public:
    // The first record with the id, or null.
    PLAYERINFO* FindById(uint32_t id);
    // The first record whose text is "HOST", or null.
    PLAYERINFO* FindHost();
};

// Receives every complete message (the stream lives only for the call).
typedef void (*NetDeliveryCallback)(uint32_t sender, MSG_net& stream, void* context);
// Receives the library's system records.
typedef void (*NetSystemCallback)(uint32_t sender, uint32_t ownId, const QyMServer_Struct& record, void* context);

class CNetObj {
public:
    virtual ~CNetObj() = default;

    // Encodes and sends the message. To the own id it goes straight into the own store (false);
    // otherwise true once its blocks are handed to the library (after waiting, when asked, up to
    // 5000 ms for the library to report them received). False also when the message is too long
    // to be described by blocks.
    virtual bool Send(const CMsgObject& message, uint32_t destination, bool wait) = 0;
    virtual void SetDeliveryCallback(NetDeliveryCallback callback, void* context) = 0;
    virtual void SetSystemCallback(NetSystemCallback callback, void* context) = 0;
    // One step of work (fetch one packet, rebuild one message or deliver one); true when it did
    // some.
    virtual bool Receive() = 0;
    // Holds back (or releases one hold on) the stored messages whose header id is id.
    virtual void LockChainId(uint32_t id, bool lock) = 0;
    virtual bool IsServiceActive() = 0;
    virtual bool IsSessionActive() = 0;
    virtual void EnumServices(std::vector<SERVICEINFO>& services) = 0;
    virtual void EnumSessions(std::vector<SESSIONINFO>& sessions) = 0;
    virtual void EnumPlayers(CNetPlayerList& players) = 0;
    virtual uint32_t GetPlayerCount() = 0;
    virtual uint32_t GetPlayerId() = 0;
    virtual uint32_t GetPlayerLimit() = 0;
    virtual bool SendChat(uint32_t destination, const std::string& text) = 0;
    virtual CChatMsgStore& GetChatStore() = 0;
    virtual bool StartSinglePlayer() = 0;
    virtual bool InitService(int index) = 0;
    virtual bool CreateAndJoin(const std::string& sessionName, const std::string& playerName,
                               const std::string& sessionText) = 0;
    virtual bool OpenAndJoin(const std::string& playerName, int32_t sessionId) = 0;
    virtual void Close() = 0;
    virtual void DeletePlayer(uint32_t id) = 0;
    virtual void StopJoin() = 0;
    virtual void StartReceiveThread() = 0;
    // A line in the shared "NETOBJ.log" (written only when that file exists).
    virtual void WriteLog(const std::string& line) = 0;
};

// The client's object, with a new session-library object (the player limit is 5 for the game).
std::unique_ptr<CNetObj> CreateClientNetObj(const std::string& applicationId, uint32_t playerLimit);
// The server's object (own id 65534), sharing the client object's session-library object.
std::unique_ptr<CNetObj> CreateServerNetObj(CNetObj* clientNetObj);
