#pragma once
// ccamera_base: a view camera of a player or NPC body, as the menus see it.
// The cameras fill in their limits, inertia and updates; here is what the
// menu-mode input calls to turn a body's head with the mouse.
//
// Threads: the thread that updates the body's cameras (the main thread for
// the menus).

class ccamera_base {
public:
    virtual ~ccamera_base() = default;
    // Moves `angle` by the caller's pending `delta` against the reference
    // angle, scaled by `factor`; the cameras decide the limits.
    virtual void update_pitch(float& angle, float& delta, float reference, float factor)
    {
        (void)angle, (void)delta, (void)reference, (void)factor;
    }
    virtual void update_yaw(float& angle, float& delta, float reference, float factor)
    {
        (void)angle, (void)delta, (void)reference, (void)factor;
    }
};
