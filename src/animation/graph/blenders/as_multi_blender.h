#pragma once
// as::multi_blender ("process/multi_blender"), the graph's blend space. Each
// source sits at a blend point of a plane spanned by up to two graph
// parameters (a third is kept but never places a point); triangles and
// quadrilaterals of blend points (groups) cover the plane. Every pre-update
// maps the current parameter values to a point, finds the group holding it
// (or the nearest) and weights at most four of its corners: barycentric in
// a triangle, bilinear over a perspective map of a quadrilateral onto the
// unit square. "move_speed" with "move_yaw" (or "move_yaw_deg", degrees)
// lays the plane out in polar form: speed is the distance from the origin,
// yaw the angle.
//
// The weighted corners answer everything: their commands blended by one
// command (lerp, blend3, blend4 with the weights in answering order), keys
// and points chained heaviest first with running normalised weights,
// scalars as weighted sums, the heaviest corner's jump window and event
// name. Every other source keeps running with a zero step and no
// collectors, so it holds still and fires nothing. The block's own
// `additive` answers 0: its output is never a difference pose.
//
// Script record after the editor data: "synch_type", "events", then
// "param_cnt_pre" n and references param0.. (parameter names),
// "blend_cnt_pre" m and per blend point n floats param_key_<j>_<k>,
// "group_cnt_pre" g and per group four u8 group_ind_<j>_<c>, then the three
// counts again ("param_cnt", "blend_cnt", "group_cnt"), "fix_param" bool.
// More than three parameters are read to stay in step and the extras
// dropped with one "!" line; a blend point with fewer coordinates than
// parameters reads the missing ones as 0. Active data after the move
// ideal: the sources' records (as_multi_source.h), "valid", "params_count"
// and "param_value0".. (the values the weights came from), "param_updated".
//
// The groups' corners are placed on the plane once, when the script loads,
// for what the parameters mean then (their names in the skeleton: polar or
// not, degrees or not). A weighting for parameters that mean something
// else places the blend points on the way, and edit_blends or edit_groups
// drop the placement until place runs again: the weights are the same
// either way, bit for bit.
//
// Any number of sources may be linked: the active test and the ended flags
// use the four corner indices, never the 32-bit active mask alone. A
// parameter name the skeleton lacks leaves the block without weights (it
// starts, but pre-update and update answer false).
//
// Threads: as every block (as_block.h); place belongs to loading and
// editing, never to a running graph.

#include "animation/graph/as_multi_source.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_svector.h"

namespace as {

struct multi_blender_runtime_data : runtime_data {
    multi_runtime_data sources;
    u32 valid = 0;
    s32 index[4] = {-1, -1, -1, -1};
    float weight[4] = {};
    u32 active[4] = {};
    s32 active_index[4] = {-1, -1, -1, -1};
    u32 active_mask = 0;
    u_svector<float, 3> param_values;
    u32 param_updated = 0;
};

// The four weighted corners of a point: corner k is blend point index[k]
// (-1 for none) with weight[k], active when the weight counts.
struct corner_weights {
    s32 index[4] = {-1, -1, -1, -1};
    float weight[4] = {};
    bool active[4] = {};

    s32 active_index(u32 k) const { return active[k] ? index[k] : -1; }
};

class multi_blender : public block_t<blender_block_base_data>,
                      public multi_source_t<blender_block_base_data, multi_blender> {
public:
    using record_type = multi_blender_runtime_data;
    using params = u_svector<float, 3>;
    // A blend point: one coordinate per parameter, in the parameter's unit.
    using blend = u_svector<float, 3>;
    // Corners c0..c3; a c3 past the blend points makes a triangle.
    struct group {
        u8 ind[4] = {};
    };
    static constexpr u32 max_params = 3;
    // How parameter values become a plane point: which slots are in
    // degrees, and the slots of the speed and the yaw (-1 when absent).
    struct plane_layout {
        bool degrees[max_params] = {};
        s32 speed = -1;
        s32 yaw = -1;

        bool operator==(const plane_layout&) const = default;
    };
    // Sources up to this count keep their ended flags on the stack.
    static constexpr u32 inline_sources = 10;

    multi_blender();

    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;

    bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                    pre_update_context& context) override;
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override;
    bool calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                   calc_result& result) const override;
    bool calc_move_info(const runtime_data* rd, const calc_context& context, int& moving, uskeleton::motion_key& key,
                        uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& second,
                        float& cycle) const override;
    bool calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                           const locator_list& locators, locator_keys& first, locator_keys& second) const override;

    bool total_time_f(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool set_total_time_f(runtime_data* rd, const calc_context& context, float value) const override;
    bool cur_event(const runtime_data* rd, const event_names& names, const calc_context& context, float& before_time,
                   str_shared& before, float& after_time, str_shared& after) const override;
    bool cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                   float after_time, const str_shared& after) const override;
    bool next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                    str_shared& name) const override;
    bool next_event(runtime_data* rd, update_context& context, float time, const str_shared& name) const override;
    bool length(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                  float time) const override;
    bool movement_nodata(update_context& context, uskeleton::motion_key& key, float time) const override;
    bool movement_points(const runtime_data* rd, update_context& context, _vector* points) const override;
    bool movement_points_nodata(update_context& context, _vector* points) const override;
    bool jump_land_frames(const runtime_data* rd, update_context& context, float& jump, float& land) const override;
    bool progress(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                        u32& out) const override;
    bool current_time_f(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool set_current_time_f(runtime_data* rd, update_context& context, float time) const override;
    bool looped(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool weight(const runtime_data*, const calc_context&, float& out) const override
    {
        out = 1.0f;
        return true;
    }

    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const override;

    // ---- the parameter space ----
    // The plane point (x, 0, z, 0) of up to three values of the parameters
    // `ids` (a value missing from `values` reads as 0).
    static _vector gen_point(const params& values, const u_svector<u16, 3>& ids,
                             const uskeleton::skeleton_value* skeleton);
    static float conv_sim(float x) { return x; }
    static float conv_deg(float x) { return x * 3.1415927f / 180.0f; }
    // The corners and weights of a plane point; with no qualifying group,
    // blend point 0 alone. Uses the groups' placed corners (place) when
    // the parameters of `skeleton` mean what they meant then, else places
    // the blend points on the way.
    void process_data(const uskeleton::skeleton_value* skeleton, const _vector& point, corner_weights& out) const;
    // Lays every group's corners out on the plane for the parameters of
    // `skeleton`, once, rather than on every weighting. The script loader
    // calls it; so does whoever changes the blend points or groups.
    void place(const uskeleton::skeleton_value* skeleton);
    // The record's corners from the parameter values (`reuse`: the stored
    // ones). True without a record; false with an unbound parameter or,
    // unless reusing, without parameter values.
    bool update_data(runtime_data* rd, update_context& context, int reuse) const;
    // The corners of the current values without a record.
    bool process_data_instant(update_context& context, corner_weights& out) const;

    static record_type& record(runtime_data* rd) { return *static_cast<record_type*>(rd); }
    static const record_type& record(const runtime_data* rd) { return *static_cast<const record_type*>(rd); }

    using blend_list = u_hvector<blend, 6>;
    using group_list = u_hvector<group, 6>;
    const blend_list& blends() const { return m_blends; }
    const group_list& groups() const { return m_groups; }
    // The lists to change; each drops the placement, so the weights follow
    // the change (call place once the change is done to weight fast again).
    blend_list& edit_blends()
    {
        m_placed.clear();
        return m_blends;
    }
    group_list& edit_groups()
    {
        m_placed.clear();
        return m_groups;
    }

    u_svector<u16, 3> param_ids;
    u32 fix_param = 0;

private:
    // Group j's corners on the plane (as many as it has) and a triangle's
    // determinant, or none when it cannot weight (a corner past the blend
    // points, collinear corners).
    struct placed_group {
        _vector corner[4];
        float det = 0;
        bool usable = false;
        bool quad = false;
    };

    void load_space(u_archive& in, const ls_context& context);

    blend_list m_blends;
    group_list m_groups;
    // One entry per group, made by place for the layout m_placed_layout;
    // empty when not placed.
    u_hvector<placed_group, 1> m_placed;
    plane_layout m_placed_layout;
};

// The running blend of four keys: k0 and k1 by w1 / (w0 + w1), that and k2
// by w2 / (w0 + w1 + w2), that and k3 by w3 / (w0 + .. + w3); rotations by
// nlerp on the shorter arc, the rest linearly. The weights need not sum
// to 1.
template <class Key>
void blend_keys4(const Key& k0, float w0, const Key& k1, float w1, const Key& k2, float w2, const Key& k3, float w3,
                 Key& out);

} // namespace as
