// What the rest of the system asks of the visual memory: the masks of an
// object's record, the snapshot's feel tests, the grade of a value and the
// threat confirmation. The list queries take the list's lock (the squad
// mates' jobs write the lists meanwhile); threat() expects it held.

#include <algorithm>
#include <cmath>

#include "ai/memory/memory_manager.h"
#include "ai/memory/vision_schedule.h"
#include "ai/memory/visual_memory.h"
#include "objects/base/uobject.h"

namespace {

// The record's three masks under the list's lock; false without a record.
bool record_masks(const visual_memory_manager::list* list, const gtl::weak_ptr<uobject>& object,
                  memory_space::visible_object& out)
{
    // With no list or an empty object the lock is left alone, and the callers turn the false into
    // 0 or false.
    if (!list || !object.get())
        return false;
    threading::scoped_lock hold(list->lock);
    for (const memory_space::visible_object& r : *list)
        if (r.object == object) {
            // The whole record is copied so that the caller reads its masks after the lock is
            // released, all of them from one moment even while squad mates write.
            out = r;
            return true;
        }
    return false;
}

// Reads the snapshot instead of the squad's lists, so the answer is this member's own. The bit
// counts in the first test; the time test after it is the same for los and visible.
bool feel_test(const visual_memory_manager& memory, const gtl::weak_ptr<uobject>& object, u32 t, u32 bit)
{
    feel::vision::item it;
    if (!object.get() || !memory.snapshot_item(object.get(), it))
        return false;
    if (it.has(visual_memory_manager::main_channel, bit))
        return true;
    // The sum is taken in 64 bits, since a large t would wrap in 32: time 1000 with t 0xFFFFFFFF
    // would become 999 and the item would look long past. With time 1000 and t 500 the answer
    // stays true up to and including 1500.
    return u64(it.time) + t >= memory_now();
}

bool normalise(_vec3<float>& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated comparison so that a NaN length is refused along with zero. On false
    // the vector is left as it was.
    if (!(l > 0))
        return false;
    v = {v.x / l, v.y / l, v.z / l};
    return true;
}

} // namespace

u32 visual_memory_manager::los(const gtl::weak_ptr<uobject>& object) const
{
    memory_space::visible_object r;
    // Unlike the queries below, this one does not ask for the member's bit in squad_mask.
    return record_masks(visibles, object, r) ? r.los_mask & member_mask : 0;
}

u32 visual_memory_manager::visible(const gtl::weak_ptr<uobject>& object) const
{
    memory_space::visible_object r;
    // The record is shared by the squad, so it can exist because of a mate. Without this member's
    // squad bit its visible bit is not consulted.
    if (!record_masks(visibles, object, r) || (r.squad_mask & member_mask) == 0)
        return 0;
    return r.visible_mask & member_mask;
}

u32 visual_memory_manager::visible_strict(const gtl::weak_ptr<uobject>& object) const
{
    memory_space::visible_object r;
    if (!record_masks(visibles, object, r) || (r.squad_mask & member_mask) == 0)
        return 0;
    return r.strictly_visible_mask & member_mask;
}

bool visual_memory_manager::visible(const gtl::weak_ptr<uobject>& object, u32& los_out, u32& visible_out,
                                    u32& strict_out) const
{
    memory_space::visible_object r;
    // On false the three outputs keep what the caller had in them, so they may be read after a
    // true result only.
    if (!record_masks(visibles, object, r) || (r.squad_mask & member_mask) == 0)
        return false;
    los_out = r.los_mask & member_mask;
    visible_out = r.visible_mask & member_mask;
    strict_out = r.strictly_visible_mask & member_mask;
    return true;
}

bool visual_memory_manager::los_feel(const gtl::weak_ptr<uobject>& object, u32 t) const
{
    return feel_test(*this, object, t, feel::vision::los);
}

bool visual_memory_manager::visible_feel(const gtl::weak_ptr<uobject>& object, u32 t) const
{
    return feel_test(*this, object, t, feel::vision::visible);
}

int visual_memory_manager::border_type(const gtl::weak_ptr<uobject>& object,
                                       const memory_space::visible_data* data) const
{
    float v = 0;
    // The member's own value decides whenever there is one, and `data` is then ignored. The levels
    // are tested from the highest down, so a value that passes several gets the highest grade; 3
    // is not given here.
    if (object.get() && value(object.get(), main_channel, v)) {
        if (v >= visible_level(parameters))
            return 4;
        if (v >= light_alert_level(parameters))
            return 2;
        return v >= threat_level(parameters) ? 1 : 0;
    }
    return data && (data->visible_mask & member_mask) != 0 ? 1 : 0;
}

bool visual_memory_manager::valid_threat(const memory_space::object_data& data) const
{
    const uobject* self = owner();
    if (!self || !threats)
        return false;
    const u32 now = memory_now();
    const _vec3<float> from = memory_position(*self);
    const _vec3<float> p = data.position_at(now);
    _vec3<float> d = {p.x - from.x, p.y - from.y, p.z - from.z};
    // Data placed exactly at the owner has no direction. No threat can then match and the answer
    // is false.
    const bool has_direction = normalise(d);
    // Taken here, so unlike threat() this is called without the list's lock held by the caller.
    threading::scoped_lock hold(threats->lock);
    for (const memory_space::visible_object& r : *threats) {
        if ((r.squad_mask & member_mask) == 0 || r.object.get() == self)
            continue;
        const _vec3<float> q = r.position_at(now);
        _vec3<float> e = {q.x - from.x, q.y - from.y, q.z - from.z};
        if (!has_direction || !normalise(e))
            continue;
        // Both vectors are unit length, so the product is the cosine of the angle between them,
        // and 0.9659258 is cos 15 degrees. Distance plays no part: with the data straight ahead at
        // (0, 0, 10), a threat at (2, 0, 10) gives 0.981 and confirms it, one at (3, 0, 10) gives
        // 0.958 and does not.
        if (d.x * e.x + d.y * e.y + d.z * e.z >= 0.9659258f)
            return true;
    }
    return false;
}

void visual_memory_manager::clear_lists()
{
    memory_space::clear_list(visibles);
    memory_space::clear_list(threats);
}

u32 visual_memory_manager::ghost_time(const gtl::weak_ptr<uobject>& object) const
{
    feel::vision::item it;
    if (!object.get() || !snapshot_item(object.get(), it) || !(it.flags & feel::vision::flag_alt_on))
        return 0;
    const u32 now = memory_now();
    // Compared before subtracting, as the unsigned difference would wrap to a huge time once
    // alt_time has passed.
    return it.alt_time > now ? it.alt_time - now : 0;
}

_vec3<float> visual_memory_manager::ghost_pos(const gtl::weak_ptr<uobject>& object) const
{
    feel::vision::item it;
    // The channel's flag alone decides here, not alt_time, so a position can still come back when
    // ghost_time already answers 0.
    if (!object.get() || !snapshot_item(object.get(), it) || !(it.flags & feel::vision::flag_alt_on))
        return v3f_max;
    return it.alt_pos;
}

namespace {

bool wanted_relation(const uobject& self, const uobject& other, int friend_type)
{
    if (friend_type == 2)
        return self.is_friend(&other);
    if (friend_type == 1)
        return self.is_enemy(&other);
    return true;
}

} // namespace

bool visual_memory_manager::find_ntd_enemy(const _vec3<float>& eye, const _vec3<float>& aim, float limit,
                                           gtl::weak_ptr<uobject>& out_object, _vec3<float>& out_point,
                                           float& out_score, int friend_type) const
{
    // Cleared first because the result is read from it at the end. out_point and out_score are
    // written only with a winner.
    out_object = nullptr;
    const uobject* self = owner();
    if (!self)
        return false;
    const float head = vision_schedule::auto_aim_head(), half_fov = parameters.fov * 0.5f;
    float best = limit;
    threading::scoped_lock hold(m_snapshot_lock);
    for (const feel::vision::item& it : m_item_snapshot) {
        const uobject* object = it.object.get();
        if (!it.has(main_channel, feel::vision::visible) || !object || !object->is_alive() ||
            !wanted_relation(*self, *object, friend_type))
            continue;
        _matrix body;
        object->surface_xform(body, v3f_max, it.has(main_channel, feel::vision::probe_visible) ? 1 : 0);
        const _vector top = object->eye_position();
        // The aim point slides along the line from body centre to eye: head 0 is the centre, 0.5
        // halfway, 1 the eye.
        const _vec3<float> a = {body.c.x + head * (top.x - body.c.x), body.c.y + head * (top.y - body.c.y),
                                body.c.z + head * (top.z - body.c.z)};
        _vec3<float> to = {a.x - eye.x, a.y - eye.y, a.z - eye.z};
        // The distance has to be taken before normalise overwrites `to` with its unit vector.
        const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        if (!normalise(to))
            continue;
        // Rounding can push the product slightly past 1, where acos gives NaN. `aim` must be a
        // unit vector for this to be a cosine.
        const float c = std::clamp(to.x * aim.x + to.y * aim.y + to.z * aim.z, -1.0f, 1.0f);
        // An object outside the cone is not dropped: it is scored as if it stood at half the field
        // of view.
        const float angle = std::clamp(std::acos(c), 0.0f, half_fov);
        const float s = std::sin(angle);
        // Being near the aim line outweighs being close: 5 degrees off at distance 10 scores
        // 0.076, 20 degrees off at distance 2 scores 0.234, so the farther one wins.
        const float score = s * s * d;
        if (score < best) {
            best = score;
            out_object = it.object;
            out_point = a;
            out_score = score;
        }
    }
    return out_object.get() != nullptr;
}
