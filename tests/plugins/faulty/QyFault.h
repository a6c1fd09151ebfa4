/* The fault-injecting test plug-in QyFault: the loop-back service with the 25 entry points of
 * every plug-in, but it does not guarantee delivery and applies seeded faults to the packets that
 * the library sends through it (its own system notices pass untouched). Tests load it by path
 * and set the faults through the two extra exports below. */
#ifndef QY_FAULT_H
#define QY_FAULT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Probabilities in percent (0 to 100), drawn for each packet from one generator seeded with
 * seed, so that the same seed and the same traffic give the same faults. */
typedef struct QyFaultConfig {
    uint32_t seed;
    uint32_t dropPercent;      /* the packet is not queued */
    uint32_t duplicatePercent; /* a second copy is queued right behind it */
    uint32_t reorderPercent;   /* the packet is held back and queued after the next one */
    uint32_t delayPercent;     /* the packet waits delayMinMs to delayMaxMs on the clock */
    uint32_t delayMinMs;
    uint32_t delayMaxMs;
    uint32_t corruptPercent;   /* one byte of the packet is changed */
    /* The clock of the delays (ms); null: GetTickMs of the plug-in's platform layer. */
    uint32_t (*clock)(void* context);
    void* clockContext;
} QyFaultConfig;

typedef struct QyFaultCounters {
    uint32_t carried;    /* packets that passed the fault stage */
    uint32_t dropped;
    uint32_t duplicated; /* extra copies queued */
    uint32_t reordered;  /* packets held back behind the next one */
    uint32_t delayed;
    uint32_t corrupted;
    uint32_t delivered;  /* packets handed out by QyMDllReceiveAll */
} QyFaultCounters;

/* Sets the faults, reseeds the generator and zeroes the counters; packets already queued or
 * delayed stay. 0, or -15 for a null record, a percentage above 100 or delayMinMs > delayMaxMs.
 * Until it is called nothing is faulted. */
typedef int32_t (*QyFaultConfigure_t)(const QyFaultConfig* config);
/* Copies the counters; 0, or -15 for a null record. */
typedef int32_t (*QyFaultStats_t)(QyFaultCounters* counters);

#ifdef __cplusplus
}
#endif

#endif /* QY_FAULT_H */
