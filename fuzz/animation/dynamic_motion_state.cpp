// A save game holds the records of dynamic motions (the motions chosen at
// run time): the input is one record as the block saves it (an archive,
// its options byte first): the point-to-point move, the motion record's
// keys, "force_speed", "force_last_frame", "animation" (a motion's name)
// and "force_looped", loaded over the demo skeleton with two motions, the
// walk ("walk", cyclic, tagged) and one of one frame ("blink"). Whatever
// loads steps twice, poses and takes its movement, saves, and loads into
// another record to the same bytes (unless its times stepped past what a
// float holds, when that load starts it again or drops it); what fails
// leaves no record.
#include <cmath>
#include <cstdint>

#include "animation/graph/motions/as_dynamic_motion.h"
#include "saved_motion_record.h"
#include "fuzz_target.h"

FUZZ_TARGET(dynamic_motion_state)(const uint8_t* data, size_t size)
{
    as::dynamic_motion block;
    saved_motion_record<as::dynamic_motion> run(block, data, size);
    if (!run.record())
        return 0;
    const auto& record = *static_cast<const as::dynamic_motion_runtime_data*>(run.record());
    check(record.motion_id == 0xFFFF || record.motion_id < skeleton_with_motions()->motions->motions.size());
    (void)run.step_pose_and_move();
    const auto again = run.save_and_load_again();
    check(!again.failed);
    // Huge loaded times and speeds may step past what a float holds: such
    // a record starts again or is dropped on loading, as any whose times
    // are not numbers. A sound one loads back as it was.
    const bool sound = record.numbers() && std::isfinite(record.force_speed);
    check(again.loaded || !sound);
    if (again.loaded && sound)
        check(again.same);
    return 0;
}
