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
#include <memory>

#include "animation/graph/as_cmds.h"
#include "animation/graph/motions/as_dynamic_motion.h"
#include "core/archive/u_archive.h"
#include "demo_motions.h"
#include "fuzz_check.h"

namespace {

vfx::bytes saved(const as::dynamic_motion& block, const as::runtime_data* rd, const as::ls_context& ls, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { block.save_active(rd, nullptr, out, ls); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uskeleton::skeleton_value& skeleton = *skeleton_with_motions();
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.get(), s32(size)));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    as::dynamic_motion block;
    as::arena_state arena;
    as::update_context context(arena);
    context.skeleton_data = &skeleton;
    as::runtime_data* rd = nullptr;
    block.load_active(rd, nullptr, *in, 0, context);
    if (in->failed()) {
        if (rd)
            block.destroy_runtime_data(rd, context);
        return 0;
    }
    if (!rd)
        return 0;
    const auto& record = *static_cast<const as::dynamic_motion_runtime_data*>(rd);
    check(record.motion_id == 0xFFFF || record.motion_id < skeleton.motions->motions.size());
    context.delta_time = 16;
    (void)block.update(rd, 1000, 1016, context, nullptr);
    context.delta_time = 5000;
    (void)block.update(rd, 1016, 6016, context, nullptr);
    as::cmds_t list;
    as::calc_result result{&list, nullptr, nullptr};
    const as::calc_context calc = as::calc_of(context);
    (void)block.calculate(rd, as::bone_mask(), calc, result);
    int moving = 0, absolute = 0;
    uskeleton::motion_key key, cycle_key;
    uskeleton::move_ideal ideal;
    float cycle = 0;
    (void)block.calc_move_info(rd, calc, moving, key, ideal, absolute, cycle_key, cycle);
    const as::ls_context ls{skeleton_with_motions(), nullptr};
    const vfx::bytes first = saved(block, rd, ls, in->options());
    gtl::intrusive_ptr<vfs::ireader> again(new vfs::ireader(first.data(), s32(first.size())));
    u_archive_ptr second_in = create_u_archive_stream(again);
    check(second_in != nullptr);
    as::runtime_data* second = nullptr;
    block.load_active(second, nullptr, *second_in, 0, context);
    check(!second_in->failed());
    // Huge loaded times and speeds may step past what a float holds: such
    // a record starts again or is dropped on loading, as any whose times
    // are not numbers. A sound one loads back as it was.
    const bool sound = record.numbers() && std::isfinite(record.force_speed);
    check(second != nullptr || !sound);
    if (second && sound)
        check(saved(block, second, ls, in->options()) == first);
    if (second)
        block.destroy_runtime_data(second, context);
    block.destroy_runtime_data(rd, context);
    return 0;
}
