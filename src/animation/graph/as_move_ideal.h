#pragma once
// as::move_ideal: the settings of a graph block that carries its body to a
// destination (a point-to-point move by its motion's root movement): the
// graph parameters that name the position target, the rotation target and
// the attachment-point offset (no_param for none; their values are the
// ideal-move processor's, animation/player/ideal_move_processor.h), the
// offset the destination is taken at, and the switches. A block offers them
// through `dcast_move_ideal`; a pose-matching transition into such a block
// weighs where the block's movement would end against that destination
// (as_transition_dg.h). The cover motion is the block kind that carries
// them (motions/as_cover_motion.h).
//
// The processor's graph form is `block_move_source`: a block, its record
// and the step's context (as_context) give progress, movement and jump
// frames through the block's virtual queries, the settings give the
// targets from the graph's parameter array. `move_ideal_base` (defaults,
// no parameters) is what a block's start_p2p starts its move with.
// `move_ideal_p2p::recalc` corrects a running point-to-point move when its
// block's time jumps forward.
//
// Stored form of the settings (load_dynamic / save_dynamic): "pos_target",
// "rot_target", "attp_offset" (parameter references by name through the
// block), "move_to", "precise_dest", "freeze_posrot_targets" (bool),
// "dest_offset_Q" vec4f, "dest_offset_T" vec3f, then "target_pose"
// (stringz, written empty, read and dropped) and "cover_pose" (u8, written
// 6, read and dropped).
//
// Threads: read-only settings of a block; the source lives for one call on
// the thread that runs the control's step.

#include "animation/graph/as_block.h"
#include "animation/player/ideal_move_processor.h"
#include "core/math/quat_math.h"

class u_archive;

namespace as {

// The call context of a block's ideal move: the block, its record (null
// when the block runs without one) and the step's context.
struct as_context {
    const block_data& block;
    const runtime_data* record;
    update_context& context;
};

// Flags of a running ideal move (uskeleton::move_ideal) that the blocks
// steering one read: frozen targets survive each update (the processor
// reads the rest afresh); valid marks a move to report.
inline constexpr u32 ideal_frozen_targets = 0x40;
inline constexpr u32 ideal_move_valid = 0x20;

// The settings with their defaults: no offset, no parameters, no switches.
struct move_ideal_base {
    static constexpr u8 move_to = 0x01;
    static constexpr u8 precise_dest = 0x02;
    static constexpr u8 freeze_posrot_targets = 0x04;

    _quat dest_offset_q = quat_identity;
    _vector dest_offset_t = {0, 0, 0, 0};
    u16 pos_target = block_data::no_param;
    u16 rot_target = block_data::no_param;
    u16 attp_offset = block_data::no_param;
    u8 switches = 0;
};

class move_ideal : public move_ideal_base {
public:
    // Whether a target parameter is named at all.
    bool aims() const { return pos_target != block_data::no_param || rot_target != block_data::no_param; }

    // A stored offset that is not finite (or a rotation of no length) is
    // logged and the default kept; the rotation is taken at unit length.
    void load_dynamic(u_archive& in, const block_data& block, const ls_context& context);
    void save_dynamic(u_archive& out, const block_data& block, const ls_context& context) const;
    // The settings name no motion to load.
    void prefetch_anims(const ls_context& context) const { (void)context; }
};

// The graph form of the processor's source.
class block_move_source final : public ideal_move::source {
public:
    block_move_source(const move_ideal_base& settings, const as_context& call) : m_settings(settings), m_call(call) {}

    // The block's progress; a value that is not a number counts as 0.
    bool progress(float& p) const override;
    bool movement(uskeleton::motion_key& key, float progress) const override;
    bool jump_land_frames(float& from, float& to) const override;
    const uskeleton::variant& pos_target() const override { return param(m_settings.pos_target); }
    const uskeleton::variant& rot_target() const override { return param(m_settings.rot_target); }
    const uskeleton::variant& attp_offset() const override { return param(m_settings.attp_offset); }
    // "move_to" and "precise_dest" of the settings.
    u32 default_switches() const override;
    bool freezes_targets() const override { return (m_settings.switches & move_ideal::freeze_posrot_targets) != 0; }
    bool dest_offset(_quat& rotation, _vector& translation) const override;

private:
    const uskeleton::variant& param(u16 index) const;

    const move_ideal_base& m_settings;
    as_context m_call;
};

struct move_ideal_p2p {
    // When the block's progress jumps forward by 0.01 or more (from `from`
    // to `to`), the targets move back by the movement skipped: rel is the
    // relative key from the movement at `to` to that at `from`, the position
    // target gains R* ⊗ rel.T ⊗ R and the rotation target becomes R ⊗ rel.Q
    // (R the rotation target). Nothing when the block gives no movement at
    // either progress; keys, progress and flags are left alone.
    static void recalc(uskeleton::move_ideal& ideal, float from, float to, const block_data& block,
                       const runtime_data* rd, update_context& context);
};

} // namespace as
