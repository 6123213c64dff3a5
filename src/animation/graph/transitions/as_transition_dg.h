#pragma once
// as::dg_transition ("state/dg_transition"): a multi transition
// (as_transition.h) from one motion block to one of several targets (an
// as::base_chooser) at a moment where the poses match. For each target it
// keeps transition points (a source frame, a target frame and the distance
// between the two poses), computed ahead of time from the motions by the
// distance grid and stored in the script. When the state asks whether it may
// fire, the transition picks over every target and point the one of lowest
// weight: the pose distance, `time_mul` per second into the target, and for
// a target that moves toward a goal (an ideal-move block whose target
// parameters name a live destination, as_move_ideal.h) the predicted error
// of where it ends. It
// then fires when the source reaches the point's source frame and starts the
// target at the point's target frame. Frames are 1/30 s.
//
// Script record after the transition's fields: the chooser's "source_cnt"
// and "flags0", "source_transes" (records "rec_%04d", each with "transes",
// records of "distance" fp32, "from_frame" u16, "to_frame" u16), the six
// floats and "max_distance" (a parameter name). Active data after the multi
// transition's: "source_idx" and "trans_idx" u32.
//
// Threads: as every block; the match lives in the graph instance's record.

#include "animation/graph/transitions/as_transition.h"
#include "core/containers/u_vector.h"
#include "core/math/matrix.h"

namespace as {

class motion_info;

struct dg_transition_runtime_data : multi_transition_runtime_data {
    static constexpr u32 no_match = 0xFFFFFFFFu;

    u32 source_idx = no_match;
    u32 trans_idx = no_match;
};

class dg_transition : public multi_transition {
public:
    using record_type = dg_transition_runtime_data;
    static constexpr float frame = 0.033333335f;
    static constexpr float no_limit = 3.4028235e38f;

    struct trans {
        float distance = 0;
        u16 from_frame = 0;
        u16 to_frame = 0;
    };
    struct source_transes {
        u_vector16<trans> transes;
    };
    // Where a target's movement should end, when it moves toward a goal.
    struct goal {
        _matrix transform = {};
        bool position = false;
        bool rotation = false;
    };

    dg_transition();

    void enumerate_output_pins(output_enumerator each) override;
    void unload_dynamic() override;
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;
    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                    str_shared& name) const override;
    using multi_transition::next_event;
    bool next_event_nodata(const event_names& names, update_context& context, float& time,
                           str_shared& name) const override;

    bool check_to(const block_data* block) const override { return m_choice.block_exists(block); }
    void enum_tos(u_vector16<const block_data*>& out) const override { m_choice.enum_targets(out); }
    bool start_ex_one(runtime_data* rd, block_data* block, runtime_data*& slot, u32 time, update_context& context,
                      const str_shared& name) const override;
    bool stop_ex_one(runtime_data* rd, block_data* block, runtime_data*& slot, u32 time, update_context& context,
                     int flag) const override;
    base_chooser* dcast_base_chooser() override { return &m_choice; }
    // The firing test: the condition, then the stored match (or a search
    // that stores one), then whether the source reaches the match's source
    // frame by `limit`.
    bool evaluate(runtime_data*& rd, int predict, u32 start, u32 limit, u32& time, const int* ended,
                  const block_data* source, const runtime_data* source_rd, const block_data* target,
                  const event_names& names, update_context& context) const override;

    // The best point of one target whose weight is below `best` (which it
    // lowers), or -1; weighed against the target's goal (goal_of).
    s32 find_trans(float& best, const runtime_data* source_rd, const motion_info& source,
                   const source_transes& points, block_data* target, float source_time, float travel,
                   update_context& context) const;
    // Where an ideal-move target (dcast_move_ideal) aims while the graph's
    // object is alive: the destination its target parameters give through
    // the ideal-move processor, taken at the block's offset, with a flag for
    // a position and for a rotation goal. No goal for any other target.
    static goal goal_of(block_data* target, update_context& context);
    // The search over every target: both outputs -1 when nothing matches.
    void find_trans(s32& target_index, s32& point_index, const block_data* source, const runtime_data* source_rd,
                    float source_time, float travel, update_context& context) const;
    // The weight of one point into `weight`; false when it is rejected (its
    // stored weight not below `best`, too long a source travel, or a path
    // the level refuses).
    bool calc_trans_weight(float& weight, update_context& context, float best, const goal& aim,
                           const _matrix& object_xform, const motion_info& source, const runtime_data* source_rd,
                           const motion_info* target, const trans& point, float source_time, float travel,
                           const uskeleton::iskeleton_owner* object) const;
    // Recomputes every target's points from the motions of the "from"
    // block and the targets (as_dg.h); an authoring step. Without a
    // skeleton, its partition "dg" or a source motion nothing changes.
    void update_transes(update_context& context);
    // How far the source may still carry the root: the float parameter
    // `max_distance` names plus half a metre, else without limit.
    float max_travel(const update_context& context) const;
    // The heading of a transform about the vertical.
    static float heading(const _matrix& m);
    // A root-movement key as a transform of row vectors.
    static _matrix key_matrix(const uskeleton::motion_key& key);

    // The match of a record; null when it holds none or names no stored
    // point.
    const trans* matched(const runtime_data* rd) const;

    base_chooser& choice() { return m_choice; }
    const base_chooser& choice() const { return m_choice; }

    u_hvector<source_transes, 2> transes;
    float max_weight = 5.0f;
    float plan_blend_time = 0.1f;
    float actual_blend_time = 0.1f;
    float time_mul = 2.0f;
    float pos_mul = 5.0f;
    float rot_mul = 5.0f;
    u16 max_distance = no_param;

protected:
    void put_record(runtime_data*& rd, pre_update_context& context) const override;

private:
    base_chooser m_choice;

    static record_type& dg(runtime_data* rd) { return *static_cast<record_type*>(rd); }
    static const record_type& dg(const runtime_data* rd) { return *static_cast<const record_type*>(rd); }
    bool path_fits(const uskeleton::iskeleton_owner& object, const _matrix& source_move, const _matrix& object_xform,
                   const _matrix& predicted, const motion_info* target, const trans& point,
                   update_context& context) const;
    void load_points(u_archive& in);
    void save_points(u_archive& out) const;
};

} // namespace as
