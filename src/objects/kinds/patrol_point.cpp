/*
 * Maps a patrol point's state names to small numbers and moves its waits and state between memory
 * and the archive. Loading is staged: the base class reads its part, the waits go into locals, the
 * state fills a record of its own, and these members change only once the reads succeeded. Saving
 * writes the same fields in the same order, so a field added on one side needs its twin on the
 * other.
 */
#include "objects/kinds/patrol_point.h"

#include <cstring>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/vs/entity_link_field.h"

namespace {

// The index of `name` in `table`, else patrol_state::none.
template <size_t N>
u8 index_in(const str_shared& name, const char* const (&table)[N], u8 first)
{
    const char* text = name.c_str();
    // A null text skips the loop and falls through to none. The match is exact and case-sensitive;
    // with first 1, "run" at index 3 gives 4.
    for (size_t i = 0; text && i < N; ++i)
        if (std::strcmp(text, table[i]) == 0)
            return u8(first + i);
    return patrol_state::none;
}

} // namespace

u8 patrol_state::bodystate() const
{
    static const char* const names[] = {"stand", "crouch"};
    return index_in(body_state, names, 0);
}

u8 patrol_state::animstate() const
{
    static const char* const names[] = {"free", "alert", "danger"};
    return index_in(anim_state, names, 0);
}

u8 patrol_state::movementtype() const
{
    static const char* const names[] = {"walk_slowly", "walk", "run_slowly", "run", "sprint"};
    return index_in(movement_type, names, 1);
}

bool patrol_state::load(u_archive& in)
{
    // Reads go into a local record that replaces this one after the failure check; reading
    // straight into the members would leave a half-changed state on short data.
    patrol_state read;
    read.body_state = in.r_str(0, "body_state");
    read.anim_state = in.r_str(0, "anim_state");
    read.movement_type = in.r_str(0, "movement_type");
    read.weapon_state = in.r_str(0, "weapon_state");
    read.action = in.r_str(0, "action");
    read.target = vs::read_entity_link(in, "target");
    read.flags = in.r_u32(0, "flags");
    read.anim_state_approach_speed = in.r_fp32(0, "anim_state_approach_speed");
    read.approaching_accel = in.r_fp32(0, "approaching_accel");
    if (in.failed())
        return false;
    *this = read;
    return true;
}

void patrol_state::save(u_archive& out) const
{
    out.w_str(0, "body_state", "stringz", body_state);
    out.w_str(0, "anim_state", "stringz", anim_state);
    out.w_str(0, "movement_type", "stringz", movement_type);
    out.w_str(0, "weapon_state", "stringz", weapon_state);
    out.w_str(0, "action", "stringz", action);
    vs::write_entity_link(out, "target", const_cast<u_link&>(target));
    out.w_u32(0, "flags", "u32", flags);
    out.w_fp32(0, "anim_state_approach_speed", "fp32", anim_state_approach_speed);
    out.w_fp32(0, "approaching_accel", "fp32", approaching_accel);
}

void patrol_point::load_dynamic(u_archive& in, u16 version)
{
    uobject_aipoint::load_dynamic(in, version);
    const u32 min_wait = in.r_u32(0, "min_wait_time");
    const u32 max_wait = in.r_u32(0, "max_wait_time");
    // The waits are checked before the state is read, and a failure in either drops the locals, so
    // waits and state keep their earlier values together.
    if (in.failed() || !state.load(in)) {
        rlog("! patrol point [%s]: damaged waits or state, defaults kept", name().c_str());
        return;
    }
    min_wait_time = min_wait;
    max_wait_time = max_wait;
}

void patrol_point::save_dynamic(u_archive& out)
{
    uobject_aipoint::save_dynamic(out);
    out.w_u32(0, "min_wait_time", "u32", min_wait_time);
    out.w_u32(0, "max_wait_time", "u32", max_wait_time);
    state.save(out);
    // The level data keeps what it was given; the walk needs a sane range.
    if (max_wait_time < min_wait_time)
        max_wait_time = min_wait_time;
}
