/* A scriptable service plug-in for the session library's tests: it records every packet the
 * library sends, hands out packets the test injects, and answers time requests as a host would.
 * The test program links it; the library loads the same file by name, so both see one state. */
#ifndef QY_NET_FAKE_H
#define QY_NET_FAKE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QyFakeSetup {
    uint16_t maxPacket;      /* announced by QyMDllIdentify */
    double version;          /* announced by QyMDllIdentify */
    uint32_t capsFlags;      /* bit 0: the service guarantees delivery */
    int32_t newResult;       /* QyMDllNew: 1 host, 2 joined */
    int32_t timeReply;       /* 1: a time request to the host is answered at once */
    int32_t hostTime;        /* the host time of those answers */
    uint32_t firstPlayerId;  /* ids given by QyMDllJoin count up from here */
    int32_t lieAboutLength;  /* 1: QyMDllReceiveAll reports more bytes than the buffer holds */
    int32_t nullEvent;       /* 1: the start functions set the event pointer to null */
} QyFakeSetup;

typedef struct QyFakeCounters {
    int32_t identify, destruct, closeSession, deletePlayer, stopJoin;
    uint32_t lastDeleted;
    char lastOpenPassword[16];
} QyFakeCounters;

/* Forgets every packet and player and sets the defaults: packet size 2048, version 1.2, no
 * guarantee, New 1, time replies on with host time 0, ids from 1. */
void QyFakeReset(void);
QyFakeSetup* QyFakeSettings(void);
QyFakeCounters* QyFakeCounts(void);
/* The packets the library sent, oldest first. */
int QyFakeSentCount(void);
/* Copies sent packet i; its length, or -1. */
int QyFakeSent(int index, uint32_t* from, uint32_t* to, uint8_t* data, uint32_t size);
void QyFakeClearSent(void);
/* Queues a packet for QyMDllReceiveAll and signals the library's event. */
void QyFakeInject(uint32_t from, uint32_t to, const void* data, uint32_t length);
int QyFakeInboxCount(void);
/* Adds a player to the lists the enumerations report. */
void QyFakeAddPlayer(uint32_t id, const char* shortName);

#ifdef __cplusplus
}
#endif

#endif
