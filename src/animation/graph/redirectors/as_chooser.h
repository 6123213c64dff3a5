#pragma once
// Choosing one of several source blocks: the chooser block (as_redirector.h),
// the random transition and the distance-grid transition keep their
// candidates in an as::base_chooser; the random ones add per-source
// probabilities in an as::base_random_chooser, which scores the sources
// (the probabilities, or random draws weighted by them with recent choices
// held back and faded in again), orders them, and takes the first whose root
// movement fits the level around the graph's object, else the one whose
// movement is shortest. With `use_movement` it also gives the world place
// where the chosen movement ends, snapped to the object's navigation ground.
//
// Script fields after the owner's editor data: "source_cnt" u32, "flags0"
// bool8 (bit 0 use_movement, bit 1 move_shape); the random chooser goes on
// with "source_cnt_pre" u32, "prob%d" fp32 each, "flags0" bool8 (bit 0
// choose_once, bit 1 randomize) and "fade" u16.
//
// Threads: the blocks are shared by every skeleton that runs the graph. Two
// things are written while graphs run, without a lock: the engine's game
// random generator (one draw per source and choice) and `last_chosen`, the
// moment each source was last chosen by any instance; its entries are
// reached as relaxed atomics, so concurrent choices may overwrite each other's moments,
// which only shifts a fade.

#include "animation/graph/as_block.h"
#include "animation/skeleton/skeleton_owner.h"
#include "core/containers/u_hvector.h"
#include "core/math/vector.h"

namespace as {

using movement_points4 = _vector[4];

// The owning object of the skeleton that runs the graph, or null.
uskeleton::iskeleton_owner* owner_object(const update_context& context);
// A root-movement key of the object's local frame carried into the world:
// rotation normalise(Qk ⊗ Qo), position R(Qo, Tk) + Po, Qo and Po the
// object's rotation and position.
uskeleton::motion_key world_target(const uskeleton::iskeleton_owner& object, const uskeleton::motion_key& key);

class base_chooser {
public:
    using source_pins = u_hvector<pin_output, 2>;

    base_chooser() = default;
    base_chooser(const base_chooser& other);
    virtual ~base_chooser() = default;

    // "source_cnt" and "flags0"; a count the list cannot take keeps the
    // list and fails the archive.
    void load_dynamic(u_archive& in, const ls_context& context);
    void save_dynamic(u_archive& out, const ls_context& context) const;

    bool block_exists(const block_data* block) const;
    void enum_targets(u_vector16<const block_data*>& out) const;
    // Every connected source but `skip` takes the request without run-time
    // data, in list order; false at the first refusal.
    bool request(update_context& context, const block_data* skip, const str_shared& name, float blend_time,
                 const serializable_callback& begin0, const serializable_callback& begin1,
                 const serializable_callback& end, bool flag0, bool flag1) const;
    bool next_event_nodata(const event_names& names, update_context& context, float& time, str_shared& name) const;
    // Whether the source's whole root movement fits the level from the
    // object: true with no object (outputs untouched) or no movement answer
    // (identity key, invalid position, zero points); else each movement
    // point, carried into the world, must be reachable from the last.
    static bool check_movement(const uskeleton::iskeleton_owner* object, const block_data* source,
                               update_context& context, uskeleton::motion_key& key, ground::pos& pos,
                               movement_points4& points, int shape);
    bool source_valid(const uskeleton::iskeleton_owner* object, u32 index, bool check, update_context& context,
                      uskeleton::motion_key& key, ground::pos& pos, movement_points4& points, int shape) const;

    source_pins sources;
    u32 use_movement = 0;
    u32 move_shape = 1;
};

class base_random_chooser : public base_chooser {
public:
    static constexpr float default_prob = 0.1f;
    // Sources held inline by a choice's scratch arrays.
    static constexpr u32 inline_sources = 12;

    struct runtime_data {
        // Bit i mod 32: source i was chosen in this cycle.
        u32 chosen_mask = 0;
    };

    base_random_chooser();
    base_random_chooser(const base_random_chooser& other);

    void load_dynamic(u_archive& in, const ls_context& context);
    void save_dynamic(u_archive& out, const ls_context& context) const;

    // Picks a source: the block, and with use_movement the world target of
    // its movement (its position on the ground when the object gives one).
    // False only when nothing could be chosen.
    bool choose(runtime_data& run, block_data*& chosen, uskeleton::motion_key& target,
                const uskeleton::iskeleton_owner* object, u32 moment, update_context& context,
                const str_shared& name) const;
    // The choice in the object's local frame: the source index, or -1.
    s32 choose_local_mov(runtime_data& run, block_data*& chosen, uskeleton::motion_key& key, ground::pos& pos,
                         const uskeleton::iskeleton_owner* object, u32 moment, update_context& context,
                         const str_shared& name) const;

    // The moment source `index` was last chosen (0: never, or out of range).
    u32 last_chosen(u32 index) const;
    void set_last_chosen(u32 index, u32 moment) const;
    // One moment of 0 per source: after the list changed (loads do it).
    void reset_last_chosen();

    u_hvector<float, 2> probs;
    bool choose_once = true;
    bool randomize = true;
    u16 fade = 10000;

private:
    // Shared by every instance and written without a lock (see above):
    // reached through relaxed std::atomic_ref only.
    mutable u_hvector<u32, 2> m_last_chosen;

    float source_weight(const runtime_data& run, u32 index, u32 moment) const;
};

} // namespace as
