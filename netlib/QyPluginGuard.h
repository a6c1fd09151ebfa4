#pragma once
// For the C++ side of a plug-in: runs an entry point's body so that no exception crosses the C
// boundary to the session library; a failure becomes the interface's result code.
#include "netlib/QyPlugin.h"

#include <cstdint>
#include <new>

template <typename Body>
int32_t QyPluginGuarded(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return QYMERR_OUTOFMEMORY;
    } catch (...) {
        return QYMERR_EXCEPTION;
    }
}
