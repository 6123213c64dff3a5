#pragma once
// name_props: a name and a list of integer properties indexed by id, the
// base of a player's and a team's network record.
//
// The lists only grow (to id + 1, new values 0 and unset) until a clear or
// a load replaces them; ids from 0xFFFF on cannot be held (16-bit counts).
// Every value passes the game's value check (net_world) before it is
// stored, and a change of value (never a store of the same value) reaches
// the record's on_prop_changed, where the core replicates and tells the
// subscribers.
//
// Threads: the main thread only.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace vfs {
class istorage;
class reader_base;
} // namespace vfs

class name_props {
public:
    // The largest number of values a list holds.
    static constexpr u32 property_limit = 0xFFFF;

    name_props() = default;
    name_props(const name_props&) = default;
    name_props& operator=(const name_props&) = default;
    name_props(name_props&&) = default;
    name_props& operator=(name_props&&) = default;

    const str_shared& name() const { return m_name; }
    // Stores the name; the old one stays alive until on_name_changed ran.
    void name(const str_shared& name);

    // The value of the id; 0 past the list.
    s32 prop(u32 id) const { return id < props.size() ? props[id] : 0; }
    bool prop_is_set(u32 id) const { return id < props_set.size() && props_set[id] != 0; }
    // The central setter: value check, growth, store, set-mark, and
    // on_prop_changed when the value changed. False (logged) for an id the
    // list cannot hold.
    bool prop(u32 id, s32 value, int quiet);
    // value + delta (wrapping as the 32-bit value does), or one bit set or
    // cleared (bit & 31).
    bool prop_change(u32 id, s32 delta);
    bool prop_bit_set(u32 id, u32 bit);
    bool prop_bit_clear(u32 id, u32 bit);
    // Empties both lists.
    void props_clear();
    // Grows both lists to hold `count` values (new ones 0 and unset).
    bool props_grow(u32 count);
    // The stored form: u32 count, then the values. Loading replaces both
    // lists and marks every value set; a count past the bytes there (or
    // past the limit) is logged and changes nothing.
    void props_save(vfs::istorage& out) const;
    bool props_load(vfs::reader_base& in);

    u_vector16<s32> props;
    // Non-zero where the value at that id was ever set.
    u_vector16<u8> props_set;

protected:
    ~name_props() = default;
    virtual void on_name_changed(const str_shared& old_name, const str_shared& new_name)
    {
        (void)old_name, (void)new_name;
    }
    virtual void on_prop_changed(u32 id, s32 old_value, s32 new_value, int quiet)
    {
        (void)id, (void)old_value, (void)new_value, (void)quiet;
    }

private:
    str_shared m_name;
};
