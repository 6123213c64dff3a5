#pragma once
// The animation graph (namespace as): the blocks that a skeleton's scripted
// control runs step by step to choose, blend and filter its motions.
//
// A block holds only what its animation script says; one graph is loaded
// per script (skeleton_manager::create_script_def) and shared by every
// skeleton that plays it. All that changes while a skeleton plays lives in
// run-time records (as_runtime_data.h) that belong to that skeleton's
// control and are handed to the block on every call, so several skeletons
// run one graph on different worker threads at once without a lock.
//
// Every kind implements one interface, in one order (the table below is
// the virtual table of as::block_data). Query operations answer true when
// the block answers and write their result only then: callers preset the
// value they want otherwise (the additive flag is preset true, so a block
// that says nothing counts as a difference pose). Times passed between
// blocks are engine milliseconds, all ones meaning unset; times inside
// motions are float seconds.
//
// Pins: a block's one input pin "result" holds the block itself; an output
// pin holds the block linked to it, or null. A consumer reaches its sources
// only through its output pins. The graph container (as_state.h) links
// them from the script's link records.
//
// Poses: calculate does not compute keys. Each block appends commands to
// the frame's command list (as_cmds.h); the evaluator linearises the list,
// simplifies it and runs it with the pose kernels (as_pose_kernels.h) and
// the two-bone IK of animation/ik/ik_solver.h. Two-input blocks combine poses,
// root movement and ideal moves only through the blender math
// (as_blender_math.h).
//
// Persistence of every kind: dynamic data (the script, load_dynamic and
// save_dynamic with the owning state) and active data (save games,
// load_active and save_active, beginning with the block's point-to-point
// move ideal), each read and written in one fixed key order.
//
// Threads: loading on the thread that loads skeleton data; a control's step
// on the thread that updates its skeleton. Blocks are read-only while
// skeletons run.
//
// Folders: this one holds the core every kind builds on (the block
// interface, contexts and run-time records, events, the command list with
// its evaluator and pose kernels, the blender math, the blend pair, the
// multi-source base, locator keys, and the second interfaces a block offers
// through its casts, as_motion_info.h and as_move_ideal.h) and the registry
// that names every kind (as_kinds.h, as_register.h). The kinds live below,
// one folder per family: redirectors/ (redirector, movement lock, chooser
// and the choosers' picks), transitions/ (the transitions, their
// conditions, the pose-matching transition and its distance grids),
// blenders/ (parameter, two-input, IK and multi blenders, bone filter),
// states/ (the state with its path search and requests, the detached and
// locomotion states), motions/ (static and constrained-bone motions). A
// family includes the core and families listed before it, never one after:
// transitions use the redirectors; states the redirectors, transitions and
// blenders; motions the redirectors. The core includes no family but in
// the registry and in as_block.cpp, which reaches the state that owns a
// block. The _local.h headers here are shared with the family folders only.

#include <cstddef>

#include "animation/graph/as_context.h"
#include "animation/graph/as_runtime_data.h"
#include "animation/skeleton/ground_pos.h"
#include "core/archive/serializable_callback.h"
#include "core/containers/sbitarray.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"

class u_archive;

namespace as {

struct block_data;
class state;
class transition;
class blender_block;
class double_blender_block;
class redirector;
class multi_source_data;
class double_blender_block_data;
class move_ideal;
class motion_info;
struct runtime_data;

// Where a point-to-point request aims or starts: a key, its place on the
// ground graph and four words the graph reads (0, 0, 1, 1 from the runner).
struct key_time2 {
    uskeleton::motion_key key;
    ground::pos pos;
    u32 words[4] = {0, 0, 1, 1};
};

struct locator_list;
struct locator_keys;

// The block's input pin: the block itself once made.
class pin_input {
public:
    block_data* block = nullptr;
};

// An output pin: the block linked to it, or null. Linking copies the
// target's input pin into it.
class pin_output {
public:
    block_data* block = nullptr;

    void link(const pin_input& target) { block = target.block; }
    explicit operator bool() const { return block != nullptr; }
    block_data* operator->() const { return block; }
};

using bone_mask = sbitarray<128>;
using event_names = u_vector16<str_shared>;
// The locomotion tables of loco_params (animation/graph/loco.h).
struct loco_items;
struct loco_blends;

// The base of every block kind, with the whole block interface; as::block_t
// (below) supplies the defaults of the run-time operations.
struct block_data {
public:
    using input_enumerator = fastdelegate::FastDelegate<void(pin_input&, const char*)>;
    using output_enumerator = fastdelegate::FastDelegate<void(pin_output&, const char*)>;

    static constexpr u32 invalid_clsid = 0xFFFFFFFFu;
    static constexpr u32 no_index = 0xFFFFFFFFu;
    static constexpr u16 no_param = 0xFFFF;
    // Blocks live on the main heap with this alignment; a failed allocation
    // gives null and constructs nothing, so the registry's makers hand null
    // on.
    static constexpr u32 heap_alignment = 16;
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer) noexcept;

    block_data() { m_result.block = this; }
    // A clone copies its pins as they are (the result pin too).
    block_data(const block_data& other) = default;
    block_data& operator=(const block_data&) = delete;
    virtual ~block_data() = default;

    // ---- pins, editor data, identity ----
    virtual void enumerate_input_pins(input_enumerator each) { each(m_result, "result"); }
    virtual void enumerate_output_pins(output_enumerator each) { (void)each; }
    virtual void unload_dynamic() {}
    // The container-level editor data: "posx", "posy" (u16), read and
    // dropped; written as zeros.
    virtual void load_dynamic(u_archive& in, u16 version);
    virtual void save_dynamic(u_archive& out) const;
    virtual bool obsolete() const { return false; }
    virtual block_data* dcast_block() { return this; }
    // The class id its maker stamped (as_register.h); invalid until then.
    // Scripts are saved with it, so a saved script loads again.
    u32 block_clsid() const { return m_clsid; }
    void block_clsid(u32 id) { m_clsid = id; }
    // The registration name of the id; empty when unknown.
    str_shared block_clsid_str() const;

    // ---- life of a record ----
    virtual void start(runtime_data*& rd, u32 time, update_context& context, const str_shared& name) = 0;
    virtual void stop(runtime_data*& rd, u32 time, update_context& context, int flag) = 0;
    virtual bool start_p2p(runtime_data* rd, const uskeleton::motion_key& target, int toward_end, int correct,
                           int position_only, u32 time, update_context& context) = 0;
    virtual void stop_p2p(runtime_data* rd) = 0;
    // Save games: "p2p_move_ideal_exists", then the move ideal when true.
    virtual void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version,
                             update_context& context) = 0;
    virtual void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                             const ls_context& context) const = 0;

    // ---- requests ----
    virtual bool request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                         const serializable_callback& begin0, const serializable_callback& begin1,
                         const serializable_callback& end, bool flag0, bool flag1) = 0;
    virtual bool detached_request(runtime_data* rd, update_context& context, const str_shared& name) = 0;
    virtual bool can_request(const runtime_data* rd, const str_shared& name, int flag) const = 0;
    virtual bool request2(runtime_data* rd, const key_time2& target, key_time2& result, u32 time, u32& end_time,
                          u32 flags, update_context& context) = 0;

    // ---- the step ----
    // Moves the record into the new arena (as_runtime_data.h) and passes
    // the call on to every child with a live record; may raise `to`. Sets
    // *ended to 1 (when given) at an end or a wrapped cycle. Whether the
    // block is active.
    virtual bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                            pre_update_context& context) = 0;
    // Advances the block over the step; whether it still plays.
    virtual bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) = 0;
    virtual bool calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                           calc_result& result) const = 0;
    virtual bool calc_move_info(const runtime_data* rd, const calc_context& context, int& moving,
                                uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute,
                                uskeleton::motion_key& second, float& cycle) const = 0;
    virtual bool calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                                   const locator_list& locators, locator_keys& first, locator_keys& second) const = 0;

    // ---- queries (answer true and write the result only when answering) ----
    virtual bool total_time_f(const runtime_data* rd, const calc_context& context, float& out) const = 0;
    virtual bool set_total_time_f(runtime_data* rd, const calc_context& context, float value) const = 0;
    virtual bool cur_event(const runtime_data* rd, const event_names& names, const calc_context& context,
                           float& before_time, str_shared& before, float& after_time, str_shared& after) const = 0;
    virtual bool cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                           float after_time, const str_shared& after) const = 0;
    virtual bool next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                            str_shared& name) const = 0;
    virtual bool next_event_nodata(const event_names& names, update_context& context, float& time,
                                   str_shared& name) const = 0;
    virtual bool next_event(runtime_data* rd, update_context& context, float time, const str_shared& name) const = 0;
    virtual bool length(const runtime_data* rd, const calc_context& context, float& out) const = 0;
    virtual bool length_nodata(const calc_context& context, float& out) const = 0;
    virtual bool movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                          float time) const = 0;
    virtual bool movement_nodata(update_context& context, uskeleton::motion_key& key, float time) const = 0;
    virtual bool movement_points(const runtime_data* rd, update_context& context, _vector* points) const = 0;
    virtual bool movement_points_nodata(update_context& context, _vector* points) const = 0;
    virtual bool jump_land_frames(const runtime_data* rd, update_context& context, float& jump,
                                  float& land) const = 0;
    virtual bool jump_land_frames_nodata(update_context& context, float& jump, float& land) const = 0;
    virtual bool progress(const runtime_data* rd, const calc_context& context, float& out) const = 0;
    virtual bool check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                                u32& out) const = 0;
    virtual bool current_time_f(const runtime_data* rd, const calc_context& context, float& out) const = 0;
    virtual bool set_current_time_f(runtime_data* rd, update_context& context, float time) const = 0;
    virtual bool check_current_time_f(const runtime_data* rd, float time, u32 stamp, const calc_context& context,
                                      u32& out) const = 0;
    virtual bool looped(const runtime_data* rd, const calc_context& context, int& out) const = 0;
    virtual bool additive(const runtime_data* rd, const calc_context& context, int& out) const = 0;
    virtual bool additive_nodata(update_context& context, int& out) const = 0;
    // Whether the block must be stopped and started again when its owner
    // switches back to it.
    virtual bool need_start_stop(const runtime_data* rd) const = 0;
    virtual bool weight(const runtime_data* rd, const calc_context& context, float& out) const = 0;
    virtual bool loco_params(const str_shared& name, update_context& context, loco_items& items,
                             loco_blends& blends, u32& index) const = 0;
    // Whether (block, record) denote this block and `rd`.
    virtual bool is_target_data(const runtime_data* rd, const block_data* block, const runtime_data* record) const
    {
        return block == this && record == rd;
    }

    // ---- casts: the block as that kind, or null ----
    virtual motion_info* dcast_motion_info() { return nullptr; }
    virtual const motion_info* dcast_motion_info() const { return nullptr; }
    virtual state* dcast_state() { return nullptr; }
    virtual transition* dcast_transition() { return nullptr; }
    virtual const transition* dcast_transition() const { return nullptr; }
    virtual blender_block* dcast_blender_block() { return nullptr; }
    virtual const blender_block* dcast_blender_block() const { return nullptr; }
    virtual double_blender_block* dcast_double_blender_block() { return nullptr; }
    virtual redirector* dcast_redirector() { return nullptr; }
    virtual multi_source_data* dcast_multi_source_data() { return nullptr; }
    virtual double_blender_block_data* dcast_double_blender_block_data() { return nullptr; }
    virtual move_ideal* dcast_move_ideal() { return nullptr; }

    // ---- the script ----
    virtual void unload() {}
    virtual void unlink() {}
    // The block's data from the animation script; the base reads the editor
    // data "posx", "posy" (u16) and "caption" (stringz) and keeps none.
    virtual void load_dynamic(state* owner, u_archive& in, const ls_context& context);
    // The base writes "posx" 0, "posy" 0 and an empty "caption".
    virtual void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const;
    virtual void update_after_load(const ls_context& context, int flag) { (void)context, (void)flag; }
    virtual void prefetch_anims(const ls_context& context) { (void)context; }
    virtual void stats(const ls_context& context, u32& total) const { (void)context, (void)total; }
    // A parameter reference: the stored name's index among the skeleton's
    // parameters (the name into `name` when given), no_param when absent.
    virtual u16 r_param_id(u_archive& in, const ls_context& context, const char* key, str_shared* name) const;
    // Writes the name of parameter `index`; empty for no_param or no
    // skeleton.
    virtual void w_param_id(u_archive& out, const ls_context& context, const char* key, const char* label,
                            u16 index) const;
    virtual void create_runtime_data(runtime_data*& rd, update_context& context) const = 0;
    virtual void destroy_runtime_data(runtime_data*& rd, update_context& context) const = 0;
    virtual bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const = 0;
    virtual void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const = 0;

    // ---- the owning state's lists (as_state.h) ----
    // The block's index in the state's list; no_index for null or absent.
    static u32 block_idx(const state* owner, const block_data* block);
    // That block's "result" pin, or null out of range.
    static pin_input* pin_by_idx(state* owner, u32 index);
    static block_data* block_by_idx(state* owner, u32 index);
    // A block moves from `former` (which forgets it) to `next`; blocks keep
    // no parent themselves.
    static void parent(block_data* block, state* former, state* next);

    pin_input& result_pin() { return m_result; }

protected:
    pin_input m_result;

private:
    u32 m_clsid = invalid_clsid;
};

// The defaults of the run-time operations, over the data class of a kind
// (as::block_data or one derived from it).
template <class Data>
class block_t : public Data {
public:
    using Data::Data;

    void start(runtime_data*& rd, u32 time, update_context& context, const str_shared& name) override;
    void stop(runtime_data*& rd, u32 time, update_context& context, int flag) override;
    bool start_p2p(runtime_data* rd, const uskeleton::motion_key& target, int toward_end, int correct,
                   int position_only, u32 time, update_context& context) override;
    void stop_p2p(runtime_data* rd) override;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;

    bool request(runtime_data*, update_context&, const str_shared&, float, const serializable_callback&,
                 const serializable_callback&, const serializable_callback&, bool, bool) override
    {
        return false;
    }
    bool detached_request(runtime_data*, update_context&, const str_shared&) override { return false; }
    bool can_request(const runtime_data*, const str_shared&, int) const override { return false; }
    bool request2(runtime_data*, const key_time2&, key_time2&, u32, u32&, u32, update_context&) override
    {
        return false;
    }

    bool calculate(const runtime_data*, const bone_mask&, const calc_context&, calc_result&) const override
    {
        return false;
    }
    bool calc_move_info(const runtime_data* rd, const calc_context& context, int& moving, uskeleton::motion_key& key,
                        uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& second,
                        float& cycle) const override;
    bool calculate_locator(const runtime_data*, const calc_context&, const bone_mask&, const locator_list&,
                           locator_keys&, locator_keys&) const override
    {
        return false;
    }

    bool total_time_f(const runtime_data*, const calc_context&, float&) const override { return false; }
    bool set_total_time_f(runtime_data*, const calc_context&, float) const override { return false; }
    bool cur_event(const runtime_data*, const event_names&, const calc_context&, float&, str_shared&, float&,
                   str_shared&) const override
    {
        return false;
    }
    bool cur_event(runtime_data*, update_context&, float, const str_shared&, float,
                   const str_shared&) const override
    {
        return false;
    }
    bool next_event(const runtime_data*, const event_names&, update_context&, float&, str_shared&) const override
    {
        return false;
    }
    bool next_event_nodata(const event_names&, update_context&, float&, str_shared&) const override { return false; }
    bool next_event(runtime_data*, update_context&, float, const str_shared&) const override { return false; }
    bool length(const runtime_data*, const calc_context&, float&) const override { return false; }
    bool length_nodata(const calc_context&, float&) const override { return false; }
    bool movement(const runtime_data*, update_context&, uskeleton::motion_key&, float) const override { return false; }
    bool movement_nodata(update_context&, uskeleton::motion_key&, float) const override { return false; }
    bool movement_points(const runtime_data*, update_context&, _vector*) const override { return false; }
    bool movement_points_nodata(update_context&, _vector*) const override { return false; }
    bool jump_land_frames(const runtime_data*, update_context&, float&, float&) const override { return false; }
    bool jump_land_frames_nodata(update_context&, float&, float&) const override { return false; }
    bool progress(const runtime_data*, const calc_context&, float&) const override { return false; }
    bool check_progress(const runtime_data*, float, u32 time, const calc_context&, u32& out) const override
    {
        out = time;
        return true;
    }
    bool current_time_f(const runtime_data*, const calc_context&, float&) const override { return false; }
    bool set_current_time_f(runtime_data*, update_context&, float) const override { return false; }
    bool check_current_time_f(const runtime_data*, float, u32 stamp, const calc_context&, u32& out) const override
    {
        out = stamp;
        return true;
    }
    bool looped(const runtime_data*, const calc_context&, int&) const override { return false; }
    bool additive(const runtime_data*, const calc_context&, int&) const override { return false; }
    bool additive_nodata(update_context&, int&) const override { return false; }
    bool need_start_stop(const runtime_data*) const override { return true; }
    bool loco_params(const str_shared&, update_context&, loco_items&, loco_blends&, u32&) const override
    {
        return false;
    }
    void create_runtime_data(runtime_data*&, update_context&) const override {}
    void destroy_runtime_data(runtime_data*&, update_context&) const override {}
    bool start_ex(runtime_data*, u32, update_context&, const str_shared&) const override { return true; }
    void stop_ex(runtime_data*, u32, update_context&, int) const override {}
    void prefetch_anims(const ls_context& context) override;

protected:
    // The last step of every update: moves the point-to-point move ideal on
    // and returns it to the pool once its progress reaches 1.
    void update_p2p(runtime_data* rd, update_context& context) const;
};

// A block that plays nothing: it ends at once, weighs 0 and emits no
// commands. Its additive query keeps the caller's preset (true), so an
// empty input counts as a difference pose.
class empty : public block_t<block_data> {
public:
    bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                    pre_update_context& context) override;
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override;
    bool weight(const runtime_data* rd, const calc_context& context, float& out) const override;
};

// The same, but not a difference pose.
class empty_not_additive : public empty {
public:
    bool additive(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive_nodata(update_context& context, int& out) const override;
};

// The graph parameters with a fixed meaning, interned once at start-up and
// compared by handle.
struct fixed_params {
    str_shared move_speed;
    str_shared move_yaw;
    str_shared move_yaw_deg;
    str_shared body_yaw_deg;
};
const fixed_params& fixed_param_names();

// The move-ideal record of every block's active data, written flat: six
// keys ("Q_valid", "Q" vec4f, "T_valid", "T" vec3f each; a false flag keeps
// the value), "pos_target", "rot_target", "start_time" (its age at `now`),
// "progress", "jump_from", "jump_to", "flags". The record name is not
// stored. A record that is cut short or holds values that are not numbers
// is logged and leaves `ideal` as it was (false).
void save_move_ideal(u_archive& out, const char* name, const uskeleton::move_ideal& ideal, u32 now);
// One key's rotation and translation as the move-ideal record writes each:
// "Q_valid" (true), "Q" vec4f, "T_valid" (true), "T" vec3f. Loading keeps
// what a false flag leaves out and answers whether the key holds numbers
// only; the scale offset is not stored.
void save_key(u_archive& out, const uskeleton::motion_key& key);
bool load_key(u_archive& in, uskeleton::motion_key& key);
bool load_move_ideal(u_archive& in, const char* name, uskeleton::move_ideal& ideal, u32 now);

// ---- the defaults of block_t ---------------------------------------------------

namespace defaults {

// Takes a move ideal from the pool and starts it over the block with the
// default settings (key 0 from the skeleton's owner, the jump window and
// keys from the block), then the target key and the switches.
bool start_p2p(const block_data& block, runtime_data* rd, const uskeleton::motion_key& target, int toward_end,
               int correct, int position_only, u32 time, update_context& context);
// The block's ideal-move settings name their motions (dcast_move_ideal).
void prefetch_anims(block_data& block, const ls_context& context);
void stop_p2p(runtime_data* rd);
void save_p2p(const runtime_data* rd, u_archive& out);
void load_p2p(runtime_data* rd, u_archive& in);
bool calc_move_info(const runtime_data* rd, uskeleton::move_ideal& ideal);
void update_p2p(const block_data& block, runtime_data* rd, update_context& context);
// A block that plays nothing ends at once: *ended (when given) becomes 1,
// and the answer is false (not active).
bool end_at_once(int* ended);

} // namespace defaults

template <class Data>
void block_t<Data>::start(runtime_data*& rd, u32 time, update_context& context, const str_shared& name)
{
    if (rd)
        return;
    runtime_data* fresh = nullptr;
    this->create_runtime_data(fresh, context);
    if (fresh && !this->start_ex(fresh, time, context, name))
        this->destroy_runtime_data(fresh, context);
    rd = fresh;
}

template <class Data>
void block_t<Data>::stop(runtime_data*& rd, u32 time, update_context& context, int flag)
{
    if (!rd)
        return;
    this->stop_ex(rd, time, context, flag);
    this->stop_p2p(rd);
    this->destroy_runtime_data(rd, context);
}

template <class Data>
bool block_t<Data>::start_p2p(runtime_data* rd, const uskeleton::motion_key& target, int toward_end, int correct,
                              int position_only, u32 time, update_context& context)
{
    return defaults::start_p2p(*this, rd, target, toward_end, correct, position_only, time, context);
}

// Every record passes here when it stops and, below, at every update;
// nearly none holds a move ideal, so the test is made before the call.
template <class Data>
void block_t<Data>::stop_p2p(runtime_data* rd)
{
    if (rd && rd->p2p_move_ideal)
        defaults::stop_p2p(rd);
}

template <class Data>
void block_t<Data>::load_active(runtime_data*& rd, state*, u_archive& in, u16, update_context&)
{
    defaults::load_p2p(rd, in);
}

template <class Data>
void block_t<Data>::save_active(const runtime_data* rd, const state*, u_archive& out, const ls_context&) const
{
    defaults::save_p2p(rd, out);
}

template <class Data>
bool block_t<Data>::calc_move_info(const runtime_data* rd, const calc_context&, int&, uskeleton::motion_key&,
                                   uskeleton::move_ideal& ideal, int&, uskeleton::motion_key&, float&) const
{
    return defaults::calc_move_info(rd, ideal);
}

template <class Data>
void block_t<Data>::prefetch_anims(const ls_context& context)
{
    defaults::prefetch_anims(*this, context);
}

template <class Data>
void block_t<Data>::update_p2p(runtime_data* rd, update_context& context) const
{
    if (rd && rd->p2p_move_ideal)
        defaults::update_p2p(*this, rd, context);
}

} // namespace as
