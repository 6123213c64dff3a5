#pragma once
// biomass_large ("BIOMASS_LARGE"): a fixed, bone-animated hazard on the
// liana base that strikes at one of two candidates a level script names
// (the "actions/npc/biomass_attack" block hands them over with vs_attack).
//
// An order picks the target by the candidates' x against the biomass's own:
// both on one side, the nearer of them and a side attack ("attack"); one on
// each side, the one nearer x = 0 and a centre attack ("attack_center");
// with one candidate it only aims. The target's offset (x: biomass minus
// target, z: target minus biomass) must lie in the class's window, or
// nothing plays; inside it drives the skeleton parameters "attack_dist"
// and "attack_yaw", and while the target is held each update aims again
// (x then target minus biomass). Further orders are ignored while an attack
// plays.
//
// The script hears the attack through the listener it handed over: the
// class's left or right hit tag calls on_left_hit / on_right_hit, at most
// once per engine frame and only with the target inside the window; the end
// of the attack sequence calls on_finish once and returns to idle.
//
// Both the target and the listener may go before the attack ends. The
// target is held weakly, so a removed one is dropped, not aimed at; the
// listener withdraws itself (forget_listener) when its block goes.
//
// Nothing of the biomass's own is saved: a level-data load returns it to
// idle with no target and no listener.
//
// Threads: the game thread, under the entity's update lock; the script
// block calls in from the graph, which runs on the game thread too.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "game/world/lian_base.h"

namespace vs {
// What the biomass tells the script block of the attack it accepted.
class iaction_biomass_attack {
public:
    virtual ~iaction_biomass_attack() = default;
    virtual void on_finish() const = 0;
    virtual void on_left_hit() const = 0;
    virtual void on_right_hit() const = 0;
};
} // namespace vs

class biomass_large : public lian_base {
public:
    enum estate : int {
        state_aiming = -1,
        state_idle = 0,
        state_default = 1,
        state_side_attack = 2,
        state_centre_attack = 3,
    };

    struct static_params : lian_base::static_params {
        // The attack window, ends included, in metres.
        float min_distance = 0, max_distance = 0;
        float min_yaw = 0, max_yaw = 0;
        str_shared hit_tag_left, hit_tag_right;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    ~biomass_large() override;
    biomass_large* dcast_biomass_large() override { return this; }

    void update_state(u32 dt) override;
    using lian_base::update_state;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    // The entity's mask without the worker bit (0x2000) while a listener is
    // held: its calls reach the script graph, which runs on the game thread.
    u32 update_type() const override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void on_seq_end(u32 seq) override;

    // The script's attack order; see the header's essay.
    void vs_attack(const gtl::weak_ptr<uobject>& first, const gtl::weak_ptr<uobject>& second,
                   const vs::iaction_biomass_attack* action);
    // Plays the state's sequence (1: fades every sequence out); does not
    // store it.
    void switch_state(int new_state);
    void on_default_state();
    // The script's "default_state": the default pose, once.
    void vs_default_state();
    // The listener goes: the biomass keeps no pointer to it.
    void forget_listener(const vs::iaction_biomass_attack* action);
    bool check_attack_zone() const;
    // Aims at the held target: its offset into the skeleton parameters when
    // it lies in the window.
    void update_params();
    // The attack sequences found at the level-data load (none without them).
    u32 seq_attack() const { return m_seq_attack; }
    u32 seq_attack_center() const { return m_seq_attack_center; }

    int state = state_idle;
    float attack_dist = 0;
    float attack_yaw = 0;
    _vector attack_origin{0, 0, 0, 0};
    gtl::weak_ptr<uobject> attack_target;
    const vs::iaction_biomass_attack* attack_action = nullptr;

private:
    const static_params& record() const;
    void write_aim();
    void play(u32 seq);
    // The order's choice between two live candidates: the target and the
    // state it calls for.
    int choose(uobject& first, uobject& second);

    u32 m_seq_idle = 0xFFFFFFFF, m_seq_attack = 0xFFFFFFFF, m_seq_attack_center = 0xFFFFFFFF;
    u32 m_hit_frame = 0xFFFFFFFF;
};
