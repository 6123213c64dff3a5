/*
 * Supplies the out-of-line parts of the block interface: heap allocation, parameter references by
 * name, lookups through the owning state, the empty blocks, and the default handling of a
 * point-to-point move. That move is a pooled record hung on the block's run-time record. Starting
 * it fills the record, each update advances it, calc_move_info copies it out, and it goes back to
 * the pool when stopped or when its progress reaches 1. Saving and loading go through the flat
 * move-ideal format at the end, whose reads must follow the order of its writes.
 */
#include "animation/graph/as_block.h"

#include <cmath>

#include "animation/graph/as_move_ideal.h"
#include "animation/graph/states/as_state.h"
#include "animation/player/move_ideal_pool.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "vEdiroz/engine/cengine.h"

namespace as {

namespace {

// Move-ideal flags the graph sets (the processor reads the rest).
constexpr u32 p2p_valid = 0x20;
// Contains p2p_valid (0xBA0 = 0x800 + 0x200 + 0x100 + 0x80 + 0x20), so the first update_p2p is
// what makes a started move valid for calc_move_info.
constexpr u32 p2p_step_flags = 0xBA0;
constexpr u32 p2p_current_given = 0x400;

static_assert(offsetof(uskeleton::move_ideal, correction) == 5 * sizeof(uskeleton::motion_key),
              "the six keys lead the record");

// Lets loops treat the record's six keys as an array, index 0 being key0 and index 5 `correction`.
// This holds only while the keys stay adjacent, which the assertion above guards.
uskeleton::motion_key* ideal_keys(uskeleton::move_ideal& ideal)
{
    return &ideal.key0;
}

const uskeleton::motion_key* ideal_keys(const uskeleton::move_ideal& ideal)
{
    return &ideal.key0;
}

// Callers with fewer than four values pad with 0, which is finite and so cannot change the answer.
bool finite4(float x, float y, float z, float w)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

// The position's w is not tested; the archive does not carry it either, so load_key leaves it as
// the key had it.
bool finite_key(const uskeleton::motion_key& key)
{
    const _quat& q = key.rotation;
    const _vector& t = key.position;
    return finite4(q.x, q.y, q.z, q.w) && finite4(t.x, t.y, t.z, 0);
}

// Keys, targets, progress and window: a value that is not a number would
// reach the owner's placement.
bool finite_record(const uskeleton::move_ideal& ideal)
{
    const uskeleton::motion_key* keys = ideal_keys(ideal);
    for (u32 i = 0; i < 6; ++i)
        if (!finite_key(keys[i]))
            return false;
    const _vector& p = ideal.target_position;
    const _quat& r = ideal.target_rotation;
    return finite4(p.x, p.y, p.z, 0) && finite4(r.x, r.y, r.z, r.w) &&
           finite4(ideal.time, ideal.window_start, ideal.window_end, 0);
}

u32 engine_now()
{
    return engine.timing().engine_time();
}

} // namespace

// ---- the base ------------------------------------------------------------------

void* block_data::operator new(std::size_t size) noexcept
{
    return memory().main_realloc(nullptr, size, heap_alignment, "as_block", true);
}

// Releases by resizing to 0, with the same heap and alignment that operator new uses; the two have
// to change together.
void block_data::operator delete(void* pointer) noexcept
{
    memory().main_realloc(pointer, 0, heap_alignment, nullptr);
}

void block_data::load_dynamic(u_archive& in, u16)
{
    (void)in.r_u16(0, "posx");
    (void)in.r_u16(0, "posy");
}

void block_data::save_dynamic(u_archive& out) const
{
    out.w_u16(0, "posx", "u16", 0);
    out.w_u16(0, "posy", "u16", 0);
}

str_shared block_data::block_clsid_str() const
{
    return m_clsid == invalid_clsid ? str_shared() : str_shared::from_crc(m_clsid, 2);
}

// The inner call is virtual, so a kind that overrides the container-level form changes what is
// read here. The caption follows the positions, as save_dynamic writes them.
void block_data::load_dynamic(state*, u_archive& in, const ls_context&)
{
    load_dynamic(in, 0);
    (void)in.r_str_borrowed(0, "caption");
}

void block_data::save_dynamic(const state*, u_archive& out, const ls_context&) const
{
    save_dynamic(out);
    out.w_str(0, "caption", "stringz", str_shared());
}

// References are stored by name and resolved by a linear search, so a script survives a reordering
// of the skeleton's parameters. With parameters a, b, c the name "c" gives 2; of duplicates the
// first wins. `name` is filled before the early exit, so the caller gets the text even when it
// resolves to no_param.
u16 block_data::r_param_id(u_archive& in, const ls_context& context, const char* key, str_shared* name) const
{
    const str_shared text = archive_fields::r_reference(in, 0, key, "param_id");
    if (name)
        *name = text;
    if (!context.skeleton_data || text.size() == 0)
        return no_param;
    const u_vector<uskeleton::param>& params = context.skeleton_data->params;
    for (u32 i = 0; i < params.size(); ++i)
        if (params[i].name == text)
            return u16(i);
    return no_param;
}

void block_data::w_param_id(u_archive& out, const ls_context& context, const char* key, const char*, u16 index) const
{
    w_param(out, 0, key, "param_id", context.skeleton_data, index);
}

u32 block_data::block_idx(const state* owner, const block_data* block)
{
    return owner ? owner->block_idx(block) : no_index;
}

pin_input* block_data::pin_by_idx(state* owner, u32 index)
{
    return owner ? owner->pin_by_idx(index) : nullptr;
}

block_data* block_data::block_by_idx(state* owner, u32 index)
{
    return owner ? owner->block_by_idx(index) : nullptr;
}

// Handles only the leaving side: `next` is not used, so this call alone does not enter the block
// in another state's list.
void block_data::parent(block_data* block, state* former, state*)
{
    if (former)
        former->on_block_removed(block);
}

// ---- defaults of block_t (as_block_defaults.h) -------------------------------------

namespace defaults {

// A record from the pool keeps what its last user left: the move starts
// from a fresh one at `time`, so a block without jump frames (whose start
// stops early) leaves no stale keys behind.
bool start_p2p(const block_data& block, runtime_data* rd, const uskeleton::motion_key& target, int toward_end,
               int correct, int position_only, u32 time, update_context& context)
{
    if (!rd || !create_p2p_move_ideal(*rd))
        return false;
    uskeleton::move_ideal& ideal = *rd->p2p_move_ideal;
    ideal = uskeleton::move_ideal();
    // `reserved` carries the start time; the archive functions below store it as "start_time".
    ideal.reserved = time;
    const gtl::weak_ptr<uobject> owner = context.skeleton ? context.skeleton->owner : gtl::weak_ptr<uobject>();
    (void)ideal_move::processor::start(ideal, time, owner, block_move_source(move_ideal_base(), {block, rd, context}));
    // Target and flags are written after the processor's start, and the flags are assigned rather
    // than added, so these values replace whatever the start left there.
    ideal.target_position = target.position;
    ideal.target_rotation = target.rotation;
    // A full target moving toward the end with correction gives 0x3 + 0x4 + 0x8 = 0xF; position
    // only drops 0x2. p2p_valid stays clear until the first update.
    u32 flags = position_only ? 0x1u : 0x3u;
    if (toward_end)
        flags |= 0x4u;
    if (correct)
        flags |= 0x8u;
    ideal.flags = flags;
    return true;
}

void prefetch_anims(block_data& block, const ls_context& context)
{
    if (const move_ideal* settings = block.dcast_move_ideal())
        settings->prefetch_anims(context);
}

// block_t::stop calls this before destroy_runtime_data, while the record that holds the move still
// exists.
void stop_p2p(runtime_data* rd)
{
    if (rd)
        destroy_p2p_move_ideal(*rd);
}

// A null record is saved as "no move", so the flag is written in every case and load_p2p can rely
// on reading it first.
void save_p2p(const runtime_data* rd, u_archive& out)
{
    const bool exists = rd && rd->p2p_move_ideal;
    out.w_bool(0, "p2p_move_ideal_exists", "bool", exists);
    if (exists)
        save_move_ideal(out, "p2p_move_ideal", *rd->p2p_move_ideal, engine_now());
}

void load_p2p(runtime_data* rd, u_archive& in)
{
    if (!in.r_bool(0, "p2p_move_ideal_exists"))
        return;
    // A block without a record still steps over the stored move.
    uskeleton::move_ideal scratch;
    uskeleton::move_ideal* target = &scratch;
    if (rd && create_p2p_move_ideal(*rd))
        target = rd->p2p_move_ideal;
    // A damaged move is no move: the record goes back to the pool.
    if (!load_move_ideal(in, "p2p_move_ideal", *target, engine_now()) && rd)
        destroy_p2p_move_ideal(*rd);
}

// The answer is false even when `ideal` was written, so callers have to look at ideal.flags.
// Without a move `ideal` stays untouched; with one not yet updated only its flags are cleared.
bool calc_move_info(const runtime_data* rd, uskeleton::move_ideal& ideal)
{
    if (rd && rd->p2p_move_ideal) {
        if (rd->p2p_move_ideal->flags & p2p_valid)
            ideal = *rd->p2p_move_ideal;
        else
            ideal.flags = 0;
    }
    return false;
}

void update_p2p(const block_data& block, runtime_data* rd, update_context& context)
{
    if (!rd || !rd->p2p_move_ideal)
        return;
    uskeleton::move_ideal& ideal = *rd->p2p_move_ideal;
    ideal.flags |= p2p_step_flags;
    // Progress and movement are asked of the block itself, so a block that answers no progress
    // keeps its old time and current key and only gains the step flags.
    const calc_context calc = calc_of(context);
    float progress = ideal.time;
    if (block.progress(rd, calc, progress)) {
        // What a block answers from its own (loaded) record may not be a
        // number: such a progress counts as 0, such a movement as none, so
        // the move stays one that saves and loads. So does a movement whose
        // key relative to the loaded one overflows (keys of huge numbers).
        ideal.time = std::isfinite(progress) ? progress : 0.0f;
        // Set only when the block answered its progress, and kept for later steps because flags
        // are only added here.
        ideal.flags |= p2p_current_given;
        uskeleton::motion_key moved;
        // ideal.time has to be stored before this, since the movement is sampled at the progress
        // just cleaned of non-numbers.
        const bool given = block.movement(rd, context, moved, ideal.time) && finite_key(moved);
        const uskeleton::motion_key relative = given ? ideal_move::relative_key(ideal.key1, moved) : ideal.key1;
        ideal.current = finite_key(relative) ? relative : ideal.key1;
    }
    // Tested even when the block gave no progress, so a loaded move already at 1 ends here too.
    // 0.9995 ends the move, 0.998 does not. `ideal` refers to the record being returned, so
    // nothing may use it afterwards.
    if (ideal.time > 1.0f - 0.001f && ideal.time < 1.0f + 0.001f)
        destroy_p2p_move_ideal(*rd);
}

bool end_at_once(int* ended)
{
    if (ended)
        *ended = 1;
    return false;
}

} // namespace defaults

// ---- the empty blocks ------------------------------------------------------------

bool empty::pre_update(runtime_data*&, u32, u32&, u32, int* ended, pre_update_context&)
{
    return defaults::end_at_once(ended);
}

bool empty::update(runtime_data*& rd, u32, u32, update_context& context, int* ended)
{
    // The default create_runtime_data makes no record, so after a plain start `rd` is null and
    // this does nothing.
    update_p2p(rd, context);
    return defaults::end_at_once(ended);
}

bool empty::weight(const runtime_data*, const calc_context&, float& out) const
{
    // A real answer of 0, unlike answering false, which would leave the caller's preset weight in
    // place.
    out = 0.0f;
    return true;
}

bool empty_not_additive::additive(const runtime_data*, const calc_context&, int& out) const
{
    out = 0;
    return true;
}

// Has to agree with `additive`, so that the block counts the same before and after it has a
// record.
bool empty_not_additive::additive_nodata(update_context&, int& out) const
{
    out = 0;
    return true;
}

// ---- fixed parameters and the move-ideal record ------------------------------------

const fixed_params& fixed_param_names()
{
    // Built once on the first call, even if several threads arrive together. The initialisers
    // follow the field order of fixed_params; all four have one type, so a swapped pair would
    // still compile.
    static const fixed_params names{str_shared("move_speed"), str_shared("move_yaw"), str_shared("move_yaw_deg"),
                                    str_shared("body_yaw_deg")};
    return names;
}

void save_key(u_archive& out, const uskeleton::motion_key& key)
{
    const _quat& q = key.rotation;
    const _vector& t = key.position;
    out.w_bool(0, "Q_valid", "bool", true);
    out.w_vec4f(0, "Q", "vec4f", {q.x, q.y, q.z, q.w});
    out.w_bool(0, "T_valid", "bool", true);
    out.w_vec3f(0, "T", "vec3f", {t.x, t.y, t.z});
}

// Reads into the key as it stands, so a part whose flag is false keeps its earlier value, and that
// value is included in the finite test.
bool load_key(u_archive& in, uskeleton::motion_key& key)
{
    if (in.r_bool(0, "Q_valid")) {
        const _vec4<float> q = in.r_vec4f(0, "Q");
        key.rotation = {q.x, q.y, q.z, q.w};
    }
    if (in.r_bool(0, "T_valid")) {
        const _vec3<float> t = in.r_vec3f(0, "T");
        key.position = {t.x, t.y, t.z, key.position.w};
    }
    return finite_key(key);
}

void save_move_ideal(u_archive& out, const char*, const uskeleton::move_ideal& ideal, u32 now)
{
    const uskeleton::motion_key* keys = ideal_keys(ideal);
    for (u32 i = 0; i < 6; ++i)
        save_key(out, keys[i]);
    const _vector& p = ideal.target_position;
    const _quat& r = ideal.target_rotation;
    out.w_vec3f(0, "pos_target", "vec3f", {p.x, p.y, p.z});
    out.w_vec4f(0, "rot_target", "vec4f", {r.x, r.y, r.z, r.w});
    // Stored as an age, because the engine clock differs between sessions: a move started at 4200
    // and saved at 5000 has age 800, and loaded at 100000 it starts at 99200.
    save_time(out, "start_time", ideal.reserved, now);
    out.w_fp32(0, "progress", "fp32", ideal.time);
    out.w_fp32(0, "jump_from", "fp32", ideal.window_start);
    out.w_fp32(0, "jump_to", "fp32", ideal.window_end);
    out.w_flags32(0, "flags", "flags32", ideal.flags);
}

bool load_move_ideal(u_archive& in, const char*, uskeleton::move_ideal& out, u32 now)
{
    // Works on a copy of `out`: parts left out by a false flag keep the old values, and a failure
    // below leaves `out` unchanged.
    uskeleton::move_ideal ideal = out;
    uskeleton::motion_key* keys = ideal_keys(ideal);
    // The result is dropped because reading must go on in order whatever a key holds;
    // finite_record judges all six afterwards.
    for (u32 i = 0; i < 6; ++i)
        (void)load_key(in, keys[i]);
    const _vec3<float> p = in.r_vec3f(0, "pos_target");
    const _vec4<float> r = in.r_vec4f(0, "rot_target");
    ideal.target_position = {p.x, p.y, p.z, 0.0f};
    ideal.target_rotation = {r.x, r.y, r.z, r.w};
    ideal.reserved = load_time(in, "start_time", now);
    ideal.time = in.r_fp32(0, "progress");
    ideal.window_start = in.r_fp32(0, "jump_from");
    ideal.window_end = in.r_fp32(0, "jump_to");
    ideal.flags = in.r_flags32(0, "flags");
    // Checked before the values are judged, since after a failed read they need not come from the
    // archive.
    if (in.failed())
        return false;
    if (!finite_record(ideal)) {
        rlog("! saved move ideal holds values that are not numbers: dropped");
        return false;
    }
    out = ideal;
    return true;
}

} // namespace as
