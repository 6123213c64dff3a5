/*
 * Decides what happens to a signal arriving at a locker: refuse it, pass it on inside the same
 * call, or queue it as a callback in the game's frame_callbacks. Queued passes come back through
 * the two free target functions, which turn the stored pointer back into a locker and call the
 * matching step. Level data restore the flags, save data only the counter `added`, which is
 * bookkeeping and decides nothing about passing.
 */
#include "vs_blocks/logic/vs_locker.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/game/igame.h"
#include "vs_blocks/call_targets.h"

namespace vs {

namespace {

locker* as_locker(void* target)
{
    // The pointer must have been stored as a block pointer, since a void pointer converts back
    // correctly only to the type it came from.
    return static_cast<locker*>(static_cast<block*>(target));
}

} // namespace

// The registry restores these codes only onto the three locker types.
void locker_pass_target(void* target)
{
    as_locker(target)->on_input_def();
}

void locker_pass_twice_target(void* target)
{
    as_locker(target)->on_input_def2();
}

// ---- locker ----

locker::~locker()
{
    // Whatever `added` says: it is only a count of queuings, and the queue
    // must not outlive the block.
    withdraw_passes();
    added = 0;
}

serializable_callback locker::pass_callback()
{
    return vs_block_step(this, &locker_pass_target);
}

serializable_callback locker::pass_twice_callback()
{
    return vs_block_step(this, &locker_pass_twice_target);
}

void locker::enumerate_input_pins(input_enumerator each)
{
    each(in, "in");
}

void locker::enumerate_output_pins(output_enumerator each)
{
    each(out, "out");
}

void locker::on_input()
{
    if (is_locked()) {
        on_fail();
        return;
    }
    // Closing comes after the test above, so the signal that shuts the gate still passes itself.
    // With flags 0x06 the first signal makes them 0x07 and is queued; the next one fails.
    if (flags & flag_lock_on_pass)
        set_locked(true);
    if (flags & (flag_deferred | flag_deferred_twice)) {
        add_callback((flags & flag_deferred_twice) != 0);
        return;
    }
    out.signal();
}

void locker::on_input_def()
{
    // withdraw_passes leaves the count alone and a load replaces it, so it may be zero here;
    // decrementing then would wrap to 65535.
    if (added != 0)
        --added;
    out.signal();
}

void locker::on_input_def2()
{
    add_callback(false);
}

bool locker::owner_drops_passes() const
{
    const uobject* owner = parent() ? parent()->owner() : nullptr;
    return owner && owner->is_alive() && (owner->object_flags & object_flag::keep_in_save_base) &&
           !(owner->object_flags & object_flag::clone);
}

void locker::add_callback(bool twice)
{
    // A dropped pass is never signalled, yet a gate that locks on pass has already closed by now.
    if (owner_drops_passes() || !g_game)
        return;
    ++added;
    g_game->frame_callbacks.add(twice ? pass_twice_callback() : pass_callback());
}

void locker::withdraw_passes()
{
    if (!g_game)
        return;
    // The callbacks are built afresh, so removal relies on them matching the queued ones by value.
    g_game->frame_callbacks.remove(pass_callback());
    g_game->frame_callbacks.remove(pass_twice_callback());
}

void locker::unlink()
{
    if (parent() && parent()->touch_depth() != 0)
        return;
    withdraw_passes();
}

bool locker::e_get_active_state(bool& active)
{
    active = !is_locked();
    return true;
}

bool locker::read_flags(u_archive& in, u8& stored)
{
    stored = in.r_bool8(0, "flags");
    if (!in.failed())
        return true;
    rlog("!G script [%s]: damaged locker settings, defaults kept", dbg_script());
    return false;
}

void locker::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    u8 stored = 0;
    if (read_flags(in, stored))
        take_flags(stored);
}

void locker::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_bool8_bits(0, "flags", "bool8", u8(flags & stored_flags));
}

void locker::load_active(u_archive& in, u16 version)
{
    block::load_active(in, version);
    const s32 saved = in.r_s32(0, "added");
    if (in.failed()) {
        rlog("!G script [%s]: damaged locker state, defaults kept", dbg_script());
        return;
    }
    // Out-of-range values wrap instead of failing: 65537 becomes 1, and -1 becomes 65535.
    added = u16(u32(saved) & 0xFFFFu);
}

void locker::save_active(u_archive& out) const
{
    block::save_active(out);
    out.w_s32(0, "added", "s32", s32(added));
}

// ---- locker_ex ----

void locker_ex::enumerate_input_pins(input_enumerator each)
{
    each(lock, "lock");
    each(unlock, "unlock");
    each(in, "in");
}

void locker_ex::enumerate_output_pins(output_enumerator each)
{
    each(out, "out");
    each(out_fail, "out fail");
}

// ---- exposed_locker ----

void exposed_locker::load_dynamic(u_archive& in, u16 version)
{
    // Calls the block's loader, not the locker's, which would apply the flags before the name is
    // known to be readable.
    block::load_dynamic(in, version);
    u8 stored = 0;
    if (!read_flags(in, stored))
        return;
    str_shared read_name = in.r_str(0, "exp_name");
    if (in.failed()) {
        rlog("!G script [%s]: damaged locker name, defaults kept", dbg_script());
        return;
    }
    take_flags(stored);
    name = read_name;
}

void exposed_locker::save_dynamic(u_archive& out) const
{
    locker_ex::save_dynamic(out);
    out.w_str(0, "exp_name", "stringz", name);
}

} // namespace vs
