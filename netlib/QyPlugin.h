/* The records, result codes and entry points that pass between the session library QyMultR5 and
 * a service plug-in. Plain C on both sides: a plug-in needs nothing of the library's C++ ABI.
 * Integers are little-endian, texts 8-bit and NUL-terminated inside their fields. */
#ifndef QY_PLUGIN_H
#define QY_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Reserved addresses ---- */
#define QYM_ID_NONE 0x0000u
#define QYM_ID_HOST 0xfffeu      /* the host of the session */
#define QYM_ID_ALL 0xfffdu       /* every player */
#define QYM_ID_LOCATE 0xfffcu    /* the locate service (locate chat only) */

/* ---- Kind words: the first 32-bit word of a message ---- */
#define QYM_KIND_CHAT_FIRST 0xffffffe0u
#define QYM_KIND_CHAT_TEXT 0xffffffe6u   /* -26 */
#define QYM_KIND_LOCATE_CHAT 0xffffffe7u /* -25 */
#define QYM_KIND_TIMESYNC 0xffffffe8u    /* -24 */
#define QYM_KIND_SYSTEM_FIRST 0xffffffe9u

/* ---- System message codes (QyMServer_Struct.code) ---- */
#define QYM_SYS_SESSION_LOST (-1)
#define QYM_SYS_PLAYER_CREATED (-2)
#define QYM_SYS_PLAYER_ADDED_TO_GROUP (-3)
#define QYM_SYS_GROUP_DELETED (-4)
#define QYM_SYS_PLAYER_DELETED (-5)
#define QYM_SYS_PLAYER_REMOVED_FROM_GROUP (-6)
#define QYM_SYS_CONNECTION_MADE (-7)
#define QYM_SYS_GROUP_CREATED (-8)
#define QYM_SYS_DROPPED (-23)
#define QYM_SYS_TIMESYNC (-24)

/* ---- Result codes (numbered like DirectPlay's errors, in their order) ---- */
#define QYM_OK 0
#define QYMERR_GENERIC (-1)
#define QYMERR_ALREADYINITIALIZED (-2)
#define QYMERR_ACCESSDENIED (-3)
#define QYMERR_ACTIVEPLAYERS (-4)
#define QYMERR_BUFFERTOOSMALL (-5)
#define QYMERR_CANTADDPLAYER (-6)
#define QYMERR_CANTCREATEGROUP (-7)
#define QYMERR_CANTCREATEPLAYER (-8)
#define QYMERR_CANTCREATESESSION (-9)
#define QYMERR_CAPSNOTAVAILABLE (-10)
#define QYMERR_EXCEPTION (-11)
#define QYMERR_GENERICFAILURE (-12)
#define QYMERR_INVALIDFLAGS (-13)
#define QYMERR_INVALIDOBJECT (-14)
#define QYMERR_INVALIDPARAMS (-15)
#define QYMERR_INVALIDPLAYER (-17)
#define QYMERR_NOCAPS (-18)
#define QYMERR_NOCONNECTION (-19)
#define QYMERR_NOMEMORY (-20)
#define QYMERR_OUTOFMEMORY (-21)
#define QYMERR_NOMESSAGES (-22)
#define QYMERR_NONAMESERVERFOUND (-23)
#define QYMERR_NOPLAYERS (-24)
#define QYMERR_NOSESSIONS (-25)
#define QYMERR_SENDTOOBIG (-26)
#define QYMERR_TIMEOUT (-27)
#define QYMERR_UNAVAILABLE (-28)
#define QYMERR_UNSUPPORTED (-29)
#define QYMERR_BUSY (-30)
#define QYMERR_USERCANCEL (-31)
#define QYMERR_EMPTYCOMMANDLINE (-33)

#define QYM_AUTOLAUNCH_OK 16
#define QYM_AUTOLAUNCH_PLAYERS 32
#define QYM_AUTOLAUNCH_NOSESSION 48
#define QYM_CREATE_HOST 1
#define QYM_CREATE_JOINED 2

/* ---- Records ---- */
#pragma pack(push, 4)

typedef struct QyMSession_Struct {
    char name[32];
    char type[52];
    int32_t id;
    int32_t maxPlayers;
    int32_t curPlayers;
    char password[16];
    uint32_t user[4];
} QyMSession_Struct;

typedef struct QyMPlayer_Struct {
    uint32_t id;
    char shortName[32];
    char longName[52];
} QyMPlayer_Struct;

typedef struct QyMService_Struct {
    char name[32];
    int32_t number;      /* 1-based row to the caller; the row's family code to a plug-in */
    uint8_t kind;
    uint8_t transport;
    uint16_t reserved1;
    uint16_t maxPacket;  /* filled by QyMDllIdentify */
    uint16_t reserved2;
    double version;      /* filled by QyMDllIdentify; at least 1.2 */
} QyMService_Struct;

typedef struct QyMServer_Struct {
    int32_t code;
    uint32_t player;
    uint32_t group;
    char longName[52];
    char shortName[32];
    uint32_t extra;
} QyMServer_Struct;

typedef struct QyMStatus_Struct {
    uint32_t receiveQueue;
    uint32_t guaranteedWaiting;
    uint32_t resent;
    uint32_t acksWaiting;
    uint32_t partsWaiting;
    uint32_t resendHistoryPos;
} QyMStatus_Struct;

typedef struct QyMStats_Struct {
    double packets;          /* sent and received */
    double bytes;            /* sent and received */
    double bitsPerSecond;    /* bytes x 8 / whole seconds since the reset; 0 in the first second */
    double avgDeliveryMs;
    double maxDeliveryMs;
    double avgAckMs;
    double maxAckMs;
    uint32_t longest;
    uint32_t resentLater;
    uint32_t damaged;
    uint32_t resent;
} QyMStats_Struct;

/* The first bytes of a chat text packet; the text runs on (length = text length + 24). */
typedef struct QyGameChat_Struct {
    int32_t kind;            /* -26 */
    uint32_t advice;
    uint32_t flags;
    uint32_t finalTo;        /* 0 once the host has relayed the packet */
    uint32_t originalFrom;
    char text[4];
} QyGameChat_Struct;

/* Filled by QyMDllGetCaps. */
typedef struct QyMCaps_Struct {
    uint32_t maxPacket;
    uint32_t maxQueue;
    uint32_t flags;          /* bit 0: the service guarantees delivery */
    uint32_t latencyMs;
    uint32_t speedBaud;
} QyMCaps_Struct;

#pragma pack(pop)

#define QYM_CAPS_GUARANTEED 1u
#define QYM_PLUGIN_MIN_VERSION 1.2

/* The log object the library hands to QyMDllIdentify: the plug-in writes its lines through it.
 * Timed writes the timestamped form, Plain the plain one. */
typedef struct QyLogObject {
    void* context;
    void (*Timed)(void* context, const char* text);
    void (*Plain)(void* context, const char* text);
} QyLogObject;

/* The library's receive event: a plug-in signals it whenever a packet becomes available. The
 * start functions get the address of the library's pointer to it; a plug-in that will never
 * signal sets that pointer to NULL. */
typedef struct QyRcvEvent {
    void* context;
    void (*Signal)(void* context);
} QyRcvEvent;

/* Enumeration callbacks: records live only for the call. A result of 0 stops a walk. */
typedef int32_t (*QySessionCallback)(QyMSession_Struct* session, void* context, uint32_t user);
typedef int32_t (*QyPlayerCallback)(QyMPlayer_Struct* player, void* context, uint32_t user);

/* ---- The 25 entry points, in the order the library looks them up ---- */
typedef int32_t (*QyMDllIdentify_t)(QyMService_Struct* service, QyLogObject* log);
typedef int32_t (*QyMDllInitService_t)(const char* data, QyMService_Struct* service, int32_t reserved,
                                       QyRcvEvent** event);
typedef int32_t (*QyMDllInitAutoLch_t)(const char* data, QyMService_Struct* service,
                                       const char* commandLine, QyRcvEvent** event);
typedef int32_t (*QyMDllDestruct_t)(void);
typedef int32_t (*QyMDllCloseSession_t)(void);
typedef int32_t (*QyMDllEnumSessions_t)(QySessionCallback callback, void* context, uint32_t user);
typedef int32_t (*QyMDllNew_t)(QyMSession_Struct* session);
typedef int32_t (*QyMDllOpen_t)(QyMSession_Struct* session);
typedef int32_t (*QyMDllJoin_t)(uint32_t* id, const char* shortName, const char* longName);
typedef int32_t (*QyMDllEnumPlayers_t)(int32_t sessionId, QyPlayerCallback callback, void* context,
                                       uint32_t user);
typedef int32_t (*QyMDllSend_t)(uint32_t from, uint32_t to, const void* data, uint32_t length,
                                int32_t guaranteed);
typedef int32_t (*QyMDllReceiveAll_t)(uint32_t* from, uint32_t* to, void* buffer, uint32_t* length);
typedef int32_t (*QyMDllGetCaps_t)(QyMCaps_Struct* caps);
typedef int32_t (*QyMDllDeletePlayer_t)(uint32_t id);
typedef int32_t (*QyMDllNewGroup_t)(uint32_t* id, const char* shortName, const char* longName);
typedef int32_t (*QyMDllDeleteGroup_t)(uint32_t group);
typedef int32_t (*QyMDllJoinGroup_t)(uint32_t group, uint32_t player);
typedef int32_t (*QyMDllQuitGroup_t)(uint32_t group, uint32_t player);
typedef int32_t (*QyMDllEnumGroups_t)(int32_t sessionId, QyPlayerCallback callback, void* context,
                                      uint32_t user);
typedef int32_t (*QyMDllEnumGroupPlayers_t)(uint32_t group, QyPlayerCallback callback, void* context,
                                            uint32_t user);
typedef int32_t (*QyMDllStopJoin_t)(void);
typedef int32_t (*QyMDllGetPlayerDataGT_t)(uint32_t id, const char* tag, void* buffer, uint32_t* length);
typedef int32_t (*QyMDllLocateExChat_t)(uint32_t id, const char* text);
typedef int32_t (*QyMDllSetPlayerDataGT_t)(uint32_t id, const char* tag, const void* data,
                                           uint32_t length);
typedef int32_t (*QyMDllCurrentSession_t)(QyMSession_Struct* session);

/* X(name) for each entry point in look-up order; the exported symbol is the name itself and its
 * pointer type is name##_t. */
#define QYM_DLL_ENTRY_POINTS(X) \
    X(QyMDllIdentify)           \
    X(QyMDllInitService)        \
    X(QyMDllInitAutoLch)        \
    X(QyMDllDestruct)           \
    X(QyMDllCloseSession)       \
    X(QyMDllEnumSessions)       \
    X(QyMDllNew)                \
    X(QyMDllOpen)               \
    X(QyMDllJoin)               \
    X(QyMDllEnumPlayers)        \
    X(QyMDllSend)               \
    X(QyMDllReceiveAll)         \
    X(QyMDllGetCaps)            \
    X(QyMDllDeletePlayer)       \
    X(QyMDllNewGroup)           \
    X(QyMDllDeleteGroup)        \
    X(QyMDllJoinGroup)          \
    X(QyMDllQuitGroup)          \
    X(QyMDllEnumGroups)         \
    X(QyMDllEnumGroupPlayers)   \
    X(QyMDllStopJoin)           \
    X(QyMDllGetPlayerDataGT)    \
    X(QyMDllLocateExChat)       \
    X(QyMDllSetPlayerDataGT)    \
    X(QyMDllCurrentSession)

#define QYM_DLL_ENTRY_COUNT 25

/* A plug-in defines its entry points with this, e.g. QYM_PLUGIN_EXPORT int32_t QyMDllDestruct(void). */
#if defined(__GNUC__)
#define QYM_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define QYM_PLUGIN_EXPORT
#endif

#ifdef __cplusplus
} /* extern "C" */

#include <cstddef>

static_assert(sizeof(QyMSession_Struct) == 128);
static_assert(offsetof(QyMSession_Struct, type) == 32);
static_assert(offsetof(QyMSession_Struct, id) == 84);
static_assert(offsetof(QyMSession_Struct, maxPlayers) == 88);
static_assert(offsetof(QyMSession_Struct, curPlayers) == 92);
static_assert(offsetof(QyMSession_Struct, password) == 96);
static_assert(offsetof(QyMSession_Struct, user) == 112);
static_assert(sizeof(QyMPlayer_Struct) == 88);
static_assert(offsetof(QyMPlayer_Struct, shortName) == 4);
static_assert(offsetof(QyMPlayer_Struct, longName) == 36);
static_assert(sizeof(QyMService_Struct) == 52);
static_assert(offsetof(QyMService_Struct, number) == 32);
static_assert(offsetof(QyMService_Struct, kind) == 36);
static_assert(offsetof(QyMService_Struct, transport) == 37);
static_assert(offsetof(QyMService_Struct, maxPacket) == 40);
static_assert(offsetof(QyMService_Struct, version) == 44);
static_assert(sizeof(QyMServer_Struct) == 100);
static_assert(offsetof(QyMServer_Struct, group) == 8);
static_assert(offsetof(QyMServer_Struct, longName) == 12);
static_assert(offsetof(QyMServer_Struct, shortName) == 64);
static_assert(offsetof(QyMServer_Struct, extra) == 96);
static_assert(sizeof(QyMStatus_Struct) == 24);
static_assert(sizeof(QyMStats_Struct) == 72);
static_assert(offsetof(QyMStats_Struct, longest) == 56);
static_assert(offsetof(QyMStats_Struct, resent) == 68);
static_assert(offsetof(QyGameChat_Struct, finalTo) == 12);
static_assert(offsetof(QyGameChat_Struct, originalFrom) == 16);
static_assert(offsetof(QyGameChat_Struct, text) == 20);
static_assert(sizeof(QyGameChat_Struct) == 24);
static_assert(sizeof(QyMCaps_Struct) == 20);
#endif

#endif /* QY_PLUGIN_H */
