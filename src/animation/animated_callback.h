#pragma once
// uskeleton::animated_callback: how an animated object hears the time tags
// of the motions it plays.

namespace uskeleton {

struct time_tag;

class animated_callback {
public:
    virtual ~animated_callback() = default;
    // A motion passed a time tag.
    virtual void on_event(const time_tag& tag, float time, float weight) = 0;
};

} // namespace uskeleton
