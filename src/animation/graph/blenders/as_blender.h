#pragma once
// as::blender_block, the parameter blender ("process/blender", and
// "process/blender_phased" and "process/blender_match_events", which make
// the same block): it blends its sources by the value of one graph
// parameter. Source i sits at key i (keys ascend with the index); the two
// sources whose keys enclose the parameter's value (A and B = A + 1) are
// blended linearly, and every other source keeps running without time
// passing (updated with a zero step and no collectors, so it fires
// nothing). A parameter with a period (a yaw) wraps, so the first and last
// sources meet across the seam. With "fix_param" the value is read once
// per start.
//
// Which of A and B drive the block's timing and report its end (active):
// with equal additive flags, A unless its weight is below 0.001, B when
// its weight is at least 0.001 (or A dropped out); with one additive, only
// the plain one. Queries follow the selection rule of
// as_blend_pair_local.h; requests go to the heavier of A and B first.
//
// Script record after the editor data: "synch_type" u32, "events" string
// array, "param" (a parameter name), "blend_cnt_pre" u32 n, "param_key0"
// .. "param_key<n-1>" fp32, "blend_cnt" u32 (n again; both counts size the
// pins and the keys), "fix_param" bool. Active data after the move ideal:
// the sources' records (as_multi_source.h), "valid" bool, "param_value"
// fp32, "param_updated" bool.
//
// A blender with fewer than two sources computes no weights (pre_update
// and request answer false; one "!" line when the script loads); an
// unlinked source is never called and answers nothing.
//
// Threads: as every block (as_block.h).

#include <algorithm>
#include <cmath>

#include "animation/graph/as_multi_source.h"
#include "core/containers/u_hvector.h"

namespace as {

class blender_block_data : public blender_block_base_data {
public:
    blender_block_data();

    u_hvector<float, 2> keys;
    u16 param_id = no_param;
    u32 fix_param = 0;
};

struct blender_block_runtime_data : runtime_data {
    multi_runtime_data sources;
    u32 valid = 0;
    u32 index_a = 0;
    u32 index_b = 1;
    int additive_a = 1;
    int additive_b = 1;
    float weight_a = 1;
    float weight_b = 0;
    u32 active_a = 0;
    u32 active_b = 0;
    float param_value = 0;
    u32 param_updated = 0;
};

// The two sources and weights of a parameter value.
struct param_pair {
    u32 index_a = 0;
    float weight_a = 1;
    u32 index_b = 1;
    float weight_b = 0;
};

class blender_block : public block_t<blender_block_data>, public multi_source_t<blender_block_data, blender_block> {
public:
    using record_type = blender_block_runtime_data;
    // Sources up to this count keep their ended flags on the stack.
    static constexpr u32 inline_sources = 10;

    blender_block* dcast_blender_block() override { return this; }
    const blender_block* dcast_blender_block() const override { return this; }

    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;

    bool request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                 const serializable_callback& begin0, const serializable_callback& begin1,
                 const serializable_callback& end, bool flag0, bool flag1) override;
    bool detached_request(runtime_data* rd, update_context& context, const str_shared& name) override;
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
    bool next_event_nodata(const event_names& names, update_context& context, float& time,
                           str_shared& name) const override;
    bool next_event(runtime_data* rd, update_context& context, float time, const str_shared& name) const override;
    bool length(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                  float time) const override;
    bool movement_nodata(update_context& context, uskeleton::motion_key& key, float time) const override;
    bool movement_points(const runtime_data* rd, update_context& context, _vector* points) const override;
    bool movement_points_nodata(update_context& context, _vector* points) const override;
    bool jump_land_frames(const runtime_data* rd, update_context& context, float& jump, float& land) const override;
    bool jump_land_frames_nodata(update_context& context, float& jump, float& land) const override;
    bool progress(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                        u32& out) const override;
    bool current_time_f(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool set_current_time_f(runtime_data* rd, update_context& context, float time) const override;
    bool check_current_time_f(const runtime_data* rd, float time, u32 stamp, const calc_context& context,
                              u32& out) const override;
    bool looped(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive_nodata(update_context& context, int& out) const override;
    bool need_start_stop(const runtime_data* rd) const override;
    bool weight(const runtime_data*, const calc_context&, float& out) const override
    {
        out = 1.0f;
        return true;
    }

    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const override;

    // The sources and weights of value x: keys searched by lower bound, a
    // periodic parameter wrapped first; clamped to the key range. False
    // (nothing written) with fewer than two sources.
    bool do_process_param(const calc_context& context, float x, param_pair& out) const;
    // The record's weights, additive and active flags from the parameter's
    // value (`reuse`: the stored value). True without a record; false
    // without a bound parameter, weights or parameter values.
    bool update_data(runtime_data* rd, update_context& context, int reuse) const;

    static record_type& record(runtime_data* rd) { return *static_cast<record_type*>(rd); }
    static const record_type& record(const runtime_data* rd) { return *static_cast<const record_type*>(rd); }

private:
    // Whether the blender can compute weights at all.
    bool weighable() const { return sources.size() >= 2; }
    runtime_data* source_data(const record_type& own, u32 index) const
    {
        return index < own.sources.count ? own.sources.entries[index] : nullptr;
    }
    // The record's pair of sources as the queries see it.
    struct blend_pair_view;
    blend_pair_view pair_of(const runtime_data* rd) const;
    // The pair of the value now in `params` (no record); false when there
    // is none.
    bool nodata_pair_of(update_context& context, blend_pair_view& out) const;
};

// Inline: it runs for every blender on every step and in the queries that
// answer without a record.
inline bool blender_block::do_process_param(const calc_context& context, float x, param_pair& out) const
{
    const u32 n = std::min<u32>(sources.size(), keys.size());
    if (n < 2)
        return false;
    const float* k = keys.data();
    const uskeleton::skeleton_value* skeleton = context.skeleton_data;
    if (skeleton && param_id < skeleton->params.size()) {
        const uskeleton::param& p = skeleton->params[param_id];
        const float loop = p.loop;
        if (loop >= 1e-7f) {
            const float off = loop - (0.5f * loop + 0.5f * (p.b + p.e));
            float d = (x + off) / loop;
            if (d < 0.0f || d > 1.0f) {
                d -= std::trunc(d);
                if (d < 0.0f)
                    d += 1.0f;
                x = d * loop - off;
            }
            if (k[0] > x && k[n - 1] >= x + loop)
                x += loop;
            else if (x > k[n - 1] && x - loop >= k[0])
                x -= loop;
        }
    }
    // A value that is not a number compares below every key: the first.
    const u32 j = u32(std::lower_bound(k, k + n, x) - k);
    float t;
    if (j == 0) {
        out.index_a = 0;
        t = 0.0f;
    } else if (j == n) {
        out.index_a = n - 2;
        t = 1.0f;
    } else {
        out.index_a = j - 1;
        t = (x - k[j - 1]) / (k[j] - k[j - 1]);
    }
    out.index_b = out.index_a + 1;
    out.weight_a = 1.0f - t;
    out.weight_b = t;
    return true;
}

} // namespace as
