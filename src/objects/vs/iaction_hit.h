#pragma once
// vs::iaction_hit: what a script hit action gives the object it hits
// (uobject::apply_scripted_hit): its amount, its initiator, whether the
// initiator's active weapon counts as what hit, the hit type, whether the
// hit leaves no hit mark, and the comma-separated bones it hits.
//
// The owning block keeps the record in its level data after the editor
// position (load_fields, save_fields): "initiator" entity link (the id of
// the object it finds, else the id it holds; 0xFFFF for none), "amount" fp32, "bone" stringz, "hit_type" u8, "flags"
// bool8 (bit 0 no hit mark, bit 1 the weapon counts). Damaged data keeps
// the record as it was; the caller names the script in its "!G" line.
//
// Threads: the game thread, which runs the owning graph.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/base/u_link.h"

class u_archive;
class uobject;

namespace vs {

class block;

class iaction_hit {
public:
    // Bits of `flags`.
    static constexpr u8 flag_no_hit_mark = 1u << 0;
    static constexpr u8 flag_weapon = 1u << 1;

    virtual ~iaction_hit() = default;
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }
    // The object the hit comes from: here the stored link's object; an
    // owning block may name another (its "initiator" output).
    virtual gtl::weak_ptr<uobject> get_initiator() const;

    bool weapon() const { return (flags & flag_weapon) != 0; }
    bool no_hit_mark() const { return (flags & flag_no_hit_mark) != 0; }

    // False (the record unchanged) when the data is damaged.
    bool load_fields(u_archive& in);
    void save_fields(u_archive& out) const;

    // Finds its object again by id after a load.
    mutable u_link initiator;
    float amount = 0;
    // Bone names separated by commas; empty: the object as a whole.
    str_shared bones;
    u32 hit_type = 3;
    u8 flags = flag_weapon;
};

} // namespace vs
