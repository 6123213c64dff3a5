#pragma once
// sticky_dynamite: the sticky charge. A hand grenade (dynamite.h) whose aim
// button throws it unlit: a press goes straight to holding it ready (68,
// no lighting motion, no fuse), the release to the blank throw (71), and
// the charge leaves the hand unlit at the "event_blank_throw" tag. Stuck
// on static geometry it sits at the point of impact, oriented by its own
// forward axis with a level side axis; a hit of type 2 while its fuse
// burns goes on to the missile part, which may knock it loose. The fire
// button keeps the grenade's lit throw.
//
// Its record continues the grenade's with the blank-throw motion set and
// tag ("anim_blank_throw", "event_blank_throw").
//
// Threads: the grenade's (dynamite.h).

#include "game/throwables/grenades/dynamite.h"

class sticky_dynamite : public dynamite {
public:
    struct static_params : dynamite_static_params {
        motions_t anim_blank_throw;
        str_shared event_blank_throw;

        // The grenade's fields, then the two keys.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    const static_params& sticky_record() const { return *static_cast<const static_params*>(params); }

    // The aim button: press in idle (not near friends) to 68, release with
    // target 68 to 71; taken here, the view part never hears of it.
    bool action(u32 kind, u32 flags, u32 key) override;
    // Target 68 from idle switches at once; the rest is the grenade's.
    void update_fsm() override;
    // The blank throw's state 71: its motion only, no fuse.
    void attack_idle() override;
    void play_attack1() override;
    // "event_blank_throw" in 71 throws it unlit; other tags the grenade's.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // The grenade's hit; a type-2 hit it did not take, while the fuse
    // burns, goes to the missile part.
    bool hit(hit_info& h) override;
    // At the point of impact, forward axis kept.
    void calc_penetrate_mat(_matrix& pose, float flown, float extra, const _vector& origin, const _vector& direction,
                            float range, const _vector& normal) const override;
    // The pose of a charge with forward axis `forward` (any length but 0)
    // at `at`: side axis level, (-y, x, 0) when the axis stands within
    // 1e-5 of vertical, else (z, 0, -x), both normalised; up = f x s.
    static _matrix placed_on(const _vector& forward, const _vector& at);

    static constexpr u32 hit_type_knock = 2;
};
