#pragma once
// This room holds the harpy, the flying monster that perches on covers and
// leaps between them over the level's cover links:
//
//   - harpy (here): the body. Its class record adds the cover crit's two
//     times and the water death; dead, it holds its height and then sinks
//     onto the navigation ground under it; it marks when breakable ice
//     under it may crack; the cover links it takes switch its additive hit
//     animations on and off; a script can drop it as a ragdoll.
//   - harpy_brain_unit: the brain, whose every path is a cover path: the
//     cover it sits at, the cover-graph search (cover_graph_search.h) that
//     picks the next perch, the walk over links while it has no fixed
//     destination, and the cover crit after a heavy hit.
//
// The body is made by class id ("HARPY"); its _construct gives it its
// brain before the monster part is built.
//
// Threads: the thread that updates the body (the game frame's), as for the
// monster.

#include "game/monsters/monster.h"

class harpy_brain_unit;

class harpy : public monster {
public:
    struct static_params : monster::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        // Ms after a heavy hit during which a link jump may become a cover
        // crit, and after a crit before a heavy hit opens a new window.
        u32 cover_crit_time = 0;
        u32 cover_crit_cooldown = 0;
        // A dead harpy entering water stops its death animation.
        bool ragdoll_in_water = false;
    };

    // The dying bit that the death animation holds (the body falls as its
    // ragdoll once it is clear).
    static constexpr u32 death_anim_bit = 2;
    // Engine ms: no ice-crack stamp.
    static constexpr u32 no_stamp = 0xFFFFFFFFu;
    // Breakable ice under a harpy cracks until this long after the stamp.
    static constexpr u32 ice_crack_window = 500;
    // A dead harpy cracks ice for this long after its death.
    static constexpr u32 death_ice_time = 300000;
    // The brain's ground tolerance: the height found without ground.
    static constexpr float no_ground_height = 150.0f;

    // ---- own fields, in order ----
    u32 ice_crack = no_stamp;
    bool always_crack_ice = false;
    bool dhp_deltas_enabled = false;
    bool no_ground = false;
    bool falling = false;
    // m/ms; positive moves down.
    float adjust_ground_dist = 0;

    harpy* dcast_harpy() override { return this; }
    const static_params& harpy_params() const;
    harpy_brain_unit* brains() const;

    iconstructable* _construct() override;
    bool use_dhp_deltas() const override { return true; }
    // Every death asks the graph for "die" (its motion sends "die_started"
    // and "die_finished").
    void play_die_spec_request(str_shared& name, const hit_info& h) const override;
    // The additive hit motions play only while the last link taken let
    // them.
    void play_dhp_deltas(int critical) override;
    // The flying body may die off the AI map: it keeps its death motion.
    bool ragdoll_out_aimap() const override { return false; }

    // ---- level data and saves ----
    // The body's level data, then "always_crack_ice"; the run-time fields
    // start clear.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The monster's save state, then "flags" (bit 0 dhp_deltas_enabled,
    // bit 1 falling, bit 2 no_ground), "_ice_crack", "_adjust_ground_dist"
    // (a rate that is not finite loads as 0).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- death ----
    // The body's death, then ice may crack under it for death_ice_time,
    // and over ground it holds its height until the death signals.
    bool die(const hit_info& h) override;
    // "die_started" and "die_finished" set the fall (and go no further);
    // the others go to the body.
    void on_signal(const str_shared& signal) override;
    // Dead and falling: the frame's move, then the height eased toward the
    // ground by adjust_ground_dist, never lifted above the frame's start.
    void update_xform(u32 dt, _matrix& xform) override;
    // With "ragdoll_in_water" a dead harpy entering water stops its death
    // animation; then the body's entry.
    bool enter_to_water(const hit_info& h) override;
    // The script drop: the fall stops and the death animation with it.
    bool vs_ragdoll();
    // The harpy's height above the navigation ground right under it (out:
    // no_ground_height without ground); false without ground under it
    // (none found, or its point more than 0.5 m away across).
    bool valid_ground_dist(float& distance, int flag);

    // The height of a dead harpy after a frame: `y0` before the frame's
    // move, `y1` after it, `step` the frame's adjustment, `ground` its
    // height above the ground then; `landed` set when it reached it.
    static float fall_height(float y0, float y1, float step, float ground, bool& landed);
    // The rate and fall a death signal sets, from the ground distance
    // found (`found`) and whether this is "die_started".
    void start_fall(float distance, bool found, bool started);

    // ---- the rest ----
    // The "ice_crack" time tag stamps ice_crack; then the monster's.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // A link with bit 7 of its type clear lets the additive hit animations
    // play; one with it set stops them.
    void on_pass_cover(ucover::cover* cover, const ucover::link* link) override;
    // Whether breakable ice under it cracks now.
    bool cracks_ice(u32 now) const;
    // Breakable ice cracked under it: a dead harpy's stamp moves back so
    // that it does not crack the next piece at once.
    void on_ice_cracked(u32 now);

private:
    // Writes `value` into the skeleton parameter "dist_to_grnd".
    void write_ground_dist(float value);
};
