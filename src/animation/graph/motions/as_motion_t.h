#pragma once
// as::motion_t: what every motion source block does with the record of a
// playing motion, whatever chooses the motion (the block, as the static
// motion, or the record, as the dynamic motion): making and freeing the
// record, moving it into the runner's arena before a step (the runner's
// step then starts no earlier than the record's stamp), the step itself
// (the record's update on the motion resident now, then the block's
// point-to-point move) and the motion command of the pose.
//
// `Data` is the block's authored data (as::block_data or a part derived
// from it); `Record` is the block's run-time record (as_motion_runtime.h or
// a record derived from it); `Final`, the block class, answers which
// motion a record plays:
//   uskeleton::motion_id record_motion_id(const Record&) const;
// the motion is looked up resident on the context's skeleton (null when it
// is not, or without a skeleton or an id).
//
// Threads: as every block; the template holds no state.

#include "animation/graph/as_block.h"
#include "animation/graph/as_events.h"
#include "animation/graph/motions/as_motion_runtime.h"
#include "animation/manager/skeleton_manager.h"

namespace as {

template <class Data, class Record, class Final>
class motion_t : public block_t<Data> {
public:
    void create_runtime_data(runtime_data*& rd, update_context& context) const override
    {
        (void)runtime_data::create<Record>(rd, context);
    }
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override
    {
        runtime_data::delete_runtime_data<Record>(rd, context);
    }

    bool pre_update(runtime_data*& rd, u32, u32& to, u32, int*, pre_update_context& context) override
    {
        runtime_data::put_runtime_data<Record>(rd, context);
        if (rd && record_of(rd)->cur_time > to)
            to = record_of(rd)->cur_time;
        return true;
    }
    // Whether the record plays on; false without one.
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override
    {
        if (!rd)
            return false;
        Record& record = *record_of(rd);
        const bool goes_on = record.step(from, to, context, ended, resident_of(record, context.skeleton_data));
        this->update_p2p(rd, context);
        return goes_on;
    }
    // The record's calculate on its resident motion; false without a
    // record, a command list or a resident motion.
    bool calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                   calc_result& result) const override
    {
        const uskeleton::motion* m = rd ? resident_of(*record_of(rd), context.skeleton_data) : nullptr;
        return m && record_of(rd)->calculate(*m, final().record_motion_id(*record_of(rd)), mask, context, result);
    }

protected:
    static Record* record_of(runtime_data* rd) { return static_cast<Record*>(rd); }
    static const Record* record_of(const runtime_data* rd) { return static_cast<const Record*>(rd); }

    // The motion a record plays, resident now, or null.
    const uskeleton::motion* resident_of(const Record& record, uskeleton::skeleton_value* skeleton) const
    {
        const uskeleton::motion_id id = final().record_motion_id(record);
        return skeleton && id != 0xFFFF ? resident_motion(*skeleton, id) : nullptr;
    }

    // The start event of a motion so flagged: time -1, the motion's name
    // (empty for an id past the skeleton's motions), nothing else.
    static void announce_start(const uskeleton::skeleton_value* skeleton, uskeleton::motion_id id,
                               anim_event_set& out)
    {
        anim_event start;
        start.tag_time = -1.0f;
        start.name = motion_name(skeleton, id);
        (void)out.add(start);
    }

private:
    const Final& final() const { return static_cast<const Final&>(*this); }
};

} // namespace as
