#pragma once
// The text of the game error that a call throws, so that a test compares whole error texts
// in one line; "(no error)" when the call returns normally.
#include "platform/sys/Error.h"

#include <functional>
#include <string>

inline std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CStringError& e) {
        return e.text();
    }
    return "(no error)";
}
