#pragma once
// multi_input<T>: one of a variable number of input pins that a block of
// class T owns, each an object of its own that knows its owner. The pin
// calls the object's on_activate; the graph finds the block behind the pin
// by asking the object's dcast_block, which answers with the owner.
//
// The pin is bound to the object it is a member of, so a copied object (a
// list of them growing, a cloned block) calls the copy. The copy keeps the
// owner pointer of its source: a block that copies such objects sets the
// owner again.
//
// Threads: the thread that runs the owner's graph.

#include "vEdiroz/vs/vs_block.h"

namespace vs {

template <class T>
class multi_input : public block {
public:
    pin_input pin{this, on<&multi_input::fire>{}};

    multi_input() = default;
    multi_input(const multi_input& other) = default;

    block* dcast_block() override { return m_owner; }
    virtual void on_activate() = 0;

    T* owner() const { return m_owner; }
    void owner(T* item) { m_owner = item; }

private:
    void fire() { on_activate(); }

    T* m_owner = nullptr;
};

} // namespace vs
