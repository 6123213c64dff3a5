/*
 * Turns a script graph held in memory into archive records: the groups, then the blocks, then the
 * links between them. A block is a type name with an optional settings writer, and the block
 * functions pair a name with a lambda that holds copies of the arguments. The fields go out only
 * when write_script_graph reaches the block and calls that lambda, in the order of the calls
 * inside it. Links name blocks by their index in the graph's list, the value that
 * script_graph::add returns. The functions that write states are not called by the graph writer;
 * the caller passes them the archive to fill.
 */
#include "level/script_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "level/entity_list_writer.h"

namespace vfx {

namespace {

void write_groups(u_archive& out, const std::vector<script_group>& groups)
{
    // The array is opened with the number of groups, and the loop takes one record from it per
    // group, so the announced size and the records taken agree.
    auto records = out.w_array(0, "groups", "group_%d", u32(groups.size()));
    for (const script_group& group : groups) {
        u_archive& record = **records->next();
        record.w_str(0, "name", "stringz", str_shared(group.name.c_str()));
        // The position and the reference behaviour are fixed values here. Only the name and the
        // container index come from the group, so a graph that needs other values has to extend
        // script_group first.
        record.w_vec4i(0, "position", "vec4i", {0, 0, 0, 0});
        record.w_bool(0, "entity_ref_behaviour", "bool", false);
        record.w_u32(0, "block_container", "u32", group.block_container);
    }
}

void write_block(u_archive& out, const script_graph& graph, const script_block& block)
{
    // The graph's version decides how a block's type is stored: up to and including
    // last_named_version as its name, above it as a 32-bit id. If last_named_version were 10, a
    // version 10 graph would hold names and a version 11 graph ids. With raw_id set the block's id
    // goes out as it stands, otherwise it is computed from the name; raw_id has no effect in a
    // graph that stores names.
    if (graph.version <= graph.last_named_version)
        out.w_str(0, "clsid", "stringz", str_shared(block.type.c_str(), 2));
    else
        out.w_u32(0, "clsid", "u32", block.raw_id ? block.id : block_type_id(block.type));
    write_block_fields(out, block);
}

// Two layouts share the "blocks" section and its version field. The section form stores the true
// count and one named section per block; the other form stores a marker in place of the count and
// puts the blocks in an array.
void write_blocks(u_archive& out, const script_graph& graph)
{
    auto blocks = out.do_w_section(0, "blocks", "section");
    blocks->w_u16(0, "version", "u16", graph.version);
    const u32 count = u32(graph.blocks.size());
    if (graph.section_form) {
        blocks->w_u32(0, "block_count", "u32", count);
        for (u32 i = 0; i < count; ++i) {
            char name[24];
            // The longest name is "block_" with ten digits and the ending zero, 17 characters, so
            // the buffer of 24 holds the name for any u32 index.
            std::snprintf(name, sizeof name, "block_%u", i);
            // The section handle is a temporary that lives until the end of the full statement, so
            // the block's section is still held while write_block fills it and is released before
            // the next one is opened.
            write_block(*blocks->do_w_section(0, name, "section"), graph, graph.blocks[i]);
        }
        return;
    }
    // In the array form block_count holds 0xFFFFFFFF, not a number of blocks. The real count is
    // handed to w_array_i on the next line, so a change to the count has to be made there.
    blocks->w_u32(0, "block_count", "u32", 0xFFFFFFFFu);
    auto records = blocks->w_array_i(0, "block_%04d", count);
    for (const script_block& block : graph.blocks)
        write_block(**records->next(), graph, block);
}

} // namespace

// Returns the index of the block just added, 0 for the first, which is what link() expects as
// source or target. Links keep these indices, so removing or reordering blocks after linking would
// make them point at other blocks. The s16 result can number up to 32768 blocks, 0 to 32767.
s16 script_graph::add(script_block block)
{
    blocks.push_back(std::move(block));
    return s16(blocks.size() - 1);
}

// Appends without checking that the blocks or pins exist, so links are stored in the order of the
// calls. Use link_in_save_order where they have to stay sorted by source and output.
void script_graph::link(s16 source, s16 output, s16 target, s16 input)
{
    links.push_back({source, output, target, input});
}

// The CRC-32 runs over the characters of the name without the ending zero. Case, spaces and
// slashes all count, so a type name has to match to the byte to give the same id.
u32 block_type_id(const std::string& type)
{
    return compression::crc32(type.data(), type.size());
}

// Writes the parts in a fixed order, groups, blocks, links, into the archive or section it is
// given. It opens no section around the whole graph; shared_script does that for a script stored
// on its own.
void write_script_graph(u_archive& out, const script_graph& graph)
{
    write_groups(out, graph.groups);
    write_blocks(out, graph);
    out.w_u32(0, "link_count", "u32", u32(graph.links.size()));
    for (size_t i = 0; i < graph.links.size(); ++i) {
        const script_link& link = graph.links[i];
        // A link's key is its decimal position in the list, so the third link is stored under "2".
        // The four numbers are source block, output pin, target block and input pin, in that
        // order.
        out.w_vec4s16(0, std::to_string(i).c_str(), "vec4s16", {link.source, link.output, link.target, link.input});
    }
}

void write_block_fields(u_archive& out, const script_block& block)
{
    // The block's position in the graph is written as 0, 0 for any block, since script_block
    // carries no coordinates on this path. The two fields still have to come first, ahead of the
    // block's own settings.
    out.w_u16(0, "posx", "u16", 0);
    out.w_u16(0, "posy", "u16", 0);
    // An empty settings writer means a block with no fields of its own, such as those from
    // plain_block. The test keeps the empty writer from being called, and the record then ends
    // after the position.
    if (block.settings)
        block.settings(out);
}

// The flag changes only the type name; both kinds store the same single link. default_blocks
// passes 0xFFFF as the id for a reference to no entity.
script_block entity_ref_block(u16 id, bool level_player)
{
    return {level_player ? "entities/entity level player" : "entities/entity ref",
            [id](u_archive& out) { out.w_entity_link(0, "target", "entity_link", id); }};
}

script_block player_block(const std::string& type, u8 team)
{
    return {type, [team](u_archive& out) { out.w_u8(0, "team", "u8", team); }};
}

script_block labeled_block(const std::string& label)
{
    // The label is captured as a std::string copy and turned into a str_shared only when the block
    // is written. Capturing label.c_str() instead would leave a dangling pointer once the caller's
    // string is gone.
    return {"entities/entity labeled",
            [label](u_archive& out) { out.w_str(0, "label", "stringz", str_shared(label.c_str())); }};
}

const char* const item_ref_types[8] = {
    "entities/entity player's hands", "entities/entity player's knife", "entities/entity player's torch",
    "entities/entity player's heap",  "entities/entity player's timer", "entities/active weapon",
    "entities/entity kulemet",        "entities/entity kulemet hands",
};

// No settings writer is given, so the record holds only the type and the position. A type that
// stores fields of its own must not be built this way, because those fields would be absent from
// its record.
script_block item_ref_block(const std::string& type) { return {type, {}}; }

script_block user_ref_block(u8 team)
{
    return {"entities/entity user", [team](u_archive& out) { out.w_u8(0, "team", "u8", team); }};
}

script_block name_ref_block(const std::string& name)
{
    return {"entities/entity name",
            [name](u_archive& out) { out.w_str(0, "name", "stringz", str_shared(name.c_str())); }};
}

script_block dialogs_actor_block(u32 role)
{
    return {"entities/entity dialog's actor", [role](u_archive& out) { out.w_u32(0, "role", "u32", role); }};
}

script_block target_npc_block(u32 tid)
{
    return {"entities/target_npc", [tid](u_archive& out) { out.w_u32(0, "tid", "u32", tid); }};
}

script_block cover_ref_block(u16 index)
{
    return {"covers/ref", [index](u_archive& out) { out.w_cover_link(0, "target", "cover_link", index); }};
}

script_block cover_name_block(const std::string& name)
{
    // The third argument of a write call is the type label of the field, not part of the value.
    // The name goes through the same w_str as a "stringz" field but is labelled "choose", so the
    // label has to be kept when a call is copied or changed.
    return {"covers/covers name",
            [name](u_archive& out) { out.w_str(0, "name", "choose", str_shared(name.c_str())); }};
}

// The kind is appended to a fixed prefix, so "hide" gives "logic/ai/cover/hide". The lambda writes
// nothing, which leaves the same record as an empty settings writer would. Kinds with coefficients
// have their own functions below.
script_block cover_evaluator_block(const std::string& kind)
{
    return {"logic/ai/cover/" + kind, [](u_archive&) {}};
}

// The parameters are not in the stored order: max_distance comes first in the call but last in the
// record. All four are floats, so the compiler will not notice two swapped arguments.
// default_blocks passes only the distance and relies on default values for the three coefficients.
script_block nearest_evaluator_block(float max_distance, float dist, float dir, float direct_path)
{
    return {"logic/ai/cover/nearest", [=](u_archive& out) {
                out.w_fp32(0, "dist_coef", "fp32", dist);
                out.w_fp32(0, "dir_coef", "fp32", dir);
                out.w_fp32(0, "direct_path_coef", "fp32", direct_path);
                out.w_fp32(0, "max_distance", "fp32", max_distance);
            }};
}

// The kind only completes the type name; the six fields are the same for each kind passed in.
// default_blocks uses it for "near enemy" and "near player".
script_block near_enemy_evaluator_block(const std::string& kind, const near_enemy_evaluator_record& record)
{
    return {"logic/ai/cover/" + kind, [record](u_archive& out) {
                out.w_fp32(0, "dist_coef", "fp32", record.dist_coef);
                out.w_fp32(0, "dir_coef", "fp32", record.dir_coef);
                out.w_fp32(0, "back_coef", "fp32", record.back_coef);
                out.w_fp32(0, "fwd_coef", "fp32", record.fwd_coef);
                out.w_bool(0, "check_enemy_accessibility", "bool", record.check_enemy_accessibility);
                out.w_fp32(0, "enemy_dir_coef", "fp32", record.enemy_dir_coef);
            }};
}

// The kind selects the type name and also which fields are stored, so it is captured along with
// the record. "mp/near" writes eleven fields, "mp/equidistant" only the two common ones, and
// another kind such as "mp/far" or "mp/dm" eight.
script_block mp_evaluator_block(const std::string& kind, const mp_evaluator_record& record)
{
    return {"logic/ai/cover/" + kind, [kind, record](u_archive& out) {
                const bool equidistant = kind == "mp/equidistant";
                // The equidistant kind has no friend or enemy distances, so its record starts
                // directly with the cover group. Values set for them in the record are silently
                // left out.
                if (!equidistant) {
                    out.w_fp32(0, "friend_bonus", "fp32", record.friend_bonus);
                    out.w_fp32(0, "min_friend_dist", "fp32", record.min_friend_dist);
                    out.w_fp32(0, "max_friend_dist", "fp32", record.max_friend_dist);
                    out.w_fp32(0, "enemy_bonus", "fp32", record.enemy_bonus);
                    out.w_fp32(0, "min_enemy_dist", "fp32", record.min_enemy_dist);
                    out.w_fp32(0, "max_enemy_dist", "fp32", record.max_enemy_dist);
                }
                out.w_str(0, "cover_group", "choose, stringz", str_shared(record.cover_group.c_str()));
                out.w_fp32(0, "result_deviation", "fp32", record.result_deviation);
                // Only the near kind goes on with the group bonus and its distance band, after the
                // two common fields. For the other kinds the record ends at "result_deviation".
                if (kind == "mp/near") {
                    out.w_fp32(0, "group_bonus", "fp32", record.group_bonus);
                    out.w_fp32(0, "min_group_dist", "fp32", record.min_group_dist);
                    out.w_fp32(0, "max_group_dist", "fp32", record.max_group_dist);
                }
            }};
}

// The plain form of a trigger, with "active" as its only field. It fits types that store nothing
// else; a trigger with further fields needs its own function, which writes "active" itself.
script_block trigger_block(const std::string& type, bool active)
{
    return {type, [active](u_archive& out) { out.w_bool(0, "active", "bool", active); }};
}

script_block level_start_block(bool active, u8 flags)
{
    return {"triggers/startgame", [active, flags](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_bool8_bits(0, "flags", "bool8", flags);
            }};
}

script_block level_next_block(bool active, bool on_next_level)
{
    return {"triggers/nextlevel", [active, on_next_level](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_bool(0, "trigger_on_next_level", "bool", on_next_level);
            }};
}

// The common head of the trigger state records: the use, zone, out-of-filters and take-cover
// states all begin with this call. The state is a u8 named "_active", not the bool "active" that
// the trigger settings write.
void write_trigger_state(u_archive& out, u8 state, u8 flags0)
{
    out.w_u8(0, "_active", "u8", state);
    out.w_bool8_bits(0, "flags0", "bool8", flags0);
}

script_block play_sound_block(const play_sound_settings& settings)
{
    return {"actions/play sound", [settings](u_archive& out) {
                out.w_str(0, "sound", "stringz", str_shared(settings.sound.c_str()));
                out.w_fp32(0, "volume", "fp32", settings.volume);
                out.w_u8(0, "sound_filter", "u8", settings.filter);
                out.w_u8(0, "sound_bus", "u8", settings.bus);
                out.w_bool8_bits(0, "flags0", "bool8", settings.flags0);
                out.w_u32(0, "ai_sound_type", "u32", settings.ai_sound_type);
                out.w_fp32(0, "stop_interval", "fp32", settings.stop_interval);
                // The stored key differs from the member's name: fade_in goes out as
                // "startus_intervalus", and music just below as "play_as_music". The key is part
                // of the stored data, so it must stay spelled this way even if the member is
                // renamed.
                out.w_fp32(0, "startus_intervalus", "fp32", settings.fade_in);
                out.w_bool(0, "play_as_music", "bool", settings.music);
            }};
}

script_block play_sound_ex_block(const play_sound_settings& settings, u8 importance, u32 falloff, u8 flags,
                                 u32 delay, bool older_layout)
{
    // The plain sound block is built only for its settings writer, which the new lambda keeps a
    // copy of and runs first. Fields added to play_sound_block thus appear here too, ahead of
    // "importance", while its type name goes unused.
    const script_block sound = play_sound_block(settings);
    return {"actions/play sound ex", [=](u_archive& out) {
                sound.settings(out);
                out.w_u8(0, "importance", "u8", importance);
                out.w_u32(0, "falloff", "u32", falloff);
                // The older layout differs in the key only: the same u8 is stored under "queueing"
                // instead of "flags". The field's place and width do not change.
                out.w_u8(0, older_layout ? "queueing" : "flags", "u8", flags);
                out.w_u32(0, "delay", "u32", delay);
            }};
}

script_block portal_throughput_block(const std::string& portal, float throughput, float transition_time,
                                     bool geom_culling)
{
    return {"actions/engine/portal throughput", [=](u_archive& out) {
                out.w_str(0, "portal_name", "choose", str_shared(portal.c_str()));
                out.w_fp32(0, "throughput", "fp32", throughput);
                out.w_fp32(0, "transition_time", "fp32", transition_time);
                out.w_bool(0, "geom_culling", "bool", geom_culling);
            }};
}

script_block logical_volume_block(float volume, u32 time_ms, u8 bus)
{
    return {"actions/engine/volume", [=](u_archive& out) {
                out.w_fp32(0, "volume", "fp32", volume);
                out.w_u32(0, "time", "u32", time_ms);
                out.w_u8(0, "bus", "u8", bus);
            }};
}

void write_action_state(u_archive& out, bool finish_sig)
{
    // The common head of the action states: the scheduler-register and light-scale states both
    // start with this field and then add one of their own.
    out.w_bool(0, "finish_sig", "bool", finish_sig);
}

// ---- flow actions ----

script_block signal_action_block(const std::string& type, const std::string& signal, u8 mode, bool older_layout)
{
    return {type, [=](u_archive& out) {
                out.w_str(0, "signal", "stringz", str_shared(signal.c_str()));
                // The newer layout stores the mode as one byte and leaves the lambda here, so the
                // two bools below belong to the older layout alone. Without the return both forms
                // would end up in the same record.
                if (!older_layout) {
                    out.w_u8(0, "mode", "u8", mode);
                    return;
                }
                // The older layout spreads the mode over two bools. Mode 0 gives false and false,
                // mode 1 sets only "localus", and mode 2 or more sets only "relatives", so modes 2
                // and 3 give the same older record.
                out.w_bool(0, "localus", "bool", mode == 1);
                out.w_bool(0, "relatives", "bool", mode >= 2);
            }};
}

script_block scheduler_register_block(bool do_register)
{
    return {"actions/activate-deactivate", [=](u_archive& out) { out.w_bool(0, "register", "bool", do_register); }};
}

// The stored flag is named "_do_register" here, while the block's setting is named "register". The
// shared action state has to come first.
void write_scheduler_register_state(u_archive& out, bool finish_sig, bool do_register)
{
    write_action_state(out, finish_sig);
    out.w_bool(0, "_do_register", "bool", do_register);
}

// ---- console, render-setting and object-switch actions ----

script_block console_action_block(const std::string& type, const std::string& cmd)
{
    return {type, [=](u_archive& out) { out.w_str(0, "cmd", "stringz", str_shared(cmd.c_str())); }};
}

// Same record as any console action, with the line to print stored under "cmd".
script_block echo_block(const std::string& line)
{
    return console_action_block("actions/console echo", line);
}

// Stores one bool per slot, taken from the bits of allowed, for the first choices slots only. With
// choices 3 and allowed 5, which is binary 101, the section holds knife_slot true, secondary_slot
// false and primary_slot_1 true, and the later slots are absent.
script_block civil_mode_block(u8 flags0, u32 allowed, u32 choices)
{
    // The order of this table gives the bit numbers in allowed, so new slots belong at the end and
    // the size has to follow. It is static, which lets the lambda use it without a capture long
    // after this function has returned.
    static const char* const slot_names[22] = {
        "knife_slot", "secondary_slot", "primary_slot_1", "grenade_slot",       "gasmask_slot",   "nightvision_slot",
        "map_slot",   "medkit_slot",    "filter_slot",    "grenade_sticky",     "launcher_time",  "macheta",
        "charger",    "grenade_flame_slot", "claymore",   "heap",               "primary_slot_2", "arrow_slot",
        "c4",         "lighter",        "shield",         "no_slot"};
    return {"actions/player/civil mode", [=](u_archive& out) {
                out.w_u8(0, "flags0", "u8", flags0);
                const auto slots = out.do_w_section(0, "slots", "section");
                // The second test keeps the index inside the name table: a choices value above 22
                // writes the 22 known slots and no more. With choices 0 the section is opened but
                // stays without slot fields.
                for (u32 i = 0; i < choices && i < 22; ++i)
                    slots->w_bool(0, slot_names[i], "bool", (allowed >> i) & 1);
            }};
}

script_block map_text_block(const std::string& key, u8 type, u8 order, bool notify)
{
    return {"actions/map_text", [=](u_archive& out) {
                out.w_str(0, "key", "choose", str_shared(key.c_str()));
                out.w_u8(0, "type", "u8", type);
                out.w_u8(0, "order", "u8", order);
                out.w_bool(0, "notify", "bool", notify);
            }};
}

script_block milestone_block(const std::string& milestone)
{
    return {"actions/milestone",
            [=](u_archive& out) { out.w_str(0, "milestone", "stringz", str_shared(milestone.c_str())); }};
}

script_block light_scale_block(float multiplier)
{
    return {"actions/light scale", [=](u_archive& out) { out.w_fp32(0, "_multiplier", "fp32", multiplier); }};
}

// The action state comes first, then whether the scale has been applied. The multiplier belongs to
// the block's settings and is not repeated in the state.
void write_light_scale_state(u_archive& out, bool finish_sig, bool activated)
{
    write_action_state(out, finish_sig);
    out.w_bool(0, "_activated", "bool", activated);
}

script_block view_distance_block(float distance, u32 time_ms)
{
    return {"actions/engine/view distance", [=](u_archive& out) {
                out.w_fp32(0, "distance", "fp32", distance);
                out.w_u32(0, "time", "u32", time_ms);
            }};
}

script_block turn_light_block(u8 onoff, bool on_or_off)
{
    return {"actions/turn light", [=](u_archive& out) {
                // "onoff" and "on_or_off" are two separate fields of different types, a u8 and a
                // bool, despite the similar names. Both are stored as given, and nothing here
                // makes them agree.
                out.w_u8(0, "onoff", "u8", onoff);
                out.w_bool(0, "on_or_off", "bool", on_or_off);
            }};
}

script_block turn_ladder_block(bool enabled)
{
    return {"actions/turn ladder", [=](u_archive& out) { out.w_bool(0, "enabled", "bool", enabled); }};
}

// ---- screen texts and hints ----

void write_text_hud_settings(u_archive& out, const text_hud_settings& settings)
{
    // Entry i names settings.alignments[i], so index 0 is the horizontal alignment and index 3 its
    // "_i" counterpart. Index 2 is the team visibility, which sits in the same array because it is
    // stored between the alignments.
    static constexpr const char* alignment_names[5] = {"h_alignment", "v_alignment", "team_visibility",
                                                       "h_alignment_i", "v_alignment_i"};
    out.w_vec2f(0, "position", "vec2f", settings.position);
    out.w_vec2f(0, "size", "vec2f", settings.size);
    out.w_vec2f(0, "icon_position", "vec2f", settings.icon_position);
    out.w_str(0, "text", "choose", str_shared(settings.text.c_str()));
    out.w_color_vec4f(0, "color", "color, vec4f", settings.color);
    out.w_u8(0, "font_size", "u8", settings.font_size);
    out.w_u32(0, "appearance_time", "u32", settings.appearance_time);
    out.w_u32(0, "ttl", "u32", settings.ttl);
    out.w_u32(0, "falloff_time", "u32", settings.falloff_time);
    out.w_u8(0, "type", "u8", settings.type);
    out.w_str(0, "group_id_str", "stringz", str_shared(settings.group_id.c_str()));
    out.w_u32(0, "icon_type", "u32", settings.icon_type);
    for (int i = 0; i < 5; ++i)
        out.w_u8(0, alignment_names[i], "u8", settings.alignments[i]);
    out.w_color_vec4f(0, "nick_color", "color, vec4f", settings.nick_color);
    out.w_u8(0, "nick_font_size", "u8", settings.nick_font_size);
    out.w_u8(0, "nick_position", "u8", settings.nick_position);
    out.w_u8(0, "nick_space_count", "u8", settings.nick_space_count);
    // The icon's size is stored far from its position: the position is the third field, the size
    // the last but one. Grouping the two calls would change the field order of the record.
    out.w_vec2f(0, "icon_size", "vec2f", settings.icon_size);
    out.w_bool8_bits(0, "flags", "bool8", settings.flags);
}

// Gives settings with extreme values: NaN, negative and very large sizes, and colour components
// outside 0 to 1. Members not set here keep the defaults of text_hud_settings. A fresh copy is
// returned on each call, so a caller may change it freely.
text_hud_settings odd_text_hud_settings()
{
    // A quiet NaN passes through copies and arithmetic without a trap, but it never compares
    // equal, not even to itself. Settings made here therefore cannot be checked with == after a
    // round trip; the NaN fields need a test of their own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    text_hud_settings text;
    text.position = {40000, nan};
    text.size = {-40000, 1e30f};
    text.appearance_time = 1500;
    text.ttl = 40000;
    text.color = {1.2f, -0.1f, nan, 2};
    text.icon_type = 0xFFFFFFFF;
    text.alignments[0] = 0xFF;
    text.icon_size = {70000, -5};
    text.flags = 0xFF;
    text.text = "demo_screen_hint";
    return text;
}

script_block text_hud_ind_block(const text_hud_settings& settings)
{
    return {"actions/engine/text_hud_ind", [=](u_archive& out) { write_text_hud_settings(out, settings); }};
}

script_block hint_block(const std::string& hint, u8 flags0, const _vec4<float>& rect)
{
    return {"actions/hint", [=](u_archive& out) {
                out.w_str(0, "hint", "choose", str_shared(hint.c_str()));
                out.w_bool8_bits(0, "flags0", "bool8", flags0);
                // The rectangle is stored as four separate floats, not as one vector. Its z and w
                // members hold the width and the height, so {10, 20, 300, 40} gives x 10, y 20,
                // width 300 and height 40.
                out.w_fp32(0, "x", "fp32", rect.x);
                out.w_fp32(0, "y", "fp32", rect.y);
                out.w_fp32(0, "width", "fp32", rect.z);
                out.w_fp32(0, "height", "fp32", rect.w);
            }};
}

script_block team_marker_block(const team_marker_settings& settings)
{
    return {"actions/engine/team_marker", [=](u_archive& out) {
                out.w_str(0, "text", "choose", str_shared(settings.text.c_str()));
                out.w_color_vec4f(0, "color", "color, vec4f", settings.color);
                out.w_fp32(0, "text_size", "fp32", settings.text_size);
                out.w_fp32(0, "text_offset", "fp32", settings.text_offset);
                // Icon types are 16 bits wide in this record, both here and in "add_icon_type",
                // while write_text_hud_settings stores its icon type in 32. The widths belong to
                // the records and are not interchangeable.
                out.w_u16(0, "icon_type", "u16", settings.icon_type);
                out.w_fp32(0, "icon_offset", "fp32", settings.icon_offset);
                out.w_u8(0, "icon_position", "u8", settings.icon_position);
                out.w_u8(0, "team", "u8", settings.team);
                out.w_u8(0, "geometry_vis", "u8", settings.geometry_vis);
                out.w_fp32(0, "visibility_dist", "fp32", settings.visibility_dist);
                // "scalable" is a whole byte, not a bool, so it has to go through w_u8 even if the
                // caller only uses 0 and 1.
                out.w_u8(0, "scalable", "u8", settings.scalable);
                out.w_str(0, "marker_id", "stringz", str_shared(settings.marker_id.c_str()));
                out.w_u16(0, "add_icon_type", "u16", settings.add_icon_type);
                out.w_fp32(0, "add_icon_offset", "fp32", settings.add_icon_offset);
                out.w_fp32(0, "min_icon_scale", "fp32", settings.min_icon_scale);
                out.w_fp32(0, "icon_scale_dist", "fp32", settings.icon_scale_dist);
                out.w_u8(0, "class_visibility", "u8", settings.class_visibility);
                out.w_u8(0, "enemy_class_visibility", "u8", settings.enemy_class_visibility);
                out.w_color_vec4f(0, "icon_color", "color, vec4f", settings.icon_color);
                out.w_color_vec4f(0, "enemy_icon_color", "color, vec4f", settings.enemy_icon_color);
                out.w_u32(0, "accrue_time", "u32", settings.accrue_time);
                out.w_u32(0, "falloff_time", "u32", settings.falloff_time);
                out.w_u32(0, "ttl", "u32", settings.ttl);
                out.w_bool8_bits(0, "flags0", "bool8", settings.flags0);
            }};
}

namespace {

// The common body of the 3D text, weapon price and leaderboard blocks. A field added here appears
// in all three records, and in the leaderboard it lands ahead of that block's own fields.
void write_text_3d(u_archive& out, const text_3d_settings& settings)
{
    out.w_vec3f(0, "offset", "vec3f", settings.offset);
    out.w_fp32(0, "rotation", "fp32", settings.rotation);
    out.w_str(0, "key", "choose", str_shared(settings.key.c_str()));
    out.w_fp32(0, "size", "fp32", settings.size);
    out.w_u8(0, "h_alignment", "u8", settings.h_alignment);
    out.w_u8(0, "v_alignment", "u8", settings.v_alignment);
    out.w_color_vec4f(0, "color", "color, vec4f", settings.color);
    out.w_str(0, "bone", "bone_str", str_shared(settings.bone.c_str()));
    out.w_str(0, "font", "choose", str_shared(settings.font.c_str()));
    out.w_bool8_bits(0, "flags0", "bool8", settings.flags0);
}

} // namespace

script_block text_3d_block(const text_3d_settings& settings)
{
    return {"actions/engine/3d_text", [=](u_archive& out) { write_text_3d(out, settings); }};
}

// Same fields as the 3D text block; only the type name tells the two apart.
script_block weapon_price_block(const text_3d_settings& settings)
{
    return {"actions/engine/weapon_price", [=](u_archive& out) { write_text_3d(out, settings); }};
}

// The common text goes first, then the leaderboard's own fields. Its label is stored as "_key",
// which is a different field from the "key" that the common text has already written, so the
// underscore matters.
script_block leaderboard_3d_block(const text_3d_settings& settings, const std::string& label, bool local_counting,
                                  u8 score_align)
{
    return {"actions/engine/3d_leaderboard", [=](u_archive& out) {
                write_text_3d(out, settings);
                out.w_str(0, "_key", "choose", str_shared(label.c_str()));
                out.w_bool(0, "_local_counting", "bool", local_counting);
                out.w_u8(0, "score_align", "u8", score_align);
            }};
}

script_block comm_marker_block(u8 icon_type)
{
    return {"actions/engine/comm_marker", [=](u_archive& out) { out.w_u8(0, "icon_type", "u8", icon_type); }};
}

script_block mp_info_block(u8 info_type, bool draw_empty)
{
    return {"actions/engine/mp_info", [=](u_archive& out) {
                out.w_u8(0, "info_type", "u8", info_type);
                out.w_bool(0, "draw_empty", "bool", draw_empty);
            }};
}

script_block show_menu_block(bool show_only_menu, const std::string& menu_name)
{
    return {"actions/engine/show_menu", [=](u_archive& out) {
                out.w_bool(0, "show_only_menu", "bool", show_only_menu);
                out.w_str(0, "menu_name", "stringz", str_shared(menu_name.c_str()));
            }};
}

script_block show_death_menu_block(const std::string& hint_prefix, u8 hint_range)
{
    return {"actions/engine/show_death_menu", [=](u_archive& out) {
                out.w_str(0, "hint_prefix", "stringz", str_shared(hint_prefix.c_str()));
                out.w_u8(0, "hint_range", "u8", hint_range);
            }};
}

// ---- parameter records of the actions ----

void write_force_settings(u_archive& out, const force_settings& settings)
{
    out.w_fp32(0, "min_amount", "fp32", settings.min_amount);
    out.w_fp32(0, "max_amount", "fp32", settings.max_amount);
    out.w_fp32(0, "max_influence_dst", "fp32", settings.max_influence_dst);
    out.w_str(0, "bone", "stringz", str_shared(settings.bone.c_str()));
    // The direction is held as three loose floats and is put together as a vector only for the
    // write. It is stored as given, without being normalized.
    out.w_vec3f(0, "dir", "vec3f", {settings.dir[0], settings.dir[1], settings.dir[2]});
    out.w_bool8_bits(0, "flags0", "bool8", settings.flags0);
}

// The values are matched to the names by position alone: values[0] is min_distance, values[6]
// start_time and values[11] later_modif. Taking a reference to an array of exactly twelve makes
// the compiler reject a list of another length, but not one in the wrong order.
void write_attraction_settings(u_archive& out, const float (&values)[12], const std::string& satellite_bone)
{
    static constexpr const char* names[12] = {"min_distance", "max_distance", "min_power",    "max_power",
                                              "near_power",   "far_power",    "start_time",   "finish_time",
                                              "start_modif",  "finish_modif", "early_modif",  "later_modif"};
    for (int i = 0; i < 12; ++i)
        out.w_fp32(0, names[i], "fp32", values[i]);
    out.w_str(0, "satellite_bone", "stringz", str_shared(satellite_bone.c_str()));
}

void write_hit_settings(u_archive& out, u16 initiator, float amount, const std::string& bones, u8 hit_type, u8 flags)
{
    out.w_entity_link(0, "initiator", "entity_link", initiator);
    out.w_fp32(0, "amount", "fp32", amount);
    // The whole string goes into the one "bone" field; if it lists several bones, it is not split
    // here.
    out.w_str(0, "bone", "stringz", str_shared(bones.c_str()));
    out.w_u8(0, "hit_type", "u8", hit_type);
    out.w_bool8_bits(0, "flags", "bool8", flags);
}

void write_explode_settings(u_archive& out, float amount, u8 hit_type)
{
    out.w_fp32(0, "amount", "fp32", amount);
    out.w_u8(0, "hit_type", "u8", hit_type);
}

// The track name comes first, then nine floats matched to their names by position, from values[0]
// as "value" to values[8] as "min_fade". Both the block and direct callers use this function, so
// the two layouts stay the same.
void write_cameraeffect_settings(u_archive& out, const std::string& track, const float (&values)[9], u8 flags0,
                                 u16 max_value_point)
{
    static constexpr const char* names[9] = {"value",     "accrue",    "falloff",  "inc_delta", "inc_speed",
                                             "dec_delta", "dec_speed", "max_dist", "min_fade"};
    out.w_str(0, "cameraeffect", "stringz", str_shared(track.c_str()));
    for (int i = 0; i < 9; ++i)
        out.w_fp32(0, names[i], "fp32", values[i]);
    out.w_bool8_bits(0, "flags0", "bool8", flags0);
    out.w_entity_link(0, "max_value_point", "entity_link", max_value_point);
}

script_block vibration_block(float ff0, float ff1, float step_ff0, float step_ff1)
{
    return {"actions/play vibration", [=](u_archive& out) {
                out.w_fp32(0, "force_feedback_0", "fp32", ff0);
                out.w_fp32(0, "force_feedback_1", "fp32", ff1);
                out.w_fp32(0, "step_ff0", "fp32", step_ff0);
                out.w_fp32(0, "step_ff1", "fp32", step_ff1);
            }};
}

script_block cameraeffect_block(const std::string& track, const float (&values)[9], u8 flags0, u16 max_value_point)
{
    // The parameter refers to the caller's array, so its nine values are copied into a std::array
    // that the lambda holds by value. The block can then be written after the caller's array is
    // gone.
    std::array<float, 9> copy;
    std::copy(std::begin(values), std::end(values), copy.begin());
    return {"actions/play camera-effect", [=](u_archive& out) {
                // write_cameraeffect_settings accepts only a reference to a plain array of nine
                // floats, so the kept values are copied back into one for the call.
                float kept[9];
                std::copy(copy.begin(), copy.end(), kept);
                write_cameraeffect_settings(out, track, kept, flags0, max_value_point);
            }};
}

// ---- music ----

script_block music_name_block(const std::string& type, const std::string& name)
{
    // Only the scheme action stores its name as "scheme_name"; any other type passed in uses
    // "theme_name". The lambda keeps just the pointer, which stays valid because it points to a
    // string literal.
    const char* key = type == "actions/set music scheme" ? "scheme_name" : "theme_name";
    return {type, [=](u_archive& out) { out.w_str(0, key, "stringz", str_shared(name.c_str())); }};
}

script_block stop_music_block(u32 fade_out_ms)
{
    return {"actions/stop music", [=](u_archive& out) { out.w_u32(0, "fade_out", "u32", fade_out_ms); }};
}

script_block back_music_block(const std::string& name, float accrue, float falloff, float volume)
{
    return {"actions/engine/set background music", [=](u_archive& out) {
                out.w_str(0, "back_music", "stringz", str_shared(name.c_str()));
                out.w_fp32(0, "accrue", "fp32", accrue);
                out.w_fp32(0, "falloff", "fp32", falloff);
                out.w_fp32(0, "volume", "fp32", volume);
            }};
}

script_block capture_video_block(bool active)
{
    return {"actions/engine/capture_video", [=](u_archive& out) { out.w_bool(0, "active", "bool", active); }};
}

script_block play_particles_block(const std::string& particles, u8 flags)
{
    return {"actions/play particles", [=](u_archive& out) {
                out.w_str(0, "particles", "particles, str_shared", str_shared(particles.c_str()));
                out.w_bool8_bits(0, "particles_flags", "bool8", flags);
            }};
}

script_block particles_color_block(const _vec4<float>& color)
{
    return {"actions/particles color",
            [=](u_archive& out) { out.w_color_vec4f(0, "color", "color, vec4f", color); }};
}

script_block particle_modifier_block(const std::string& attp, const std::string& modifier)
{
    return {"actions/play modifier", [=](u_archive& out) {
                // The two preview fields are stored without a value but are still part of the
                // record. The same pair opens the motion and show-bone records, through
                // write_preview_names.
                out.w_str(0, "dbg_model", "ref_model", str_shared());
                out.w_str(0, "dbg_skel", "ref_model", str_shared());
                out.w_str(0, "attp", "locator_str", str_shared(attp.c_str()));
                out.w_str(0, "modifier", "particles_modifier, str_shared", str_shared(modifier.c_str()));
            }};
}

script_block play_coloranim_block(const std::string& coloranim, bool looped)
{
    return {"actions/play coloranim", [=](u_archive& out) {
                out.w_str(0, "coloranim", "ref_coloranim", str_shared(coloranim.c_str()));
                out.w_bool(0, "looped", "bool", looped);
            }};
}

// ---- motion control and skeleton actions ----

namespace {

void write_preview_names(u_archive& out)
{
    out.w_str(0, "dbg_model", "ref_model", str_shared());
    out.w_str(0, "dbg_skel", "ref_model", str_shared());
}

// The common body of the two motion control blocks, starting with the preview fields. The channel
// variant adds its frame after it, so new common fields would move that frame back in the record.
void write_motion_control(u_archive& out, const motion_control_record& record)
{
    write_preview_names(out);
    out.w_str(0, "anim_fwd", "animation_str", str_shared(record.anim_fwd.c_str()));
    out.w_str(0, "anim_bwd", "animation_str", str_shared(record.anim_bwd.c_str()));
    out.w_str(0, "bone_part", "part_id", str_shared(record.bone_part.c_str()));
    out.w_fp32(0, "accel_fwd", "fp32", record.accel_fwd);
    out.w_fp32(0, "accel_bwd", "fp32", record.accel_bwd);
    out.w_fp32(0, "accel_pause", "fp32", record.accel_pause);
    out.w_fp32(0, "spd_coef", "fp32", record.spd_coef);
    out.w_fp32(0, "spd_coef_acc", "fp32", record.spd_coef_acc);
    out.w_fp32(0, "spd_coef_decc", "fp32", record.spd_coef_decc);
    out.w_bool8_bits(0, "flags", "bool8", record.flags);
}

} // namespace

// The type is a parameter because the same record can be stored under more than one block name;
// the fields do not depend on it.
script_block motion_control_block(const motion_control_record& record, const std::string& type)
{
    return {type, [=](u_archive& out) { write_motion_control(out, record); }};
}

script_block motion_control_ch_block(const motion_control_record& record, u16 fwd_frame)
{
    return {"actions/play motion control ch", [=](u_archive& out) {
                write_motion_control(out, record);
                out.w_u16(0, "fwd_frame", "u16", fwd_frame);
            }};
}

namespace {

// The common body of the play-motion block and its extended form. "force_looped" is a u8 and not a
// flag bit, so it is kept apart from "flags".
void write_play_motion(u_archive& out, const play_motion_record& record)
{
    write_preview_names(out);
    out.w_str(0, "animation", "animation_str", str_shared(record.animation.c_str()));
    out.w_str(0, "bone_part", "part_id", str_shared(record.bone_part.c_str()));
    out.w_fp32(0, "blend", "fp32", record.blend);
    out.w_fp32(0, "speed", "fp32", record.speed);
    out.w_u8(0, "force_looped", "u8", record.force_looped);
    out.w_bool8_bits(0, "flags", "bool8", record.flags);
}

} // namespace

// default_blocks uses this record for the motion block and, with the type given, for "actions/play
// animation", so a change of fields touches both.
script_block play_motion_block(const play_motion_record& record, const std::string& type)
{
    return {type, [=](u_archive& out) { write_play_motion(out, record); }};
}

// The motion record goes first and the move settings follow. The object's preview model is written
// without a name between them, after the two previews that write_play_motion has already stored.
script_block play_motion_ex_block(const play_motion_record& record, const motion_move_record& move)
{
    return {"actions/play motion ex", [=](u_archive& out) {
                write_play_motion(out, record);
                out.w_str(0, "dbg_object_model", "ref_model", str_shared());
                out.w_str(0, "object_attp_id", "locator_str", str_shared(move.object_attp_id.c_str()));
                // This is "flags0" of the move settings, apart from the motion's own "flags"
                // stored earlier in the same record. The two bytes must not be mixed up.
                out.w_bool8_bits(0, "flags0", "bool8", move.flags0);
                out.w_fp32(0, "p2p_offset", "fp32", move.p2p_offset);
                out.w_bool(0, "stick_to_ai_map", "bool", move.stick_to_ai_map);
            }};
}

script_block show_bone_block(const std::string& bone_name, bool show)
{
    return {"actions/entity/show bone", [=](u_archive& out) {
                write_preview_names(out);
                out.w_str(0, "bone_name", "bone_str", str_shared(bone_name.c_str()));
                out.w_bool(0, "show", "bool", show);
            }};
}

script_block skeleton_smooth_block(u8 smooth)
{
    return {"actions/skeleton smooth", [=](u_archive& out) { out.w_u8(0, "smooth", "u8", smooth); }};
}

// ---- move and saved-position actions ----

script_block move_block(u8 flags, const _vec3<float>& offset, const std::string& type)
{
    return {type, [=](u_archive& out) {
                out.w_bool8_bits(0, "flags", "bool8", flags);
                out.w_vec3f(0, "offset", "vec3f", offset);
            }};
}

script_block move_restore_block(u8 flags, const _vec3<float>& offset, const float (&movepos)[4][3])
{
    // The caller's four rows are copied into nested std::arrays so that the lambda owns them until
    // the block is written.
    std::array<std::array<float, 3>, 4> rows;
    for (u32 r = 0; r < 4; ++r)
        rows[r] = {movepos[r][0], movepos[r][1], movepos[r][2]};
    return {"actions/entity/move_restore", [=](u_archive& out) {
                out.w_bool8_bits(0, "flags", "bool8", flags);
                out.w_vec3f(0, "offset", "vec3f", offset);
                _matrix pose = m4f_identity;
                _vector* axes[4] = {&pose.i, &pose.j, &pose.k, &pose.c};
                // Rows 0 to 2 are the axes i, j and k and get a fourth component of 0, while row 3
                // is the position c and gets 1. A last row of {1, 2, 3} thus becomes c = {1, 2, 3,
                // 1}. Swapping the two values would make the matrix treat the position as a
                // direction.
                for (u32 r = 0; r < 4; ++r)
                    *axes[r] = {rows[r][0], rows[r][1], rows[r][2], r == 3 ? 1.0f : 0.0f};
                out.w_pose(0, "movepos", "pose, matrix", pose);
            }};
}

// The stored number and the number of poses actually written are separate arguments: "savedposes"
// gets count, and the loop runs written times. With count 3 and written 3 they agree; other pairs
// give a record whose number differs from its contents.
void write_savepos_state(u_archive& out, u32 count, u32 written)
{
    out.w_u32(0, "savedposes", "u32", count);
    for (u32 i = 0; i < written; ++i) {
        matrix_43T pose = m43f_identity;
        // Each pose is the identity with its own index in row 0, column 3, so pose 2 holds 2.0
        // there. That makes the poses distinguishable, since all of them are stored under the same
        // "savedpose" key.
        pose.m[0][3] = float(i);
        out.w_pose_43T(0, "savedpose", "pose, matrix_43T", pose);
    }
}

script_block play_video_block(const std::string& video_name)
{
    return {"actions/engine/play video",
            [=](u_archive& out) { out.w_str(0, "video_name", "stringz", str_shared(video_name.c_str())); }};
}

// ---- attachment, cut scenes and clones ----

script_block attach_block(u16 owner, const std::string& bone, const _vec3<float>& offset, bool auto_offset)
{
    return {"actions/attach", [=](u_archive& out) {
                out.w_entity_link(0, "owner", "entity_link", owner);
                out.w_str(0, "bone", "locator_str", str_shared(bone.c_str()));
                // The offset is stored as a whole pose: identity axes, and the three numbers in
                // the position row with a fourth component of 1. The block therefore carries a
                // shift only; a rotation would need the axes set too.
                _matrix pose = m4f_identity;
                pose.c = {offset.x, offset.y, offset.z, 1};
                out.w_pose(0, "offset", "pose, matrix", pose);
                out.w_bool(0, "auto_offset", "bool", auto_offset);
            }};
}

script_block detach_block(u16 owner)
{
    return {"actions/detach", [=](u_archive& out) { out.w_entity_link(0, "owner", "entity_link", owner); }};
}

script_block detach_all_block(bool recursively)
{
    return {"actions/detach_all", [=](u_archive& out) { out.w_bool(0, "recursively", "bool", recursively); }};
}

script_block hud_attach_block(const std::string& attp, const _vec3<float>& offset)
{
    return {"actions/attach to HUD", [=](u_archive& out) {
                // The attachment point is labelled "stringz" here, while attach_block labels its
                // bone "locator_str". There is also no owner field in this record.
                out.w_str(0, "attp", "stringz", str_shared(attp.c_str()));
                _matrix pose = m4f_identity;
                pose.c = {offset.x, offset.y, offset.z, 1};
                out.w_pose(0, "offset", "pose, matrix", pose);
            }};
}

script_block attach_vs_block(const std::string& name, const std::string& vs)
{
    return {"actions/attach vs", [=](u_archive& out) {
                out.w_str(0, "name", "stringz", str_shared(name.c_str()));
                out.w_str(0, "vs", "stringz", str_shared(vs.c_str()));
            }};
}

script_block clone_block(u32 cover_reuse_delay, u8 count, const std::string& tag, u16 source, u16 position)
{
    return {"actions/engine/clone", [=](u_archive& out) {
                out.w_u32(0, "cover_reuse_delay", "u32", cover_reuse_delay);
                out.w_u8(0, "count", "u8", count);
                out.w_str(0, "tag", "stringz", str_shared(tag.c_str()));
                out.w_entity_link(0, "source", "entity_link", source);
                out.w_entity_link(0, "position", "entity_link", position);
            }};
}

// The number of cached entities comes first, then one link per entity under a numbered key, then
// the last clone. For two cached ids the keys are _old_result_0 and _old_result_1; with none, only
// the size 0 and "_last_cloned" are written.
void write_clone_state(u_archive& out, const std::vector<u16>& cached, u16 last_cloned)
{
    out.w_u32(0, "_old_result_size", "u32", u32(cached.size()));
    for (u32 i = 0; i < cached.size(); ++i) {
        const std::string key = "_old_result_" + std::to_string(i);
        out.w_entity_link(0, key.c_str(), "entity_link", cached[i]);
    }
    // The last clone's id is stored as a plain u16, not as an entity link like the cached ones, so
    // it needs the other write call.
    out.w_u16(0, "_last_cloned", "u16", last_cloned);
}

// ---- entity property, effect and placing actions ----

script_block property_block(const std::string& type, const std::string& name, s32 value)
{
    // The type comes from the caller, so one record serves several property actions. The value is
    // signed, and negative numbers are stored as they are.
    return {type, [=](u_archive& out) {
                out.w_str(0, "name", "stringz", str_shared(name.c_str()));
                out.w_s32(0, "value", "s32", value);
            }};
}

script_block set_useful_block(u8 flags0)
{
    return {"actions/entity/useful for player",
            [=](u_archive& out) { out.w_bool8_bits(0, "flags0", "bool8", flags0); }};
}

script_block set_dao_block(u32 dao_val, u8 flags)
{
    return {"actions/entity/set dao value", [=](u_archive& out) {
                out.w_u32(0, "dao_val", "u32", dao_val);
                out.w_bool8_bits(0, "flags", "bool8", flags);
            }};
}

script_block set_aux_block(const aux_value_record& record)
{
    return {"actions/entity/set aux value", [=](u_archive& out) {
                out.w_str(0, "coloranim", "ref_coloranim", str_shared(record.coloranim.c_str()));
                out.w_bool(0, "looped", "bool", record.looped);
                // The three flags stand for the x, y and z components in this order, as do the
                // three blend times below. The blend times are integers in a vec3i, not floats.
                out.w_bool(0, "enabled_x", "bool", record.enabled[0]);
                out.w_bool(0, "enabled_y", "bool", record.enabled[1]);
                out.w_bool(0, "enabled_z", "bool", record.enabled[2]);
                out.w_color_vec4f(0, "color", "color, vec4f",
                                  {record.color[0], record.color[1], record.color[2], record.color[3]});
                out.w_vec3i(0, "blend_time", "vec3i",
                            {record.blend_time[0], record.blend_time[1], record.blend_time[2]});
            }};
}

script_block blink_block(bool blink_prevent)
{
    return {"actions/entity/blink", [=](u_archive& out) { out.w_bool(0, "blink_prevent", "bool", blink_prevent); }};
}

script_block override_material_block(const std::string& preset)
{
    return {"actions/entity/override-material",
            [=](u_archive& out) { out.w_str(0, "preset", "choose", str_shared(preset.c_str())); }};
}

script_block show_hitmark_block(bool attach, bool friendly, float power)
{
    return {"actions/show_hitmark", [=](u_archive& out) {
                out.w_bool(0, "_hit_attach", "bool", attach);
                out.w_bool(0, "_hit_friend", "bool", friendly);
                out.w_fp32(0, "_hit_power", "fp32", power);
            }};
}

script_block cap_health_block(float low, float high, bool full_protection, bool exclude_collision)
{
    return {"actions/cap_health", [=](u_archive& out) {
                // The borders are written as given; nothing here orders them or checks that the
                // low one is below the high one.
                out.w_fp32(0, "low_health_border", "fp32", low);
                out.w_fp32(0, "high_health_border", "fp32", high);
                out.w_bool(0, "full_protection", "bool", full_protection);
                out.w_bool(0, "exclude_collision", "bool", exclude_collision);
            }};
}

script_block scale_block(const _vec3<float>& scale)
{
    return {"actions/engine/scale", [=](u_archive& out) { out.w_vec3f(0, "scale", "vec3f", scale); }};
}

script_block move_cover_block(const move_cover_record& record)
{
    return {"actions/move2cover", [=](u_archive& out) {
                out.w_bool8_bits(0, "flags", "bool8", record.flags);
                out.w_vec3f(0, "offset", "vec3f", record.offset);
                out.w_fp32(0, "min_distance", "fp32", record.min_distance);
                out.w_fp32(0, "max_distance", "fp32", record.max_distance);
                out.w_u8(0, "cover_type", "u8", record.cover_type);
                out.w_u8(0, "follow_link", "u8", record.follow_link);
                out.w_bool(0, "strict_lock", "bool", record.strict_lock);
                out.w_bool(0, "accessibility_check", "bool", record.accessibility_check);
            }};
}

script_block ground_holder_block(const std::string& name)
{
    return {"actions/change ground holder",
            [=](u_archive& out) { out.w_str(0, "ground_holder", "stringz", str_shared(name.c_str())); }};
}

script_block plain_block(const std::string& type)
{
    // For actions that store nothing beyond their position. The empty settings writer is skipped
    // by write_block_fields.
    return {type, {}};
}

// ---- checks ----

script_block check_velocity_block(float min, float max)
{
    return {"checker/entity/velocity", [=](u_archive& out) {
                out.w_fp32(0, "min", "fp32", min);
                out.w_fp32(0, "max", "fp32", max);
            }};
}

// ---- delays ----

void write_delay_settings(u_archive& out, const delay_settings& settings)
{
    out.w_u32(0, "min", "u32", settings.min);
    out.w_u32(0, "max", "u32", settings.max);
    // The two bools are packed into one byte: bit 0 for ignore_while_pending, bit 1 for active.
    // Active alone gives 2, both give 3, neither gives 0. Each delay block starts with this
    // record, so the bits mean the same in all of them.
    out.w_bool8_bits(0, "dflags", "bool8", u8((settings.ignore_while_pending ? 1 : 0) | (settings.active ? 2 : 0)));
}

script_block delay_block(const delay_settings& settings)
{
    return {"logic/delay", [settings](u_archive& out) { write_delay_settings(out, settings); }};
}

// The common delay fields come first, then the multiplier and the addend. The high-quality delay
// stores an "_add_val" as well, but without a multiplier before it.
script_block delay_ex_block(const delay_settings& settings, u32 mul_val, u32 add_val)
{
    return {"logic/delay ex", [settings, mul_val, add_val](u_archive& out) {
                write_delay_settings(out, settings);
                out.w_u32(0, "_mul_val", "u32", mul_val);
                out.w_u32(0, "_add_val", "u32", add_val);
            }};
}

// Kept apart from the block so that delay_hq_ex_block can start with the same fields. A field
// added here therefore shifts the extended block's own fields too.
void write_delay_hq_settings(u_archive& out, const delay_hq_settings& settings)
{
    write_delay_settings(out, settings.base);
    out.w_u32(0, "_add_val", "u32", settings.add_val);
    out.w_bool(0, "_draw_bar", "bool", settings.draw_bar);
    out.w_fp32(0, "_start_coefficient", "fp32", settings.start_coefficient);
}

script_block delay_hq_block(const delay_hq_settings& settings)
{
    return {"logic/delay hq", [settings](u_archive& out) { write_delay_hq_settings(out, settings); }};
}

// Holds only whether the delay is running and its next time stamp. The net state begins with this
// call, so the two fields have to stay in front.
void write_delay_state(u_archive& out, bool active, u32 next_time_stamp)
{
    out.w_bool(0, "active", "bool", active);
    out.w_u32(0, "next_time", "u32", next_time_stamp);
}

void write_delay_net_state(u_archive& out, bool active, u32 next_time_stamp, u32 delay_time, u32 net_start_time)
{
    write_delay_state(out, active, next_time_stamp);
    out.w_u32(0, "_delay_time", "u32", delay_time);
    out.w_u32(0, "_net_start_time", "u32", net_start_time);
}

void write_delay_hq_state(u_archive& out, const delay_hq_state& state)
{
    // This state does not start with write_delay_state: it stores its own start and total time and
    // no "active" field. A caller that needs the common delay state has to write it separately.
    out.w_u32(0, "_t0", "u32", state.t0);
    out.w_u32(0, "_total_time", "u32", state.total_time);
    out.w_fp32(0, "_boost_time", "fp32", state.boost_time);
    out.w_fp32(0, "_cur_coeff", "fp32", state.cur_coeff);
    out.w_fp32(0, "_start_coefficient", "fp32", state.start_coefficient);
}

// ---- lockers, conditions and counters ----

script_block locker_block(const std::string& type, u8 flags, const std::string& exp_name)
{
    // Only the exposed locker stores a name. The test is made once while the block is built, and
    // for any other type the exp_name argument is dropped without notice.
    const bool named = type == "logic/exposed_locker";
    return {type, [flags, named, exp_name](u_archive& out) {
                out.w_bool8_bits(0, "flags", "bool8", flags);
                if (named)
                    out.w_str(0, "exp_name", "stringz", str_shared(exp_name.c_str()));
            }};
}

void write_locker_state(u_archive& out, s32 added)
{
    out.w_s32(0, "added", "s32", added);
}

script_block condition_block(const std::string& type, bool auto_touch)
{
    return {type, [auto_touch](u_archive& out) { out.w_bool(0, "auto_touch", "bool", auto_touch); }};
}

void write_condition_state(u_archive& out, u8 flags0)
{
    out.w_bool8_bits(0, "flags0", "bool8", flags0);
}

script_block counter_block(s32 value)
{
    return {"logic/counter", [value](u_archive& out) { out.w_s32(0, "value", "s32", value); }};
}

// The flag chooses between two block types and is not stored itself: true gives "logic/counter
// ref", false the "no touch" type. The two fields are the same in both.
script_block counter_ref_block(bool touch_on_step, s32 value, s32 reference)
{
    return {touch_on_step ? "logic/counter ref" : "logic/adv/counter ref no touch", [value, reference](u_archive& out) {
                out.w_s32(0, "value", "s32", value);
                out.w_s32(0, "reference", "s32", reference);
            }};
}

script_block counter_sel_block(s32 value, u8 quant)
{
    return {"logic/counter sel", [value, quant](u_archive& out) {
                out.w_s32(0, "value", "s32", value);
                out.w_u8(0, "quant", "u8", quant);
            }};
}

// Both values are stored, so the initial one is kept beside the current one once the counter has
// moved. The block's settings hold only one number, under "value".
void write_counter_state(u_archive& out, s32 current_value, s32 initial_value)
{
    out.w_s32(0, "current_value", "s32", current_value);
    out.w_s32(0, "initial_value", "s32", initial_value);
}

script_block random_block(const std::string& type, u8 quant)
{
    return {type, [quant](u_archive& out) { out.w_u8(0, "quant", "u8", quant); }};
}

script_block random_chooser_block(const std::string& type, u8 quant, const std::vector<float>& probabilities)
{
    return {type, [quant, probabilities](u_archive& out) {
                out.w_u8(0, "quant", "u8", quant);
                // The number of probabilities is stored in a byte, so a list can have up to 255
                // entries. It is separate from "quant", and nothing here forces the two to match.
                out.w_u8(0, "prob_count", "u8", u8(probabilities.size()));
                // The keys have no underscore: the list {0.25, 0.75} gives prob_count 2, prob0
                // 0.25 and prob1 0.75. An empty list leaves only the quant and a count of 0.
                for (size_t i = 0; i < probabilities.size(); ++i)
                    out.w_fp32(0, ("prob" + std::to_string(i)).c_str(), "fp32", probabilities[i]);
            }};
}

script_block random_ex_block(const std::string& type, u8 quant, const std::vector<random_ex_state>& states, bool weights)
{
    return {type, [quant, states, weights](u_archive& out) {
                out.w_u8(0, "quant", "u8", quant);
                out.w_u8(0, "states_count", "u8", u8(states.size()));
                // The fields go out state by state, not list by list: with weights the order is
                // on_0, wgt_0, on_1, wgt_1. Without weights only the "on" flags are stored, and
                // the weights in the states are ignored.
                for (size_t i = 0; i < states.size(); ++i) {
                    out.w_bool(0, ("on_" + std::to_string(i)).c_str(), "bool", states[i].on);
                    if (weights)
                        out.w_u8(0, ("wgt_" + std::to_string(i)).c_str(), "u8", states[i].weight);
                }
            }};
}

script_block random_selector_block(float probability, bool me_called, bool other_called)
{
    return {"logic/adv/random_selector_2", [=](u_archive& out) {
                out.w_fp32(0, "probability", "fp32", probability);
                out.w_bool(0, "me_called", "bool", me_called);
                out.w_bool(0, "other_called", "bool", other_called);
            }};
}

script_block graph_path_block(std::vector<u8> path_lengths, std::vector<graph_vertex> vertices, s64 count)
{
    // The record has exactly four path lengths, and the lambda indexes all four. Resizing fills a
    // short list with zeros and cuts a long one, so {3, 2} is stored as 3, 2, 0, 0. The parameter
    // is a copy, so the caller's vector stays as it was.
    path_lengths.resize(4);
    // A negative count means the real number of vertices; any other value is stored as given, even
    // when it differs from the list. With three vertices, -1 stores 3 and 5 stores 5, while three
    // records are written in both cases.
    const u32 stored = count < 0 ? u32(vertices.size()) : u32(count);
    return {"actions/graph_path", [path_lengths, vertices, stored](u_archive& out) {
                for (size_t i = 0; i < 4; ++i)
                    out.w_u8(0, ("path_length_" + std::to_string(i)).c_str(), "u8", path_lengths[i]);
                {
                    // The inner scope ends the life of the array handle before "vertices_count" is
                    // written, so that field lands after the array and not while it is still held.
                    auto records = out.w_array(0, "vertices", "rec_%04d", u32(vertices.size()));
                    for (const graph_vertex& vertex : vertices) {
                        u_archive& record = **records->next();
                        record.w_str(0, "name", "stringz", str_shared(vertex.name.c_str()));
                        record.w_flags32(0, "edges", "flags32", vertex.edges);
                    }
                }
                out.w_u32(0, "vertices_count", "u32", stored);
            }};
}

script_block switch_block(const std::string& type, u8 quant, u8 mode)
{
    return {type, [quant, mode](u_archive& out) {
                out.w_u8(0, "quant", "u8", quant);
                // The switching mode is stored under the key "type", which has nothing to do with
                // the block's type name passed as the first parameter.
                out.w_u8(0, "type", "u8", mode);
            }};
}

script_block selector_block(const std::string& type, u8 quant, bool same_selected_allowed)
{
    return {type, [quant, same_selected_allowed](u_archive& out) {
                out.w_u8(0, "quant", "u8", quant);
                out.w_bool(0, "same_selected_allowed", "bool", same_selected_allowed);
            }};
}

void write_current_output(u_archive& out, u8 current)
{
    // The index of the selected output as one byte. It has its own function because the settings
    // of the switches and selectors do not include it.
    out.w_u8(0, "_current", "u8", current);
}

// Inserts a link so that the list stays sorted by source block and then by output pin. It relies
// on the existing links being in that order already, so a graph built with it should not be mixed
// with unsorted link() calls.
void link_in_save_order(script_graph& graph, s16 source, s16 output, s16 target, s16 input)
{
    // True for a link that belongs behind the new one. An equal source and output does not count,
    // so a new link goes after those already on the same pin. Into (0,0), (0,1), (2,0) a second
    // (0,1) is put right before (2,0); if no link is greater, it goes to the end.
    const auto after = [&](const script_link& link) {
        return link.source > source || (link.source == source && link.output > output);
    };
    graph.links.insert(std::find_if(graph.links.begin(), graph.links.end(), after), {source, output, target, input});
}

script_block anim_event_block(bool active, u16 entity, const std::string& event)
{
    return {"triggers/anim event", [active, entity, event](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_entity_link(0, "entity", "entity_link", entity);
                out.w_str(0, "event", "stringz", str_shared(event.c_str()));
            }};
}

script_block hit_trigger_block(const hit_trigger_settings& settings)
{
    return {"triggers/hit", [settings](u_archive& out) {
                out.w_bool(0, "active", "bool", settings.active);
                out.w_bool(0, "player", "bool", settings.player);
                out.w_u8(0, "hit_type", "u8", settings.hit_type);
                // One key, "weapon_type", holds either a name or a number: a string if weapon_name
                // is set, else the 32-bit weapon class. weapon_class is ignored when there is a
                // name, so setting both stores only the name.
                if (settings.weapon_name)
                    out.w_str(0, "weapon_type", "stringz", str_shared(settings.weapon_name->c_str()));
                else
                    out.w_u32(0, "weapon_type", "u32", settings.weapon_class);
                out.w_str(0, "bone", "locator_str", str_shared(settings.bone.c_str()));
                out.w_fp32(0, "range_min", "fp32", settings.range_min);
                out.w_fp32(0, "range_max", "fp32", settings.range_max);
                out.w_bool(0, "fly_by", "bool", settings.fly_by);
            }};
}

script_block die_trigger_block(bool active, bool player, bool from_fire)
{
    return {"triggers/die", [active, player, from_fire](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_bool(0, "player", "bool", player);
                out.w_bool(0, "from_fire", "bool", from_fire);
            }};
}

script_block player_die_trigger_block(bool active, bool bullet_kill, u32 npc_type)
{
    return {"triggers/player die", [active, bullet_kill, npc_type](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_bool(0, "bullet_kill", "bool", bullet_kill);
                out.w_u32(0, "npc_type", "u32", npc_type);
            }};
}

const char* const player_state_trigger_types[8] = {
    "triggers/is milestone", "triggers/is god mode", "triggers/is player busy", "triggers/weapon taking",
    "triggers/gasmask clear", "triggers/medkit",     "triggers/in flames",      "triggers/nightvision_added",
};

script_block active_item_trigger_block(bool active, u32 weapon_type)
{
    return {"triggers/active item", [active, weapon_type](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_u32(0, "weapon_type", "u32", weapon_type);
            }};
}

script_block wear_trigger_block(const std::string& type, bool active, bool on_wear)
{
    return {type, [active, on_wear](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_bool(0, "trigger_on_wear", "bool", on_wear);
            }};
}

script_block charger_trigger_block(bool active, float min, float max)
{
    return {"triggers/charger", [active, min, max](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_fp32(0, "min", "fp32", min);
                out.w_fp32(0, "max", "fp32", max);
            }};
}

script_block out_of_filters_trigger_block(bool active, u32 border_time, bool filter)
{
    return {"triggers/out of filters", [active, border_time, filter](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_u32(0, "border_time", "u32", border_time);
                out.w_bool(0, "filter", "bool", filter);
            }};
}

void write_out_of_filters_state(u_archive& out, u8 state, u32 last_time, u32 filter_time)
{
    // Starts with the common trigger state, always with flags0 as 0, since this function takes no
    // flags from its caller. The two times follow.
    write_trigger_state(out, state, 0);
    out.w_u32(0, "_last_time", "u32", last_time);
    out.w_u32(0, "_filter_time", "u32", filter_time);
}

const char* const checker_types[5] = {"checker/gamepad", "checker/xbox_live", "checker/np/trophy",
                                      "checker/build_key", "checker/platform"};

// The checkers have no fields, so only their type and position are stored.
script_block checker_block(const std::string& type) { return {type, {}}; }

script_block collision_trigger_block(bool active, u32 group)
{
    return {"triggers/collision", [active, group](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_u32(0, "collisions_group", "u32", group);
            }};
}

script_block ameba_die_trigger_block(bool active, bool player)
{
    return {"triggers/ameba_die", [active, player](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_bool(0, "player", "bool", player);
            }};
}

script_block lamp_die_trigger_block(bool active, u8 type_mask)
{
    return {"triggers/lamp_die", [active, type_mask](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_u8(0, "type_mask", "u8", type_mask);
            }};
}

script_block web_burn_trigger_block(bool active, bool player)
{
    return {"triggers/web_burn", [active, player](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_bool(0, "player", "bool", player);
            }};
}

// Returns sample blocks of many types, with the values they have when newly made. The vector is
// built anew on each call, and its order matters only to callers that use the index. An argument
// of {} stands for the default values of that settings struct.
std::vector<script_block> default_blocks()
{
    // The samples use 0xFFFF where an entity link or zone link refers to nothing.
    constexpr u16 no_link = 0xFFFF;
    // The samples pass -1 as the zone triggers' reaction count. The field is signed all the way to
    // w_s32, so the -1 is stored as it is.
    constexpr s32 unlimited = -1;
    constexpr u8 any_friend = 6, any_team = 0, no_zone_type = 0;
    return {
        view_distance_block(250.0f, 500),
        portal_throughput_block("", 1.0f, 1.0f, true),
        stop_music_block(500),
        show_death_menu_block("general_hint", 10),
        hit_trigger_block({}),
        die_trigger_block(true, true, false),
        collision_trigger_block(true, 65535),
        ameba_die_trigger_block(true, true),
        lamp_die_trigger_block(true, 3),
        web_burn_trigger_block(true, true),
        use_trigger_block({}),
        use_bomb_trigger_block({}),
        {"triggers/on use",
         [](u_archive& out) {
             // This block type has no function of its own, so its two fields are written in place
             // with fixed values. A caller that needs other values has to build the block itself.
             out.w_bool(0, "active", "bool", true);
             out.w_bool(0, "player", "bool", true);
         }},
        zone_filter_block("triggers/player", true, unlimited, no_link),
        zone_filter_block("triggers/generic-no-player", true, unlimited, no_link),
        zone_filter_block("triggers/npc", true, unlimited, no_link),
        any_player_block(true, unlimited, no_link, any_friend, any_team),
        object_zone_block(true, unlimited, no_link, no_link),
        player_npc_special_block(true, unlimited, no_zone_type),
        any_player_special_block(true, unlimited, no_zone_type, any_friend, any_team),
        // The basic entity references and the core's trigger bases.
        {"entities/entity self", [](u_archive&) {}},
        {"entities/entity parent", [](u_archive&) {}},
        player_block("entities/entity player", 0),
        player_block("entities/entity player self", 0),
        player_block("entities/entity self not player", 0),
        entity_ref_block(no_link),
        entity_ref_block(no_link, true),
        labeled_block(""),
        zone_trigger_block(true, unlimited, no_link),
        anim_event_block(true, no_link, ""),
        camera_track_block(true, ""),
        signal_trigger_block(true, ""),
        trigger_block("triggers/start_script", true),
        trigger_block("triggers/stop_script", true),
        after_cloned_block(true, ""),
        trigger_block("triggers/attach-detach", true),
        // Motion, attachment and the kill zone.
        trigger_block("triggers/zone kill", true),
        play_motion_block({}),
        play_motion_block({}, "actions/play animation"),
        play_motion_ex_block({}, {}),
        detach_all_block(false),
        hud_attach_block("", {0, 0, 0}),
        // The team zone triggers.
        ctf_block(true, unlimited, no_link, 0xFFFFFFFF),
        hq_block(true, unlimited, no_link, 0),
        // The cover evaluators.
        nearest_evaluator_block(0),
        cover_evaluator_block("dirrandom"),
        near_enemy_evaluator_block("near enemy", {}),
        near_enemy_evaluator_block("near player", {}),
        cover_evaluator_block("hide"),
        cover_evaluator_block("escape"),
        cover_evaluator_block("random"),
        mp_evaluator_block("mp/near", {}),
        mp_evaluator_block("mp/far", {}),
        mp_evaluator_block("mp/dm", {}),
        mp_evaluator_block("mp/equidistant", {}),
    };
}

script_block interest_trigger_block(const interest_trigger_settings& settings)
{
    return {"triggers/interest", [settings](u_archive& out) {
                out.w_bool(0, "active", "bool", settings.active);
                out.w_entity_link(0, "entity", "entity_link", settings.entity);
                out.w_entity_link(0, "interest", "entity_link", settings.interest);
                out.w_str(0, "bone", "locator_str", str_shared(settings.bone.c_str()));
                out.w_fp32(0, "distance", "fp32", settings.distance);
                out.w_fp32(0, "fov", "fp32", settings.fov);
                out.w_u32(0, "time", "u32", settings.time);
                out.w_bool(0, "reload", "bool", settings.reload);
            }};
}

script_block health_threshold_block(bool second, bool active, float threshold, float step, bool positive)
{
    // The two threshold blocks differ by type name alone. The lambda does not capture the flag,
    // because the fields are the same for both.
    const char* type = second ? "triggers/entity/health threshold2" : "triggers/entity/health threshold";
    return {type, [active, threshold, step, positive](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_fp32(0, "threshold", "fp32", threshold);
                out.w_fp32(0, "threshold_step", "fp32", step);
                out.w_bool(0, "positive", "bool", positive);
            }};
}

script_block velocity_trigger_block(bool active, u16 entity, float velocity)
{
    return {"triggers/velocity", [active, entity, velocity](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_entity_link(0, "entity", "entity_link", entity);
                out.w_fp32(0, "velocity", "fp32", velocity);
            }};
}

script_block move_trigger_block(float range)
{
    // This record has no "active" field, so it cannot be made from trigger_block and a field added
    // after it.
    return {"triggers/entity/move", [range](u_archive& out) { out.w_fp32(0, "range", "fp32", range); }};
}

namespace {

// Stores the list in one of two widths under the same key: 32-bit entries if wide is set, single
// bytes otherwise. This is the normal path of the use triggers, where the stored number comes from
// the list itself.
void write_class_list(u_archive& out, const std::vector<u32>& classes, bool wide)
{
    if (wide) {
        u_vector<u32> values;
        for (const u32 each : classes)
            (void)values.push_back(each);
        out.w_u32_array(0, "mp_classes", "u32_array", values);
        return;
    }
    // Each class is narrowed to a byte here, so the narrow form suits class numbers from 0 to 255.
    // Larger ones need the wide form.
    std::vector<u8> bytes(classes.begin(), classes.end());
    out.w_u8_array(0, "mp_classes", "u8_array", bytes.data(), u32(bytes.size()));
}

// The use trigger's record; the bomb variant stores no team or reloading
// flag.
void write_use_record(u_archive& out, const use_trigger_settings& settings, bool with_team)
{
    out.w_bool(0, "active", "bool", settings.active);
    out.w_bool(0, "player", "bool", settings.player);
    out.w_fp32(0, "usage_distance", "fp32", settings.usage_distance);
    out.w_str(0, "use_action", "stringz", str_shared(settings.use_action.c_str()));
    out.w_vec2f(0, "use_offset", "vec2f", settings.use_offset);
    out.w_fp32(0, "blink_distance", "fp32", settings.blink_distance);
    out.w_bool8_bits(0, "flags8", "bool8", settings.flags8);
    // The two fields sit between the flags and the class list, so leaving them out for the bomb
    // trigger moves its class list directly behind "flags8".
    if (with_team) {
        out.w_u8(0, "user_team", "u8", settings.user_team);
        out.w_bool(0, "in_reloading", "bool", settings.in_reloading);
    }
    // Without an explicit count the list is stored as a proper array and the record is complete.
    // The code below runs only when the caller has asked for a particular count.
    if (!settings.class_count) {
        write_class_list(out, settings.mp_classes, settings.wide_classes);
        return;
    }
    // By hand: the stored count differs from the list.
    const u32 count = *settings.class_count;
    // The widths go in opposite directions: the wide list has a 16-bit count and 32-bit entries,
    // the narrow one a 32-bit count and 8-bit entries. With class_count 5 and two classes in the
    // list, the record says 5 but holds two entries.
    if (settings.wide_classes) {
        out.w_u16(0, "mp_classes", "u16", u16(count));
        for (const u32 each : settings.mp_classes)
            out.w_u32(0, "mp_class", "u32", each);
    } else {
        out.w_u32(0, "mp_classes", "u32", count);
        for (const u32 each : settings.mp_classes)
            out.w_u8(0, "mp_class", "u8", u8(each));
    }
}

} // namespace

script_block use_trigger_block(const use_trigger_settings& settings)
{
    return {"triggers/use", [settings](u_archive& out) { write_use_record(out, settings, true); }};
}

script_block use_bomb_trigger_block(const use_trigger_settings& settings)
{
    return {"triggers/use_bomb", [settings](u_archive& out) { write_use_record(out, settings, false); }};
}

void write_use_trigger_state(u_archive& out, u8 state, bool allow_end, u8 flags)
{
    // The common trigger state is written with its flags0 as 0. The flags argument goes into the
    // use trigger's own "flags" field at the end, not into that byte.
    write_trigger_state(out, state, 0);
    out.w_bool(0, "allow_end", "bool", allow_end);
    out.w_bool8_bits(0, "flags", "bool8", flags);
}

script_block zone_trigger_block(bool active, s32 reaction_count, u16 zone_link)
{
    // The generic zone trigger is a zone filter block with a fixed type, so its fields change
    // together with those of the other zone triggers.
    return zone_filter_block("triggers/generic", active, reaction_count, zone_link);
}

// Differs from the ordinary zone settings in its third field: a zone type in one byte instead of a
// link to a zone entity. The two special blocks share it, and one of them adds the player filter.
void write_special_zone_settings(u_archive& out, bool active, s32 reaction_count, u8 zone_type)
{
    out.w_bool(0, "active", "bool", active);
    out.w_s32(0, "reaction_count", "s32", reaction_count);
    out.w_u8(0, "zone_type", "u8", zone_type);
}

// The common trigger state with the signed count behind it. The flag and headquarters states both
// build on this, so their own fields start after "count".
void write_zone_trigger_state(u_archive& out, u8 state, u8 flags0, s32 count)
{
    write_trigger_state(out, state, flags0);
    out.w_s32(0, "count", "s32", count);
}

namespace {

// The common head of the zone trigger blocks that name a zone entity. Their own fields, such as
// the player filter, the object or the property id, follow it.
void write_zone_settings(u_archive& out, bool active, s32 reaction_count, u16 zone_link)
{
    out.w_bool(0, "active", "bool", active);
    out.w_s32(0, "reaction_count", "s32", reaction_count);
    out.w_entity_link(0, "zone_link", "entity_link", zone_link);
}

// The two keys start with an underscore, unlike the zone fields before them. Both any-player
// blocks end with this pair, so the filter is stored the same way in each.
void write_player_filter(u_archive& out, u8 friend_type, u8 team)
{
    out.w_u8(0, "_friend", "u8", friend_type);
    out.w_u8(0, "_team", "u8", team);
}

} // namespace

script_block zone_filter_block(const std::string& type, bool active, s32 reaction_count, u16 zone_link)
{
    return {type, [=](u_archive& out) { write_zone_settings(out, active, reaction_count, zone_link); }};
}

script_block any_player_block(bool active, s32 reaction_count, u16 zone_link, u8 friend_type, u8 team)
{
    return {"triggers/any player", [=](u_archive& out) {
                write_zone_settings(out, active, reaction_count, zone_link);
                write_player_filter(out, friend_type, team);
            }};
}

script_block object_zone_block(bool active, s32 reaction_count, u16 zone_link, u16 object)
{
    // Two links stand in this record, first the zone and then the object. Both are u16 parameters
    // next to each other, so swapped arguments would compile and store the wrong entities.
    return {"triggers/object", [=](u_archive& out) {
                write_zone_settings(out, active, reaction_count, zone_link);
                out.w_entity_link(0, "object", "entity_link", object);
            }};
}

script_block player_npc_special_block(bool active, s32 reaction_count, u8 zone_type)
{
    return {"triggers/player_special",
            [=](u_archive& out) { write_special_zone_settings(out, active, reaction_count, zone_type); }};
}

script_block any_player_special_block(bool active, s32 reaction_count, u8 zone_type, u8 friend_type, u8 team)
{
    return {"triggers/any_player_special", [=](u_archive& out) {
                write_special_zone_settings(out, active, reaction_count, zone_type);
                write_player_filter(out, friend_type, team);
            }};
}

script_block ctf_block(bool active, s32 reaction_count, u16 zone_link, u32 prop_id)
{
    return {"triggers/ctf", [=](u_archive& out) {
                write_zone_settings(out, active, reaction_count, zone_link);
                out.w_u32(0, "prop_id", "u32", prop_id);
            }};
}

script_block hq_block(bool active, s32 reaction_count, u16 zone_link, u8 filters)
{
    return {"triggers/hq", [=](u_archive& out) {
                write_zone_settings(out, active, reaction_count, zone_link);
                out.w_u8(0, "_filters", "u8", filters);
            }};
}

void write_ctf_state(u_archive& out, u8 trigger_state, u8 flags0, s32 count, const ctf_state& state)
{
    write_zone_trigger_state(out, trigger_state, flags0, count);
    out.w_bool(0, "_allow", "bool", state.allow);
    out.w_u8(0, "_state", "u8", state.state);
    out.w_u8(0, "_flag", "u8", state.flag);
    out.w_u8(0, "_flago", "u8", state.flag_owner);
    out.w_u8(0, "_npfirst", "u8", state.red);
    // The green count's key is "_npsecnd" here but "_npsecond" in the headquarters state. The
    // spellings are part of the two records, so the calls cannot be merged into one helper with a
    // single key.
    out.w_u8(0, "_npsecnd", "u8", state.green);
}

void write_hq_state(u_archive& out, u8 trigger_state, u8 flags0, s32 count, const hq_state& state)
{
    write_zone_trigger_state(out, trigger_state, flags0, count);
    out.w_u8(0, "_state", "u8", state.state);
    out.w_u8(0, "_npfirst", "u8", state.red);
    out.w_u8(0, "_npsecond", "u8", state.green);
    // The holder goes out as "_hqt" and the filter counter as "_nfilters". The latter is state,
    // apart from the "_filters" byte in the block's settings.
    out.w_u8(0, "_hqt", "u8", state.holder);
    out.w_u8(0, "_nfilters", "u8", state.filter_counter);
}

script_block delay_hud_block(const delay_hud_settings& settings)
{
    return {"logic/delay hud", [settings](u_archive& out) {
                // The common delay fields come first, so the minimum, the maximum and the packed
                // flags are stored as in the plain delay block.
                write_delay_settings(out, settings.base);
                out.w_u32(0, "delta", "u32", settings.delta);
                out.w_u32(0, "priority", "u32", settings.priority);
                out.w_vec2f(0, "font_position", "vec2f", {settings.font_position[0], settings.font_position[1]});
                out.w_fp32(0, "font_size", "fp32", settings.font_size);
                // Points into the settings copy that the lambda owns, so it stays valid for the
                // whole write.
                const float* color = settings.font_color;
                out.w_color_vec4f(0, "font_color", "color, vec4f", {color[0], color[1], color[2], color[3]});
                out.w_u8(0, "team_vis", "u8", settings.team_vis);
                out.w_bool(0, "show_minutes", "bool", settings.show_minutes);
                out.w_bool(0, "respawn_time", "bool", settings.respawn_time);
                out.w_bool(0, "timer_locked", "bool", settings.timer_locked);
                out.w_bool(0, "buy_respawn", "bool", settings.buy_respawn);
                out.w_u32(0, "cost_respawn", "u32", settings.cost_respawn);
                out.w_fp32(0, "buy_time", "fp32", settings.buy_time);
                out.w_u8(0, "buy_coeff", "u8", settings.buy_coeff);
                out.w_fp32(0, "buy_cost_coeff", "fp32", settings.buy_cost_coeff);
                out.w_bool(0, "ctf_logic", "bool", settings.ctf_logic);
            }};
}

script_block delay_hq_ex_block(const delay_hq_ex_settings& settings)
{
    return {"logic/delay hq ex", [settings](u_archive& out) {
                // The base holds the complete high-quality settings, which in turn start with the
                // common delay fields, so three layers are stored one after the other.
                write_delay_hq_settings(out, settings.base);
                const u32 stored = u32(settings.times.size());
                // Both counts default to the number of times in the list, and either can be
                // overridden alone. With three times and no overrides the record reads old_count
                // 3, time_0 to time_2, count 3. With old_count set to 5 it still holds three
                // times, because the loop runs by the list.
                out.w_u32(0, "old_count", "u32", settings.old_count.value_or(stored));
                for (u32 i = 0; i < stored; ++i)
                    out.w_u32(0, ("time_" + std::to_string(i)).c_str(), "u32", settings.times[i]);
                out.w_u32(0, "count", "u32", settings.count.value_or(stored));
                out.w_bool(0, "out2timer", "bool", settings.out2timer);
                out.w_u32(0, "delta", "u32", settings.delta);
                out.w_u8(0, "team", "u8", settings.team);
            }};
}

// Writes one flag per entry and no count, so the number of flags has to follow from something
// stored elsewhere. An empty list writes nothing.
void write_delay_hq_ex_done(u_archive& out, const std::vector<bool>& done)
{
    for (u32 i = 0; i < done.size(); ++i)
        out.w_bool(0, ("done_" + std::to_string(i)).c_str(), "bool", done[i]);
}

// The name is given without folder or extension: "intro" becomes content\scripts\intro.bin before
// the id is taken. The backslashes are part of the text that is turned into the id, so forward
// slashes would be a different text.
u32 script_chunk_id(const std::string& name)
{
    return config_chunk_id("content\\scripts\\" + name + ".bin");
}

bytes shared_script(const script_graph& graph, u8 options)
{
    // The whole graph goes inside one "script" section, and the finished archive comes back as
    // bytes. The lambda refers to the caller's graph without copying it, unlike the block lambdas,
    // because it is used only during this call. The section handle is a temporary that lasts until
    // the graph has been written.
    return archive_bytes(options, [&](u_archive& out) { write_script_graph(*out.do_w_section(0, "script", "section"), graph); });
}

// ---- cover, orientation, world and network triggers ----

script_block orientation_block(float fwd, float bwd, float lft, float rgt)
{
    return {"triggers/entity/orientation", [fwd, bwd, lft, rgt](u_archive& out) {
                // The four angles go through w_angle, not w_fp32, though their label also names
                // fp32. This record has no "active" field.
                out.w_angle(0, "fwd_ang", "angle, fp32", fwd);
                out.w_angle(0, "bwd_ang", "angle, fp32", bwd);
                out.w_angle(0, "lft_ang", "angle, fp32", lft);
                out.w_angle(0, "rgt_ang", "angle, fp32", rgt);
            }};
}

script_block camera_track_block(bool active, const std::string& event)
{
    return {"triggers/camera-track event", [active, event](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_str(0, "event", "stringz", str_shared(event.c_str()));
            }};
}

script_block signal_trigger_block(bool active, const std::string& signal)
{
    return {"triggers/engine/signal", [active, signal](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                // The signal's name is labelled "choose" here, while signal_action_block labels
                // its signal "stringz". The label belongs to each record and should not be
                // unified.
                out.w_str(0, "signal", "choose", str_shared(signal.c_str()));
            }};
}

script_block after_cloned_block(bool active, const std::string& tag)
{
    return {"triggers/aftercloned", [active, tag](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_str(0, "tag", "stringz", str_shared(tag.c_str()));
            }};
}

script_block win_game_block(u8 team)
{
    return {"triggers/net/log_win_game", [team](u_archive& out) { out.w_u8(0, "team", "u8", team); }};
}

// Uses the same size field and numbered keys as the clone state, but starts with the common
// trigger state and ends with the current entity as a link. Changing the shared keys in one
// function does not change the other.
void write_take_cover_state(u_archive& out, u8 state, const std::vector<u16>& cached, u16 current)
{
    write_trigger_state(out, state, 0);
    out.w_u32(0, "_old_result_size", "u32", u32(cached.size()));
    char name[32];
    for (u32 i = 0; i < u32(cached.size()); ++i) {
        // The longest name is "_old_result_" with ten digits and the ending zero, 23 characters,
        // so the buffer of 32 holds it for any u32 index.
        std::snprintf(name, sizeof(name), "_old_result_%u", i);
        out.w_entity_link(0, name, "entity_link", cached[i]);
    }
    out.w_entity_link(0, "_cur", "entity_link", current);
}

script_block force_field_action_block(const force_field_record& record)
{
    // The fields are left to write_force_field_record, so the action stores the same layout as
    // other users of that function. The lambda keeps its own copy of the record.
    return {"actions/force_field", [record](u_archive& out) { write_force_field_record(out, record); }};
}

} // namespace vfx
