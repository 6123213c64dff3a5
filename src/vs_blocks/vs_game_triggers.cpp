/*
 * Keeps script blocks in the running level's trigger lists and fires them when the level signals
 * them. A constructor stores which list the block belongs to as a pointer to an igame_level
 * member, and join and leave apply that pointer to g_level. The lists hold bare pointers, so
 * membership has to follow the block's life: constructors, level loading and copying add it, and
 * the destructor takes it out. The level-start and next-level kinds settle their membership at the
 * end of load_dynamic, after the base has read its fields, while the other two join as they are
 * built.
 */
#include "vs_blocks/vs_game_triggers.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/level/igame_level.h"

namespace vs {

// Only records the list and the firing rule; the block is in no list until join runs, which each
// kind triggers from its own constructor or from load_dynamic.
level_listed_trigger::level_listed_trigger(trigger_list list, bool fires_when_off)
    : m_list(list), m_fires_when_off(fires_when_off)
{
}

// The list and the firing rule are copied, but the membership is earned anew, because the list
// holds the address of the source and not of the copy.
level_listed_trigger::level_listed_trigger(const level_listed_trigger& other)
    : trigger_abstract(other), ilevel_trigger(other), m_list(other.m_list), m_fires_when_off(other.m_fires_when_off)
{
    // Must come before join: the copied base part may carry the source's set flag, and join would
    // then return true at once without adding the clone.
    registered = false;
    // The clone asks for a place of its own, so with a full list it ends up outside with the flag
    // clear even though its source is listed.
    if (other.registered)
        join();
}

level_listed_trigger::~level_listed_trigger()
{
    // Runs without looking at the flag, since an entry left behind would be a pointer to a
    // destroyed block that the level could still signal.
    leave();
}

// With m_fires_when_off set the state is not asked at all: a level-start trigger that is switched
// off after loading still fires, while an any-input trigger in the same state stays silent.
void level_listed_trigger::signal()
{
    if (m_fires_when_off || is_on())
        trigger_abstract::signal();
}

// Returns whether the block is listed afterwards. A second call is harmless: the set flag ends it
// early with true, so the block never gets two entries through here.
bool level_listed_trigger::join()
{
    // With no level the flag is returned as it stands, which is false for a block that has not
    // joined, and nothing is logged.
    if (!g_level || registered)
        return registered;
    // The parentheses are needed because ->* binds more loosely than a member call. The pointer
    // stored is the ilevel_trigger part of the block, which need not have the address of the whole
    // object.
    if (!(g_level->*m_list).push_back(this)) {
        rlog("! script [%s]: the level's trigger list is full, the trigger is left out", dbg_script());
        return false;
    }
    // Set only after the list has accepted the pointer, so a refused block can try again later.
    registered = true;
    return true;
}

void level_listed_trigger::leave()
{
    // Cleared before the level is checked, so the flag is down even when there is no level and no
    // list to search.
    registered = false;
    if (!g_level)
        return;
    u_vector<ilevel_trigger*>& list = g_level->*m_list;
    // Converted once to the type the list stores, so the comparison is between pointers to the
    // same base part.
    const ilevel_trigger* self = this;
    // Counts down with an unsigned index: the test reads i before the decrement, so three entries
    // are visited as 2, 1, 0, and an empty list ends the loop at once instead of wrapping around.
    for (u32 i = list.size(); i-- > 0;)
        if (list[i] == self) {
            list.erase_fast(i);
            // Stopping at the first match is enough because join never enters a listed block
            // again, and it avoids going on with a list that has just changed.
            return;
        }
}

void level_listed_trigger::rejoin_when_active()
{
    // Leaving first makes a repeated load safe to count on: it removes the old entry and clears
    // the flag, without which join would return early or the block could be entered twice.
    leave();
    // Any state other than state_off counts as active here, so the base fields must have been
    // loaded before this is called.
    if (state != state_off)
        join();
}

// ---- the kinds ----

trigger_level_start::trigger_level_start() : level_listed_trigger(&igame_level::level_start_triggers, true) {}

void trigger_level_start::load_dynamic(u_archive& in, u16 version)
{
    // The base goes first, both because its fields come first in the data and because
    // rejoin_when_active below depends on the state it leaves.
    trigger_abstract::load_dynamic(in, version);
    // Read into a local so that a failed read never reaches flags_bits; of a good value only bit 0
    // is kept, so 3 gives 1 and 2 gives 0.
    const u8 read = in.r_bool8(0, "flags");
    if (in.failed())
        rlog("!G script [%s]: damaged level-start trigger, defaults kept", dbg_script());
    else
        flags_bits = read & 1;
    // Runs after a failed read as well: the block is then listed or not according to the state the
    // base load left.
    rejoin_when_active();
}

void trigger_level_start::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    // Written after the base fields under the same name and in the same order as load_dynamic
    // reads them; the two must change together.
    out.w_bool8_bits(0, "flags", "bool8", flags_bits);
}

trigger_level_next::trigger_level_next() : level_listed_trigger(&igame_level::level_next_triggers, true) {}

void trigger_level_next::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    // Held in a local until the archive is known to be good, so a failed read leaves on_next_level
    // at its earlier value.
    const bool read = in.r_bool(0, "trigger_on_next_level");
    if (in.failed())
        rlog("!G script [%s]: damaged next-level trigger, defaults kept", dbg_script());
    else
        on_next_level = read;
    // Kept outside the branch above, so membership is brought in line with the state whether or
    // not this field could be read.
    rejoin_when_active();
}

void trigger_level_next::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_bool(0, "trigger_on_next_level", "bool", on_next_level);
}

trigger_game_loaded::trigger_game_loaded() : level_listed_trigger(&igame_level::game_loaded_triggers, false)
{
    // Called in the body, when the base part and its list pointer are already built. A full list
    // does not stop the construction; the block simply exists unlisted.
    join();
}

trigger_any_input::trigger_any_input() : level_listed_trigger(&igame_level::any_input_triggers, false)
{
    join();
}

} // namespace vs
