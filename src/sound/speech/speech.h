#pragma once
// Speech: what the characters say and when. Here the part the speaking
// characters need of it: the table of speech activities (what a character
// says in danger: reloading, throwing, alarmed ...) with the slot and the
// time each holds, the manager's notice that a character took up a primary
// activity, and the splitting of a character's allowed speech groups. The
// dialogs and the voices that play the activities come with the rest of
// the speech system.
//
// Threads: the game thread (script hooks and the characters' updates).

#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

namespace speech {

// One speech activity: its name, the character's activity slot (0 to 2)
// it takes and how long it holds there.
struct activity {
    str_shared name;
    u32 slot = 0;
    u32 duration_ms = 0;
};

// What the manager asks of a speaking character before it picks a line:
// the kind of the interest it looks at (0 for none), how long its mental
// state has held (ms), its mental state and the one before, its team (0 for
// none) and the activity it is in (empty for none).
struct state {
    int interest_kind = 0;
    u32 mental_age_ms = 0;
    u32 mental = 0;
    u32 prev_mental = 0;
    u32 team = 0;
    str_shared activity;
};

class manager {
public:
    // The activities by id; a level's speech settings fill it.
    u_vector<activity> activities;

    // The activity of that id; null past the table.
    const activity* find(u32 id) const { return id < activities.size() ? &activities[id] : nullptr; }
    // `who` took up activity `id` (interrupting its dialog when
    // `interrupt`). The voices that say it are not built: the manager keeps
    // the last notice.
    void primary_activity(u32 id, const gtl::weak_ptr<uobject>& who, int interrupt);
    u32 last_primary = 0xFFFFFFFFu;
};

// The process's speech manager.
manager& instance();

// A character's speech groups, a few in place.
using groups = u_hvector<str_shared, 3>;

// Splits `text` at `separator` into `out`, each name once (empty pieces
// skipped); `owner` names the character in the log line of a list that
// does not fit. False then, with the groups that fitted.
bool split(char separator, const char* text, groups& out, const char* owner);

} // namespace speech
