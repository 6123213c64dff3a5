#pragma once
// as::bone_filter ("filter/bone_filter"): a two-input block
// (as_double_blender.h) whose second input, "filtered", takes over a chosen
// set of bones and locators while everything else comes from the first,
// "other": an upper-body action over a walk, a hand pose over any motion.
// The "filtered" input is blended in with the weight of the weight mode on
// the listed bones only. Timing, events and root movement come from the
// "other" input alone, and its end is always the block's.
//
// The pose of a request R that touches filtered bones and others is
// emitted as: mask (R and filtered), both inputs and the blend, mask (R
// without filtered), the "other" input, merge (R); any failure takes back
// every command the block appended in that call. A request within the
// filtered bones is the plain two-input blend; one outside them is the
// "other" input alone.
//
// Script record after the double blender's: "filtered_matters" bool
// (requests reach "filtered" too), "loc_add_mode" bool (a request of
// filtered locators only blends both inputs' locators rather than taking
// "filtered"'s), "bones" string array, then "bones_ids" and "locs_ids" (u32
// arrays, written as the masks, read and dropped). The masks (256
// attachment ids, 128 locator indexes) are rebuilt from the names against
// the skeleton, so a script stays valid when ids change; a name that is no
// bone or locator, or whose id lies beyond the masks, is dropped with "!".

#include "animation/graph/blenders/as_double_blender.h"

namespace as {

class bone_filter_data : public double_blender_block_data {
public:
    using attachment_mask = sbitarray<256>;
    using locator_mask = sbitarray<128>;

    const char* pin_first_name() const override { return "other"; }
    const char* pin_second_name() const override { return "filtered"; }

    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;

    // Marks the names in the masks; names the skeleton lacks leave the
    // list.
    void rebuild_masks(const uskeleton::skeleton_value& skeleton);
    // The bones of the first 128 attachment ids that the filter takes.
    bone_mask filtered_bones() const;

    attachment_mask attachments;
    locator_mask locators;
    event_names bones;
    bool filtered_matters = false;
    bool loc_add_mode = false;
};

class bone_filter : public double_blender_block_t<bone_filter_data, bone_filter> {
public:
    // Split locator lists keep this many entries inline.
    static constexpr u32 inline_locators = 20;

    bool request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                 const serializable_callback& begin0, const serializable_callback& begin1,
                 const serializable_callback& end, bool flag0, bool flag1) override;
    bool detached_request(runtime_data* rd, update_context& context, const str_shared& name) override;
    bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                    pre_update_context& context) override;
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
    bool length_nodata(const calc_context& context, float& out) const override;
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

private:
    block_data* other() const { return first.block; }
    static runtime_data* other_data(const runtime_data* rd) { return rd ? record(rd).first_data : nullptr; }
    // The "other" input's calculate over `mask`.
    bool calculate_other(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                         calc_result& result) const;
    bool split_locators(const runtime_data* rd, const calc_context& context, const bone_mask& in_mask,
                        const bone_mask& out_mask, const locator_list& locators, locator_keys& first_keys,
                        locator_keys& second_keys) const;
};

} // namespace as
