#pragma once
// An animation client: something that draws a frame whenever the animation clock says one is
// due (the iso-map scene, colony animations, animated screens).

class Surface;

class CAnim {
public:
    virtual ~CAnim() = default;
    // For the client's own use; the engine never asks it.
    virtual bool IsFrameDue() = 0;
    // Called on every pump with the surface to draw on (null while the application is in the
    // background) and whether the clock's next frame is due.
    virtual void AnimFrame(Surface* surface, bool due) = 0;
};
