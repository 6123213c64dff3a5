#pragma once
// The actions that decide how many particles an effect has: the source
// (type 22) emits particles drawn from eight domains; the sink (type 20)
// kills alive particles whose position lies inside (or outside) a domain;
// the velocity sink (type 21) does the same with their velocity.
//
// Each owns its domains: the source eight, read from the sections
// "position_dom", "color_cdom", "color_adom", "size_dom",
// "rot_velocity_dom", "rotation_dom", "velocity_dom" and "aux_dom"; the
// sinks one, "dom". A domain of no known kind leaves the action out of its
// list (not whole), as for avoid and bounce. The running record is
// followed by its domains' records, whose distances from the list's start
// it keeps; the source's come in the order position, alpha, colour,
// auxiliary, rotation speed, size, rotation, velocity.
//
// The source's emission carries the fraction of a particle it could not
// emit yet in the instance's `emit_accumulator`; a rate or spawn limit that
// is not a number, or negative, emits nothing. The size factor of
// "fl_adjust_by_aspect" reads the view's aspect that the step published
// (execute_context::aspect).
//
// Threads: editing objects on the loading thread; the kernels inside a
// tick, under the instance's lock, each on its own domain copies.

#include "particles/ep_action.h"
#include "particles/ep_domain.h"

namespace upapi {

struct execute_context;

struct PASource {
    PActionBase header;
    u16 position, rotation, velocity, rot_velocity, size, color, alpha, aux;
    float particle_rate;
    s32 life_sigma_ms;
    float spawn_limit;
    u8 vel_ignore_parent_rot;
    u8 unused[3];

    void Execute(execute_context& ctx) const;
};
static_assert(sizeof(PASource) == 36);

// The sink and the velocity sink share the record.
struct PASink {
    PActionBase header;
    u32 kill_inside;
    u16 domain;
    u16 unused;

    void Execute(execute_context& ctx) const;
};
static_assert(sizeof(PASink) == 12);

struct PASinkVelocity : PASink {
    void Execute(execute_context& ctx) const;
};
static_assert(sizeof(PASinkVelocity) == 12);

class epa_source final : public ep_action {
public:
    // The domains in the order of their records.
    enum slot : u32 { d_position, d_alpha, d_color, d_aux, d_rot_velocity, d_size, d_rotation, d_velocity, d_count };

    epa_source() : ep_action(at_source) {}
    ~epa_source() override;

    void build(void* start, void*& cursor) const override;
    void save(u_archive& out) const override;
    void load(u_archive& in) override;
    void e_render(const _matrix& transform, bool all) override;
    // Eight point domains; colour, alpha, auxiliary and size at (1, 1, 1).
    void e_init_domains() override;
    bool valid() override;
    u32 mem_usage() const override;
    u32 last_domain_at() const override;
    // A changed source restarts its effect.
    virtual bool need_restart() { return true; }

    float particle_rate = 1;
    float spawn_limit = 1;
    float life_time_sigma = 0;  // seconds
    bool vel_ignore_parent_rot = false;
    bool dbg_draw = false;
    ep_domain* domains[d_count] = {};
};

// What the sink and the velocity sink share.
class epa_sink_base : public ep_action {
public:
    using ep_action::ep_action;
    ~epa_sink_base() override { delete domain; }

    void build(void* start, void*& cursor) const override;
    bool valid() override { return domain && domain->valid(); }
    u32 mem_usage() const override;
    u32 last_domain_at() const override { return sizeof(PASink); }

    bool kill_inside = true;
    ep_domain* domain = nullptr;

protected:
    // "kill_inside" and the section "dom".
    void load_part(u_archive& in);
    void save_part(u_archive& out) const;
};

class epa_sink final : public epa_sink_base {
public:
    epa_sink() : epa_sink_base(at_sink) {}

    void save(u_archive& out) const override;
    void load(u_archive& in) override;
    void e_render(const _matrix& transform, bool all) override;
    // A plane.
    void e_init_domains() override;

    bool dbg_draw = false;
};

class epa_sink_velocity final : public epa_sink_base {
public:
    epa_sink_velocity() : epa_sink_base(at_sink_velocity) {}

    void save(u_archive& out) const override;
    void load(u_archive& in) override;
    // A point.
    void e_init_domains() override;
};

} // namespace upapi
