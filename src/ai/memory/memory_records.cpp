/*
 * Keeps remembered objects as a felt and a real position with life state and times, and writes
 * them to and reads them from save archives. Filling a record compares the remembered places with
 * where the live object stands and either settles on that place or sets up a motion, which
 * position_at later evaluates for a given time. Entities are saved by id and looked up again on
 * load, while times go through save_time and load_time with the current time. The sound or hit
 * source record, a small option table and a position helper follow the same data.
 */
#include "ai/memory/memory_records.h"

#include <cmath>

#include "ai/memory/object_manager.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace memory_space {

namespace {

constexpr float snap_distance = 0.5f;
constexpr float similar_tolerance = 1.5f;

// Tests each axis on its own and strictly, so the region is a box: offsets of 0.4 on all three
// axes pass for d = 0.5 though the straight distance is about 0.69.
bool within(const _vec3<float>& a, const _vec3<float>& b, float d)
{
    return std::fabs(a.x - b.x) < d && std::fabs(a.y - b.y) < d && std::fabs(a.z - b.z) < d;
}

bool same_place(const uobject& object, const _vec3<float>& p, const _vec3<float>& q)
{
    // The cheap box test runs first; the object's own similar_pos is asked only when that fails.
    return within(p, q, snap_distance) || object.similar_pos(p, q, similar_tolerance);
}

} // namespace

_vec3<float> object_data::position_at(u32 now) const
{
    if (motion_kind == at_real)
        return real_pos;
    if (motion_kind != moving)
        return feel_pos;
    // While the record is moving, ground.x and ground.y hold the start and end times, not a ground
    // place. With start 1000, end 3000 and now 1500, f is 500 / 2000 = 0.25, a quarter of the way
    // from feel_pos to real_pos. Equal times give 1, which avoids a division by zero.
    const u32 start = u32(ground.x), end = u32(ground.y);
    // Signed differences: a time before the start is a negative fraction.
    float f = end == start ? 1.0f : float(s32(now - start)) / float(s32(end - start));
    f = f < 0 ? 0 : (f > 1 ? 1 : f);
    return {feel_pos.x + (real_pos.x - feel_pos.x) * f, feel_pos.y + (real_pos.y - feel_pos.y) * f,
            feel_pos.z + (real_pos.z - feel_pos.z) * f};
}

bool object_data::fill(const gtl::weak_ptr<uobject>& obj, const _vec3<float>* real, const _vec3<float>& feel,
                       u32 motion_time, u32 now)
{
    feel_pos = feel;
    real_pos = real ? *real : feel;
    // Read before life_state is reset below, since a death shows only as a change from alive to
    // dead.
    const u8 old_life = life_state;
    ground.invalidate();
    region = 0xFFFF;
    life_state = undetermined;
    object = obj;
    const uobject* live = obj.get();
    // With the object gone, the record keeps the given positions, an undetermined life state and
    // no region, and no death is reported.
    if (!live)
        return false;
    bool died = false;
    life_state = live->is_alive() ? alive : dead;
    // True only for the fill that first finds a formerly alive object dead; first_time then
    // restarts at the death. The next fill sees dead before and after and returns false.
    if (life_state == dead && old_life == alive) {
        first_time = now;
        died = true;
    }
    const _vec3<float> p = {live->xform.c.x, live->xform.c.y, live->xform.c.z};
    // Both remembered places must match the live position; without a real one the felt place alone
    // decides.
    if (same_place(*live, p, feel) && (!real || same_place(*live, p, *real))) {
        real_pos = p;
        int index = -1;
        (void)live->ground_data_light(ground, index);
        // index starts at -1, so a lookup that sets none leaves 0xFFFF, the no-region value.
        region = index < 0 ? u16(0xFFFF) : u16(index);
        return died;
    }
    // Without a real position x and z stay as felt, and only the height comes from the live
    // object.
    if (!real)
        real_pos.y = p.y;
    if (motion_time == 0xFFFFFFFF) {
        motion_kind = at_real;
    } else if (motion_time == 0) {
        motion_kind = at_feel;
    } else {
        motion_kind = moving;
        // Reuses the ground fields invalidated above as the time span that position_at reads.
        ground.x = s32(now);
        ground.y = s32(now + motion_time);
    }
    return died;
}

void object_data::save_active(u_archive& out, u32 now) const
{
    out.w_vec3f(0, "feel", "vec3f", feel_pos);
    out.w_vec3f(0, "real", "vec3f", real_pos);
    out.w_s32(0, "ground0", "s32", ground.x);
    out.w_s32(0, "ground1", "s32", ground.y);
    out.w_s32(0, "ground2", "s32", ground.cell);
    out.w_u16(0, "obj_reg", "u16", region);
    out.w_u8(0, "obj_alive", "u8", life_state);
    const uobject* live = object.get();
    // An expired reference is written as no_id, which loads as an empty one.
    out.w_u16(0, "obj", "u16", live ? live->id : uobject::no_id);
    save_time(out, "first_time", first_time, now);
    save_time(out, "level_time", level_time, now);
    save_time(out, "valid_time", valid_time, now);
}

void object_data::load_active(u_archive& in, u32 now)
{
    feel_pos = in.r_vec3f(0, "feel");
    real_pos = in.r_vec3f(0, "real");
    ground.x = in.r_s32(0, "ground0");
    ground.y = in.r_s32(0, "ground1");
    ground.cell = in.r_s32(0, "ground2");
    region = in.r_u16(0, "obj_reg");
    life_state = in.r_u8(0, "obj_alive");
    const u16 id = in.r_u16(0, "obj");
    object = id == uobject::no_id ? gtl::weak_ptr<uobject>() : a_find_entity(id);
    first_time = load_time(in, "first_time", now);
    level_time = load_time(in, "level_time", now);
    valid_time = load_time(in, "valid_time", now);
}

void memory_object::save_active(u_archive& out, u32 now) const
{
    object_data::save_active(out, now);
    out.w_u32(0, "owner_mask", "u32", owner_mask);
    out.w_u32(0, "squad_mask", "u32", squad_mask);
    out.w_bool(0, "visual_info", "bool", visual);
    out.w_bool(0, "sound_info", "bool", sound);
    out.w_bool(0, "hit_info", "bool", hit);
}

void memory_object::load_active(u_archive& in, u32 now)
{
    object_data::load_active(in, now);
    owner_mask = in.r_u32(0, "owner_mask");
    squad_mask = in.r_u32(0, "squad_mask");
    visual = in.r_bool(0, "visual_info");
    sound = in.r_bool(0, "sound_info");
    hit = in.r_bool(0, "hit_info");
}

} // namespace memory_space

void initiator_info::load(u_archive& in, u16 version)
{
    (void)version;
    const u32 now = memory_now();
    lock_scope hold(*this);
    const u16 id = in.r_u16(0, "obj");
    object = id == uobject::no_id ? gtl::weak_ptr<uobject>() : a_find_entity(id);
    position = in.r_vec3f(0, "feel_pos");
    source_position = in.r_vec3f(0, "real_pos");
    time = load_time(in, "time", now);
    // Not part of the saved data, so a loaded record starts with no ghost time.
    ghost_time = 0xFFFFFFFF;
}

void initiator_info::save(u_archive& out) const
{
    const u32 now = memory_now();
    lock_scope hold(*this);
    const uobject* live = object.get();
    out.w_u16(0, "obj", "u16", live ? live->id : uobject::no_id);
    out.w_vec3f(0, "feel_pos", "vec3f", position);
    out.w_vec3f(0, "real_pos", "vec3f", source_position);
    save_time(out, "time", time, now);
}

bool option_holder::set(uai::option_ids id, float amount)
{
    for (value& v : values)
        if (v.id == id) {
            v.amount = amount;
            return true;
        }
    // Reached only for an id not yet held, so each id keeps one entry; the result is then
    // push_back's.
    return values.push_back({id, amount});
}

const float* option_holder::find(uai::option_ids id) const
{
    for (const value& v : values)
        if (v.id == id)
            return &v.amount;
    return nullptr;
}

option_holder& options()
{
    // Built on the first call and shared by all callers.
    static option_holder holder;
    return holder;
}

_vec3<float> memory_position(const uobject& object)
{
    return {object.xform.c.x, object.xform.c.y, object.xform.c.z};
}
