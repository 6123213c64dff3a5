/*
 * Puts objects straight onto a pose taken from a destination object or cover, from poses
 * remembered at run time, or from a stored setting. Each of these paths ends in move_onto, which
 * applies the block's offset and flags. execute asks the virtual dest_xform for the pose, and the
 * player block overrides that to hand back its saved one, while the list block walks its targets
 * and calls move_onto directly. Poses are kept as matrix_43T and converted to _matrix at the point
 * of use. The load and save methods of a pair handle their fields in the same order.
 */
#include "vs_blocks/motion/vs_move_actions.h"

#include "ai/cover/ucover.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "objects/base/uobject.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// Bytes of one saved pose: three rows of four floats.
constexpr u32 saved_pose_bytes = sizeof(matrix_43T);

uobject* level_player()
{
    return g_level ? g_level->player() : nullptr;
}

} // namespace

// ---- move ----------------------------------------------------------------------

void action_move::enumerate_output_pins(output_enumerator each)
{
    action::enumerate_output_pins(each);
    each(dest, "dest");
    each(failed, "failed");
}

bool action_move::dest_xform(const gtl::weak_ptr<uobject>& object, _matrix& out)
{
    (void)object;
    const gtl::weak_ptr<uobject> found = target_ref::get_target(dest, 0, 0, 0);
    if (const uobject* destination = found.get()) {
        out = destination->xform;
        return true;
    }
    // Reached only when no object was found, so an object behind "dest" wins over a cover. If this
    // fails too, `out` is left unwritten and must not be used.
    const gtl::weak_ptr<ucover::cover> cover = target_ref::get_target_cover(dest, 0);
    if (const ucover::cover* place = cover.get()) {
        out = place->create_xform();
        return true;
    }
    return false;
}

void action_move::execute(const gtl::weak_ptr<uobject>& object)
{
    _matrix pose;
    if (!dest_xform(object, pose)) {
        failed.signal();
        return;
    }
    move_onto(object, pose);
    on_end();
}

void action_move::move_onto(const gtl::weak_ptr<uobject>& object, const _matrix& pose) const
{
    // The target may be gone by now; it is then skipped without a signal. The owner lock needs a
    // living object, so this test has to come before it.
    uobject* found = object.get();
    if (!found)
        return;
    uobject::vs_move_params params;
    params.flags = move_flags;
    gtl::intrusive_base::owner_lock hold(*found);
    found->vs_move(pose, offset, params, serializable_vs_callback());
}

void action_move::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // Both values go into locals first and reach the fields only after the failure check, so a
    // damaged record can't leave new flags beside an old offset.
    const u8 stored = in.r_bool8(0, "flags");
    const _vec3<float> stored_offset = in.r_vec3f(0, "offset");
    if (in.failed()) {
        rlog("!G script [%s]: damaged move block, defaults kept", dbg_script());
        return;
    }
    move_flags = stored & stored_flags;
    offset = stored_offset;
}

void action_move::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool8_bits(0, "flags", "bool8", move_flags & stored_flags);
    out.w_vec3f(0, "offset", "vec3f", offset);
}

// ---- the save-position blocks' pins ------------------------------------------------

void action_savepos_base::enumerate_input_pins(input_enumerator each)
{
    each(savepos, "savepos");
    each(restore, "restore");
}

// Does not call action_move's version, so "dest" and "failed" are not listed for the blocks below;
// action_savepos_move lists "target" and "finish" itself.
void action_savepos_base::enumerate_output_pins(output_enumerator each)
{
    each(saved, "saved");
    each(restored, "restored");
}

// ---- the player's saved position -------------------------------------------------

bool action_player_savepos::dest_xform(const gtl::weak_ptr<uobject>& object, _matrix& out)
{
    (void)object;
    if (!has_saved)
        return false;
    out = matrix4::from_43T(saved_pose);
    return true;
}

// A second save before a restore replaces the first pose. Without a player the earlier pose and
// flag stay as they were, and "saved" is not signalled.
void action_player_savepos::on_savepos()
{
    const uobject* player = level_player();
    if (!player)
        return;
    saved_pose = matrix4::to_43T(player->xform);
    has_saved = true;
    saved.signal();
}

void action_player_savepos::on_restore()
{
    uobject* player = level_player();
    if (!player || !has_saved)
        return;
    // execute gets its pose from this class's dest_xform, which refuses once has_saved is false.
    // The flag is therefore cleared after the call; clearing it first would signal "failed"
    // instead of moving the player.
    execute(gtl::weak_ptr<uobject>(player));
    has_saved = false;
    restored.signal();
}

void action_player_savepos::load_active(u_archive& in, u16 version)
{
    action_savepos_base::load_active(in, version);
    const _matrix stored_pose = in.r_pose(0, "savedpos");
    const bool stored_saved = in.r_bool(0, "saved");
    if (in.failed()) {
        rlog("!G script [%s]: damaged saved position, none kept", dbg_script());
        has_saved = false;
        return;
    }
    saved_pose = matrix4::to_43T(stored_pose);
    has_saved = stored_saved;
}

void action_player_savepos::save_active(u_archive& out) const
{
    action_savepos_base::save_active(out);
    // The pose is written even when nothing is saved, because load_active reads it unconditionally
    // before the flag.
    out.w_pose(0, "savedpos", "pose, matrix", matrix4::from_43T(saved_pose));
    out.w_bool(0, "saved", "bool", has_saved);
}

// ---- several objects' saved positions ----------------------------------------------

void action_savepos_move::enumerate_input_pins(input_enumerator each)
{
    action_savepos_base::enumerate_input_pins(each);
    each(move, "move");
}

void action_savepos_move::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(finish, "finish");
    action_savepos_base::enumerate_output_pins(each);
    each(moved, "moved");
}

void action_savepos_move::on_savepos()
{
    // Drops the records of the previous save, so the list describes one walk only. With no targets
    // it stays empty, and "saved" is signalled all the same.
    savedposes.release();
    walk_targets(fastdelegate::MakeDelegate<&action_savepos_move::do_savepos>(this));
    saved.signal();
}

void action_savepos_move::do_savepos(const gtl::weak_ptr<uobject>& object)
{
    const uobject* found = object.get();
    if (!found)
        return;
    const savedpose pose = matrix4::to_43T(found->xform);
    // A full list keeps its last record up to date instead of growing.
    if (savedposes.size() == pose_list::max_count) {
        savedposes.back() = pose;
        return;
    }
    if (!savedposes.push_back(pose))
        rlog("!G script [%s]: no room for a saved position", dbg_script());
}

void action_savepos_move::on_restore()
{
    // With nothing remembered, neither a walk nor "restored" happens.
    if (savedposes.size() == 0)
        return;
    walk_targets(fastdelegate::MakeDelegate<&action_savepos_move::do_restore>(this));
    restored.signal();
}

// Takes the front record for each target the walk hands over. With 3 records and 5 targets, the
// first three move and the last two stay put; with 5 records and 3 targets, two records remain and
// the next restore starts with the fourth.
void action_savepos_move::do_restore(const gtl::weak_ptr<uobject>& object)
{
    if (savedposes.size() == 0)
        return;
    // Converted into a local before the erase, since erasing shifts the next record into slot 0.
    // The record is used up even if the target turns out to be gone.
    const _matrix pose = matrix4::from_43T(savedposes[0]);
    savedposes.erase(0u);
    move_onto(object, pose);
}

// Leaves savedposes alone, so it can be repeated and doesn't disturb a pending restore.
void action_savepos_move::on_move()
{
    walk_targets(fastdelegate::MakeDelegate<&action_savepos_move::do_move>(this));
    moved.signal();
}

void action_savepos_move::do_move(const gtl::weak_ptr<uobject>& object)
{
    move_onto(object, matrix4::from_43T(movepos));
}

void action_savepos_move::load_dynamic(u_archive& in, u16 version)
{
    action_savepos_base::load_dynamic(in, version);
    if (in.failed())
        return;
    const _matrix stored = in.r_pose(0, "movepos");
    if (in.failed()) {
        rlog("!G script [%s]: damaged move restore, defaults kept", dbg_script());
        return;
    }
    movepos = matrix4::to_43T(stored);
}

void action_savepos_move::save_dynamic(u_archive& out) const
{
    action_savepos_base::save_dynamic(out);
    out.w_pose(0, "movepos", "pose, matrix", matrix4::from_43T(movepos));
}

void action_savepos_move::load_active(u_archive& in, u16 version)
{
    action_savepos_base::load_active(in, version);
    // Emptied before anything is read, so each early return below leaves no records from before
    // the load.
    savedposes.release();
    const u32 count = in.r_u32(0, "savedposes");
    if (in.failed())
        return;
    // Checked before resizing, so a bad count can't cause a large allocation. At 48 bytes a pose,
    // 100 records need 4,800 unread bytes. A negative unread count is taken as 0, which lets only
    // an empty list through.
    if (count > pose_list::max_count || u64(count) * saved_pose_bytes > u64(in.unread() > 0 ? in.unread() : 0)) {
        rlog("! script [%s]: %u saved positions do not fit, none kept", dbg_script(), count);
        return;
    }
    if (!savedposes.resize(count)) {
        rlog("! script [%s]: no room for %u saved positions, none kept", dbg_script(), count);
        return;
    }
    for (u32 i = 0; i < count; ++i)
        savedposes[i] = in.r_pose_43T(0, "savedpose");
    // One check after the loop covers all the reads; a failure part way discards the poses already
    // read as well.
    if (in.failed()) {
        rlog("! script [%s]: damaged saved positions, none kept", dbg_script());
        savedposes.release();
    }
}

void action_savepos_move::save_active(u_archive& out) const
{
    action_savepos_base::save_active(out);
    out.w_u32(0, "savedposes", "u32", savedposes.size());
    for (const savedpose& each : savedposes)
        out.w_pose_43T(0, "savedpose", "pose, matrix_43T", each);
}

} // namespace vs
