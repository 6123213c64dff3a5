#pragma once
// vs::dialog_ref: the face of a block that starts a dialog (the dialog-start
// trigger of the player blocks), as the references that name the dialog's
// actors see it (block::dcast_dialog_ref). Game thread.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

namespace vs {

class dialog_ref {
public:
    virtual ~dialog_ref() = default;

    // The name of the block's dialog.
    virtual str_shared dialog_name() const = 0;
    // The dialog of that name while it plays: its number of roles (0 while
    // it does not play) and the actor of a role below that count, empty
    // for a role nobody plays.
    virtual u32 active_roles_count() const = 0;
    virtual gtl::weak_ptr<uobject> active_actor(u32 role) const = 0;
};

} // namespace vs
