/*
 * Turns settings structs into animation graph scripts, and into the saved running state of such
 * graphs. A block function copies its settings into a closure paired with a kind name, and the
 * fields are written only when that closure is run on an archive. States collect blocks and refer
 * to them by index; add_transition records edges, and derive_transition_lists must follow the last
 * one to build the index lists that are saved. The demo functions compose whole graphs this way,
 * while dg_points loads a script it has written back through the engine to compute values.
 */
#include "models/anim_graph_writer.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "animation/graph/as_register.h"
#include "animation/graph/states/as_state.h"
#include "animation/graph/transitions/as_transition_dg.h"
#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/strings/str_shared.h"
#include "models/motion_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

namespace {

// The first field of every block's settings here, always empty.
void write_caption(u_archive& out)
{
    out.w_str(0, "caption", "stringz", str_shared());
}

void write_u32_array(u_archive& out, const char* name, const std::vector<u32>& values)
{
    u_vector<u32> stored;
    for (u32 value : values)
        (void)stored.push_back(value);
    out.w_u32_array(0, name, "u32_array", stored);
}

// rfind with position 0 looks at the start only, so the first test is a prefix test.
// "state/transition_match_events" passes both tests and "state/state" fails the second.
// every_kind_script relies on this twice, to choose the block and to list it among the
// transitions.
bool is_transition_kind(const std::string& kind)
{
    return kind.rfind("state/", 0) == 0 && kind.find("transition") != std::string::npos;
}

} // namespace

anim_state::anim_state()
{
    graph.version = 2;
    graph.last_named_version = 1;
}

// The order matters to every_kind_script, which adds one block per entry: "state/state" stands
// before the first transition kind, so the parent link is known by the time a transition copies
// it. The list is built on the first call and lives on, so the returned reference stays valid.
const std::vector<std::string>& anim_block_kinds()
{
    static const std::vector<std::string> kinds = {
        "empty", "empty_not_delta", "state/redir", "state/lock_movement", "chooser/random", "state/state",
        "state/detached state", "state/locomotion state", "state/transition", "state/param_transition",
        "state/random_transition", "state/dg_transition", "source/motion", "source/signal_motion",
        "source/subst_motion", "source/param_motion", "source/gesture_motion", "source/cover_motion",
        "process/blender", "process/add", "process/gesture_blender", "process/replace", "process/replace with IKs",
        "filter/bone_filter", "process/multi_blender", "procedural/driven", "procedural/dynamic",
        "procedural/constrained", "source/physics", "state/transition_match_events", "process/blender_phased",
        "process/blender_match_events"};
    return kinds;
}

// For a kind that is to be written with no fields after the caption.
script_block anim_block(const std::string& kind)
{
    return {kind, [](u_archive& out) { write_caption(out); }};
}

// The closure owns a copy of the whole state, nested graph included, because it runs when the
// script is written, often after the caller's state has gone. Changes made to the original after
// this call do not reach the block.
script_block anim_state_block(const anim_state& state, const std::string& kind)
{
    anim_state nested = state;
    // The kind wins over the flag in the state passed in, so the fields written at the end always
    // agree with the type name.
    nested.locomotion = kind == "state/locomotion state";
    // The state's record after "posx" and "posy", which the container form
    // writes itself.
    return {kind, [nested](u_archive& out) {
                write_caption(out);
                out.w_str(0, "on_start", "stringz", str_shared(nested.on_start.c_str()));
                out.w_str(0, "on_stop", "stringz", str_shared(nested.on_stop.c_str()));
                out.w_bool(0, "skip_start_stop", "bool", nested.skip_start_stop);
                write_script_graph(out, nested.graph);
                out.w_u32(0, "parent_link", "u32", nested.parent_link);
                write_u32_array(out, "trans", nested.trans);
                write_u32_array(out, "pure_from", nested.pure_from);
                // One record for each entry of trans_graph, which holds one list per block of the
                // graph. An empty list is still written, as an empty array, so that positions keep
                // matching block indices.
                auto records = out.w_array(0, "trans_graph", "rec_%04d", u32(nested.trans_graph.size()));
                for (const std::vector<u32>& entry : nested.trans_graph)
                    write_u32_array(**records->next(), "trans_idx", entry);
                // Lets go of the array before the locomotion fields are written into the same
                // archive. Without it the array would still be held open while they are added
                // after it.
                records = nullptr;
                if (nested.locomotion) {
                    out.w_u32(0, "loco_link", "u32", nested.loco_link);
                    out.w_str(0, "loco_group_id", "stringz", str_shared(nested.loco_group_id.c_str()));
                }
            }};
}

script_block static_motion_block(const static_motion_settings& settings, const std::string& kind)
{
    return {kind, [settings](u_archive& out) {
                write_caption(out);
                out.w_str(0, "animation", "animation_str", str_shared(settings.animation.c_str()));
                out.w_u8(0, "force_looped", "u8", settings.force_looped);
                out.w_fp32(0, "force_speed", "fp32", settings.force_speed);
                out.w_u8(0, "force_first_frame", "u8", settings.force_first_frame);
                out.w_u8(0, "force_last_frame", "u8", settings.force_last_frame);
                out.w_fp32(0, "cached_speed", "fp32", settings.cached_speed);
                out.w_bool8_bits(0, "flags", "bool8", settings.flags);
            }};
}

// Common to the cover motion and the param motion. The low three bits of `switches` become three
// separate bools: 0x03 writes move_to and precise_dest as true and freeze_posrot_targets as false.
// The last two fields are constants with no setting behind them.
void write_move_ideal_fields(u_archive& out, const cover_settings& move)
{
    out.w_str(0, "pos_target", "param_id", str_shared(move.pos_target.c_str()));
    out.w_str(0, "rot_target", "param_id", str_shared(move.rot_target.c_str()));
    out.w_str(0, "attp_offset", "param_id", str_shared(move.attp_offset.c_str()));
    out.w_bool(0, "move_to", "bool", (move.switches & 1) != 0);
    out.w_bool(0, "precise_dest", "bool", (move.switches & 2) != 0);
    out.w_bool(0, "freeze_posrot_targets", "bool", (move.switches & 4) != 0);
    out.w_vec4f(0, "dest_offset_Q", "vec4f", {move.offset_q[0], move.offset_q[1], move.offset_q[2], move.offset_q[3]});
    out.w_vec3f(0, "dest_offset_T", "vec3f", {move.offset_t[0], move.offset_t[1], move.offset_t[2]});
    out.w_str(0, "target_pose", "stringz", str_shared());
    out.w_u8(0, "cover_pose", "u8", 6);
}

// Extends the static motion by running its closure first and then adding fields to the same
// archive, so any field added to static_motion_block appears here and in signal_motion_block as
// well. The inner block is captured by value, which keeps its settings alive.
script_block cover_motion_block(const static_motion_settings& motion, const cover_settings& cover)
{
    const script_block fixed = static_motion_block(motion, "source/cover_motion");
    return {fixed.type, [fixed, cover](u_archive& out) {
                fixed.settings(out);
                write_move_ideal_fields(out, cover);
            }};
}

// Built like the cover motion: the complete static motion record, then the three signal names.
script_block signal_motion_block(const static_motion_settings& motion, const signal_names_setting& signals)
{
    const script_block fixed = static_motion_block(motion, "source/signal_motion");
    return {fixed.type, [fixed, signals](u_archive& out) {
                fixed.settings(out);
                out.w_str(0, "on_start", "stringz", str_shared(signals.on_start.c_str()));
                out.w_str(0, "on_stop", "stringz", str_shared(signals.on_stop.c_str()));
                out.w_str(0, "on_end", "stringz", str_shared(signals.on_end.c_str()));
            }};
}

script_block subst_motion_block(const std::string& animation)
{
    return {"source/subst_motion", [animation](u_archive& out) {
                write_caption(out);
                out.w_str(0, "animation", "animation_str", str_shared(animation.c_str()));
            }};
}

// Begins as a transition does, with the blender fields and the two position fields, and goes on
// with the parameter's name and the same move fields that a cover motion ends with.
script_block param_motion_block(const param_motion_settings& settings)
{
    return {"source/param_motion", [settings](u_archive& out) {
                write_caption(out);
                write_blender_fields(out, settings.synch_type, settings.events);
                out.w_u16(0, "postox", "u16", 0);
                out.w_u16(0, "postoy", "u16", 0);
                out.w_str(0, "param", "param_id", str_shared(settings.param.c_str()));
                write_move_ideal_fields(out, settings.move);
            }};
}

script_block gesture_motion_block(const std::string& param, const std::string& request)
{
    return {"source/gesture_motion", [param, request](u_archive& out) {
                write_caption(out);
                out.w_str(0, "param", "param_id", str_shared(param.c_str()));
                out.w_str(0, "request", "stringz", str_shared(request.c_str()));
            }};
}

// The number of sources and the number of probabilities are set separately, so a caller who wants
// them to agree must keep them so, as demo_body_script does with 3 sources and 3 probabilities.
void write_chooser_fields(u_archive& out, const chooser_settings& settings)
{
    out.w_u32(0, "source_cnt", "u32", settings.sources);
    // Two fields of this record are called "flags0", so only their places tell them apart. This
    // one holds the movement bits; the one after the probabilities holds choose_once as bit 0 and
    // randomize as bit 1.
    out.w_bool8_bits(0, "flags0", "bool8", u8((settings.use_movement ? 1 : 0) | (settings.move_shape ? 2 : 0)));
    out.w_u32(0, "source_cnt_pre", "u32", u32(settings.probs.size()));
    // The field names are numbered from 0: "prob0", "prob1" and so on.
    for (u32 i = 0; i < settings.probs.size(); ++i)
        out.w_fp32(0, ("prob" + std::to_string(i)).c_str(), "fp32", settings.probs[i]);
    out.w_bool8_bits(0, "flags0", "bool8", u8((settings.choose_once ? 1 : 0) | (settings.randomize ? 2 : 0)));
    out.w_u16(0, "fade", "u16", settings.fade);
}

script_block chooser_block(const chooser_settings& settings)
{
    return {"chooser/random", [settings](u_archive& out) {
                write_caption(out);
                write_chooser_fields(out, settings);
            }};
}

// Each pair is a weight and a bone's name, kept in the order given. An empty list is allowed:
// every_kind_script gives "head" no orientation bones.
procedural::constrained_bone constrained_record(const std::string& bone, const std::vector<weighted_bone>& position,
                                                const std::vector<weighted_bone>& orientation, u32 axis)
{
    procedural::constrained_bone out;
    out.e_init(str_shared(bone.c_str()));
    out.axis = axis;
    for (const weighted_bone& p : position)
        (void)out.position.bone_strs.push_back({p.first, str_shared(p.second.c_str())});
    for (const weighted_bone& p : orientation)
        (void)out.orientation.bone_strs.push_back({p.first, str_shared(p.second.c_str())});
    return out;
}

// The count stands both before and after the bones. The first is always the real one; the second
// can be forced by final_count, where a negative value means the real one. With two bones and a
// final_count of 5 the record starts with 2 and ends with 5. The parameter is 64 bits wide so that
// every u32 can be asked for and a negative value is still free.
script_block constrained_bone_block(const std::vector<procedural::constrained_bone>& bones, const std::string& kind,
                                    s64 final_count)
{
    return {kind, [bones, final_count](u_archive& out) {
                write_caption(out);
                out.w_u32(0, "bones_cnt_pre", "u32", u32(bones.size()));
                for (u32 i = 0; i < bones.size(); ++i)
                    bones[i].save(*out.do_w_section(0, ("bone" + std::to_string(i)).c_str(), "section"));
                out.w_u32(0, "bones_cnt", "u32", final_count < 0 ? u32(bones.size()) : u32(final_count));
            }};
}

// Writes a type tag, the value and the tag again. For the base name "value0", type 4 and the
// number 3.5 this gives value0_type0 = 4, value0_fp32 = 3.5 and value0_type1 = 4. A type other
// than 4, 6 and 10 has no value field, just the two tags.
void write_variant(u_archive& out, const char* name, const variant_setting& value)
{
    const std::string base = name;
    out.w_u8(0, (base + "_type0").c_str(), "u8", value.type);
    if (value.type == 4)
        out.w_fp32(0, (base + "_fp32").c_str(), "fp32", value.number);
    else if (value.type == 6)
        out.w_str(0, (base + "_str").c_str(), "stringz", str_shared(value.text.c_str()));
    else if (value.type == 10)
        out.w_u16(0, (base + "_u16").c_str(), "u16", value.u16_value);
    // A negative second_type repeats the first tag; any other value makes the closing tag differ
    // from the opening one.
    const u8 second = value.second_type < 0 ? value.type : u8(value.second_type);
    out.w_u8(0, (base + "_type1").c_str(), "u8", second);
}

// The parameter conditions are enclosed by two counts, and either can be forced through pre_count
// or final_count. The sections written in between always follow the real list, so a forced count
// changes only the number that is stated.
void write_condition(u_archive& out, const condition_settings& settings)
{
    out.w_str(0, "request_cond", "stringz", str_shared(settings.request.c_str()));
    u_vector16<str_shared> events;
    for (const std::string& event : settings.events)
        (void)events.push_back(str_shared(event.c_str()));
    out.do_w_str_array(0, "events_cond", "str_array16", events);
    out.w_u32(0, "max_wait_time", "u32", settings.max_wait_time);
    out.w_bool8_bits(0, "flags", "bool8", settings.flags);
    out.w_fp32(0, "progress_cond", "fp32", settings.progress);
    out.w_fp32(0, "current_time_cond", "fp32", settings.current_time);
    const u32 count = u32(settings.params.size());
    out.w_u32(0, "param_cond_cnt_pre", "u32", settings.pre_count < 0 ? count : u32(settings.pre_count));
    for (u32 i = 0; i < count; ++i) {
        auto section = out.do_w_section(0, ("param_cond" + std::to_string(i)).c_str(), "section");
        const param_cond_setting& cond = settings.params[i];
        section->w_str(0, "param", "param_id", str_shared(cond.param.c_str()));
        write_variant(*section, "value0", cond.value0);
        write_variant(*section, "value1", cond.value1);
        section->w_u8(0, "op", "u8", cond.op);
    }
    out.w_u32(0, "param_cond_cnt", "u32", settings.final_count < 0 ? count : u32(settings.final_count));
}

// The first part is the same for every transition kind; the kind's name then selects a tail.
// "state/transition" and "state/transition_match_events" have none, so `param`, `chooser` and `dg`
// are ignored for them.
void write_transition_fields(u_archive& out, const std::string& kind, const transition_settings& settings)
{
    write_blender_fields(out, settings.synch_type, settings.events);
    out.w_u16(0, "postox", "u16", 0);
    out.w_u16(0, "postoy", "u16", 0);
    write_condition(out, settings.condition);
    out.w_str(0, "on_eval", "stringz", str_shared(settings.on_eval.c_str()));
    out.w_str(0, "on_start", "stringz", str_shared(settings.on_start.c_str()));
    out.w_str(0, "on_stop", "stringz", str_shared(settings.on_stop.c_str()));
    out.w_fp32(0, "transition_speed", "fp32", settings.speed);
    out.w_bool(0, "force_transition", "bool", settings.force);
    out.w_s32(0, "weight", "s32", settings.weight);
    if (kind == "state/param_transition")
        out.w_str(0, "param", "param_id", str_shared(settings.param.c_str()));
    else if (kind == "state/random_transition")
        write_chooser_fields(out, settings.chooser);
    else if (kind == "state/dg_transition")
        write_dg_fields(out, settings.chooser, settings.dg);
}

// Takes only the source count and the movement bits from the chooser. Its probabilities, choice
// flags and fade are not part of this record, unlike the random transition's, which has them all.
void write_dg_fields(u_archive& out, const chooser_settings& chooser, const dg_settings& settings)
{
    out.w_u32(0, "source_cnt", "u32", chooser.sources);
    out.w_bool8_bits(0, "flags0", "bool8", u8((chooser.use_movement ? 1 : 0) | (chooser.move_shape ? 2 : 0)));
    {
        // The braces around this end the life of `rows` before max_weight is written, the same
        // purpose that resetting `records` serves in anim_state_block. The inner array ends with
        // each pass of the loop, before the next row is taken.
        auto rows = out.w_array(0, "source_transes", "rec_%04d", u32(settings.points.size()));
        for (const std::vector<dg_point_setting>& target : settings.points) {
            auto points = (**rows->next()).w_array(0, "transes", "rec_%04d", u32(target.size()));
            for (const dg_point_setting& point : target) {
                u_archive& record = **points->next();
                record.w_fp32(0, "distance", "fp32", point.distance);
                record.w_u16(0, "from_frame", "u16", point.from_frame);
                record.w_u16(0, "to_frame", "u16", point.to_frame);
            }
        }
    }
    out.w_fp32(0, "max_weight", "fp32", settings.max_weight);
    out.w_fp32(0, "plan_blend_time", "fp32", settings.plan_blend_time);
    out.w_fp32(0, "actual_blend_time", "fp32", settings.actual_blend_time);
    out.w_fp32(0, "time_mul", "fp32", settings.time_mul);
    out.w_fp32(0, "pos_mul", "fp32", settings.pos_mul);
    out.w_fp32(0, "rot_mul", "fp32", settings.rot_mul);
    out.w_str(0, "max_distance", "param_id", str_shared(settings.max_distance.c_str()));
}

// Computes the transition points by having the engine do it: a small script with a single dg
// transition is written, loaded against the skeleton and updated, and its points are copied out.
// The result has one list per target in the order of `targets`; the lists stay empty when the
// script does not load or the block is not a chooser transition.
std::vector<std::vector<dg_point_setting>> dg_points(uskeleton::skeleton_value& skeleton, const std::string& from,
                                                     const std::vector<std::string>& targets,
                                                     const dg_settings& settings, u8 motion_flags)
{
    anim_state script;
    transition_settings transition;
    transition.chooser.sources = u32(targets.size());
    transition.dg = settings;
    // One empty list per target, so the script states as many rows as it has sources before any
    // point is known.
    transition.dg.points.assign(targets.size(), {});
    const s16 index = script.graph.add(transition_block(transition, "state/dg_transition"));
    // Slot 0 of the transition is the motion it leaves. The targets take the slots from 1 on, so
    // target i is linked at slot i + 1.
    script.graph.link(index, 0, script.graph.add(static_motion_block({from, 0, -1.0f, 0, 0, 1.0f, motion_flags})), 0);
    for (u32 i = 0; i < targets.size(); ++i)
        script.graph.link(index, s16(i + 1),
                          script.graph.add(static_motion_block({targets[i], 0, -1.0f, 0, 0, 1.0f, motion_flags})), 0);
    const bytes data = anim_script(script);
    as::ls_context load;
    // The pointer adds a counted reference to an object the caller passed by plain reference. The
    // caller must hold a reference of its own, as demo_match_state does, or the count would reach
    // zero when `load` goes away.
    load.skeleton_data = gtl::intrusive_ptr<uskeleton::skeleton_value>(&skeleton);
    // A writer running before the engine fills the block registry for this
    // computation alone (the skeleton manager fills it when it starts).
    const bool registered = as_object_factory().size() != 0;
    if (!registered)
        as_register();
    // The reader is given the address of `data` and copies nothing in this call, so `data` has to
    // live for as long as the script is being read.
    std::unique_ptr<as::state> root(as::load_script_chunk(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))), load, "dg_points"));
    as::transition* found = root ? root->block_by_idx(u32(index))->dcast_transition() : nullptr;
    std::vector<std::vector<dg_point_setting>> out(targets.size());
    // The static_cast below checks nothing at run time. It is right because the block at `index`
    // was written above as "state/dg_transition"; changing that kind means changing the cast too.
    if (found && found->dcast_base_chooser()) {
        auto& dg = static_cast<as::dg_transition&>(*found);
        as::arena_state arena;
        as::update_context context{arena};
        context.skeleton_data = &skeleton;
        dg.update_transes(context);
        // Bounded by both sizes, so a loaded block with fewer rows than there are targets leaves
        // the remaining lists empty.
        for (u32 i = 0; i < targets.size() && i < dg.transes.size(); ++i)
            for (const as::dg_transition::trans& point : dg.transes[i].transes)
                out[i].push_back({point.distance, point.from_frame, point.to_frame});
    }
    // The loaded graph is destroyed by hand because the registry that made its blocks may be
    // emptied on the next step. Left to the end of the function, the blocks would outlive it.
    root.reset();
    if (!registered)
        as_unregister();
    return out;
}

// Returns null if the skeleton or one of the two motions cannot be built; demo_match_state takes
// that as having no points to write.
gtl::intrusive_ptr<uskeleton::skeleton_value> demo_body_posed()
{
    // Without its motion folder, collections and facial actor, so that the
    // load reads no content (the writer runs before the packages exist);
    // the motions are made resident from their writers instead.
    skeleton_file file = demo_body_skeleton();
    file.motions.clear();
    file.collections.clear();
    file.facefx.clear();
    const bytes data = skeleton_bytes(file);
    archive_ptr in = create_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
    skeleton->name = "demo_body";
    if (!in || !skeleton->load(*in))
        return nullptr;
    skeleton->motions = std::make_unique<uskeleton::motions_value>();
    // The position in this list is also the motion's id, and id 1 is the one for which demo_motion
    // is asked with true.
    const char* names[2] = {"idle", "walk"};
    for (u16 id = 0; id < 2; ++id) {
        const bytes motion = motion_file_bytes(demo_motion(id == 1));
        vfs::reader_base motion_in(motion.data(), s32(motion.size()));
        uskeleton::motion* m = uskeleton::motion::create(motion_in, names[id], nullptr, false);
        if (!m)
            return nullptr;
        // Until push_back succeeds the motion belongs to this function, so a failed insertion has
        // to destroy it before leaving.
        if (!skeleton->motions->motions.push_back({m, str_shared(names[id])})) {
            uskeleton::motion::destroy(m);
            return nullptr;
        }
        // Maps the name to the motion's position in the list. This holds because the ids run from
        // 0 and each pass adds exactly one motion or returns.
        skeleton->motions->names.get(str_shared(names[id])) = id;
    }
    return skeleton;
}

// The kind is captured along with the settings because it is needed again when the closure runs,
// to choose the tail of the record.
script_block transition_block(const transition_settings& settings, const std::string& kind)
{
    return {kind, [settings, kind](u_archive& out) {
                write_caption(out);
                write_transition_fields(out, kind, settings);
            }};
}

// Adds the block, links `from` at slot 0 and `to` at slot 1, and notes the edge. A negative end is
// left unlinked. The lists that get saved are not touched, so derive_transition_lists has to run
// after the last call, or the new transition will be missing from them.
s16 add_transition(anim_state& state, const transition_settings& settings, s16 from, s16 to,
                   const std::string& kind)
{
    const s16 index = state.graph.add(transition_block(settings, kind));
    if (from >= 0)
        state.graph.link(index, 0, from, 0);
    if (to >= 0)
        state.graph.link(index, 1, to, 0);
    state.edges.push_back({index, from, to, settings.condition.request});
    return index;
}

// Rebuilds the three saved lists from the edges, so it can be called again after more edges are
// added. `trans` and `pure_from` run in parallel, and trans_graph holds, for each block, the
// positions in `trans` of the transitions that arrive at it, not their block indices. In
// demo_match_state walk is block 0, idle 1 and the transition 2, which gives trans {2}, pure_from
// {0} and trans_graph {{}, {0}, {}}.
void derive_transition_lists(anim_state& state)
{
    std::vector<transition_edge> sorted = state.edges;
    // Ordered by the checksum of the request, not by its text. An edge with no request counts as
    // 0, so no key sorts below it. The sort is stable, so edges with the same request keep the
    // order in which they were added.
    std::stable_sort(sorted.begin(), sorted.end(), [](const transition_edge& a, const transition_edge& b) {
        const u32 first = a.request.empty() ? 0 : str_shared(a.request.c_str()).crc();
        const u32 second = b.request.empty() ? 0 : str_shared(b.request.c_str()).crc();
        return first < second;
    });
    state.trans.clear();
    state.pure_from.clear();
    // Sized by the blocks present now. Blocks added later have no entry until the lists are
    // derived again or resized, as demo_body_script does.
    state.trans_graph.assign(state.graph.blocks.size(), {});
    for (u32 position = 0; position < sorted.size(); ++position) {
        const transition_edge& edge = sorted[position];
        state.trans.push_back(u32(edge.block));
        // An edge that starts from no block is stored with all bits set, which no index from
        // `from`, a 16-bit value, can equal.
        state.pure_from.push_back(edge.from >= 0 ? u32(edge.from) : 0xFFFFFFFFu);
        if (edge.to >= 0 && u32(edge.to) < state.trans_graph.size())
            state.trans_graph[u32(edge.to)].push_back(position);
    }
}

// The keys stand between two counts that can be forced separately, as in write_condition; the
// number of keys written is always that of the settings.
script_block blender_block(const blender_settings& settings, const std::string& kind)
{
    return {kind, [settings](u_archive& out) {
                write_caption(out);
                write_blender_fields(out, settings.synch_type, settings.events);
                out.w_str(0, "param", "param_id", str_shared(settings.param.c_str()));
                const u32 count = u32(settings.keys.size());
                out.w_u32(0, "blend_cnt_pre", "u32", settings.pre_count < 0 ? count : u32(settings.pre_count));
                for (u32 i = 0; i < count; ++i)
                    out.w_fp32(0, ("param_key" + std::to_string(i)).c_str(), "fp32", settings.keys[i]);
                out.w_u32(0, "blend_cnt", "u32", settings.final_count < 0 ? count : u32(settings.final_count));
                out.w_bool(0, "fix_param", "bool", settings.fix_param);
            }};
}

void write_double_blender_fields(u_archive& out, const double_blender_settings& settings)
{
    write_blender_fields(out, settings.synch_type, settings.events);
    out.w_bool(0, "add_mode", "bool", settings.add_mode);
    out.w_u8(0, "weight_mode", "u8", settings.weight_mode);
}

script_block double_blender_block(const double_blender_settings& settings, const std::string& kind)
{
    return {kind, [settings](u_archive& out) {
                write_caption(out);
                write_double_blender_fields(out, settings);
            }};
}

// `count` alters only the length announced for the array, with a negative value meaning the real
// one. The loop still writes a row for each lock given.
script_block ik_blender_block(const double_blender_settings& settings, const std::vector<ik_lock_setting>& locks,
                              s64 count)
{
    return {"process/replace with IKs", [settings, locks, count](u_archive& out) {
                write_caption(out);
                write_double_blender_fields(out, settings);
                auto records = out.w_array(0, "ik_locks_ex", "lock_%04d", count < 0 ? u32(locks.size()) : u32(count));
                for (const ik_lock_setting& lock : locks) {
                    u_archive& row = **records->next();
                    row.w_fp32(0, "pos_weight", "fp32", lock.pos_weight);
                    row.w_fp32(0, "quat_weight", "fp32", lock.quat_weight);
                    row.w_u16(0, "chain_idx", "u16", lock.chain_idx);
                    row.w_str(0, "chain_name", "stringz", str_shared(lock.chain_name.c_str()));
                }
            }};
}

// States each of its three counts twice, once before the values they belong to and once at the
// end. `n` is the number of parameters, which is also the number of coordinates of each point.
script_block multi_blender_block(const multi_blender_settings& settings)
{
    return {"process/multi_blender", [settings](u_archive& out) {
                write_caption(out);
                write_blender_fields(out, settings.synch_type, settings.events);
                const u32 n = u32(settings.params.size());
                // A forced blend_count goes into both "blend_cnt_pre" and "blend_cnt", so the two
                // still agree with each other while the points written remain those of the
                // settings.
                const u32 m = settings.blend_count < 0 ? u32(settings.points.size()) : u32(settings.blend_count);
                const u32 g = u32(settings.groups.size());
                out.w_u32(0, "param_cnt_pre", "u32", n);
                for (u32 i = 0; i < n; ++i)
                    out.w_str(0, ("param" + std::to_string(i)).c_str(), "param_id", str_shared(settings.params[i].c_str()));
                out.w_u32(0, "blend_cnt_pre", "u32", m);
                for (u32 j = 0; j < settings.points.size(); ++j)
                    for (u32 k = 0; k < n; ++k) {
                        const std::vector<float>& point = settings.points[j];
                        // Point first, then parameter: the point {1, -90} at index 1 becomes
                        // param_key_1_0 = 1 and param_key_1_1 = -90.
                        const std::string key = "param_key_" + std::to_string(j) + "_" + std::to_string(k);
                        // A point with fewer coordinates than there are parameters is filled up
                        // with zeros; extra coordinates are not written.
                        out.w_fp32(0, key.c_str(), "fp32", k < point.size() ? point[k] : 0.0f);
                    }
                out.w_u32(0, "group_cnt_pre", "u32", g);
                // A group always takes four bytes. The groups of three points built in this
                // program's demos put 255 in the fourth.
                for (u32 j = 0; j < g; ++j)
                    for (u32 c = 0; c < 4; ++c)
                        out.w_u8(0, ("group_ind_" + std::to_string(j) + "_" + std::to_string(c)).c_str(), "u8",
                                 settings.groups[j][c]);
                out.w_u32(0, "param_cnt", "u32", n);
                out.w_u32(0, "blend_cnt", "u32", m);
                out.w_u32(0, "group_cnt", "u32", g);
                out.w_bool(0, "fix_param", "bool", settings.fix_param);
            }};
}

// The double blender's fields come first, then the filter's own. The bones can be given by name,
// by id or both, as the three arrays are written independently and may each be empty.
script_block bone_filter_block(const bone_filter_settings& settings)
{
    return {"filter/bone_filter", [settings](u_archive& out) {
                write_caption(out);
                write_double_blender_fields(out, settings.blend);
                out.w_bool(0, "filtered_matters", "bool", settings.filtered_matters);
                out.w_bool(0, "loc_add_mode", "bool", settings.loc_add_mode);
                u_vector16<str_shared> names;
                for (const std::string& bone : settings.bones)
                    (void)names.push_back(str_shared(bone.c_str()));
                out.do_w_str_array(0, "bones", "str_array16", names);
                write_u32_array(out, "bones_ids", settings.bones_ids);
                write_u32_array(out, "locs_ids", settings.locs_ids);
            }};
}

// Makes a script with one block of each kind, in the order of anim_block_kinds. Most blocks are
// not linked to one another, and the transition lists are filled in by hand instead of being
// derived from edges. `motions` may be empty, and then the motion blocks get an empty name.
anim_state every_kind_script(const std::vector<std::string>& motions)
{
    // A small state that the three state kinds share as their content. Its transition has no
    // links, so the lists are set directly: one transition, at position 0, starting from idle.
    anim_state inner;
    inner.on_start = "inner_start";
    const s16 idle = inner.graph.add(static_motion_block({motions.empty() ? "" : motions[0], 0, -1.0f, 0, 0, 1.0f, 0x04}));
    const s16 to_idle = inner.graph.add(transition_block({}));
    inner.parent_link = u32(idle);
    inner.trans = {u32(to_idle)};
    inner.pure_from = {u32(idle)};
    inner.trans_graph = {{0}, {}};

    anim_state root;
    root.on_start = "start";
    root.on_stop = "stop";
    // Shared by the motion kinds, so they take turns through the names. Given idle and walk, the
    // plain, signal, substitute, cover and physics motions get idle, walk, idle, walk, idle.
    u32 motion_index = 0;
    for (const std::string& kind : anim_block_kinds()) {
        s16 index;
        if (kind == "state/state" || kind == "state/detached state" || kind == "state/locomotion state") {
            anim_state nested = inner;
            // Set for all three state kinds, but only the locomotion state writes these two, since
            // anim_state_block goes by the kind.
            nested.loco_link = u32(idle);
            nested.loco_group_id = "walk_group";
            index = root.graph.add(anim_state_block(nested, kind));
        } else if (kind == "source/motion" || kind == "source/physics") {
            // The test for an empty list comes first, so the remainder is never taken with a size
            // of zero.
            const std::string name = motions.empty() ? "" : motions[motion_index++ % motions.size()];
            index = root.graph.add(static_motion_block({name, 1, 1.5f, 2, 3, 1.25f, 0x15}, kind));
        } else if (kind == "source/cover_motion") {
            const std::string name = motions.empty() ? "" : motions[motion_index++ % motions.size()];
            cover_settings cover;
            cover.switches = 0x03;
            cover.offset_t[0] = 0.25f;
            index = root.graph.add(cover_motion_block({name, 0, 1.0f, 0, 0, 1.0f, 0x52}, cover));
        } else if (kind == "source/signal_motion") {
            const std::string name = motions.empty() ? "" : motions[motion_index++ % motions.size()];
            index = root.graph.add(signal_motion_block({name, 0, -1.0f, 0, 0, 1.0f, 0x04},
                                                       {"motion_started", "motion_stopped", "motion_ended"}));
        } else if (kind == "source/subst_motion") {
            index = root.graph.add(subst_motion_block(motions.empty() ? "" : motions[motion_index++ % motions.size()]));
        } else if (kind == "source/param_motion") {
            param_motion_settings played;
            played.param = "speed";
            played.move.switches = 0x03;
            played.move.offset_t[2] = 0.5f;
            index = root.graph.add(param_motion_block(played));
        } else if (kind == "source/gesture_motion") {
            index = root.graph.add(gesture_motion_block("direction", "gesture"));
        } else if (kind == "chooser/random") {
            index = root.graph.add(chooser_block({}));
        } else if (is_transition_kind(kind)) {
            index = root.graph.add(transition_block({}, kind));
        } else if (kind.rfind("process/blender", 0) == 0) {
            // The prefix covers the plain, phased and event-matching blenders.
            // "process/gesture_blender" and "process/multi_blender" do not begin with it and have
            // branches of their own.
            index = root.graph.add(blender_block({0, {}, "speed", {0.0f, 1.0f}}, kind));
        } else if (kind == "process/add" || kind == "process/gesture_blender" || kind == "process/replace") {
            index = root.graph.add(double_blender_block({}, kind));
        } else if (kind == "process/replace with IKs") {
            index = root.graph.add(ik_blender_block({}, {{1.0f, 0.5f, 0, "l_leg"}}));
        } else if (kind == "filter/bone_filter") {
            bone_filter_settings upper;
            upper.bones = {"spine", "head"};
            index = root.graph.add(bone_filter_block(upper));
        } else if (kind == "process/multi_blender") {
            multi_blender_settings space;
            space.params = {"speed", "direction"};
            space.points = {{0, 0}, {1, -90}, {1, 90}};
            space.groups = {{0, 1, 2, 255}};
            index = root.graph.add(multi_blender_block(space));
        } else if (kind.rfind("procedural/", 0) == 0) {
            index = root.graph.add(constrained_bone_block(
                {constrained_record("spine", {{0.5f, "pelvis"}, {0.5f, "head"}}, {{0.3f, "l_thigh"}}),
                 constrained_record("head", {{1.0f, "spine"}}, {}, 3)},
                kind));
        } else {
            // What is left is the two empty kinds, the redirection and the movement lock, written
            // with a caption and nothing more. A kind added to the list without a branch here
            // would also end up like this.
            index = root.graph.add(anim_block(kind));
        }
        // Has to be set before the first transition is met, because the code below copies it into
        // pure_from.
        if (kind == "state/state")
            root.parent_link = u32(index);
        if (is_transition_kind(kind)) {
            root.trans.push_back(u32(index));
            root.pure_from.push_back(root.parent_link);
        }
    }
    // Done after the loop, when the number of blocks is final.
    root.trans_graph.assign(root.graph.blocks.size(), {});
    // These are positions in `trans`, so 0 and 1 stand for "state/transition" and
    // "state/param_transition", the first two transitions in the list of kinds.
    root.trans_graph[root.parent_link] = {0, 1};
    return root;
}

// The demo's blenders after its chooser: a parameter blender of idle, walk
// and walk by "speed" (keys 0, 1, 2), an upper-body filter of idle over
// walk, and an IK blender holding both legs of walk under idle.
namespace {

void add_demo_blenders(anim_state& root)
{
    // Each call adds a new block, so two slots that play the same motion still have a block each.
    // The returned index is linked straight away.
    auto looped = [&](const char* motion) {
        return root.graph.add(static_motion_block({motion, 0, -1.0f, 0, 0, 1.0f, 0x04}));
    };
    const s16 speeds = root.graph.add(blender_block({0, {}, "speed", {0.0f, 1.0f, 2.0f}}));
    const char* motions[3] = {"idle", "walk", "walk"};
    // The slot follows the order of the blender's keys: idle belongs to the key 0, and the two
    // walks to 1 and 2.
    for (s16 i = 0; i < 3; ++i)
        root.graph.link(speeds, i, looped(motions[i]), 0);
    bone_filter_settings upper;
    upper.bones = {"spine", "head"};
    const s16 filter = root.graph.add(bone_filter_block(upper));
    root.graph.link(filter, 0, looped("walk"), 0);
    root.graph.link(filter, 1, looped("idle"), 0);
    const s16 legs = root.graph.add(ik_blender_block({0, {}, false, 0}, {{1, 1, 0, "l_leg"}, {1, 1, 1, "r_leg"}}));
    root.graph.link(legs, 0, looped("walk"), 0);
    root.graph.link(legs, 1, looped("idle"), 0);
}

} // namespace

// Starts from the script of every kind and adds linked blocks after it, so the indices already
// stored in its lists remain valid.
anim_state demo_body_script()
{
    anim_state root = every_kind_script({"idle", "walk"});
    chooser_settings idles;
    // Equals the number of links made below. The probabilities are matched to the same three slots
    // and add up to 1.
    idles.sources = 3;
    idles.probs = {0.5f, 0.3f, 0.2f};
    idles.choose_once = false;
    idles.fade = 2000;
    const s16 chooser = root.graph.add(chooser_block(idles));
    const s16 idle = root.graph.add(static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0}));
    const s16 walk = root.graph.add(static_motion_block({"walk", 0, -1.0f, 0, 0, 1.0f, 0}));
    const s16 back = root.graph.add(static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x01}));
    root.graph.link(chooser, 0, idle, 0);
    root.graph.link(chooser, 1, walk, 0);
    root.graph.link(chooser, 2, back, 0);
    add_demo_blenders(root);
    const s16 demo = root.graph.add(anim_state_block(demo_body_state()));
    // Replaces the parent that every_kind_script chose. The transitions listed there keep the
    // earlier block as their source.
    root.parent_link = u32(demo);
    (void)root.graph.add(anim_state_block(demo_walk_set(), "state/locomotion state"));
    (void)root.graph.add(anim_state_block(demo_match_state()));
    // Resized and not assigned anew, so the entry every_kind_script made is kept and the blocks
    // added since get empty lists.
    root.trans_graph.resize(root.graph.blocks.size());
    return root;
}

// A state that moves among four motions by request: idle leads to walk and to turn, walk leads to
// stride and back to idle. The way back from turn has no request and depends on progress instead.
anim_state demo_body_state()
{
    anim_state state;
    state.on_start = "demo_start";
    const s16 idle = state.graph.add(static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    // The walk announces its start (bit 6) to the object running the graph.
    const s16 walk = state.graph.add(static_motion_block({"walk", 0, -1.0f, 0, 0, 1.0f, 0x44}));
    const s16 turn = state.graph.add(static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x01}));
    const s16 stride = state.graph.add(static_motion_block({"walk", 0, -1.0f, 0, 0, 1.0f, 0}));
    state.parent_link = u32(idle);
    // One settings object is changed and reused for the transitions that follow. This works
    // because transition_block copies it on every call, so later changes leave earlier blocks as
    // they were.
    transition_settings blend;
    blend.speed = 2.0f;
    blend.on_start = "blend_start";
    blend.on_stop = "blend_stop";
    blend.condition.request = "walk";
    add_transition(state, blend, idle, walk);
    blend.condition.request = "turn";
    add_transition(state, blend, idle, turn);
    blend.condition.request = "stride";
    add_transition(state, blend, walk, stride);
    blend.condition.request = "idle";
    add_transition(state, blend, walk, idle, "state/param_transition");
    // Copied from `blend` for its signal names; the request inherited with it has to be cleared,
    // or this edge would carry "idle" like the one before.
    transition_settings back = blend;
    back.condition.request.clear();
    back.condition.progress = 0.9f;
    back.force = true;
    back.speed = 4.0f;
    add_transition(state, back, turn, idle);
    derive_transition_lists(state);
    return state;
}

// Its points are not typed in but computed by dg_points, so making this state loads a skeleton and
// runs engine code.
anim_state demo_match_state()
{
    anim_state state;
    const s16 walk = state.graph.add(static_motion_block({"walk", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    const s16 idle = state.graph.add(static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    state.parent_link = u32(walk);
    transition_settings match;
    match.speed = 4.0f;
    match.condition.request = "match";
    match.chooser.sources = 1;
    // Keeps the skeleton referenced while dg_points puts further counted pointers on it.
    const gtl::intrusive_ptr<uskeleton::skeleton_value> body = demo_body_posed();
    if (body)
        match.dg.points = dg_points(*body, "walk", {"idle"}, match.dg);
    // The transition states one source, so it needs one row of points. When the skeleton could not
    // be built the list is still empty, and this adds an empty row.
    match.dg.points.resize(1);
    add_transition(state, match, walk, idle, "state/dg_transition");
    derive_transition_lists(state);
    return state;
}

// A walking state with two blenders: one over speed and direction, which is the parent, and one
// over speed alone, which loco_link refers to.
anim_state demo_walk_set()
{
    anim_state set;
    auto looped = [&](const char* motion) {
        return set.graph.add(static_motion_block({motion, 0, -1.0f, 0, 0, 1.0f, 0x04}));
    };
    multi_blender_settings walk;
    walk.params = {"move_speed", "move_yaw_deg"};
    // Point 0 is standing still. The loop adds eight points at speed 1, every 45 degrees from -180
    // to 135, as points 1 to 8.
    walk.points = {{0, 0}};
    for (u32 i = 0; i < 8; ++i) {
        walk.points.push_back({1.0f, -180.0f + 45.0f * float(i)});
        // Joins the centre with two neighbours on the circle. The remainder closes the ring: for i
        // = 7 the group is {0, 8, 1, 255}.
        walk.groups.push_back({0, u8(1 + i), u8(1 + (i + 1) % 8), 255});
    }
    const s16 space = set.graph.add(multi_blender_block(walk));
    set.graph.link(space, 0, looped("idle"), 0);
    // Slots match the points one for one, so the count here must change together with the points
    // above. Each direction gets a walk block of its own.
    for (s16 i = 1; i <= 8; ++i)
        set.graph.link(space, i, looped("walk"), 0);
    const s16 speeds = set.graph.add(blender_block({0, {}, "speed", {0.0f, 1.0f}}));
    set.graph.link(speeds, 0, looped("idle"), 0);
    set.graph.link(speeds, 1, looped("walk"), 0);
    set.parent_link = u32(space);
    set.loco_link = u32(speeds);
    set.loco_group_id = "demo_walkers";
    return set;
}

namespace {

// A transition the graph takes by itself, no request asked, once
// "move_type" lies in [low, high) and the step leaving it is `progress`
// done (below 0: at once).
void add_step_transition(anim_state& state, s16 from, s16 to, float low, float high, float progress)
{
    // The request stays empty, so all edges made here have the same sort key and are saved in the
    // order in which they are added.
    transition_settings step;
    step.speed = 8.0f;
    step.force = true;
    step.condition.params = {{"move_type", variant_number(low), variant_number(high), 2}};
    step.condition.progress = progress;
    add_transition(state, step, from, to);
}

// One step: a state of its own that announces the step by its name as it
// starts (both stops as "walk2idle"), playing the step's motion as a move
// toward no target, so that the step's move ideal reaches its owner with
// the step's keys, for the owner to aim the step's landing.
anim_state demo_step_motion_state(const std::string& name)
{
    anim_state state;
    // A prefix test, so both stop motions give the same signal, while every other step is
    // announced under its own motion's name.
    state.on_start = name.rfind("walk2idle", 0) == 0 ? "walk2idle" : name;
    // Bit 4: the step's root motion carries the body; "move to": the bend
    // brings the step's end onto its landing.
    cover_settings landing;
    landing.switches = 0x01;
    // The single block is also the parent, and there are no edges. Deriving the lists still
    // matters, as it gives trans_graph its one empty entry.
    state.parent_link = u32(state.graph.add(cover_motion_block({name, 0, -1.0f, 0, 0, 1.0f, 0x10}, landing)));
    derive_transition_lists(state);
    return state;
}

// Makes a walk out of separate step states: standing leads to a start on either foot, steps then
// alternate feet, and a stop leads back to standing. Each step is a nested state added as one
// block, and the transitions between them depend on "move_type" and on progress, not on requests.
anim_state demo_step_state()
{
    anim_state state;
    state.on_start = "step_based_start";
    state.on_stop = "step_based_stop";
    // Standing between walks says "idle2walk": the motor takes it that no
    // step plays, and a stop's landing counts as reached.
    anim_state standing;
    standing.on_start = "idle2walk";
    standing.parent_link = u32(standing.graph.add(static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x04})));
    derive_transition_lists(standing);
    const s16 idle = state.graph.add(anim_state_block(standing));
    s16 steps[std::size(step_motion_names)];
    for (size_t i = 0; i < std::size(step_motion_names); ++i)
        steps[i] = state.graph.add(anim_state_block(demo_step_motion_state(step_motion_names[i])));
    // Fixes what each place in step_motion_names means: two starts, two walks, two stops, left
    // before right. Reordering that list would connect the wrong feet without any error.
    const s16 start_l = steps[0], start_r = steps[1], walk_l = steps[2], walk_r = steps[3], stop_l = steps[4],
              stop_r = steps[5];
    state.parent_link = u32(idle);
    // The ranges are centred on whole numbers: a move_type of 4 starts with the left foot and 5
    // with the right. The progress of -1 lets the start happen at once.
    add_step_transition(state, idle, start_l, 3.5f, 4.5f, -1);
    add_step_transition(state, idle, start_r, 4.5f, 5.5f, -1);
    // At a step's end the next foot steps on, or the body stops on it.
    for (const auto& [from, next, stop] : {std::array<s16, 3>{start_l, walk_r, stop_r},
                                           std::array<s16, 3>{walk_l, walk_r, stop_r},
                                           std::array<s16, 3>{start_r, walk_l, stop_l},
                                           std::array<s16, 3>{walk_r, walk_l, stop_l}}) {
        // Both ways out wait until the step is 95 percent done. A move_type of 0 to 3 takes the
        // next step and 5 to 7 takes the stop; the ranges do not overlap, so the two cannot both
        // hold.
        add_step_transition(state, from, next, -0.5f, 3.5f, 0.95f);
        add_step_transition(state, from, stop, 4.5f, 7.5f, 0.95f);
    }
    // The range is wide enough to take in all the values used above, so in effect only the
    // progress decides.
    for (const s16 stop : {stop_l, stop_r})
        add_step_transition(state, stop, idle, -100.0f, 100.0f, 0.95f);
    derive_transition_lists(state);
    return state;
}

// The motion its owner plays by name into the parameter "default" (a
// cover motion), announced as "cover_motion" as it starts.
anim_state demo_played_motion_state()
{
    anim_state state;
    state.on_start = "cover_motion";
    param_motion_settings played;
    played.param = "default";
    state.parent_link = u32(state.graph.add(param_motion_block(played)));
    derive_transition_lists(state);
    return state;
}

} // namespace

// The root puts the step state and the named motion beside a plain idle. Requests lead from idle
// to either one and "idle" leads back, so going from steps to the played motion passes through
// idle.
anim_state demo_step_script()
{
    anim_state root;
    const s16 idle = root.graph.add(static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    const s16 steps = root.graph.add(anim_state_block(demo_step_state()));
    const s16 played = root.graph.add(anim_state_block(demo_played_motion_state()));
    root.parent_link = u32(idle);
    transition_settings blend;
    blend.speed = 4.0f;
    blend.condition.request = "move";
    add_transition(root, blend, idle, steps);
    blend.condition.request = "do_not_disturb";
    add_transition(root, blend, idle, played);
    // The same settings serve both ways back. Their equal requests keep them in this order after
    // sorting, steps before the played motion.
    blend.condition.request = "idle";
    add_transition(root, blend, steps, idle);
    add_transition(root, blend, played, idle);
    derive_transition_lists(root);
    return root;
}

// A stand with a single transition, from ahead to turned; there is none back. The state is wrapped
// in a root that holds only that block.
anim_state proc_body_script()
{
    anim_state stand;
    const s16 ahead = stand.graph.add(static_motion_block({"stand", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    const s16 turned = stand.graph.add(static_motion_block({"stand_turned", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    stand.parent_link = u32(ahead);
    transition_settings turn;
    turn.speed = proc_turn_speed;
    turn.condition.request = "turn";
    add_transition(stand, turn, ahead, turned);
    derive_transition_lists(stand);
    anim_state root;
    root.parent_link = u32(root.graph.add(anim_state_block(stand)));
    // The root has no edges, so instead of deriving its lists this only gives its one block an
    // empty entry.
    root.trans_graph.resize(root.graph.blocks.size());
    return root;
}

// The common start of blenders, transitions and the param motion. A change here changes the record
// of each of them.
void write_blender_fields(u_archive& out, u32 synch_type, const std::vector<std::string>& events)
{
    out.w_u32(0, "synch_type", "u32", synch_type);
    u_vector16<str_shared> names;
    for (const std::string& event : events)
        (void)names.push_back(str_shared(event.c_str()));
    out.do_w_str_array(0, "events", "str_array16", names);
}

// Writes a state outside a graph's container, so the two position fields that the container would
// add are written here. The kind is picked from the flag because anim_state_block sets the flag
// from the kind; any other choice would lose the locomotion fields.
void write_anim_state(u_archive& out, const anim_state& state)
{
    out.w_u16(0, "posx", "u16", 0);
    out.w_u16(0, "posy", "u16", 0);
    anim_state_block(state, state.locomotion ? "state/locomotion state" : "state/state").settings(out);
}

// The root state is placed in a section named "skeleton". It is written before this returns, so
// `root` need not outlive the call.
bytes anim_script(const anim_state& root, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_anim_state(*out.do_w_section(0, "skeleton", "section"), root); });
}

namespace {

// Both validity flags are always true, so the rotation and the translation are always present.
void write_key(u_archive& out, const saved_key& key)
{
    out.w_bool(0, "Q_valid", "bool", true);
    out.w_vec4f(0, "Q", "vec4f", {key.q[0], key.q[1], key.q[2], key.q[3]});
    out.w_bool(0, "T_valid", "bool", true);
    out.w_vec3f(0, "T", "vec3f", {key.t[0], key.t[1], key.t[2]});
}

// The move ideal's fields: six keys of translation (t, t, t), the target,
// the start time as stored, progress, window and flags.
void write_ideal_fields(u_archive& out, float t, const std::array<float, 3>& target, u32 start, float progress,
                        u32 flags)
{
    // Six identical keys with no rotation, moved by `t` along each axis; a distinct `t` makes it
    // possible to recognize these values when they are read back.
    for (int key = 0; key < 6; ++key)
        write_key(out, {{0, 0, 0, 1}, {t, t, t}});
    out.w_vec3f(0, "pos_target", "vec3f", {target[0], target[1], target[2]});
    out.w_vec4f(0, "rot_target", "vec4f", {0, 0, 0, 1});
    out.w_u32(0, "start_time", "u32", start);
    out.w_fp32(0, "progress", "fp32", progress);
    out.w_fp32(0, "jump_from", "fp32", 0);
    out.w_fp32(0, "jump_to", "fp32", 0);
    out.w_flags32(0, "flags", "flags32", flags);
}

} // namespace

void write_runner_head(u_archive& out, const runner_head& head)
{
    out.w_u32(0, "_update_tracks_last_time", "u32", head.stored_time);
    write_key(out, head.movement);
    write_key(out, head.cycle);
    write_ideal_fields(out, head.ideal_t, head.ideal_target, head.ideal_start, head.ideal_progress, head.ideal_flags);
    out.w_bool(0, "_move_absolute", "bool", head.absolute);
    out.w_bool(0, "_movement_valid", "bool", head.movement_valid);
    out.w_fp32(0, "_cycle_length", "fp32", head.cycle_length);
    out.w_bool(0, "has_data", "bool", head.has_data);
}

// A short form that sets the time and has_data and leaves the other members at the defaults of
// runner_head.
void write_runner_head(u_archive& out, u32 stored_time, bool has_data)
{
    runner_head head;
    head.stored_time = stored_time;
    head.has_data = has_data;
    write_runner_head(out, head);
}

// When the move does not exist the record is just the false flag, and progress and flags are
// ignored.
void write_p2p(u_archive& out, bool exists, float progress, u32 flags)
{
    if (exists)
        write_p2p_keys(out, 0, progress, flags);
    else
        out.w_bool(0, "p2p_move_ideal_exists", "bool", false);
}

// Writes the existence flag itself, so it is an alternative to write_p2p and not a continuation of
// it.
void write_p2p_keys(u_archive& out, float t, float progress, u32 flags)
{
    out.w_bool(0, "p2p_move_ideal_exists", "bool", true);
    write_ideal_fields(out, t, {1, 0, 2}, 0xFFFFFFFEu, progress, flags);
}

void write_no_p2p(u_archive& out)
{
    write_p2p(out, false);
}

// The same fields as a p2p move but without an existence flag in front, and with a target of its
// own.
void write_cover_move(u_archive& out, float progress, u32 flags)
{
    write_ideal_fields(out, 0, {3, 0, 1}, 0xFFFFFFFEu, progress, flags);
}

// Saves a motion in mid-play. The current and previous times are equal, so the record shows no
// step taken between them, and the movement and its inverse are both identity.
void write_static_motion_state(u_archive& out, u32 stored_time, float time, float length, float speed, u8 flags,
                               u16 e_id, float fire)
{
    // A tenth of the largest float, so the rates for fading in and out are huge but still finite.
    constexpr float no_fade = 3.4028235e37f;
    out.w_u32(0, "cur_time", "u32", stored_time);
    out.w_u32(0, "prev_time", "u32", stored_time);
    // Nine floats in the order they are saved. The first entry names std::pair so that the plain
    // braces after it have a type. The inverse of the length is 0.5 for 2, and 0 for a length of
    // 0, which avoids the division.
    for (const auto& [name, value] : {std::pair{"cur_time_f", time}, {"prev_time_f", time}, {"total_time_f", length},
                                      {"end_time_f", length}, {"inv_end_time_f", length != 0.0f ? 1.0f / length : 0.0f}, {"amount", 1.0f},
                                      {"accrue", no_fade}, {"falloff", no_fade}, {"speed", speed}})
        out.w_fp32(0, name, "fp32", value);
    out.w_u8(0, "state", "u8", 1);
    out.w_flags8(0, "flags", "flags8", flags);
    out.w_u16(0, "e_id", "u16", e_id);
    out.w_fp32(0, "e_time_to_fire", "fp32", fire);
    out.w_u32(0, "mov_time", "u32", stored_time);
    out.w_vec4f(0, "mov_quat", "vec4f", {0, 0, 0, 1});
    out.w_vec3f(0, "mov_pos", "vec3f", {0, 0, 0});
    out.w_vec4f(0, "mov_quat_inv", "vec4f", {0, 0, 0, 1});
    out.w_vec3f(0, "mov_pos_inv", "vec3f", {0, 0, 0});
}

void write_dynamic_motion_options(u_archive& out, float force_speed, u16 last_frame, const char* motion,
                                  u8 force_looped)
{
    out.w_fp32(0, "force_speed", "fp32", force_speed);
    out.w_u16(0, "force_last_frame", "u16", last_frame);
    out.w_str(0, "animation", "animation_str", str_shared(motion));
    out.w_u8(0, "force_looped", "u8", force_looped);
}

void write_sources_count(u_archive& out, u32 count)
{
    out.w_u32(0, "sources", "u32", count);
}

void write_source_valid(u_archive& out, bool valid)
{
    out.w_bool(0, "valid", "bool", valid);
}

namespace {

void write_empty_callback(u_archive& out)
{
    out.w_u8(0, "type", "u8", 0);
}

} // namespace

// An empty writer stands for an absent side: its flag is false and nothing follows it. A writer
// that is set must write exactly one record of the side's kind, since its output goes directly
// after the flag.
void write_transition_active(u_archive& out, const record_writer& source, const record_writer& target,
                             u32 stored_last_update, float amount)
{
    out.w_u32(0, "outer_from", "u32", 0xFFFFFFFFu);
    write_no_p2p(out);
    out.w_bool(0, "valid", "bool", true);
    out.w_bool(0, "valid0", "bool", bool(source));
    if (source)
        source(out);
    out.w_bool(0, "valid1", "bool", bool(target));
    if (target)
        target(out);
    out.w_u32(0, "last_update", "u32", stored_last_update);
    out.w_fp32(0, "amount", "fp32", amount);
}

record_writer dynamic_motion_record(const char* motion, float time, u8 force_looped)
{
    // The closure may run after the caller's text has gone, so it keeps its own string and not the
    // pointer.
    const std::string name = motion;
    return [name, time, force_looped](u_archive& out) {
        write_no_p2p(out);
        write_static_motion_state(out, 40, time, 1.0f, 1.0f, 0x03);
        write_dynamic_motion_options(out, -1.0f, 0, name.c_str(), force_looped);
    };
}

// The middle part resembles write_transition_active, but there is no "outer_from" at the start, so
// that function cannot be called here. The time and the amount are fixed at 30 and 0.5.
void write_param_motion_active(u_archive& out, const record_writer& source, const record_writer& target,
                               const char* cur, const char* next, u16 frame, float speed, float next_speed)
{
    write_no_p2p(out);
    out.w_bool(0, "valid", "bool", true);
    out.w_bool(0, "valid0", "bool", bool(source));
    if (source)
        source(out);
    out.w_bool(0, "valid1", "bool", bool(target));
    if (target)
        target(out);
    out.w_u32(0, "last_update", "u32", 30);
    out.w_fp32(0, "amount", "fp32", 0.5f);
    out.w_str(0, "cur_motion", "animation_str", str_shared(cur));
    out.w_str(0, "next_motion", "animation_str", str_shared(next));
    out.w_u16(0, "trans_frame", "u16", frame);
    out.w_fp32(0, "trans_speed", "fp32", speed);
    out.w_fp32(0, "next_trans_speed", "fp32", next_speed);
    write_cover_move(out, 0.25f, 0x20);
}

// A count of 0 ends the record after the count. Otherwise `datas` sets how many flags are written,
// whatever the number of channels: with 3 and one channel, the first is valid and followed by its
// record, and the other two are false.
void write_gesture_active(u_archive& out, const char* cur, u8 flags, u32 count, u32 datas,
                          const std::vector<record_writer>& channels)
{
    write_no_p2p(out);
    out.w_str(0, "cur_motion", "animation_str", str_shared(cur));
    out.w_bool8_bits(0, "flags", "bool8", flags);
    out.w_u32(0, "count", "u32", count);
    if (count == 0)
        return;
    out.w_u32(0, "datas", "u32", datas);
    for (u32 i = 0; i < datas; ++i) {
        // The bound is tested before the element is read, so `datas` may be larger than the list.
        // Channels beyond `datas` are not written.
        const bool valid = i < channels.size() && channels[i];
        out.w_bool(0, "valid", "bool", valid);
        if (valid)
            channels[i](out);
    }
}

// Wraps a complete transition record: one index in front of it, and the chosen source and point
// after it.
void write_dg_transition_active(u_archive& out, u32 outer_to, const record_writer& source,
                                const record_writer& target, u32 source_idx, u32 trans_idx)
{
    out.w_u32(0, "outer_to", "u32", outer_to);
    write_transition_active(out, source, target, 30, 0.5f);
    out.w_u32(0, "source_idx", "u32", source_idx);
    out.w_u32(0, "trans_idx", "u32", trans_idx);
}

void write_state_active(u_archive& out, const state_active& record)
{
    write_no_p2p(out);
    out.w_u32(0, "process", "u32", record.process);
    // All bits set means that no block is running, and then even the has_data flag is left out.
    if (record.process != 0xFFFFFFFFu) {
        out.w_bool(0, "has_data", "bool", bool(record.current));
        if (record.current)
            record.current(out);
    }
    out.w_str(0, "request", "stringz", str_shared(record.request.c_str()));
    // Three callbacks here and a fourth after the path, all empty, each saved as a type of 0
    // alone.
    for (int callback = 0; callback < 3; ++callback)
        write_empty_callback(out);
    out.w_bool(0, "cb_on_end_for_looped", "bool", record.end_for_looped);
    out.w_bool(0, "transit", "bool", record.transit);
    out.w_u16(0, "level", "u16", record.level);
    out.w_u32(0, "path", "u32", u32(record.path.size()));
    // Each node is a small fixed record, followed by data when valid_data is set. The data comes
    // from the caller's `node` writer, which gets the index to tell the nodes apart.
    for (u32 i = 0; i < record.path.size(); ++i) {
        const state_path_node& node = record.path[i];
        out.w_u16(0, "level", "u16", node.level);
        out.w_u8(0, "level_hop", "u8", node.level_hop);
        out.w_u8(0, "weight", "u8", u8(node.weight));
        out.w_bool(0, "valid_data", "bool", node.valid_data);
        if (node.valid_data && record.node)
            record.node(out, i);
    }
    write_empty_callback(out);
    out.w_str(0, "param", "stringz", str_shared(record.param.c_str()));
}

namespace {

// The part the parameter blender and the multi blender have in common. Each source is a flag and,
// if it is set, its record.
void write_blender_sources(u_archive& out, const blender_active& record)
{
    write_no_p2p(out);
    write_sources_count(out, u32(record.sources.size()));
    for (const record_writer& source : record.sources) {
        write_source_valid(out, bool(source));
        if (source)
            source(out);
    }
    // Belongs to the blender as a whole, although it has the same name as the flags written before
    // each source.
    out.w_bool(0, "valid", "bool", record.valid);
}

} // namespace

void write_blender_active(u_archive& out, const blender_active& record)
{
    write_blender_sources(out, record);
    // This record has room for one value: the first is used, or 0 if there is none, and others are
    // ignored.
    out.w_fp32(0, "param_value", "fp32", record.values.empty() ? 0.0f : record.values[0]);
    out.w_bool(0, "param_updated", "bool", record.updated);
}

// values_count can force the number stated, with a negative value meaning the real one; the values
// written are always those in the record.
void write_multi_blender_active(u_archive& out, const blender_active& record)
{
    write_blender_sources(out, record);
    const u32 count = u32(record.values.size());
    out.w_u32(0, "params_count", "u32", record.values_count < 0 ? count : u32(record.values_count));
    for (u32 i = 0; i < count; ++i)
        out.w_fp32(0, ("param_value" + std::to_string(i)).c_str(), "fp32", record.values[i]);
    out.w_bool(0, "param_updated", "bool", record.updated);
}

// Has exactly two inputs, told apart by the names of their flags, so it needs no count and has no
// closing flag. The table holds pointers to the writers so that they are not copied.
void write_double_blender_active(u_archive& out, const record_writer& first, const record_writer& second)
{
    write_no_p2p(out);
    const std::pair<const char*, const record_writer*> inputs[2] = {{"valid0", &first}, {"valid1", &second}};
    for (const auto& [key, input] : inputs) {
        out.w_bool(0, key, "bool", bool(*input));
        if (*input)
            (*input)(out);
    }
}

} // namespace vfx
