#pragma once
// agent_manager_memory: a squad's pooled sense memory. Vision, hearing and
// hits of every member write into the six lists it owns (visible, sound
// and hit objects, then visible, sound and hit threats); each record holds
// one bit per member index (agent_manager_member) in its masks: the owner
// mask says who perceived it, the squad mask who knows it. Five times a
// second share_data() chains the alive members by sound distance and, in
// each chain, extends the squad and sense masks of what one member
// perceived to the others, after each member's delay, in three passes:
// what they perceived (danger), uber threats and other threats (alert).
//
//   pool.construct(&squad);
//   sound.object_list = &pool.sound_objects;   // the senses' create ops
//   pool.share_data();                         // the squad's update5
//
// Threads: the members' memory jobs and sound and hit deliveries write the
// lists, each record only under its list's spin lock; share_data runs in
// the squad's update job and takes one list's lock at a time, never two.
// visible() reads the visible object list under its lock (the squad's
// corpse and explosive reactions ask it while the members' jobs write the
// records; the lock is a leaf: nothing else is taken under it).
// update_memory_masks runs on the game thread while the squad's member
// table changes.

#include "ai/memory/memory_records.h"
#include "ai/squads/agent_manager.h"
#include "core/types.h"

class brain_unit_group;
class u_archive;
class uobject;

// A member mask after the member with `bit` (1 << i) left: bit i gone,
// the bits below it kept, those above moved down one.
inline u32 close_member_gap(u32 mask, u32 bit)
{
    return (mask & (bit - 1)) | ((mask >> 1) & ~(bit - 1));
}

class agent_manager_memory : public agent_manager {
public:
    using visibles = memory_space::objects<memory_space::visible_object>;
    using sounds = memory_space::objects<memory_space::sound_object>;
    using hits = memory_space::objects<memory_space::hit_object>;

    visibles visible_objects;
    sounds sound_objects;
    hits hit_objects;
    visibles visible_threats;
    sounds sound_threats;
    hits hit_threats;

    // The lists start with all 32 records free.
    agent_manager_memory();

    agent_manager_memory* construct(brain_unit_group* squad) override;
    // Whether a threat counts as an uber threat (the squad brain's rule).
    virtual bool is_uber_threat(const memory_space::memory_info& info) const = 0;

    // The squad mask bits of obj's visible record that `mask` holds (0
    // without a record). The member form asks with the member's bit.
    u32 visible(uobject* member, uobject* obj) const;
    u32 visible(const unsigned& mask, uobject* obj) const;

    // The sharing step (above); nothing for a squad of one member.
    void share_data();
    // Every shared bit withdrawn: each mask of each record keeps only its
    // owner bits.
    void reset_squad_flags();
    // What the members of `group` perceived themselves by time t, made
    // known to all of them (the three object lists).
    void apply_danger_flags(u32 group, u32 time);
    // The same over the three threat lists, for the uber threats only
    // (uber) or for the others only.
    void apply_threat_flags(u32 group, int uber, u32 time);
    // The member with `bit` left: that bit goes from every mask of every
    // list, the bits above it move down one.
    void update_memory_masks(const unsigned& bit);

    // Save game: the six lists in their order, each "_items" then its
    // records. A saved count above 32 keeps the list's count ("!" line).
    void save_active(u_archive& out, u32 now) const;
    void load_active(u_archive& in, u32 now);

    // One alive member as the sharing step sees it.
    struct share_member {
        u32 bit = 0;
        uobject* object = nullptr;
        _vec3<float> position{};
        u32 danger_delay = 0, uber_delay = 0, alert_delay = 0;
        u16 sector = 0;
        float key = 0;
    };
    // The ranges of the three sharing passes (sound types 20, 21, 22).
    struct share_ranges {
        float alert = 0, uber = 0, danger = 0;
    };
    // The distance by sound path between two chained members.
    using distance_fn = float (*)(const share_member& a, const share_member& b, float max_distance);
    // The chaining and the three passes over members already collected
    // (at most 32, sorted here), with the given ranges and distance.
    void share_among(share_member* members, u32 count, const share_ranges& ranges, distance_fn distance, u32 now);
};

// A squad memory that knows no uber threats (the squads of the engine's
// own brains; the species' squad brains give their rule).
class plain_squad_memory : public agent_manager_memory {
public:
    bool is_uber_threat(const memory_space::memory_info& info) const override { return (void)info, false; }
};
