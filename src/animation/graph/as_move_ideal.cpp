/*
 * Reads and writes the settings of a block's move to a destination, hands them to the ideal-move
 * processor, and corrects a move that is already running. block_move_source passes the questions
 * about progress, movement and jump frames on to the block, and answers those about targets,
 * switches and offset from the settings. It keeps references to the settings, the block and the
 * context, so these must outlive it. move_ideal_p2p::recalc does not go through the source: it
 * asks the block for its movement directly and rewrites the two targets in place.
 */
#include "animation/graph/as_move_ideal.h"

#include <cmath>

#include "animation/graph/as_blend_pair_local.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace as {

namespace {

// "cover_pose" as the settings write it.
constexpr u8 stored_cover_pose = 6;

// One NaN or infinity among the components is enough to fail the test.
bool finite4(const _vec4<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

bool finite3(const _vec3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Gives the bit itself or 0, so that results can be joined with |: precise_dest switched on gives
// 0x02.
u8 switch_bit(bool on, u8 bit)
{
    return on ? bit : u8(0);
}

} // namespace

// ---- the settings ----------------------------------------------------------------------

void move_ideal::load_dynamic(u_archive& in, const block_data& block, const ls_context& context)
{
    pos_target = block.r_param_id(in, context, "pos_target", nullptr);
    rot_target = block.r_param_id(in, context, "rot_target", nullptr);
    attp_offset = block.r_param_id(in, context, "attp_offset", nullptr);
    switches = switch_bit(in.r_bool(0, "move_to"), move_to) | switch_bit(in.r_bool(0, "precise_dest"), precise_dest) |
               switch_bit(in.r_bool(0, "freeze_posrot_targets"), freeze_posrot_targets);
    const _vec4<float> q = in.r_vec4f(0, "dest_offset_Q");
    const _vec3<float> t = in.r_vec3f(0, "dest_offset_T");
    (void)in.r_str_borrowed(0, "target_pose");
    (void)in.r_u8(0, "cover_pose");
    // After a failed read the parameter ids and switches have already been assigned, but the
    // offset stays as it was before the call.
    if (in.failed())
        return;
    const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The limit applies to the squared length, so a rotation shorter than about 0.000001 is
    // refused, as normalising it would divide by almost nothing. The archive is not failed here:
    // the log line is the only sign.
    if (!finite4(q) || !finite3(t) || !(length2 > 1e-12f)) {
        rlog("! ideal-move settings: the stored destination offset is damaged, no offset is used");
        return;
    }
    // A rotation offset is a turn: stored at another length it would scale
    // the rotation target. One at unit length is kept as stored, so that
    // the settings save again as they were read.
    const _quat stored = {q.x, q.y, q.z, q.w};
    // The squared length is compared: (0, 0, 0, 2) gives 4 and is normalised, while 1.00005 lies
    // within the tolerance and is kept.
    dest_offset_q = std::fabs(length2 - 1.0f) > 1e-4f ? quat_normalised(stored) : stored;
    dest_offset_t = {t.x, t.y, t.z, 0};
}

// Writes the offset as it is held, so one that load_dynamic normalised goes out at unit length.
// The translation's fourth component is not stored; loading sets it to 0.
void move_ideal::save_dynamic(u_archive& out, const block_data& block, const ls_context& context) const
{
    block.w_param_id(out, context, "pos_target", "Dest\\Pos Target", pos_target);
    block.w_param_id(out, context, "rot_target", "Dest\\Rot Target", rot_target);
    block.w_param_id(out, context, "attp_offset", "Dest\\Params", attp_offset);
    out.w_bool(0, "move_to", "bool", (switches & move_to) != 0);
    out.w_bool(0, "precise_dest", "bool", (switches & precise_dest) != 0);
    out.w_bool(0, "freeze_posrot_targets", "bool", (switches & freeze_posrot_targets) != 0);
    out.w_vec4f(0, "dest_offset_Q", "vec4f", {dest_offset_q.x, dest_offset_q.y, dest_offset_q.z, dest_offset_q.w});
    out.w_vec3f(0, "dest_offset_T", "vec3f", {dest_offset_t.x, dest_offset_t.y, dest_offset_t.z});
    out.w_str(0, "target_pose", "stringz", str_shared());
    out.w_u8(0, "cover_pose", "u8", stored_cover_pose);
}

// ---- the graph form of the source --------------------------------------------------------

bool block_move_source::progress(float& p) const
{
    // When the block has no progress to give, p is left untouched and the caller must not rely on
    // it.
    float answer = 0;
    if (!m_call.block.progress(m_call.record, calc_of(m_call.context), answer))
        return false;
    p = std::isfinite(answer) ? answer : 0.0f;
    return true;
}

bool block_move_source::movement(uskeleton::motion_key& key, float progress) const
{
    return m_call.block.movement(m_call.record, m_call.context, key, progress);
}

bool block_move_source::jump_land_frames(float& from, float& to) const
{
    return m_call.block.jump_land_frames(m_call.record, m_call.context, from, to);
}

// Translates the settings' bits into the processor's own flags. The freeze switch has no flag here
// because freezes_targets reports it: switches of 0x05 give toward_end alone.
u32 block_move_source::default_switches() const
{
    return ((m_settings.switches & move_ideal::move_to) ? uskeleton::move_ideal::toward_end : 0u) |
           ((m_settings.switches & move_ideal::precise_dest) ? uskeleton::move_ideal::correct_by_key : 0u);
}

// Answers true even when no offset was stored; the defaults, identity and zero, then change
// nothing.
bool block_move_source::dest_offset(_quat& rotation, _vector& translation) const
{
    rotation = m_settings.dest_offset_q;
    translation = m_settings.dest_offset_t;
    return true;
}

const uskeleton::variant& block_move_source::param(u16 index) const
{
    return blend_pair::param_value(m_call.context.params, index);
}

// ---- correction of a running move ----------------------------------------------------------

void move_ideal_p2p::recalc(uskeleton::move_ideal& ideal, float from, float to, const block_data& block,
                            const runtime_data* rd, update_context& context)
{
    // The first test is negated so that a NaN on either side returns as well. A jump from 0.2 to
    // 0.5 is corrected, one from 0.500 to 0.505 is not.
    if (!(from < to) || to - from < 0.01f)
        return;
    uskeleton::motion_key at_from, at_to;
    // Both movements are fetched before the move is touched, so a block that answers only one of
    // them leaves the targets whole.
    if (!block.movement(rd, context, at_from, from) || !block.movement(rd, context, at_to, to))
        return;
    const uskeleton::motion_key rel = ideal_move::relative_key(at_to, at_from);
    // A copy of the rotation from before the correction: the position step and the new rotation
    // both start from it. When it is the identity, the position simply gains rel.position.
    const _quat r = ideal.target_rotation;
    const _vector turned = quat_rotate(quat_conj(r), rel.position);
    ideal.target_position = {ideal.target_position.x + turned.x, ideal.target_position.y + turned.y,
                             ideal.target_position.z + turned.z, ideal.target_position.w};
    ideal.target_rotation = quat_mul(r, rel.rotation);
}

} // namespace as
