#pragma once
// A plain element with nothing of its own.
#include "engine/interface/Interface.h"

class CPalCtrlInterf : public CInterface {
public:
    CPalCtrlInterf(CInterface* parent, const RECT* area) : CInterface(parent, area) {}
};
