/*
 * Serialises animation sequences, the saved state of a sequence player and single variant values
 * into archives, and supplies sample data for them. sequence_archive writes a whole sequence_set,
 * its sequences first and its graph second, while sequence_player_state writes a description
 * followed by the blends. The byte-producing functions hand archive_bytes a callback that fills
 * the archive, and the options they are given pass straight through to it. Many fields are written
 * one after another under repeated names, so the order of the calls is part of the layout.
 */
#include "models/sequence_writer.h"

#include "core/archive/u_archive.h"
#include "level/script_writer.h"

namespace vfx {

namespace {

// The grid's key indices of element `index`, the first parameter fastest.
std::vector<u32> grid_keys(u32 index, const std::vector<sequence_param>& params)
{
    std::vector<u32> keys;
    // Reads the index as a number with one digit for each parameter, lowest digit first. With 3
    // and 2 keys, index 4 gives 4 % 3 = 1, then 4 / 3 = 1 and 1 % 2 = 1, so the keys are {1, 1}. A
    // parameter without keys counts as having one, which avoids a division by zero and yields key
    // 0.
    for (const sequence_param& p : params) {
        const u32 count = p.keys.empty() ? 1 : u32(p.keys.size());
        keys.push_back(index % count);
        index /= count;
    }
    return keys;
}

void write_params(u_archive& out, const sequence_record& s)
{
    // The count goes first because the entries that follow are separate numbered fields (param0,
    // param_keys0, param1 and so on) and not an array.
    out.w_u32(0, "param_cnt", "u32", u32(s.params.size()));
    for (u32 i = 0; i < s.params.size(); ++i) {
        const std::string name = "param" + std::to_string(i);
        out.w_str(0, name.c_str(), "stringz", str_shared(s.params[i].name.c_str()));
        const std::string keys_name = "param_keys" + std::to_string(i);
        auto keys = out.w_array(0, keys_name.c_str(), "v_%04d", u32(s.params[i].keys.size()));
        for (float key : s.params[i].keys)
            (*keys->next())->w_fp32(0, "value", "fp32", key);
    }
}

void write_motions(u_archive& out, const sequence_record& s)
{
    // A sequence without parameters has nothing to choose between motions, so it stores the first
    // one, or an empty string when the list is empty; further motions are not written.
    if (s.params.empty()) {
        out.w_str(0, "motion", "stringz", str_shared(s.motions.empty() ? "" : s.motions[0].c_str()));
        return;
    }
    auto records = out.w_array(0, "motions", "rec_%04d", u32(s.motions.size()));
    for (u32 m = 0; m < s.motions.size(); ++m) {
        u_archive& rec = **records->next();
        // A row given in key_rows wins, and motions past its end fall back to their place in the
        // grid. The numbers are positions in a parameter's key list, not key values: in the demo's
        // "move", "walk" gets key0 = 1, which stands for speed 5.
        const std::vector<u32> keys = m < s.key_rows.size() ? s.key_rows[m] : grid_keys(m, s.params);
        for (u32 k = 0; k < keys.size(); ++k) {
            const std::string name = "key" + std::to_string(k);
            rec.w_u32(0, name.c_str(), "u32", keys[k]);
        }
        rec.w_str(0, "motion", "stringz", str_shared(s.motions[m].c_str()));
    }
}

void write_sequence(u_archive& out, const sequence_record& s)
{
    // The name carries an outer tag of its own in the tagged form.
    out.w_str(0, "name", "name", str_shared(s.name.c_str()));
    out.w_str(0, "action", "stringz", str_shared(s.action.c_str()));
    out.w_fp32(0, "action_weight", "fp32", s.action_weight);
    out.w_fp32(0, "accrue", "fp32", s.accrue);
    out.w_fp32(0, "falloff", "fp32", s.falloff);
    out.w_fp32(0, "speed", "fp32", s.speed);
    out.w_bool(0, "looped", "bool", s.looped);
    out.w_bool(0, "autoplay", "bool", s.autoplay);
    out.w_str(0, "bonepart", "stringz", str_shared(s.bonepart.c_str()));
    write_params(out, s);
    write_motions(out, s);
}

} // namespace

sequence_record sequence(const std::string& name, const std::vector<std::string>& motions)
{
    sequence_record s;
    s.name = name;
    s.motions = motions;
    return s;
}

// The graph refers to sequences by name, so an edge's ends must match names pushed here. There is
// no edge from "idle" to "wave", so that change has to pass through "walk".
sequence_set demo_body_sequences()
{
    sequence_set set;
    for (const char* name : {"idle", "walk"}) {
        sequence_record s = sequence(name, {name});
        s.accrue = 5;
        s.falloff = 5;
        s.looped = true;
        set.sequences.push_back(s);
    }
    sequence_record move = sequence("move", {"idle", "walk"});
    // One parameter with two keys needs two motions, in key order: "idle" falls on speed 0 and
    // "walk" on speed 5.
    move.params = {{"speed", {0, 5}}};
    move.accrue = 5;
    move.falloff = 5;
    move.looped = true;
    set.sequences.push_back(move);
    sequence_record wave = sequence("wave", {"walk"});
    wave.bonepart = "upper";
    wave.accrue = 10;
    wave.falloff = 10;
    wave.action = "greet";
    set.sequences.push_back(wave);
    // idle > walk > wave: a plan of two steps.
    set.graph = {{"idle", "walk", 0.2f}, {"walk", "idle", 0.2f}, {"walk", "wave", 0.5f}};
    return set;
}

u32 sequence_chunk_id(const std::string& model)
{
    return script_chunk_id(model + "_skeleton_sequence_value");
}

bytes sequence_archive(const sequence_set& file, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        auto seqs = out.w_array(0, "anim_seqs", "rec_%04d", u32(file.sequences.size()));
        for (const sequence_record& s : file.sequences)
            write_sequence(**seqs->next(), s);
        // Lets go of the first array before the second is opened on the same archive; without this
        // line the handle would live to the end of the callback and both would be held at once.
        seqs = nullptr;
        auto edges = out.w_array(0, "anim_graph", "rec_%04d", u32(file.graph.size()));
        for (const sequence_edge& e : file.graph) {
            u_archive& rec = **edges->next();
            rec.w_str(0, "src", "stringz", str_shared(e.src.c_str()));
            rec.w_str(0, "dst", "stringz", str_shared(e.dst.c_str()));
            rec.w_fp32(0, "overlap", "fp32", e.overlap);
        }
    });
}

// Writes the sequences and the graph as a count followed by that many sections, which share one
// name, so they can be told apart just by their order.
void write_description_state(u_archive& out, const description_state& state)
{
    out.w_u32(0, "_sequences", "u32", u32(state.sequences.size()));
    for (const description_state::sequence_state& s : state.sequences) {
        u_archive::ptr rec = out.do_w_section(0, "seq", "section");
        rec->w_fp32(0, "_accrue", "fp32", s.accrue);
        rec->w_fp32(0, "_falloff", "fp32", s.falloff);
        rec->w_bool(0, "_looped", "bool", s.looped);
        rec->w_bool(0, "_ready", "bool", s.ready);
        rec->w_bool(0, "_delta", "bool", s.delta);
    }
    // A graph_count of zero or more replaces the real size in the count field, while the loop
    // still writes the whole graph; a negative one means the real size. This allows a state whose
    // count and records differ.
    out.w_u32(0, "_graph", "u32", state.graph_count >= 0 ? u32(state.graph_count) : u32(state.graph.size()));
    for (const sequence_edge& e : state.graph) {
        u_archive::ptr rec = out.do_w_section(0, "rec", "section");
        // Here the ends of an edge are written as "stringcrc" under key_crc, unlike in
        // sequence_archive, which stores the same names as plain strings.
        rec->w_str(archive_def::key_crc, "src", "stringcrc", str_shared(e.src.c_str()));
        rec->w_str(archive_def::key_crc, "dst", "stringcrc", str_shared(e.dst.c_str()));
        rec->w_fp32(0, "overlap", "fp32", e.overlap);
    }
    out.w_u32(0, "_max_param_cnt", "u32", state.max_param_cnt);
}

void write_player_blends(u_archive& out, const player_state& state)
{
    out.w_u32(0, "_update_state_last_time", "u32", state.last_time_age);
    // blend_count works like graph_count above: zero or more is written as given, and a negative
    // value means the list's size.
    out.w_u32(0, "_seq_blends", "u32", state.blend_count >= 0 ? u32(state.blend_count) : u32(state.blends.size()));
    for (const player_blend_state& b : state.blends) {
        out.w_u8(0, "state", "u8", b.state);
        // A blend in state 0 consists of its state byte alone. The next blend's state follows at
        // once, so a reader has to check this byte before expecting any other field.
        if (b.state == 0)
            continue;
        out.w_str(archive_def::key_crc, "seq_idx", "stringcrc", str_shared(b.sequence.c_str()));
        out.w_u32(0, "channel", "u32", b.channel);
        out.w_u16(0, "part_id", "u16", b.part_id);
        // The six floats share the name "value", so their order here is what identifies them;
        // adding or moving one changes the layout.
        for (float v : {b.amount, b.progress, b.accrue, b.falloff, b.speed, b.weight})
            out.w_fp32(0, "value", "fp32", v);
        out.w_u8(0, "type", "u8", 0);  // an empty callback
        out.w_fp32(0, "callback_offset", "fp32", b.callback_offset);
        out.w_u32(0, "motion_blends", "u32", u32(b.slots.size()));
        for (const player_blend_state::slot& slot : b.slots) {
            out.w_bool(0, "has_blend", "bool", slot.has_blend);
            out.w_u16(0, "part_id", "u16", slot.part_id);
            out.w_u32(0, "channel", "u32", slot.channel);
        }
        out.w_u32(0, "param_values", "u32", u32(b.param_values.size()));
        for (const auto& [use, value] : b.param_values) {
            out.w_bool(0, "use_value", "bool", use);
            out.w_fp32(0, "value", "fp32", value);
        }
        out.w_u8(0, "flags", "flags8", b.flags);
    }
}

bytes sequence_player_state(const player_state& state, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u32(0, "_update_tracks_last_time", "u32", 0xFFFFFFFFu);
        // With a zero here the description follows directly, with no motion data in between.
        out.w_u8(0, "playing_motions", "u8", 0);
        write_description_state(out, state.description);
        write_player_blends(out, state);
    });
}

// The kind byte goes first because it decides what follows: a packed value has five fields, a
// number one. A kind without a case below, which ends in default, leaves the type byte alone in
// the archive.
bytes variant_record(const uskeleton::variant& v, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u8(0, "_value_type", "u8", v.kind());
        switch (v.kind()) {
        case uskeleton::variant_bool:
            out.w_bool(0, "value", "bool", v.as_bool());
            break;
        case uskeleton::variant_s32:
            out.w_s32(0, "value", "s32", v.as_s32());
            break;
        case uskeleton::variant_u32:
            out.w_u32(0, "value", "u32", v.as_u32());
            break;
        case uskeleton::variant_fp32:
            out.w_fp32(0, "value", "fp32", v.fp32());
            break;
        case uskeleton::variant_string:
            out.w_str(0, "value", "stringz", v.string());
            break;
        case uskeleton::variant_entity:
        case uskeleton::variant_cover:
            // Only empty references are written here.
            out.w_u16(0, "value", "u16", 0xFFFF);
            break;
        case uskeleton::variant_u16:
            out.w_u16(0, "value", "u16", v.as_u16());
            break;
        case uskeleton::variant_callback:
            // An empty callback: its type 0.
            out.w_u8(0, "type", "u8", 0);
            break;
        case uskeleton::variant_packed: {
            const uskeleton::variant_packed_record r = v.as_packed();
            out.w_u16(0, "v16", "u16", r.v16);
            out.w_u8(0, "v8", "u8", r.v8);
            out.w_u16(0, "v16_ext", "u16", r.v16_ext);
            out.w_u8(0, "v8_ext", "u8", r.v8_ext);
            out.w_fp32(0, "vfp32", "fp32", r.vfp32);
            break;
        }
        case uskeleton::variant_attp:
            out.w_u16(0, "v16", "u16", v.v16());
            out.w_u8(0, "v8", "u8", v.v8());
            // An attp value stores its name as a crc. An empty name is written as 0xFFFFFFFF in
            // place of the crc of an empty string.
            out.w_u32(0, "vattp", "u32", v.name().size() == 0 ? 0xFFFFFFFFu : v.name().crc());
            break;
        default:
            break;
        }
    });
}

std::vector<uskeleton::variant> every_variant_kind()
{
    using uskeleton::variant;
    // Static, so that the pointer variant made from it still points at a living object after the
    // function returns.
    static int pointed_at = 0;
    const u8 plain_bytes[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    // Fourteen variants start out default-constructed and the lines below set 1 to 13, so element
    // 0 stays as the default value. A new kind needs a larger size here as well as its own line.
    std::vector<variant> values(14);
    values[1] = variant::boolean(true);
    values[2] = variant::int32(-123456);
    values[3] = variant::uint32(0xDEADBEEF);
    values[4] = variant::number(2.5f);
    values[5] = variant::pointer(&pointed_at);
    values[6] = variant::string(str_shared("variant_string"));
    values[7] = variant::plain(plain_bytes);
    values[8].assign(variant::entity_ref());
    values[9].assign(variant::cover_ref());
    values[10] = variant::uint16(0xBEEF);
    values[11] = variant::callback(serializable_callback());
    values[12] = variant::packed({0x1234, 0x5678, 0x9A, 0xBC, -1.5f});
    values[13] = variant::attp(7, 3, str_shared("variant_attp"));
    return values;
}

} // namespace vfx
