#pragma once
// vs::listed_in: the world objects whose listener lists a trigger has
// entered, so that its destructor can withdraw it from each.
//
// Outside lists (an effect's listeners, a zone's triggers) keep plain
// pointers. A trigger normally leaves them in its unlink, but a block can
// be destroyed without one (a graph dropped half-built, a clone thrown
// away), and its destructor cannot walk its target references: the
// reference blocks may already be gone. So the trigger notes each object it
// enters here and the destructor withdraws from those still alive.
//
// Game thread, like the blocks.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"

class uobject;

namespace vs {

class listed_in {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    listed_in() = default;
    // A copy (a clone) has entered nothing.
    listed_in(const listed_in&) {}
    listed_in& operator=(const listed_in&) { return *this; }

    // Notes the object once, however often it was entered; false, with one
    // "!" line, when there is no room: the caller then leaves the object's
    // list again rather than stay in it unguarded.
    bool note(const object_ref& object);
    void forget(const object_ref& object);

    // Calls `withdraw(object)` for every noted object still alive, then
    // forgets them all.
    template <class Withdraw>
    void withdraw_all(Withdraw withdraw)
    {
        for (const object_ref& object : m_objects)
            if (uobject* found = object.get())
                withdraw(*found);
        m_objects.clear(true);
    }

    u32 size() const { return m_objects.size(); }

private:
    u_vector<object_ref> m_objects;
};

} // namespace vs
