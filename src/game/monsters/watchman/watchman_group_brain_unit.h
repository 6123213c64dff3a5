#pragma once
// watchman_group_brain_unit: the pack of the watchmen of one squad, made by
// a member brain's create_group when the squad forms. Its step (update1)
// decides one model and one orbit radius for the whole pack and hands them
// to every member with an enemy, with a phase that spreads the members
// (100 / n apart, from half of that, one step per table entry, used or not):
//
//   model 1 (one attacker)  --a death-->             model 2 (several), roaring
//   any                     --a death near the enemy  model 3 (fear) for
//                             once the fear timer ran  "fear_time"; fear wins
//                             out (a roar arms it)-->  over aggression
//   model 3                 --the fear timer ends-->   model 1
//
// The members tell it of their events between steps (flags): a roar, a
// death (near the enemy or not), reinforcements summoned, the caller's
// death. One member at a time is the reinforcement caller (not owned:
// a member's death and its brain's destruction clear it), accepted only
// after the cooldown of the last summons. One member with an enemy at a
// time is the aggressor (sync_role); the caller only as its rule says.
//
// The pack's parameters are the record of its leader, the first member,
// which must be a watchman; a pack whose first entry is empty or another
// kind does nothing.
//
// Script triggers that watch the pack are listeners (not owned): a trigger
// leaves the list before it goes; the pack tells them over a copy of the
// list, so one that leaves while being told skips nobody.
//
// Threads: the members' brain updates and body updates (task-pool
// workers) report their events and read the pack's state under m_lock;
// the step runs on the squad's job while no member updates, and tells the
// listeners outside the lock. The squad's table is only read (members
// join and leave on the game thread between steps).

#include <mutex>

#include "ai/brain/base_group_brain_unit.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "game/monsters/watchman/watchman.h"

class watchman_brain_unit;

// A script trigger told when the pack's reinforcements were summoned.
class watchman_pack_listener {
public:
    virtual void on_reinforcements_summoned() = 0;

protected:
    ~watchman_pack_listener() = default;
};

class watchman_group_brain_unit : public base_group_brain_unit {
public:
    enum flag : u32 {
        flag_roared = 0x01,
        flag_died = 0x02,
        flag_died_near = 0x04,
        flag_summoned = 0x08,
        flag_caller_died = 0x10,
    };
    static constexpr u8 model_single = 1, model_several = 2, model_fear = 3;
    // The phase step of a pack without members.
    static constexpr float empty_phase_step = 666.0f;

    using base_group_brain_unit::base_group_brain_unit;

    base_group_brain_unit* pack_brain() override { return this; }
    watchman_group_brain_unit* is_watchman_group_brain() override { return this; }
    bool approve_pos(base_brain_unit* member, const _vector& pos) override;
    float best_revolve_dir(base_brain_unit* member, const _vector& centre) override;
    void sync_role(base_brain_unit* member) override;
    // The aggressor against `enemy` moves on to the next member that may
    // take it (kind and reason are for the log's debugging).
    void select_aggressor(const gtl::weak_ptr<uobject>& enemy, int kind, const char* reason);
    bool aggressor_exist() const;

    // The pack's step (above).
    void update1() override;
    // A member begins to die.
    void on_death(watchman_brain_unit* member);
    // `member` becomes the caller when the cooldown is over and there is
    // none; false otherwise, nothing changed.
    bool get_reinforcements(watchman_brain_unit* member);
    // Reinforcements were summoned ("summon_wath").
    void get_reinforcements();
    // A roar of a member (part_set_state 1).
    void roared();
    // The fear timer restarts unless it passed less than "fear_start_time"
    // ago.
    void reset_fear();
    // A member's brain goes: the caller's place is freed when it held it.
    void forget(const watchman_brain_unit* member);

    void add_listener(watchman_pack_listener* listener);
    // Every entry equal to it leaves.
    void remove_listener(const watchman_pack_listener* listener);

    // The state the members read (copies, under the lock).
    u8 pack_model() const;
    float pack_orbit_radius() const;
    u32 roar_until() const;
    u32 fear_timer() const;
    u32 pack_flags() const;
    const watchman_brain_unit* reinforcement_caller() const;
    u32 reinforcements_cooldown_until() const;
    // The leader's record's brain is a watchman's; its member's watchman
    // brain (null for another kind or an empty entry).
    watchman_brain_unit* member_brain(u32 index) const;

    // For tests and saves: the state set as a whole.
    struct state {
        u32 flags = 0;
        watchman_brain_unit* caller = nullptr;
        u32 fear_timer = 0;
        u32 reinforcements_cooldown_until = 0;
        u32 roar_until = 0;
        u8 model = model_single;
        float orbit_radius = 15.0f;
    };
    void set_state(const state& s);

    // The leader's record (null when the first entry is empty or no
    // watchman).
    const watchman::static_params* leader_params() const;

private:
    // The step under m_lock; true when reinforcements were summoned.
    bool step(const watchman::static_params& p, u32 now);
    bool some_member_in_fear() const;
    void choose_caller_in_fear();
    // The model, radius and phases to every member with an enemy; the
    // first that may call reinforcements becomes the caller when asked.
    void hand_out(bool choose_caller);
    void tell_listeners();

    // Under m_lock.
    state m_state;
    u_vector<watchman_pack_listener*> m_listeners;
    u32 m_aggressor = none;
    mutable std::mutex m_lock;

public:
    static constexpr u32 none = 0xFFFFFFFF;
};
