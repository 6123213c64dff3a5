// A save game holds a skeleton control's graph state: the input is the
// runner's active data ("_update_tracks_last_time", its movement, cycle,
// move ideal and their flags, "has_data", the root's record; an archive,
// its options byte first) loaded into a fresh runner over a fixed graph: a
// holder of fourteen sources, two leaves, a state
// (leaves 0 to 2, transitions "go" from 0 to 1 and "far" from 1 to 2, so a
// request for "far" from 0 is a path of two steps), a static motion, a
// redirector of a leaf and a chooser of two leaves (a runner's root belongs
// to no state, so their saved targets are none), then one of each blender
// (blender_pins): a parameter blender of three leaves over "speed", a
// phased one whose middle pin is unlinked, one of a single leaf (it weighs
// nothing), an additive two-input blender, a replacing one whose second
// input is unlinked, an IK blender, a bone filter (one name the skeleton
// lacks) and a multi blender of four leaves over "speed" and "direction",
// then the kinds of state (state_pins): a locomotion set "walkers" (a
// parameter blender of two leaves over "speed" as its entry), a detached
// state of two leaves joined by "walk", and a state of two leaves joined
// by a distance-grid transition "match" with two points; last the motions
// chosen at run time (motion_pins): a parametric motion over "speed" and a
// gesture motion over "direction" asked for by "wave".
// The script binds its parameters to the demo skeleton's; the runner runs
// with set values but no skeleton. Whatever loads steps twice, packing
// every record into the arena, then once more, long enough for a loaded
// path to fire and finish its transitions, saves, and loads into another
// runner to the same bytes; what fails leaves the runner stopped with every
// record freed.
#include <cstdint>
#include <memory>

#include "../../tests/support/anim_standins.h"
#include "models/anim_graph_writer.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/states/as_state.h"
#include "core/fs/reader.h"
#include "demo_skeleton.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

// The holder's pins; tools/fuzz_seeds writes records for the same layout.
constexpr u32 first_blender_pin = 6;
constexpr u32 first_state_pin = 14;
constexpr u32 first_motion_pin = 17;
constexpr u32 holder_pins = 19;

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

// A blender block on the holder's pin, its inputs leaves on the pins
// listed (the others left unlinked).
void add_blender(vfx::anim_state& script, s16 top, u32 pin, const vfx::script_block& block,
                 std::initializer_list<u32> linked)
{
    const s16 index = script.graph.add(block);
    script.graph.link(top, pin, index, 0);
    for (u32 input : linked)
        script.graph.link(index, input, script.graph.add(anim_standins::leaf_block()), 0);
}

void add_blenders(vfx::anim_state& script, s16 top)
{
    u32 pin = first_blender_pin;
    add_blender(script, top, pin++, vfx::blender_block({0, {}, "speed", {0.0f, 1.0f, 2.0f}}), {0, 1, 2});
    add_blender(script, top, pin++, vfx::blender_block({1, {}, "speed", {0.0f, 1.0f, 2.0f}}, "process/blender_phased"),
                {0, 2});
    add_blender(script, top, pin++, vfx::blender_block({0, {}, "speed", {1.0f}}), {0});
    add_blender(script, top, pin++, vfx::double_blender_block({0, {}, true, 0}), {0, 1});
    add_blender(script, top, pin++, vfx::double_blender_block({0, {}, false, 1}, "process/replace"), {0});
    add_blender(script, top, pin++,
                vfx::ik_blender_block({0, {}, false, 2}, {{1, 1, 0, "l_leg"}, {0.5f, 1, 1, "r_leg"}}), {0, 1});
    vfx::bone_filter_settings upper;
    upper.bones = {"spine", "head", "no_such_bone"};
    add_blender(script, top, pin++, vfx::bone_filter_block(upper), {0, 1});
    vfx::multi_blender_settings space;
    space.params = {"speed", "direction"};
    space.points = {{0, 0}, {1, -90}, {1, 90}, {2, 0}};
    space.groups = {{0, 1, 2, 255}, {1, 2, 3, 255}};
    add_blender(script, top, pin++, vfx::multi_blender_block(space), {0, 1, 2, 3});
    check(pin == first_state_pin);
}

// Two leaves, the first where the state starts, joined by a transition of
// the kind.
vfx::anim_state two_leaves(const char* request, const std::string& kind, const vfx::transition_settings& base = {})
{
    vfx::anim_state state;
    const s16 first = state.graph.add(anim_standins::leaf_block());
    const s16 second = state.graph.add(anim_standins::leaf_block());
    state.parent_link = u32(first);
    vfx::transition_settings step = base;
    step.condition.request = request;
    (void)vfx::add_transition(state, step, first, second, kind);
    vfx::derive_transition_lists(state);
    return state;
}

void add_states(vfx::anim_state& script, s16 top)
{
    vfx::anim_state set;
    const s16 speed = set.graph.add(vfx::blender_block({0, {}, "speed", {0.0f, 1.0f}}));
    set.graph.link(speed, 0, set.graph.add(anim_standins::leaf_block()), 0);
    set.graph.link(speed, 1, set.graph.add(anim_standins::leaf_block()), 0);
    set.parent_link = u32(speed);
    set.loco_link = u32(speed);
    set.loco_group_id = "walkers";
    script.graph.link(top, first_state_pin, script.graph.add(vfx::anim_state_block(set, "state/locomotion state")),
                      0);
    script.graph.link(top, first_state_pin + 1,
                      script.graph.add(vfx::anim_state_block(two_leaves("walk", "state/transition"),
                                                             "state/detached state")),
                      0);
    vfx::transition_settings match;
    match.dg.points = {{{1.0f, 0, 3}, {0.5f, 2, 4}}};
    script.graph.link(top, first_state_pin + 2,
                      script.graph.add(vfx::anim_state_block(two_leaves("match", "state/dg_transition", match))), 0);
}

void add_motions(vfx::anim_state& script, s16 top)
{
    vfx::param_motion_settings played;
    played.param = "speed";
    played.move.switches = 0x03;
    script.graph.link(top, first_motion_pin, script.graph.add(vfx::param_motion_block(played)), 0);
    script.graph.link(top, first_motion_pin + 1, script.graph.add(vfx::gesture_motion_block("direction", "wave")), 0);
}

as::state& graph()
{
    static std::unique_ptr<as::state> root = [] {
        anim_standins::ensure_registry();
        vfx::anim_state script;
        const s16 top = script.graph.add(anim_standins::holder_block(holder_pins));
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
        add_blenders(script, top);
        add_states(script, top);
        add_motions(script, top);
        script.parent_link = u32(top);
        const vfx::bytes chunk = vfx::anim_script(script);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(chunk.data(), s32(chunk.size())));
        std::unique_ptr<as::state> made(as::load_script_chunk(reader, {demo_skeleton(), nullptr}, "fuzz"));
        check(made != nullptr);
        return made;
    }();
    return *root;
}

vfx::bytes saved_state(graph_runner& runner)
{
    return vfx::archive_bytes(0x10, [&](u_archive& out) { runner.save_active(out); });
}

} // namespace

FUZZ_TARGET(anim_state)(const uint8_t* data, size_t size)
{
    as::block_data* root = graph().start_block();
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.get(), s32(size)));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    // "speed" between the first blender's keys 1 and 2, "direction" ahead.
    scripted_control::params values;
    check(values.resize(2));
    values[0] = uskeleton::variant::number(1.5f);
    values[1] = uskeleton::variant::number(10.0f);
    graph_runner runner(root, nullptr, nullptr);
    runner.init_params(&values);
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
    const vfx::bytes first = saved_state(runner);
    gtl::intrusive_ptr<vfs::ireader> again(new vfs::ireader(first.data(), s32(first.size())));
    u_archive_ptr second_in = create_u_archive_stream(again);
    graph_runner second(root, nullptr, nullptr);
    second.init_params(&values);
    second.load_active(*second_in, 0);
    check(!second_in->failed());
    check(saved_state(second) == first);
    return 0;
}
