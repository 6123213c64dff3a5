// Animation scripts come from config.bin: the input is a script's chunk (an
// archive, its options byte first, whose section "skeleton" holds the root
// state), loaded as the skeleton manager loads it against the demo
// skeleton (its motions "idle" and "walk" resident), with the stand-in
// kinds registered beside the engine's. A script that loads saves
// (sections as chunks), loads again and saves to the same bytes; then its
// start block runs one step under the graph runner and its pose is
// evaluated with its parameters set, so damaged scripts reach the
// evaluator: a pose, when there is one, holds only numbers; then the root
// state runs a few requests, so damaged transition lists and graphs reach
// the path search; last, the root is asked for its locomotion tables.
// The input is also read as a block's ideal-move settings (read_move_ideal).
#include <cmath>
#include <cstdint>
#include <memory>

#include "../../tests/support/anim_standins.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/as_move_ideal.h"
#include "animation/graph/loco.h"
#include "animation/graph/states/as_state.h"
#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "models/motion_writer.h"
#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "demo_skeleton.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

vfx::bytes saved(const as::state& root, u8 options, const as::ls_context& context)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        root.save_dynamic(nullptr, *out.do_w_section(0, "skeleton", "section"), context);
    });
}

// The demo skeleton with its two motions resident.
const gtl::intrusive_ptr<uskeleton::skeleton_value>& posed_skeleton()
{
    static const gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = [] {
        gtl::intrusive_ptr<uskeleton::skeleton_value> s = demo_skeleton();
        s->motions = std::make_unique<uskeleton::motions_value>();
        const char* names[2] = {"idle", "walk"};
        for (u16 id = 0; id < 2; ++id) {
            const vfx::bytes file = vfx::motion_file_bytes(vfx::demo_motion(id == 1));
            vfs::reader_base in(file.data(), s32(file.size()));
            uskeleton::motion* m = uskeleton::motion::create(in, names[id], nullptr, false);
            check(m != nullptr);
            s->motions->names.get(str_shared(names[id])) = id;
            check(s->motions->motions.push_back({m, str_shared(names[id])}));
        }
        return s;
    }();
    return skeleton;
}

// One step and one pose of the script's start block.
void evaluate_pose(const as::state& root)
{
    graph_runner runner(root.start_block(), posed_skeleton(), nullptr);
    // Values for the blenders' parameters ("speed", "direction").
    scripted_control::params values;
    check(values.resize(2));
    values[0] = uskeleton::variant::number(0.7f);
    values[1] = uskeleton::variant::number(200.0f);
    runner.init_params(&values);
    runner.start();
    runner.set_time(0);
    (void)runner.step(250);
    uskeleton::motion_key keys[128];
    u32 count = 0;
    as::bone_mask mask;
    if (!runner.evaluate(keys, count, mask))
        return;
    check(count <= 128);
    for (u32 i = 0; i < count; ++i)
        check(std::isfinite(keys[i].rotation.x + keys[i].rotation.y + keys[i].rotation.z + keys[i].rotation.w) &&
              std::isfinite(keys[i].position.x + keys[i].position.y + keys[i].position.z));
}

// The root state runs whole: requests of the names the seeds use (so that
// damaged transition graphs reach the path search), each followed by steps
// long enough for their transitions to fire and finish.
void run_requests(as::state& root)
{
    static const str_shared names[] = {str_shared("walk"), str_shared("stride"), str_shared("turn"),
                                       str_shared("idle"), str_shared("jump")};
    graph_runner runner(&root, posed_skeleton(), nullptr);
    runner.start();
    runner.set_time(0);
    for (const str_shared& name : names) {
        (void)runner.request(name, 0.0f, {}, {}, {}, false, false);
        for (int i = 0; i < 3; ++i)
            (void)runner.step(runner.time() + 400);
    }
}

// The locomotion tables of the seeds' group: every pointer in them lies
// inside the tables.
void ask_loco_params(as::state& root)
{
    graph_runner runner(&root, posed_skeleton(), nullptr);
    as::loco_items items;
    as::loco_blends blends;
    u32 index = 0xFFFFFFFFu;
    if (!runner.loco_params(str_shared("walkers"), items, blends, index))
        return;
    check(index == 0xFFFFFFFFu || index < blends.size());
    for (const uskeleton::loco::blend& blend : blends) {
        for (const uskeleton::loco::item* item : blend.items)
            check(!item || (item >= items.begin() && item < items.end()));
        for (const uskeleton::loco::blend* other : blend.blends)
            check(!other || (other >= blends.begin() && other < blends.end()));
    }
}

// The input read as the ideal-move settings that a block carrying a
// point-to-point destination holds (no loaded kind carries them yet): what
// loads has a usable offset, and saves, loads and saves again to the same
// bytes.
void read_move_ideal(const u8* data, size_t size, const as::ls_context& context)
{
    const as::empty block;
    u_archive_ptr in = create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data, s32(size))));
    if (!in)
        return;
    as::move_ideal settings;
    settings.load_dynamic(*in, block, context);
    const _quat& q = settings.dest_offset_q;
    const _vector& t = settings.dest_offset_t;
    check(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) && std::isfinite(t.x) &&
          std::isfinite(t.y) && std::isfinite(t.z));
    check(std::fabs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1.0f) < 1e-3f);
    const auto stored = [&](const as::move_ideal& from) {
        return vfx::archive_bytes(0x10, [&](u_archive& out) { from.save_dynamic(out, block, context); });
    };
    const vfx::bytes first = stored(settings);
    u_archive_ptr again =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(first.data(), s32(first.size()))));
    check(again != nullptr);
    as::move_ideal reloaded;
    reloaded.load_dynamic(*again, block, context);
    check(!again->failed());
    check(stored(reloaded) == first);
}

} // namespace

FUZZ_TARGET(anim_script)(const uint8_t* data, size_t size)
{
    anim_standins::ensure_registry();
    const as::ls_context context{posed_skeleton(), nullptr};
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    read_move_ideal(bytes.get(), size, context);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.get(), s32(size)));
    std::unique_ptr<as::state> root(as::load_script_chunk(reader, context, "fuzz"));
    if (!root)
        return 0;
    // Sections as chunks: a block of an unknown class, inert after loading,
    // can be stepped over again.
    const u8 options = 0x00;
    const vfx::bytes first = saved(*root, options, context);
    gtl::intrusive_ptr<vfs::ireader> again(new vfs::ireader(first.data(), s32(first.size())));
    std::unique_ptr<as::state> reloaded(as::load_script_chunk(again, context, "fuzz"));
    check(reloaded != nullptr);
    check(saved(*reloaded, options, context) == first);
    evaluate_pose(*root);
    run_requests(*root);
    ask_loco_params(*root);
    return 0;
}
