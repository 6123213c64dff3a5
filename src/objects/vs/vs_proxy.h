#pragma once
// vs::proxy: the member forwarder of proxy objects and zones. A script
// request made on the holder is executed by its action on each member (or
// each object inside a zone), and every (member, action) pair is recorded,
// so that a zone can withdraw the action from an object that leaves and
// apply it again when the object comes back.
//
//   forwarder.record(member, act);        // after act.execute(member)
//   forwarder.process_undo(leaving);      // withdraws; keeps deactivatable ones
//   forwarder.process_redo(returning);    // applies what is still recorded
//   forwarder.pop_undo(&act);             // forgets the action everywhere
//
// Records hold a weak reference to the object and a plain pointer to the
// action, which belongs to its script graph. Nothing is saved.
//
// A holder that is its own member, holders that list each other, and zones
// whose requests come back to them would pass a request round for ever:
// each forwarding pass holds a `pass`, and a request that reaches a holder
// already forwarding is refused with one "!G" line.
//
// Threads: the game thread (the holder's owner), no lock.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

namespace vs {

class action;

class proxy {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    struct record {
        object_ref object;
        action* act = nullptr;
    };

    // Bit of `flags`: motion requests also play on the holder itself.
    static constexpr u8 flag_self_motion = 1u << 0;

    // One forwarding pass of the holder named `holder`; refused (and
    // logged) when the holder is forwarding already.
    class pass {
    public:
        pass(proxy& owner, const char* holder);
        ~pass();
        pass(const pass&) = delete;
        pass& operator=(const pass&) = delete;
        bool refused() const { return !m_entered; }

    private:
        proxy& m_owner;
        bool m_entered;
    };

    // Records that `act` was executed on `object`; a full list skips it.
    void record_execute(const object_ref& object, action& act);
    // Erases every record of the action, keeping the order of the others.
    void pop_undo(const action* act);
    // execute_detach on the object for each of its records, in order; the
    // records of actions that cannot be deactivated are erased.
    void process_undo(const object_ref& object);
    // execute on the object for each of its records, in order.
    void process_redo(const object_ref& object);

    u_vector<record> undo_list;
    u8 flags = 0;

private:
    bool m_forwarding = false;
};

} // namespace vs
