#pragma once
// uobject_static_breakable: a static prop with health (class
// "STATICPROP_BREAKABLE"). Hits reduce its health through the shared hit
// pipeline; at death it plays its die sound and particles and either shows
// its die model with a new static form, staying in the level broken, or is
// handed to the game to be destroyed. It may carry common scripts beside
// its own graph.
//
// Threads: the game thread; hits from workers arrive through the registry.

#include "objects/effects/uobject_effect.h"
#include "objects/kinds/uobject_hit.h"
#include "objects/kinds/uobject_static.h"

class uobject_static_breakable : public uobject_static, public uobject_hit<uobject_static_breakable> {
public:
    using common_vss = uobject_effect::common_vss;

    ~uobject_static_breakable() override;

    void update_xform(u32 time, _matrix& out) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    bool can_receive_damage() const override { return true; }
    bool hit(hit_info& h) override { return uobject_hit<uobject_static_breakable>::hit(h); }
    bool die(const hit_info& h) override;
    bool is_alive() const override { return health > 0; }
    u32 update_type() const override { return 0; }
    uobject_static_breakable* dcast_uobject_static_breakable() override { return this; }
    void vs_hit(const vs::iaction_hit* action) override;
    void enum_vs(vs_callback_list& list) const override;
    void clear_vs_vs() override;

    bool can_be_killed(const hit_info&) const { return true; }
    static u32 model_saveload_flag() { return 0; }
    // Editing of the common-script list.
    void on_add_common_vs(u32, u32);
    void on_remove_common_vs(u32 index, u32);

    // Hooks of the hit pipeline: a breakable has no listeners, scaling,
    // shell or parent to tell.
    void notify_hit(const hit_info&) {}
    void process_hit(hit_info&) {}
    void physics_shell_hit(const hit_info&) {}
    void check_parent_hit(const hit_info&) {}
    void mark_dying() {}
    static bool death_decided_elsewhere();

    str_shared die_sound;
    u32 die_sound_type = 0;
    gtl::intrusive_ptr<urender::model> die_model;
    str_shared die_particles;
    bool die_particles_ignore_rotation = false;
    common_vss* common_vs = nullptr;

private:
    void free_empty_common_vs();
    // Destroys the graphs of both lists at once and frees the record.
    void release_common_vs();
    // Appends the list to `into`, creating the record when the list has
    // entries.
    void adopt_vss(vs_callback_list& list, vs_callback_list common_vss::*into);
};
