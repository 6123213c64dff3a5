#pragma once
// uskeleton::scripted_callback: how an object that runs an animation graph
// hears the graph's signals (the names its states and transitions raise).

class str_shared;

namespace uskeleton {

class scripted_callback {
public:
    virtual ~scripted_callback() = default;
    // A signal of the graph, after the step that raised it, on the thread
    // that updates the skeleton.
    virtual void on_signal(const str_shared& name) = 0;
};

} // namespace uskeleton
