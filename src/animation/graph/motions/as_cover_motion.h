#pragma once
// as::cover_motion: a static motion that carries its body to a target (for
// this block, a cover) while it plays; the motion family's second final
// class (as::cover_motion_t over as::static_motion_data, its records moved
// whole by as::motion_t). Its ideal-move settings name the graph
// parameters of the position and rotation targets
// (as::move_ideal, offered by dcast_move_ideal); the processor's graph form
// (block_move_source) steers the root from the motion's own movement toward
// them, started with the motion and updated every step.
//
// Script record: the static motion's, then the ideal-move settings
// (as_move_ideal.h). Active data: the static motion's, then "move_ideal",
// the cover's move (save_move_ideal).
//
// Threads: as the static motion: the settings are read-only, the record is
// touched only by the thread that updates and calculates its graph.

#include "animation/graph/as_move_ideal.h"
#include "animation/graph/motions/as_static_motion.h"

namespace as {

// The record of a playing cover motion: the motion's record, then the
// cover's ideal move (apart from the point-to-point move any record may
// own).
struct cover_motion_runtime_data : motion_runtime_data {
    uskeleton::move_ideal cover;
};

// A static motion fixed in `Data` that also steers its root by the
// block's ideal-move settings; `Final` is the final class. Its members are
// defined in as_cover_motion.cpp for the family's final class.
template <class Data, class Final>
class cover_motion_t : public static_motion_t<Data, cover_motion_runtime_data, Final> {
public:
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;

    // A record whose cover move holds no flags yet.
    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    // The static motion's start, then the cover's move from now, keeping
    // only its frozen-targets flag, updated once.
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    // The cover's move is the only one: a point-to-point move is not
    // started.
    bool start_p2p(runtime_data*, const uskeleton::motion_key&, int, int, int, u32, update_context&) override
    {
        return false;
    }
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;

    // The static motion's step, then the cover's move, unless the step
    // released the record.
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override;
    // The static motion's answer, then, with a record, the cover's move
    // when it is valid (flag 0x20), else no move; false without a record.
    bool calc_move_info(const runtime_data* rd, const calc_context& context, int& moving, uskeleton::motion_key& key,
                        uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& second,
                        float& cycle) const override;
    // Always with the cover flag (0x0002), else until the cover's move is
    // valid.
    bool need_start_stop(const runtime_data* rd) const override;

    move_ideal* dcast_move_ideal() override { return &m_move; }
    const move_ideal& settings() const { return m_move; }

private:
    using base = static_motion_t<Data, cover_motion_runtime_data, Final>;

    void step_cover(cover_motion_runtime_data& record, update_context& context) const;

    move_ideal m_move;
};

class cover_motion : public cover_motion_t<static_motion_data, cover_motion> {};

} // namespace as
