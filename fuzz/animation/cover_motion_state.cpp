// A save game holds the records of cover motions: the input is one record
// as the block saves it (an archive, its options byte first): the
// point-to-point move, the motion record's keys and "move_ideal", the
// cover's move, loaded into a cover motion of the walk over the demo
// skeleton (demo_motions.h). Whatever loads steps twice, poses, reports its
// movement and its move, saves, and loads into another record to the same
// bytes when it stepped soundly; what fails leaves no record.
#include <cstdint>

#include "animation/graph/motions/as_cover_motion.h"
#include "saved_motion_record.h"
#include "fuzz_target.h"

FUZZ_TARGET(cover_motion_state)(const uint8_t* data, size_t size)
{
    as::cover_motion block;
    block.e_animation({skeleton_with_motions(), nullptr}, skeleton_with_motions()->find_motion(str_shared("walk")), 0);
    saved_motion_record<as::cover_motion> run(block, data, size);
    if (!run.record())
        return 0;
    check(run.step_pose_and_move());
    (void)block.need_start_stop(run.record());
    const auto& record = *static_cast<const as::cover_motion_runtime_data*>(run.record());
    // A move whose values stepped past what a float holds fails its own
    // check on loading; the motion record is then restarted or dropped, as
    // the static motion's.
    const auto again = run.save_and_load_again();
    if (!again.failed && again.loaded && record.numbers())
        check(again.same);
    return 0;
}
