// A save game holds a skeleton control's graph state: the input is the
// runner's active data ("_update_tracks_last_time", "has_data", the root's
// record; an archive, its options byte first) loaded into a fresh runner
// over a fixed graph: a holder of six sources, two leaves, a state (leaves
// 0 to 2, transitions "go" from 0 to 1 and "far" from 1 to 2, so a request
// for "far" from 0 is a path of two steps), a static motion, a redirector
// of a leaf and a chooser of two leaves (a runner's root belongs to no
// state, so their saved targets are none). Whatever loads steps twice,
// packing every record into the arena, then once more, long enough for a
// loaded path to fire and finish its transitions, saves, and loads into
// another runner to the same bytes; what fails leaves the runner stopped
// with every record freed.
#include <cstdint>
#include <memory>

#include "../tests/support/anim_standins.h"
#include "anim_graph_writer.h"
#include "animation/graph/as_state.h"
#include "animation/graph_runner.h"
#include "core/fs/reader.h"
#include "fuzz_check.h"

namespace {

vfx::anim_state path_state()
{
    vfx::anim_state state;
    const s16 first = state.graph.add(anim_standins::leaf_block());
    const s16 second = state.graph.add(anim_standins::leaf_block());
    const s16 third = state.graph.add(anim_standins::leaf_block());
    state.parent_link = u32(first);
    vfx::transition_settings blend;
    blend.condition.request = "go";
    (void)vfx::add_transition(state, blend, first, second);
    blend.condition.request = "far";
    (void)vfx::add_transition(state, blend, second, third);
    vfx::derive_transition_lists(state);
    return state;
}

as::state& graph()
{
    static std::unique_ptr<as::state> root = [] {
        anim_standins::ensure_registry();
        vfx::anim_state script;
        const s16 top = script.graph.add(anim_standins::holder_block(6));
        script.graph.link(top, 0, script.graph.add(anim_standins::leaf_block()), 0);
        script.graph.link(top, 1, script.graph.add(anim_standins::leaf_block()), 0);
        script.graph.link(top, 2, script.graph.add(vfx::anim_state_block(path_state())), 0);
        script.graph.link(top, 3, script.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 1, 0x04})), 0);
        const s16 redir = script.graph.add(vfx::anim_block("state/redir"));
        script.graph.link(top, 4, redir, 0);
        script.graph.link(redir, 0, script.graph.add(anim_standins::leaf_block()), 0);
        vfx::chooser_settings two;
        const s16 choice = script.graph.add(vfx::chooser_block(two));
        script.graph.link(top, 5, choice, 0);
        script.graph.link(choice, 0, script.graph.add(anim_standins::leaf_block()), 0);
        script.graph.link(choice, 1, script.graph.add(anim_standins::leaf_block()), 0);
        script.parent_link = u32(top);
        const vfx::bytes chunk = vfx::anim_script(script);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(chunk.data(), s32(chunk.size())));
        std::unique_ptr<as::state> made(as::load_script_chunk(reader, {}, "fuzz"));
        check(made != nullptr);
        return made;
    }();
    return *root;
}

vfx::bytes saved(graph_runner& runner)
{
    return vfx::archive_bytes(0x10, [&](u_archive& out) { runner.save_active(out); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    as::block_data* root = graph().start_block();
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.get(), s32(size)));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    graph_runner runner(root, nullptr, nullptr);
    runner.load_active(*in, 0);
    if (in->failed()) {
        check(runner.root_data() == nullptr && runner.arena().runtime_total == 0);
        return 0;
    }
    (void)runner.step(runner.time() + 16);
    (void)runner.step(runner.time() + 16);
    // Records a step makes (a state firing a transition) wait for the next
    // packing; once packed, every live record lies in the arena.
    check(runner.arena().packed == 0 || runner.arena().runtime_total == 0 ||
          runner.arena().used == runner.arena().runtime_total);
    (void)runner.step(runner.time() + 600);
    const vfx::bytes first = saved(runner);
    gtl::intrusive_ptr<vfs::ireader> again(new vfs::ireader(first.data(), s32(first.size())));
    u_archive_ptr second_in = create_u_archive_stream(again);
    graph_runner second(root, nullptr, nullptr);
    second.load_active(*second_in, 0);
    check(!second_in->failed());
    check(saved(second) == first);
    return 0;
}
