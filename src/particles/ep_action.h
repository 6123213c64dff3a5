#pragma once
// Particle actions: what an effect does to its particles, one action after
// the other (a source emits, forces move, sinks kill, appearance changes).
//
// Every kind has two forms. The editing form is an object derived from
// ep_action (epa_<kind>): it knows its parameters, reads them from the
// particles file and can write them back. The running form is a fixed
// record that opens with a PActionBase header; a definition's load writes
// the records of its enabled actions back to back into one packed buffer
// (action_list.h), ended by a zero header, and destroys the editing
// objects. The simulation walks the buffer by each header's `size` and
// dispatches on its `type`; it never sees an editing object.
//
// The type numbers, gaps included, are part of the file format: a number
// that names no kind (2, 9 to 12, 19, 26, 30 to 49, negatives, above 57)
// makes no action, and its section is skipped.
//
// Editing objects live on the engine's heap (their operator new answers
// null when memory cannot be had). Threads: an editing object belongs to
// the thread that loads its definition.

#include <cstddef>

#include "core/math/matrix.h"
#include "core/types.h"

class u_archive;

namespace upapi {

enum action_type : u32 {
    at_avoid = 0,
    at_bounce = 1,
    at_damping = 3,
    at_rot_damping = 4,
    at_follow = 5,
    at_gravitate = 6,
    at_gravity = 7,
    at_jet = 8,
    at_orbit_line = 13,
    at_orbit_point = 14,
    at_random_accel = 15,
    at_random_displace = 16,
    at_random_velocity = 17,
    at_random_rot_velocity = 18,
    at_sink = 20,
    at_sink_velocity = 21,
    at_source = 22,
    at_speed_limit = 23,
    at_target_color = 24,
    at_target_size = 25,
    at_target_velocity = 27,
    at_target_rot_velocity = 28,
    at_vortex = 29,
    at_collision = 50,
    at_scatter = 51,
    at_turbulence = 52,
    at_anim_color = 53,
    at_anim_size = 54,
    at_anim_vel = 55,
    at_gradient_track = 56,
    at_anim_aux = 57,
};

// The header of every running record. A header whose `size` is 0 ends a
// packed list.
struct PActionBase {
    // Bit of `flags`: the action also runs while the physics engine
    // simulates the effect's particles. Bits 1 and 2 are the kind's options.
    static constexpr u8 runs_with_physx = 1;

    u8 type;
    u8 flags;
    u16 size;
};
static_assert(sizeof(PActionBase) == 4);

// The header a kind's build writes: the list's builder sets the size.
inline PActionBase header_of(action_type kind) { return {u8(kind), PActionBase::runs_with_physx, 0}; }

class ep_action {
public:
    explicit ep_action(action_type kind) : type(kind) {}

    // Writes the running record at `cursor` (and the records of the domains
    // the action owns) and moves the cursor past them; `start` is the
    // buffer's start, from which domain offsets count.
    virtual void build(void* start, void*& cursor) const = 0;
    virtual ~ep_action() = default;
    // The kind's own keys; the common part ("enabled", "description") is
    // the definition's to write.
    virtual void save(u_archive& out) const;
    // The common part; every kind reads it before its own keys.
    virtual void load(u_archive& in);
    // Authoring: the gizmo, the domains made afresh, whether another action
    // may share the list, whether this one is complete.
    virtual void e_render(const _matrix& transform, bool selected);
    virtual void e_init_domains();
    virtual bool compatible(const ep_action* other) const;
    virtual bool valid();
    // Bytes of the running record, with the records of the action's domains.
    virtual u32 mem_usage() const = 0;
    // Where the last domain record starts, counted from the start of the
    // action's record; 0 for an action without domains. A domain is found
    // by a 16-bit distance from the list's start, so the list ends before
    // an action whose domain would start beyond 65,535 bytes.
    virtual u32 last_domain_at() const { return 0; }

    // The editing object of a kind with its defaults; null for a number
    // that names no kind, or without memory.
    static ep_action* create_action(int kind);

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    const action_type type;
    bool enabled = true;
    // False when a part of the record could not be read (a domain of an
    // unknown kind): the list leaves the action out.
    bool whole = true;
};

// Logs that a value read for `key` is not a finite number and that the
// kind's default stays.
void report_kept_default(const char* key);

// The highest type number of a kind.
inline constexpr int last_action_type = at_anim_aux;

} // namespace upapi
