// What the rest of the system asks of the visual memory: the masks of an
// object's record, the snapshot's feel tests, the grade of a value and the
// threat confirmation. The list queries take the list's lock (the squad
// mates' jobs write the lists meanwhile); threat() expects it held.

#include <cmath>

#include "ai/memory/memory_manager.h"
#include "ai/memory/visual_memory.h"
#include "objects/base/uobject.h"

namespace {

// The record's three masks under the list's lock; false without a record.
bool record_masks(const visual_memory_manager::list* list, const gtl::weak_ptr<uobject>& object,
                  memory_space::visible_object& out)
{
    if (!list || !object.get())
        return false;
    threading::scoped_lock hold(list->lock);
    for (const memory_space::visible_object& r : *list)
        if (r.object == object) {
            out = r;
            return true;
        }
    return false;
}

bool feel_test(const visual_memory_manager& memory, const gtl::weak_ptr<uobject>& object, u32 t, u32 bit)
{
    feel::vision::item it;
    if (!object.get() || !memory.snapshot_item(object.get(), it))
        return false;
    if (it.has(visual_memory_manager::main_channel, bit))
        return true;
    return u64(it.time) + t >= memory_now();
}

bool normalise(_vec3<float>& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(l > 0))
        return false;
    v = {v.x / l, v.y / l, v.z / l};
    return true;
}

} // namespace

u32 visual_memory_manager::los(const gtl::weak_ptr<uobject>& object) const
{
    memory_space::visible_object r;
    return record_masks(visibles, object, r) ? r.los_mask & member_mask : 0;
}

u32 visual_memory_manager::visible(const gtl::weak_ptr<uobject>& object) const
{
    memory_space::visible_object r;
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
    const bool has_direction = normalise(d);
    threading::scoped_lock hold(threats->lock);
    for (const memory_space::visible_object& r : *threats) {
        if ((r.squad_mask & member_mask) == 0 || r.object.get() == self)
            continue;
        const _vec3<float> q = r.position_at(now);
        _vec3<float> e = {q.x - from.x, q.y - from.y, q.z - from.z};
        if (!has_direction || !normalise(e))
            continue;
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
