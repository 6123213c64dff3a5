/*
 * Stores a name and integer properties, and reports changes through two virtual hooks. The bit and
 * delta setters read the present value, compute the new one and hand it to the three-argument
 * prop(), so checking, growth and notification happen in one place. props and props_set run in
 * parallel by id. Loading writes the lists directly and calls no property hook.
 */
#include "network/name_props.h"

#include <utility>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "network/net_world.h"

void name_props::name(const str_shared& name)
{
    const str_shared old = std::exchange(m_name, name);
    on_name_changed(old, m_name);
}

bool name_props::props_grow(u32 count)
{
    if (count > property_limit)
        return false;
    // The sizes are compared separately, so a call after a half-failed growth extends just the
    // list that is still short.
    const u32 before = props.size();
    const u32 marked = props_set.size();
    if (count > before) {
        if (!props.resize(count))
            return false;
        for (u32 i = before; i < count; ++i)
            props[i] = 0;
    }
    if (count > marked) {
        if (!props_set.resize(count))
            return false;
        for (u32 i = marked; i < count; ++i)
            props_set[i] = 0;
    }
    return true;
}

bool name_props::prop(u32 id, s32 value, int quiet)
{
    if (id >= property_limit) {
        rlog("! net: property %u is past the player's list of %u, not set", id, property_limit);
        return false;
    }
    if (const net_world* world = net_world::installed())
        world->prop_value_check(id, value);
    if (!props_grow(id + 1)) {
        rlog("! net: no room for property %u", id);
        return false;
    }
    const s32 old = std::exchange(props[id], value);
    // Marked even when the value is unchanged: storing 0 at a new id makes prop_is_set true
    // without a notification.
    props_set[id] = 1;
    if (old != value)
        on_prop_changed(id, old, value, quiet);
    return true;
}

bool name_props::prop_change(u32 id, s32 delta)
{
    // Adding as unsigned makes overflow wrap: 2147483647 plus 1 becomes -2147483648.
    return prop(id, s32(u32(prop(id)) + u32(delta)), 0);
}

bool name_props::prop_bit_set(u32 id, u32 bit)
{
    return prop(id, s32(u32(prop(id)) | (1u << (bit & 31))), 0);
}

bool name_props::prop_bit_clear(u32 id, u32 bit)
{
    return prop(id, s32(u32(prop(id)) & ~(1u << (bit & 31))), 0);
}

void name_props::props_clear()
{
    props.clear();
    props_set.clear();
}

void name_props::props_save(vfs::istorage& out) const
{
    out.w_u32(props.size());
    for (s32 value : props)
        out.w_u32(u32(value));
}

bool name_props::props_load(vfs::reader_base& in)
{
    const u32 count = in.r_u32();
    // A count of 3 needs 12 bytes left. A negative elapsed() counts as 0, since cast to u64 it
    // would look huge.
    if (count > property_limit || u64(count) * 4 > u64(in.elapsed() > 0 ? in.elapsed() : 0)) {
        rlog("! net: a stored property list of %u values is past its data, not loaded", count);
        return false;
    }
    props_clear();
    if (!props_grow(count)) {
        rlog("! net: no room for %u stored property values", count);
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        props[i] = s32(in.r_u32());
        props_set[i] = 1;
    }
    return true;
}
