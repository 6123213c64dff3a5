#pragma once
// itrigger_librarian_state: what a visual-script trigger implements to hear
// the librarian's state changes. The trigger joins the brain's listener
// vector (librarian_brain_unit::add_listener) and leaves it
// (remove_listener, the last entry moved into its place); the brain calls
// on_event on its own thread, synchronously, once per change.

#include "game/monsters/librarian/librarian_brain_unit.h"

namespace vs {

class itrigger_librarian_state {
public:
    virtual void on_event(librarian_brain_unit::e_librarian_states state) = 0;

protected:
    ~itrigger_librarian_state() = default;
};

} // namespace vs
