#pragma once
// multi_input<T>: one of a variable number of input pins that a block of
// class T owns, each an object of its own (a vs::input) that knows its
// owner by its class. The owner pointer of a copied object is its source's:
// a block that copies such objects sets the owner again.
//
// Threads: the thread that runs the owner's graph.

#include "vs_blocks/logic/vs_outputs_holder.h"

namespace vs {

template <class T>
class multi_input : public input {
public:
    T* owner() const { return static_cast<T*>(input::owner()); }
    void owner(T* item) { input::owner(item); }
};

} // namespace vs
