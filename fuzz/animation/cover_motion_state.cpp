// A save game holds the records of cover motions: the input is one record
// as the block saves it (an archive, its options byte first): the
// point-to-point move, the motion record's keys and "move_ideal", the
// cover's move, loaded into a cover motion of the walk over the demo
// skeleton (demo_motions.h). Whatever loads steps twice, poses, reports its
// movement and its move, saves, and loads into another record to the same
// bytes when it stepped soundly; what fails leaves no record.
#include <cstdint>
#include <cstring>
#include <memory>

#include "animation/graph/as_cmds.h"
#include "animation/graph/motions/as_cover_motion.h"
#include "core/archive/u_archive.h"
#include "demo_motions.h"
#include "fuzz_check.h"

namespace {

vfx::bytes saved(const as::cover_motion& block, const as::runtime_data* rd, const as::ls_context& ls, u8 options)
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
    const as::ls_context ls{skeleton_with_motions(), nullptr};
    as::cover_motion block;
    block.e_animation(ls, skeleton.find_motion(str_shared("walk")), 0);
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
    check(block.calc_move_info(rd, calc, moving, key, ideal, absolute, cycle_key, cycle));
    (void)block.need_start_stop(rd);
    const vfx::bytes first = saved(block, rd, ls, in->options());
    gtl::intrusive_ptr<vfs::ireader> again(new vfs::ireader(first.data(), s32(first.size())));
    u_archive_ptr second_in = create_u_archive_stream(again);
    check(second_in != nullptr);
    as::runtime_data* second = nullptr;
    block.load_active(second, nullptr, *second_in, 0, context);
    // A move whose values stepped past what a float holds fails its own
    // check on loading; the motion record is then restarted or dropped, as
    // the static motion's.
    const auto& record = *static_cast<const as::cover_motion_runtime_data*>(rd);
    if (!second_in->failed() && second && record.numbers())
        check(saved(block, second, ls, in->options()) == first);
    if (second)
        block.destroy_runtime_data(second, context);
    block.destroy_runtime_data(rd, context);
    return 0;
}
