#pragma once
// The ideal-move processor: prepares and refreshes the record
// (uskeleton::move_ideal) that steers a body by its motion's root movement
// toward a destination; the owning object then bends its placement along
// the record each frame (objects/motion/ideal_move.h).
//
// The record's slots, as the processor fills them (motion.h names them by
// how the object model reads them):
//   key0        start pose: the owner's transform when the move started
//   key1        movement done: root movement from the motion's start to the
//               progress at which the move started
//   start       relative movement from key1 to the take-off progress
//   current     relative movement from key1 to the current progress
//   end         relative movement from key1 to the landing progress
//   correction  relative movement from key1 to the end of the motion
//   reserved    start time (engine game milliseconds)
//   time        progress (0 to 1) at the last update
//   window_start, window_end   take-off and landing progress
//
// A processor works for one source of progress, movement and targets,
// described by the interface `source`: the direct player's moving blends
// (direct_player_movement.cpp), a graph block with its settings
// (animation/graph/as_move_ideal.h), or the three values of `mi_proc`,
// whose move counts as finished. `start` prepares a move that begins now;
// `update` refreshes the targets, the progress and the current key.
//
// Threads: the thread that updates the control that owns the record. The
// target objects are reached through weak pointers, and an attachment
// point is read without waiting for another skeleton's lock.

#include "animation/motion/motion.h"
#include "animation/skeleton/variant.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

namespace ideal_move {

// Flag bits of uskeleton::move_ideal that only the processor writes.
inline constexpr u32 flag_step = 0x0010;          // cleared by every update
inline constexpr u32 flag_frozen = 0x0040;        // targets taken once, then kept
inline constexpr u32 flag_updated = 0x0020 | 0x0080 | uskeleton::move_ideal::correction_key_given |
                                    uskeleton::move_ideal::start_key_given |
                                    uskeleton::move_ideal::end_key_given;

// The movement that leads from `from` to `to`, seen from `from`: rotation
// to.Q ⊗ from.Q*, translation from.Q ⊗ (to.T − from.T) ⊗ from.Q*, third
// vector the plain difference.
uskeleton::motion_key relative_key(const uskeleton::motion_key& from, const uskeleton::motion_key& to);

// Where a move takes its progress, movement and targets.
class source {
public:
    // The motion's progress, 0 to 1; false when there is none.
    virtual bool progress(float& p) const = 0;
    // The root movement from the motion's start to `progress`; false when
    // there is none.
    virtual bool movement(uskeleton::motion_key& key, float progress) const = 0;
    // Take-off and landing progress; false when there are none.
    virtual bool jump_land_frames(float& from, float& to) const = 0;
    virtual const uskeleton::variant& pos_target() const = 0;
    virtual const uskeleton::variant& rot_target() const = 0;
    virtual const uskeleton::variant& attp_offset() const = 0;
    // Flags 0x04 ("move_to") and 0x08 ("precise_dest") when no
    // "attp_offset" value gives them.
    virtual u32 default_switches() const
    {
        return uskeleton::move_ideal::toward_end | uskeleton::move_ideal::correct_by_key;
    }
    // Whether the targets are taken once and then kept (flag 0x0040).
    virtual bool freezes_targets() const { return false; }
    // The offset the destination is taken at, in the rotation target's
    // frame; false when there is none.
    virtual bool dest_offset(_quat& rotation, _vector& translation) const
    {
        (void)rotation, (void)translation;
        return false;
    }

protected:
    ~source() = default;
};

struct processor {
    // Prepares the record for a move that begins at `now`: key 0 from the
    // owner's transform (the identity without owner), the jump window and
    // keys 1, 2, 4 and 5 from the source, key 3 the identity. False when the
    // source gives no jump frames.
    static bool start(uskeleton::move_ideal& ideal, u32 now, const gtl::weak_ptr<uobject>& owner, const source& from);
    // Refreshes the targets (unless frozen), the progress and key 3, and the
    // switches. False when the source gives no progress (the targets are
    // refreshed all the same). A source that freezes its targets sets flag
    // 0x0040; fresh targets take the source's offset.
    static bool update(uskeleton::move_ideal& ideal, const source& from);
    // The destination transform from the source's target parameters;
    // `pos_valid` and `rot_valid` tell which are usable. False when neither
    // is; with `frozen` only the two flags are reported.
    static bool update_posrot_targets(_matrix& target, int& pos_valid, int& rot_valid, int frozen, const source& from);
};

// The generic source (AI animation's): three target values kept here, no
// motion behind them, so a move counts as finished: progress 1, key 3 a
// copy of key 1.
class mi_proc final : public source {
public:
    bool progress(float& p) const override
    {
        p = 1.0f;
        return true;
    }
    bool movement(uskeleton::motion_key&, float) const override { return false; }
    bool jump_land_frames(float&, float&) const override { return false; }
    const uskeleton::variant& pos_target() const override { return pos; }
    const uskeleton::variant& rot_target() const override { return rot; }
    const uskeleton::variant& attp_offset() const override { return offset; }

    uskeleton::variant pos;
    uskeleton::variant rot;
    uskeleton::variant offset;
};

// Whether the value is an entity or a cover that is alive.
bool target_usable(const uskeleton::variant& value);

} // namespace ideal_move
