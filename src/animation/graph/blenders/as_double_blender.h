#pragma once
// The two-input blenders: blocks with two output pins, the first input (the
// base) and the second (a layer over it: a replacing motion, a gesture
// that fades in and out, an additive difference pose), both played at once
// and combined in everything they report: pose, root movement and move
// ideal, locator keys, IK rules, times, progress, events, jump window.
//
// The second input's share w is computed at every refresh (start, request,
// pre-update, load) from "weight_mode": 0 always 1; 1 a fade following the
// second input's progress (in over its first quarter, out over its last,
// full when it loops), moving at most 2 per second; 2 the second input's
// own weight; any other 0. The first input's share is 1 - w. An input
// drives the block's timing (active) as the parameter blender's sources do
// (as_blender.h): equal additive flags, each unless its weight is below
// 0.001; a plain base under an additive layer drives it alone.
//
// All members are instances of double_blender_block_t over a data class
// derived from double_blender_block_data:
//   double_blender_block  "process/add" ("process/gesture_blender",
//                         "process/replace"): the template itself
//   IK_blender_block      "process/replace with IKs": IK locks around the
//                         blend (as_ik_blender.h)
//   bone_filter           "filter/bone_filter": the second input on chosen
//                         bones only (as_bone_filter.h)
// An unlinked input is never started and answers nothing.
//
// Script record after the editor data: "synch_type" u32, "events" string
// array, "add_mode" bool (two additive inputs are added rather than
// blended), "weight_mode" u8. Active data after the move ideal: "valid0"
// bool and the first input's record, "valid1" bool and the second's.
//
// Threads: as every block (as_block.h).

#include "animation/graph/as_block.h"
#include "animation/graph/as_multi_source.h"

namespace as {

class double_blender_block_data : public block_data {
public:
    // The pins' names; derived data classes rename them.
    virtual const char* pin_first_name() const { return "first"; }
    virtual const char* pin_second_name() const { return "second"; }

    void enumerate_output_pins(output_enumerator each) override
    {
        each(first, pin_first_name());
        each(second, pin_second_name());
    }
    void unload_dynamic() override { first.block = second.block = nullptr; }
    double_blender_block_data* dcast_double_blender_block_data() override { return this; }
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;

    pin_output first;
    pin_output second;
    event_names events;
    esynch_type synch_type = esynch_type::none;
    bool add_mode = false;
    u8 weight_mode = 0;
};

struct double_blender_block_runtime_data : runtime_data {
    runtime_data* first_data = nullptr;
    runtime_data* second_data = nullptr;
    u32 valid = 0;
    int first_additive = 1;
    int second_additive = 1;
    float first_weight = 1;
    float second_weight = 0;
    u32 first_active = 0;
    u32 second_active = 0;
};

// The template's operations over any member's data (`self` is the block;
// its own queries are asked through the block interface, so a member that
// replaces them is asked its own).
struct two_input {
    using record_type = double_blender_block_runtime_data;

    static record_type& record(runtime_data* rd) { return *static_cast<record_type*>(rd); }
    static const record_type& record(const runtime_data* rd) { return *static_cast<const record_type*>(rd); }

    // w, the second input's share, by the weight mode.
    static float weight(const double_blender_block_data& self, const runtime_data* rd, update_context& context);
    // Weights, additive flags and active masks; nothing without a record.
    static void refresh(const double_blender_block_data& self, runtime_data* rd, update_context& context);
    // The block's own synchronisation of a pre-update: the flags to pass
    // on.
    static u32 synchronise(double_blender_block_data& self, runtime_data* rd, u32 sync_flags,
                           pre_update_context& context);
    // Both inputs' pre-update with ended flags e1, e2 (preset 0).
    static void pre_update_inputs(const double_blender_block_data& self, record_type& own, u32 from, u32& to,
                                  u32 flags, int& e1, int& e2, pre_update_context& context);
    static bool pre_update(double_blender_block_data& self, runtime_data*& rd, u32 from, u32& to, u32 sync_flags,
                           int* ended, pre_update_context& context);
    static bool update(const double_blender_block_data& self, runtime_data*& rd, u32 from, u32 to,
                       update_context& context, int* ended);
    static bool request(const double_blender_block_data& self, runtime_data* rd, update_context& context,
                        const str_shared& name, float blend_time, const serializable_callback& begin0,
                        const serializable_callback& begin1, const serializable_callback& end, bool flag0,
                        bool flag1);
    static bool detached_request(const double_blender_block_data& self, runtime_data* rd, update_context& context,
                                 const str_shared& name);

    // The combine step's inputs: both inputs' calculate with the IK rules
    // reweighted; r1, r2 and the effective additive flags d, e.
    struct inputs_pose {
        bool r1 = false;
        bool r2 = false;
        int d = 0;
        int e = 0;
    };
    static inputs_pose calculate_inputs(const double_blender_block_data& self, const runtime_data* rd,
                                        const bone_mask& mask, const calc_context& context, calc_result& result);
    // The blend command of the combine step (add_both in add mode with two
    // additive inputs, else blender::blend).
    static bool blend(const double_blender_block_data& self, const runtime_data* rd, const inputs_pose& made,
                      const bone_mask& mask, cmds_t& list);
    // The whole combine step.
    static bool calculate(const double_blender_block_data& self, const runtime_data* rd, const bone_mask& mask,
                          const calc_context& context, calc_result& result);
    static bool calc_move_info(const double_blender_block_data& self, const runtime_data* rd,
                               const calc_context& context, int& moving, uskeleton::motion_key& key,
                               uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& second,
                               float& cycle);
    // Both inputs' locator keys, then the reweighting.
    static bool calculate_locator(const double_blender_block_data& self, const runtime_data* rd,
                                  const calc_context& context, const bone_mask& mask, const locator_list& locators,
                                  locator_keys& first, locator_keys& second);
    // The reweighting alone, after the inputs answered r1 and r2.
    static void reweight_locators(const double_blender_block_data& self, const runtime_data* rd, locator_keys& first,
                                  locator_keys& second, bool r1, bool r2);

    static bool total_time_f(const double_blender_block_data& self, const runtime_data* rd,
                             const calc_context& context, float& out);
    static bool set_total_time_f(const double_blender_block_data& self, runtime_data* rd,
                                 const calc_context& context, float value);
    static bool cur_event(const double_blender_block_data& self, const runtime_data* rd, const event_names& names,
                          const calc_context& context, float& before_time, str_shared& before, float& after_time,
                          str_shared& after);
    static bool cur_event(const double_blender_block_data& self, runtime_data* rd, update_context& context,
                          float before_time, const str_shared& before, float after_time, const str_shared& after);
    static bool next_event(const double_blender_block_data& self, const runtime_data* rd, const event_names& names,
                           update_context& context, float& time, str_shared& name);
    static bool next_event_nodata(const double_blender_block_data& self, const event_names& names,
                                  update_context& context, float& time, str_shared& name);
    static bool next_event(const double_blender_block_data& self, runtime_data* rd, update_context& context,
                           float time, const str_shared& name);
    static bool length(const double_blender_block_data& self, const runtime_data* rd, const calc_context& context,
                       float& out);
    static bool movement(const double_blender_block_data& self, const runtime_data* rd, update_context& context,
                         uskeleton::motion_key& key, float time);
    static bool movement_nodata(const double_blender_block_data& self, update_context& context,
                                uskeleton::motion_key& key, float time);
    static bool movement_points(const double_blender_block_data& self, const runtime_data* rd,
                                update_context& context, _vector* points);
    static bool movement_points_nodata(const double_blender_block_data& self, update_context& context,
                                       _vector* points);
    static bool jump_land_frames(const double_blender_block_data& self, const runtime_data* rd,
                                 update_context& context, float& jump, float& land);
    static bool jump_land_frames_nodata(const double_blender_block_data& self, update_context& context, float& jump,
                                        float& land);
    static bool progress(const double_blender_block_data& self, const runtime_data* rd, const calc_context& context,
                         float& out);
    static bool check_progress(const double_blender_block_data& self, const runtime_data* rd, float progress,
                               u32 time, const calc_context& context, u32& out);
    static bool current_time_f(const double_blender_block_data& self, const runtime_data* rd,
                               const calc_context& context, float& out);
    static bool set_current_time_f(const double_blender_block_data& self, runtime_data* rd, update_context& context,
                                   float time);
    static bool check_current_time_f(const double_blender_block_data& self, const runtime_data* rd, float time,
                                     u32 stamp, const calc_context& context, u32& out);
    static bool looped(const double_blender_block_data& self, const runtime_data* rd, const calc_context& context,
                       int& out);
    static bool additive(const runtime_data* rd, int& out);
    static bool additive_nodata(const double_blender_block_data& self, update_context& context, int& out);
    static bool need_start_stop(const double_blender_block_data& self, const runtime_data* rd);

    static void create_runtime_data(runtime_data*& rd, update_context& context);
    static void destroy_runtime_data(runtime_data*& rd, update_context& context);
    static bool start_ex(const double_blender_block_data& self, runtime_data* rd, u32 time, update_context& context,
                         const str_shared& name);
    static void stop_ex(const double_blender_block_data& self, runtime_data* rd, u32 time, update_context& context,
                        int flag);
    static void load_active(double_blender_block_data& self, runtime_data*& rd, state* owner, u_archive& in,
                            u16 version, update_context& context);
    static void save_active(const double_blender_block_data& self, const runtime_data* rd, const state* owner,
                            u_archive& out, const ls_context& context);
};

// The two-input blender over Data (double_blender_block_data or a class
// derived from it); Block is the member.
template <class Data, class Block>
class double_blender_block_t : public block_t<Data> {
public:
    using record_type = double_blender_block_runtime_data;
    using two = two_input;

    static record_type& record(runtime_data* rd) { return two::record(rd); }
    static const record_type& record(const runtime_data* rd) { return two::record(rd); }
    // w, the second input's share.
    float weight(const runtime_data* rd, update_context& context) const { return two::weight(*this, rd, context); }
    using block_t<Data>::weight;

    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override
    {
        two::load_active(*this, rd, owner, in, version, context);
    }
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override
    {
        two::save_active(*this, rd, owner, out, context);
    }
    bool request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                 const serializable_callback& begin0, const serializable_callback& begin1,
                 const serializable_callback& end, bool flag0, bool flag1) override
    {
        return two::request(*this, rd, context, name, blend_time, begin0, begin1, end, flag0, flag1);
    }
    bool detached_request(runtime_data* rd, update_context& context, const str_shared& name) override
    {
        return two::detached_request(*this, rd, context, name);
    }
    bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                    pre_update_context& context) override
    {
        return two::pre_update(*this, rd, from, to, sync_flags, ended, context);
    }
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override
    {
        return two::update(*this, rd, from, to, context, ended);
    }
    bool calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                   calc_result& result) const override
    {
        return two::calculate(*this, rd, mask, context, result);
    }
    bool calc_move_info(const runtime_data* rd, const calc_context& context, int& moving, uskeleton::motion_key& key,
                        uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& second,
                        float& cycle) const override
    {
        return two::calc_move_info(*this, rd, context, moving, key, ideal, absolute, second, cycle);
    }
    bool calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                           const locator_list& locators, locator_keys& first, locator_keys& second) const override
    {
        return two::calculate_locator(*this, rd, context, mask, locators, first, second);
    }
    bool total_time_f(const runtime_data* rd, const calc_context& context, float& out) const override
    {
        return two::total_time_f(*this, rd, context, out);
    }
    bool set_total_time_f(runtime_data* rd, const calc_context& context, float value) const override
    {
        return two::set_total_time_f(*this, rd, context, value);
    }
    bool cur_event(const runtime_data* rd, const event_names& names, const calc_context& context, float& before_time,
                   str_shared& before, float& after_time, str_shared& after) const override
    {
        return two::cur_event(*this, rd, names, context, before_time, before, after_time, after);
    }
    bool cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                   float after_time, const str_shared& after) const override
    {
        return two::cur_event(*this, rd, context, before_time, before, after_time, after);
    }
    bool next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                    str_shared& name) const override
    {
        return two::next_event(*this, rd, names, context, time, name);
    }
    bool next_event_nodata(const event_names& names, update_context& context, float& time,
                           str_shared& name) const override
    {
        return two::next_event_nodata(*this, names, context, time, name);
    }
    bool next_event(runtime_data* rd, update_context& context, float time, const str_shared& name) const override
    {
        return two::next_event(*this, rd, context, time, name);
    }
    bool length(const runtime_data* rd, const calc_context& context, float& out) const override
    {
        return two::length(*this, rd, context, out);
    }
    bool movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                  float time) const override
    {
        return two::movement(*this, rd, context, key, time);
    }
    bool movement_nodata(update_context& context, uskeleton::motion_key& key, float time) const override
    {
        return two::movement_nodata(*this, context, key, time);
    }
    bool movement_points(const runtime_data* rd, update_context& context, _vector* points) const override
    {
        return two::movement_points(*this, rd, context, points);
    }
    bool movement_points_nodata(update_context& context, _vector* points) const override
    {
        return two::movement_points_nodata(*this, context, points);
    }
    bool jump_land_frames(const runtime_data* rd, update_context& context, float& jump, float& land) const override
    {
        return two::jump_land_frames(*this, rd, context, jump, land);
    }
    bool jump_land_frames_nodata(update_context& context, float& jump, float& land) const override
    {
        return two::jump_land_frames_nodata(*this, context, jump, land);
    }
    bool progress(const runtime_data* rd, const calc_context& context, float& out) const override
    {
        return two::progress(*this, rd, context, out);
    }
    bool check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                        u32& out) const override
    {
        return two::check_progress(*this, rd, progress, time, context, out);
    }
    bool current_time_f(const runtime_data* rd, const calc_context& context, float& out) const override
    {
        return two::current_time_f(*this, rd, context, out);
    }
    bool set_current_time_f(runtime_data* rd, update_context& context, float time) const override
    {
        return two::set_current_time_f(*this, rd, context, time);
    }
    bool check_current_time_f(const runtime_data* rd, float time, u32 stamp, const calc_context& context,
                              u32& out) const override
    {
        return two::check_current_time_f(*this, rd, time, stamp, context, out);
    }
    bool looped(const runtime_data* rd, const calc_context& context, int& out) const override
    {
        return two::looped(*this, rd, context, out);
    }
    bool additive(const runtime_data* rd, const calc_context&, int& out) const override
    {
        return two::additive(rd, out);
    }
    bool additive_nodata(update_context& context, int& out) const override
    {
        return two::additive_nodata(*this, context, out);
    }
    bool need_start_stop(const runtime_data* rd) const override { return two::need_start_stop(*this, rd); }
    bool weight(const runtime_data*, const calc_context&, float& out) const override
    {
        out = 1.0f;
        return true;
    }
    void create_runtime_data(runtime_data*& rd, update_context& context) const override
    {
        two::create_runtime_data(rd, context);
    }
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override
    {
        two::destroy_runtime_data(rd, context);
    }
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override
    {
        return two::start_ex(*this, rd, time, context, name);
    }
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const override
    {
        two::stop_ex(*this, rd, time, context, flag);
    }
};

class double_blender_block : public double_blender_block_t<double_blender_block_data, double_blender_block> {
public:
    double_blender_block* dcast_double_blender_block() override { return this; }
};

} // namespace as
