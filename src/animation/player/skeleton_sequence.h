#pragma once
// skeleton_sequence: the sequence player of one animated skeleton instance
// (uskeleton::skeleton_adv, skeleton_adv.h), made by its direct player's
// try_skeleton_adv and deleted with it.
//
// 32 blends, each playing one sequence of the model's shared description
// (skeleton_sequence_value.h) on a channel and a bone partition. Every
// blend has 2^max_param_cnt motion slots, one per corner of its sequence's
// parameter grid, each a channel of the direct player of its own (100,
// 101, ... across the blends). update_state advances the direct player by
// the engine time since the last update, then the blends' amounts by their
// fade rates, and plays each blend's grid corners at weights from the
// owner's parameter values, all corners at speeds that share one cycle.
// Blends end through their callbacks: a non-looped sequence when one of
// its motions reaches callback_offset of its length, a looped one when its
// motions start, a fading one at its first fade-out update; a delta
// sequence never reports. Callbacks may start, restart or fade blends: the
// update runs up to four passes so that blends started by callbacks play
// in the same update ("!too many updates [%d] for [%s]" when the fourth
// runs).
//
// The queries answer for a sequence at given parameter values without
// playing it: its length between two phases, and the root movement and
// velocity of its grid's motions that carry movement (flag_xform), each
// corner's rotation raised to its weight and its translation scaled by it.
//
// Saved state (after the direct player's and the description's parts):
// "_update_state_last_time", "_seq_blends" and per blend its state and,
// when active, its sequence by name CRC, channel, partition, amounts,
// rates, callback, slots (each naming the direct player's motion on its
// channel) and overrides. A saved count above 32, or a blend with more
// slots than this player has, fails the archive before anything is set.
//
// Threads: the thread that updates the owner, under its update lock, with
// the direct player; no lock of its own.

#include "animation/player/skeleton_adv.h"
#include "animation/player/skeleton_sequence_value.h"
#include "core/memory/intrusive_ptr.h"

class direct_player;

class skeleton_sequence final : public uskeleton::skeleton_adv {
public:
    static constexpr u32 max_blends = 32;
    static constexpr u32 first_slot_channel = 100;
    static constexpr u32 max_passes = 4;
    // Corners of a grid of four parameters.
    static constexpr u32 max_corners = 16;

    // One grid corner of an evaluation: its motion name in the sequence's
    // grid (null for none; not counted, the hot path takes no reference).
    struct group_motion {
        const str_shared* motion = nullptr;
        float weight = 0;
        const str_shared& name() const { return motion ? *motion : str_shared::empty; }
    };

    skeleton_sequence(uskeleton::skeleton& skeleton, direct_player& control,
                      const gtl::intrusive_ptr<skeleton_sequence_value>& value);
    ~skeleton_sequence() override;
    skeleton_sequence(const skeleton_sequence&) = delete;
    skeleton_sequence& operator=(const skeleton_sequence&) = delete;

    // ---- uskeleton::skeleton_adv ----
    int make_ready(u32 seq) override;
    const u_vector<uskeleton::anim_sequence>& sequences() const override { return m_value->sequences; }
    const u_vector32<uskeleton::sequence_token>& sequence_tokens() const override { return m_value->sequence_tokens; }
    u32 find_seq(const str_shared& name) const override { return m_value->find_seq(name); }
    const str_shared& seq_name(u32 seq) const override;
    void precache_seq(u32 seq) override;
    void precache_synchronize(uskeleton::skeleton_adv* other) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    u32 find_seq_action(const str_shared& action) const override;
    const u_vector<uskeleton::anim_graph_rec>& graph() const override { return m_value->graph; }
    uskeleton::sequence_blend* blend_restart(u32 channel, u32 seq, const serializable_callback& callback,
                                             float callback_offset, int keep_progress, float speed) override;
    uskeleton::sequence_blend* blend_play(u32 channel, u32 seq, const serializable_callback& callback,
                                          float callback_offset, float speed) override
    {
        return blend_play(channel, seq, callback, callback_offset, false, speed);
    }
    u32 blend_fade(u32 channel, float rate, bool) override { return blend_fade(channel, rate, 0, 0); }
    uskeleton::sequence_blend* find_blend_by_channel(u32 channel) override;
    uskeleton::sequence_blend* find_blend_by_seq_idx(u32 seq) override;
    u32 blend_idx(const uskeleton::sequence_blend* blend) const override;
    uskeleton::sequence_blend* blend_by_idx(u32 index) override;
    void remove_callbacks(const serializable_callback& callback) override;
    void update_state(const uskeleton::param_values& values) override;
    // The next update advances from now (see control::restart_tracks_time);
    // a player without a time keeps none.
    void restart_time();
    void stop() override;
    bool length_seq(u32 seq, float from, float to, const uskeleton::param_values& values, float& length) override;
    bool movement_seq(u32 seq, float from, float to, const uskeleton::param_values& values, _quat& rotation,
                      _vector& translation) override;
    bool vel_seq(u32 seq, float from, float to, const uskeleton::param_values& values, _vector& velocity) override;
    float param_max_value_seq(u16 param, u32 seq) const override;
    bool param_valid_value_seq(u16 param, const uskeleton::param_values& values, u32 seq, float& value) override;
    float seq_remain() const override;
    uskeleton::skeleton* skeleton() const override { return &m_skeleton; }
    void construct() override;

    // ---- the full forms ----
    // `manual`: full amount at once, no automatic change or end, kept by
    // channel fades.
    uskeleton::sequence_blend* blend_play(u32 channel, u32 seq, const serializable_callback& callback,
                                          float callback_offset, bool manual, float speed);
    // `all`: every blend of every channel, manual ones too, released at once.
    u32 blend_fade(u32 channel, float rate, int unused, int all);
    // Advances the blends by `seconds` (update_state without the clock).
    void process_blends(float seconds, const uskeleton::param_values& values);
    // The grid corners of the sequence at the values (overrides, indexed by
    // skeleton parameter, win where set): 2^n corners, corner c taking the
    // upper key of parameter j when bit j of c is set. `top` is the
    // largest corner weight.
    u32 process_group(const uskeleton::anim_sequence& seq, const uskeleton::param_values& values,
                      const u_vector<uskeleton::sequence_blend::param_value>* overrides, group_motion* corners,
                      float& top) const;
    using grid_axis = skeleton_sequence_value::grid_axis;
    using grid_shape = skeleton_sequence_value::grid_shape;
    // One corner of a grid evaluation by its cell in the sequence's grid
    // table (no_cell past the table) and its weight.
    static constexpr u32 no_cell = 0xFFFFFFFF;
    struct corner_cell {
        u32 cell = no_cell;
        float weight = 0;
    };
    // process_group from the grid's inputs, by cell.
    static u32 grid_corners(const grid_shape& shape, const float* inputs, corner_cell* corners, float& top);
    // The length of a motion between phases, in seconds; false for an
    // unknown name.
    bool length_motion(const str_shared& name, float from, float to, float& length);
    // The root movement of a motion carrying movement (flag_xform) between
    // phases: the rotation q1 q0^-1 and the translation turned into the
    // frame at `from`; false for an unknown name or a motion without it.
    bool movement_motion(const str_shared& name, float from, float to, _quat& rotation, _vector& translation);
    const skeleton_sequence_value& value() const { return *m_value; }
    bool is_active() const;

private:
    using blend = uskeleton::sequence_blend;
    using slot = blend::motion_blend;

    uskeleton::skeleton_value* definition() const;
    // The resident motion of that name in the skeleton's set, or null.
    const uskeleton::motion* named_motion(const str_shared& name) const;
    u32 query_corners(u32 seq, const uskeleton::param_values& values, group_motion* corners) const;
    // The value each parameter of the grid is evaluated at (an override,
    // indexed by skeleton parameter, where set), before its wrap; 0 for
    // one that takes no part and past the grid's parameters.
    static void grid_inputs(const grid_shape& shape, const uskeleton::param_values& values,
                            const u_vector<uskeleton::sequence_blend::param_value>* overrides,
                            float (&inputs)[uskeleton::anim_sequence::max_params]);
    // One of them: that of the parameter on that axis.
    static float grid_input(const grid_axis& axis, const uskeleton::param_values& values,
                            const u_vector<uskeleton::sequence_blend::param_value>* overrides);
    void prefetch_blends() const;
    blend* blend_create();
    void release(blend& b);
    void remove_slot_motion(slot& s);
    void init(blend& b, u32& slot_channel);
    struct blend_grid;
    // `memo` is the blend's record in m_grids.
    void blend_update(blend& b, blend_grid& memo, const uskeleton::param_values& values);
    // Whether the blend's grid is square: two parameters of two keys each
    // (or none), a slot per corner, and a motion in every corner's cell
    // (the corners' cells are set in `memo`).
    bool square_corners(const blend& b, blend_grid& memo) const;
    // blend_update for a square grid, straight through, and for the others.
    void update_square(blend& b, blend_grid& memo, const uskeleton::param_values& values);
    void update_grid(blend& b, blend_grid& memo, const uskeleton::param_values& values);
    // Finds the speeds of a square grid's cells that are not known yet:
    // whether all four are known now (their motions resident).
    bool know_speeds(blend_grid& memo) const;
    void play_motions(blend& b, const corner_cell* corners, u32 count, u16 part, float w, float top);
    // play_motions when each of the blend's slots plays its corner's
    // motion already: false (play_motions to run) when one does not.
    // It, share_cycle and grid_inputs are made inline in update_grid, and
    // blend_update (with update_square) in the update's passes, the hot
    // path, with the values they hold in registers.
    bool play_settled(blend& b, blend_grid& memo, u32 count, float w);
    // The speeds of a blend's motions (those its slots hold, in slot
    // order), sharing one cycle of the weighed lengths at the blend's speed.
    void share_cycle(float blend_speed, uskeleton::blend* const* motions, u32 count, float total_weight,
                     float total_length) const;
    // A motion's own speed (1 for none); 0 while it is not resident.
    float motion_speed(uskeleton::motion_id id) const;
    uskeleton::motion_id play_motion(slot& s, const str_shared& name, const uskeleton::motion_id* direct, float weight,
                                     u16 part, float progress, bool negligible);
    uskeleton::motion_id slot_motion_id(const slot& s, const str_shared& name, const uskeleton::motion_id* resolved);
    void resolve_corners(const blend& b);
    void blend_started(const blend& b);
    bool restart_blend(slot& s, bool keep_phase, float callback_offset);
    void arm(slot& s, bool motion_end, float callback_offset);
    void rearm_slots();
    // One saved blend as read, before it is set.
    struct saved_blend {
        struct saved_slot {
            bool has = false;
            u16 part = 0;
            u32 channel = 0;
        };
        blend read;
        u32 slots = 0;
        saved_slot slot[1u << uskeleton::anim_sequence::max_params];
    };
    // Reads one blend that is not free; false (the archive failed) for a
    // slot count above this player's or damage.
    bool read_blend(u_archive& in, saved_blend& out, u8 state) const;
    // Sets the blend to what was read: free, or playing a sequence of the
    // description with the direct player's motions its slots name.
    void apply_blend(blend& b, const saved_blend& saved);

    uskeleton::skeleton& m_skeleton;
    direct_player& m_control;
    gtl::intrusive_ptr<skeleton_sequence_value> m_value;
    // Engine time of the last update in milliseconds; -1 for none.
    s64 m_last_time = -1;
    // The counts beside the fields above, in the line every update reads
    // first.
    u16 m_blend_count = 0;
    // Every blend from this index on is free: the update walks only those
    // below. Raised when a blend starts, lowered by the update.
    u16 m_blends_used = 0;
    // Counts the blends started or restarted (left unprocessed): an update
    // pass that started none leaves none for another pass.
    u32 m_starts = 0;
    blend m_blends[max_blends];
    // The motion each name of a blend's sequence grid stands for, found
    // when the sequence is set on the blend; no_id for a name that is no
    // motion (empty, a collection, drawn at each start, or missing). Its
    // own speed (what the shared cycle divides by) is kept once the motion
    // was resident at an update; 0 until then.
    struct grid_cell {
        uskeleton::motion_id id = uskeleton::no_id;
        float speed = 0;
    };
    // A 2 x 2 grid's four cells stay inline, beside the record's other
    // fields; a larger grid's are on the heap.
    using grid_cells = u_hvector<grid_cell, 4>;
    // What the update keeps per blend beside it, in one record so that a
    // blend's update reads one place: the direct player's removal count
    // when its slots were last checked against it; its last grid
    // evaluation and the inputs it was made at (a grid is evaluated again
    // only when an input moved, or when the blend was set anew: count 0);
    // its grid's shape (the description's, or its own when the description
    // has none for this skeleton) and cells. What a 2 x 2 grid's update
    // reads fills the record's first two cache lines: the header and the
    // first corners.
    struct alignas(64) blend_grid {
        u32 slots_checked = 0;
        u32 count = 0;
        float top = 0;
        // A square grid (square_corners): its corners' cells, set when the
        // sequence is, are the same at any input; their motions are
        // square_ids. Once the four cells' speeds are known, speeds_known:
        // square_speeds holds them in corner order, and unit_speeds tells
        // that all four are 1 (the usual case: the lengths of the shared
        // cycle take no division).
        bool square = false;
        bool speeds_known = false;
        bool unit_speeds = false;
        const grid_shape* shape = &no_shape;
        float inputs[uskeleton::anim_sequence::max_params] = {};
        uskeleton::motion_id square_ids[4] = {};
        float square_speeds[4] = {};
        corner_cell corners[max_corners];
        grid_cells cells;
    };
    static const grid_shape no_shape;
    blend_grid m_grids[max_blends];
    // The shapes of blends whose grids the description has no shape for:
    // a player whose skeleton is not the one the description was loaded
    // with, or a description not loaded.
    grid_shape m_own_shapes[max_blends];
    // The no-repeat mask of collection draws.
    u32 m_no_repeat = 0;
};
