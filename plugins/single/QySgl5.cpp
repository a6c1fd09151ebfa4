// The single-player plug-in QySgl5: the loop-back service as it stands. Nothing is lost inside
// one process, so it tells the library that delivery is guaranteed.
#include "plugins/single/QyLoopback.h"

CQyLoopback& QyLoopbackService()
{
    static CQyLoopback service("Q_Ravel", "QySnglDll created", QYM_CAPS_GUARANTEED);
    return service;
}
