#pragma once
// A screen drawn over a picture of what lay beneath it when it was first shown.
#include "engine/gfx/SurfMoniker.h"
#include "engine/interface/Interface.h"

#include <memory>

class CInterfDialog : public CNetMsgInterface {
public:
    CInterfDialog() = default;
    ~CInterfDialog() override;

    void Draw(Surface* surface) override;
    void Activate(int active, int appSwitch) override;
    // Takes a snapshot of the stack (this dialog on top) as the background; game dialogs take a
    // picture of their own instead.
    virtual void CaptureBackground();

    CSurfMoniker* GetBackground() const { return m_background.get(); }

protected:
    std::unique_ptr<CSurfMoniker> m_background;
};
