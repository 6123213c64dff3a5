#pragma once
// explosion ("O_EXPLOSION"): a placed world object that blows up when a
// script explodes it (a barrel, a wall charge, a scripted blast). Its blast
// description is part of its level data, so each placed explosion has its
// own radii, hits, fragments and light; bullets and blasts do not set it
// off. The explosive part runs the sequence (explosive.h) and, at its end,
// destroys the object.
//
// Threads: the game thread (script actions, timer callbacks, updates and
// persistence).

#include "game/throwables/owned_explosive.h"
#include "objects/base/uobject.h"

class explosion : public uobject {
public:
    // The object's, then the explosive part's parameters, in that order.
    struct static_params : uobject::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        cexplosive::static_params explosive;
    };

    // The call targets of the explosive part's timers, registered at
    // start-up in this order.
    static constexpr const char* call_targets[] = {
        "explosion:do_on_explode",
        "explosion:do_on_real_explode",
        "explosion:do_on_explode_end",
        "explosion:do_stop_light",
    };

    explosion();
    ~explosion() override;

    void on_load_static_data() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void unload_dynamic() override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    u32 update_type() const override;
    void update_state(u32 time) override;
    void vs_hit(const vs::iaction_hit* action) override;
    void vs_explode(const vs::iaction_explode* action, const serializable_vs_callback& callback) override;
    // Ignored and reported handled: bullets and blasts do not set it off.
    bool hit(hit_info&) override { return true; }
    bool is_enemy(const uobject*) const override { return true; }
    bool enter_to_water(const hit_info& h) override;
    bool exit_from_water(const hit_info& h) override;
    cexplosive* dcast_cexplosive() override { return &m_explosive; }
    const str_shared& label() const override { return m_label; }

    const explosive_data& blast() const { return m_blast; }

private:
    const static_params& own_params() const { return *static_cast<const static_params*>(params); }

    owned_explosive<explosion> m_explosive;
    explosive_data m_blast;
    str_shared m_label;
};
