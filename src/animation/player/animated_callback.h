#pragma once
// uskeleton::animated_callback: how an animated object hears the time tags
// of the motions it plays.

namespace uskeleton {

struct time_tag;

class animated_callback {
public:
    virtual ~animated_callback() = default;
    // A motion passed a time tag: the tag, the play time it stands at and
    // the lateness (how far past it the motion's time was when it fired),
    // in seconds. Called after the player's track update, in firing order.
    virtual void on_event(const time_tag& tag, float time, float late) = 0;
};

} // namespace uskeleton
