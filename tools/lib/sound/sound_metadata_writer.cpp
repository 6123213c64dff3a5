/*
 * Turns a sound_metadata value into the bytes of the sound manager's metadata file, and builds the
 * demo's own set of sounds. sound_metadata_bytes runs write_nodes over a u_archive, which writes
 * the seven top-level nodes in a fixed order and hands records to small per-kind writers.
 * sound_metadata_cuts takes the same path with fewer nodes to find where each node starts.
 * demo_sounds fills the value from the other demo content, with a set of names that keeps one
 * definition per sound name. Masks refer to definitions by position, so the order in which
 * definitions are appended is part of the data.
 */
#include "sound/sound_metadata_writer.h"
#include "sound/sound_file_writer.h"

#include <set>
#include <sstream>

#include "game_data/hud_config_writer.h"
#include "game_data/throwable_writer.h"
#include "graphics/material_writers.h"

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"
#include "sound/defs/source_type.h"

namespace vfx {

namespace {

// Goes through a C string, so a value with a zero character inside ends at that character.
str_shared text(const std::string& value)
{
    return str_shared(value.c_str());
}

void write_preset(u_archive& out, const sound_preset_record& p)
{
    out.w_u8(0, "bus", "u8", p.bus);
    out.w_u8(0, "spl", "u8", p.spl);
    // The table's order is the order of the fields in the file. Each name sits beside its value,
    // so moving a row changes the layout but cannot mislabel a field.
    const std::pair<const char*, float> floats[] = {
        {"base_dist", p.base_dist},           {"lsf_max_distance", p.lsf_max_distance},
        {"lsf_freq", p.lsf_freq},             {"lsf_gain_limit", p.lsf_gain_limit},
        {"lsf_slope", p.lsf_slope},           {"hsf_max_distance", p.hsf_max_distance},
        {"hsf_freq", p.hsf_freq},             {"hsf_gain_limit", p.hsf_gain_limit},
        {"hsf_slope", p.hsf_slope},           {"max_makeup_gain", p.max_makeup_gain},
        {"reverb_level", p.reverb_level},     {"echo_level", p.echo_level},
        {"rolloff_factor", p.rolloff_factor},
    };
    for (const auto& [name, value] : floats)
        out.w_fp32(0, name, "fp32", value);
    out.w_bool(0, "oneshot_ignore", "bool", p.oneshot_ignore);
}

// Adds its four fields to whatever row or section `out` stands for, without a section of its own.
// write_source relies on this to put them either straight into the definition or into a language
// row.
void write_file_record(u_archive& out, const sound_file_record& f)
{
    out.w_u16(0, "rms_peak", "u16", f.rms_peak);
    out.w_u16(0, "rms_begin", "u16", f.rms_begin);
    out.w_u8(0, "num_channels", "u8", f.num_channels);
    out.w_u32(0, "bytes_total", "u32", f.bytes_total);
}

// The fields of a type 0 definition, added to the row that already holds its type and name.
void write_source(u_archive& out, const sound_definition& d)
{
    out.w_bool(0, "localizable", "bool", d.localizable);
    out.w_bool(0, "sub_titles", "bool", d.sub_titles);
    out.w_u8(0, "sub_radius", "u8", d.sub_radius);
    out.w_u8(0, "spl_override", "u8", d.spl_override);
    out.w_fp32(0, "nonpos_volume", "fp32", d.nonpos_volume);
    out.w_bool(0, "nonpos_hdr", "bool", d.nonpos_hdr);
    out.w_bool(0, "using_as_looped", "bool", d.using_as_looped);
    out.w_u32(0, "type_preset", "u32", d.type_preset);
    // The two shapes exclude each other: a plain source carries one file record inline and ignores
    // `langs`, a localizable one carries the array and ignores `file`. The flag itself has gone
    // out above, ahead of the part whose shape it decides.
    if (!d.localizable) {
        write_file_record(out, d.file);
        return;
    }
    // An empty `langs` still writes the array, with a count of zero.
    auto langs = out.w_array(0, "langs", "rec_%04d", u32(d.langs.size()));
    for (const auto& [language, record] : d.langs) {
        u_archive& lang = **langs->next();
        lang.w_str(0, "lang", "stringz", text(language));
        write_file_record(lang, record);
    }
}

// Type and name lead every definition; the type then picks which of the struct's members are
// written. Members that belong to another type are dropped silently, so `voices` set on a bank
// never reaches the file.
void write_definition(u_archive& out, const sound_definition& d)
{
    out.w_u32(0, "type", "u32", d.type);
    out.w_str(0, "name", "stringz", text(d.name));
    switch (d.type) {
    case 0:
        write_source(out, d);
        break;
    case 1: {
        // The row count is announced before the rows, so the loop has to call next() exactly that
        // many times. Taking both from the same vector keeps them equal; skipping an entry inside
        // the loop would break that.
        auto rows = out.w_array(0, "items", "item_%04d", u32(d.bank_items.size()));
        for (const auto& [name, weight] : d.bank_items) {
            u_archive& row = **rows->next();
            row.w_str(0, "handle", "stringz", text(name));
            row.w_fp32(0, "probability", "fp32", weight);
        }
        break;
    }
    case 3: {
        // Uses the same array name and row pattern as a bank, but with other fields in the row;
        // only the type written earlier tells the two apart.
        auto rows = out.w_array(0, "items", "item_%04d", u32(d.voices.size()));
        for (const auto& [name, folder] : d.voices) {
            u_archive& row = **rows->next();
            row.w_str(0, "name", "stringz", text(name));
            row.w_str(0, "folder", "stringz", text(folder));
        }
        break;
    }
    case 4:
        out.w_str(0, "voice_set", "stringz", text(d.voice_set));
        out.w_str(0, "brief_name", "stringz", text(d.brief_name));
        break;
    case 5:
        // Master and slave are given by definition name, not by position as in the masks, so they
        // survive a reordering of the definitions.
        out.w_str(0, "master", "choose", text(d.master));
        out.w_str(0, "slave", "choose", text(d.slave));
        out.w_fp32(0, "slave_volume_factor", "fp32", d.slave_volume_factor);
        break;
    default:
        // A mask has no fields of its own; an unknown kind none the reader
        // could know.
        break;
    }
}

void write_scheme(u_archive& out, const scheme_record& s)
{
    out.w_str(0, "name", "stringz", text(s.name));
    // The items follow the scheme's name as an array that takes only a row pattern, with no array
    // name as in the w_array calls elsewhere.
    auto rows = out.w_array_i(0, "rec_%04d", u32(s.items.size()));
    for (const scheme_item_record& item : s.items) {
        u_archive& row = **rows->next();
        row.w_str(0, "name", "stringz", text(item.name));
        row.w_bool(0, "enabled", "bool", item.enabled);
        row.w_u8(0, "force_out", "u8", item.force_out);
        row.w_str(0, "sound", "choose", text(item.sound));
        row.w_u32(0, "priority", "u32", item.priority);
        row.w_u32(0, "mask", "u32", item.mask);
        row.w_u32(0, "game_type", "u32", item.game_type);
        row.w_fp32(0, "min_start_time", "fp32", item.min_start_time);
        row.w_fp32(0, "max_start_time", "fp32", item.max_start_time);
        row.w_fp32(0, "min_stop_time", "fp32", item.min_stop_time);
        row.w_fp32(0, "max_stop_time", "fp32", item.max_stop_time);
    }
}

void write_reverb(u_archive& out, const reverb_record& r)
{
    // Names and values are matched by index alone: byte_names[i] labels r.bytes[i]. With the
    // record's default values position_left is written as 3 and low_eq_gain as 9. Swapping two
    // names here relabels the values without moving them.
    static const char* const byte_names[12] = {
        "reverb_delay",          "rear_delay",      "position_left",  "position_right",
        "position_matrix_left",  "position_matrix_right", "early_diffusion", "late_diffusion",
        "low_eq_gain",           "low_eq_cutoff",   "high_eq_gain",   "high_eq_cutoff"};
    // Matched by index to r.floats in the same way; by default room_filter_freq is 1, decay_time 6
    // and new_level 14. The lengths 12 and 14 appear here, in the loops below and in
    // reverb_record, and must change together.
    static const char* const float_names[14] = {
        "room_filter_freq", "room_filter_main", "room_filter_hf", "reflections_gain",  "reverb_gain",
        "decay_time",       "density",          "room_size",      "min_distance",      "critical_distance",
        "max_distance",     "min_reverb",       "new_time",       "new_level"};
    out.w_str(0, "name", "stringz", text(r.name));
    out.w_fp32(0, "wet_dry_mix", "fp32", r.wet_dry_mix);
    out.w_u32(0, "reflections_delay", "u32", r.reflections_delay);
    for (u32 i = 0; i < 12; ++i)
        out.w_u8(0, byte_names[i], "u8", r.bytes[i]);
    for (u32 i = 0; i < 14; ++i)
        out.w_fp32(0, float_names[i], "fp32", r.floats[i]);
}

// Writes one half of an echo, listener or source, as head floats, then delays, then tail floats.
// The halves differ in how many head and delay values they have and in the names of their tails,
// hence the parameters. head_count may be at most 6 and delay_count at most 4, the sizes of the
// name tables; `tail` and `tail_names` must both have eight entries, as no count is passed for
// them.
void write_echo_part(u_archive& out, const float* head, u32 head_count, const u16* delays, u32 delay_count,
                     const float* tail, const char* const* tail_names)
{
    static const char* const head_names[] = {"level", "min_distance", "max_distance",
                                             "min_echo", "max_echo", "base_distance"};
    static const char* const delay_names[] = {"delay0", "delay1", "delay2", "delay3"};
    for (u32 i = 0; i < head_count; ++i)
        out.w_fp32(0, head_names[i], "fp32", head[i]);
    for (u32 i = 0; i < delay_count; ++i)
        out.w_u16(0, delay_names[i], "u16", delays[i]);
    for (u32 i = 0; i < 8; ++i)
        out.w_fp32(0, tail_names[i], "fp32", tail[i]);
}

void write_echo(u_archive& out, const echo_record& e)
{
    // The two tails differ only in their second to fourth names, fbc0 to fbc2 here and tap_gain0
    // to tap_gain2 for the source.
    static const char* const listener_tail[] = {"feedback", "fbc0", "fbc1", "fbc2",
                                                "lpf_cutoff", "lpf_q", "hpf_cutoff", "hpf_q"};
    static const char* const source_tail[] = {"feedback", "tap_gain0", "tap_gain1", "tap_gain2",
                                              "lpf_cutoff", "lpf_q", "hpf_cutoff", "hpf_q"};
    out.w_str(0, "name", "stringz", text(e.name));
    if (auto part = out.do_w_section(0, "listener", "section"))
        write_echo_part(*part, e.listener_floats, 6, e.listener_delays, 4, e.listener_tail, listener_tail);
    // The source half passes 5 and 3 where the listener passes 6 and 4, so it has no base_distance
    // and no delay3. The counts must match the array sizes in echo_record.
    if (auto part = out.do_w_section(0, "source", "section"))
        write_echo_part(*part, e.source_floats, 5, e.source_delays, 3, e.source_tail, source_tail);
}

// Used for a scheme's default link, in a section of its own, and for each entry of its links,
// where the fields join the theme names in the same row.
void write_link(u_archive& out, const music_link_record& l)
{
    out.w_u32(0, "source_bar_count", "u32", l.source_bar_count);
    out.w_u32(0, "fade_out_time", "u32", l.fade_out_time);
    out.w_fp32(0, "fade_out_offset", "fp32", l.fade_out_offset);
    out.w_u32(0, "fade_in_time", "u32", l.fade_in_time);
    out.w_fp32(0, "fade_in_offset", "fp32", l.fade_in_offset);
    out.w_u16(0, "fade_out_type", "u16", l.fade_out_type);
    out.w_u16(0, "fade_in_type", "u16", l.fade_in_type);
}

void write_music(u_archive& out, const music_scheme_record& m)
{
    out.w_str(0, "name", "stringz", text(m.name));
    if (auto link = out.do_w_section(0, "default_link_def", "section"))
        write_link(*link, m.default_link);
    {
        auto rows = out.w_array(0, "themes", "rec_%04d", u32(m.themes.size()));
        for (const auto& [name, source] : m.themes) {
            u_archive& row = **rows->next();
            row.w_str(0, "name", "stringz", text(name));
            row.w_str(0, "source", "choose", text(source));
        }
    }
    auto rows = out.w_array(0, "links", "rec_%04d", u32(m.links.size()));
    for (const music_scheme_record::link& link : m.links) {
        u_archive& row = **rows->next();
        // Each side is a single string even though its type tag speaks of an array; it is written
        // as it stands, without splitting.
        row.w_str(0, "source_themes", "choose_array, str_shared", text(link.source_themes));
        row.w_str(0, "target_themes", "choose_array, str_shared", text(link.target_themes));
        write_link(row, link.params);
    }
}

// One top-level array: `write` is called once per record with the row to fill, in vector order.
// The row's position is therefore the record's index, which is what a mask's positions count in
// sound_params.
template <class Record, class Write>
void write_array(u_archive& out, const char* name, const std::vector<Record>& records, Write write)
{
    auto rows = out.w_array(0, name, "rec_%04d", u32(records.size()));
    for (const Record& record : records)
        write(**rows->next(), record);
}

// The first `nodes` top-level nodes.
void write_nodes(u_archive& out, const sound_metadata& meta, u32 nodes)
{
    // Each test compares with the number of nodes that come before it, so nodes = 2 writes the
    // presets and sound_params and stops ahead of sound_masks. An empty vector still writes its
    // node; only the count leaves nodes out.
    if (nodes > 0)
        if (auto section = out.do_w_section(0, "sound_source_type_preset", "section"))
            for (u32 i = 0; i < meta.presets.size() && i < source_type_preset_count; ++i)
                if (auto preset = section->do_w_section(0, source_type_preset_token[i].name, "section"))
                    write_preset(*preset, meta.presets[i]);
    if (nodes > 1)
        write_array(out, "sound_params", meta.definitions, write_definition);
    if (nodes > 2)
        if (auto section = out.do_w_section(0, "sound_masks", "section")) {
            // The masks are not rows of an array but repeated pairs of "mask" and "items" inside
            // one section, so the count has to come first to say how many pairs follow.
            section->w_u32(0, "mask_count", "u32", u32(meta.masks.size()));
            for (const sound_mask_record& mask : meta.masks) {
                section->w_u32(0, "mask", "u32", mask.mask);
                // Copied because the record holds a std::vector while the items are handed to the
                // archive in a u_vector.
                u_vector<u32> items;
                for (u32 item : mask.items)
                    (void)items.push_back(item);
                section->w_u32_array(0, "items", "u32_array", items);
            }
        }
    if (nodes > 3)
        write_array(out, "sound_schemes", meta.schemes, write_scheme);
    if (nodes > 4)
        write_array(out, "sound_effects", meta.reverbs, write_reverb);
    if (nodes > 5)
        write_array(out, "echos", meta.echos, write_echo);
    if (nodes > 6)
        write_array(out, "music_schemes", meta.music_schemes, write_music);
}

// Comes to 7, the length of the list of node names, and with it write_nodes writes everything. A
// new node needs both a name in that list and a further test in write_nodes.
constexpr u32 node_count = sizeof sound_metadata_nodes / sizeof sound_metadata_nodes[0];

} // namespace

sound_definition sound_definition::source(const std::string& name, u32 preset)
{
    sound_definition d;
    d.type = 0;
    d.name = name;
    d.type_preset = preset;
    return d;
}

sound_definition sound_definition::bank(const std::string& name, std::vector<std::pair<std::string, float>> items)
{
    sound_definition d;
    d.type = 1;
    d.name = name;
    d.bank_items = std::move(items);
    return d;
}

// Makes only the definition, which has no fields beyond type and name. The sounds it chooses from
// go into sound_metadata::masks, under this definition's position.
sound_definition sound_definition::mask(const std::string& name)
{
    sound_definition d;
    d.type = 2;
    d.name = name;
    return d;
}

sound_definition sound_definition::looped(const std::string& name, u32 frames, u32 preset, u8 channels)
{
    // Starts from source(), so type, name and preset are set there and only the loop's own fields
    // change here.
    sound_definition d = source(name, preset);
    d.using_as_looped = true;
    d.file.num_channels = channels;
    d.file.bytes_total = frames * channels * 4;
    return d;
}

sound_definition sound_definition::subtitled(const std::string& name, u8 radius, u32 preset)
{
    sound_definition d = source(name, preset);
    d.sub_titles = true;
    d.sub_radius = radius;
    return d;
}

sound_metadata sound_metadata::with_presets()
{
    sound_metadata meta;
    meta.presets.resize(source_type_preset_count);
    return meta;
}

// `options` goes to the archive unchanged and selects its form, such as archive_def::debug_info;
// the nodes and their order are the same for any value.
bytes sound_metadata_bytes(const sound_metadata& meta, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_nodes(out, meta, node_count); });
}

// Returns seven prefixes of the whole file. Entry n is as long as a file written with only the
// first n nodes, so entry 0 ends before sound_source_type_preset and entry 2 before sound_masks.
std::vector<bytes> sound_metadata_cuts(const sound_metadata& meta, u8 options)
{
    const bytes whole = sound_metadata_bytes(meta, options);
    std::vector<bytes> cuts;
    for (u32 nodes = 0; nodes < node_count; ++nodes) {
        // Written only to measure its length; the bytes of the cut are copied from `whole`.
        const bytes before = archive_bytes(options, [&](u_archive& out) { write_nodes(out, meta, nodes); });
        // The smaller length keeps the copied range inside `whole`.
        const size_t length = before.size() < whole.size() ? before.size() : whole.size();
        cuts.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(length));
    }
    return cuts;
}

} // namespace vfx

namespace vfx {

namespace {

// Presets of the demo's kinds of sound (their indices in the preset list).
constexpr u32 preset_hit_medium = 8, preset_hit_small = 9, preset_steps = 19, preset_hit_bullet = 32, preset_ambient = 0,
              preset_gunshot = 11;
// The effects bus.
constexpr u8 effects_bus = 2;

// Appends a source unless the name is empty or already in `named`. The first caller wins: a sound
// used by a material pair and later by a bullet keeps the pair's preset 9 and does not get 32.
void add_source(sound_metadata& meta, std::set<std::string>& named, const std::string& name, u32 preset)
{
    if (!name.empty() && named.insert(name).second) {
        meta.definitions.push_back(sound_definition::source(name, preset));
        // The file record is derived from the demo wave of the same name, so the metadata
        // describes the audio that goes with it.
        meta.definitions.back().file = sound_file_record_of(demo_sound_wave(name));
    }
}

// `name` becomes a chooser (`bank` false) or an equal-weight bank of
// `count` sources named "<name>_<n>", n from 1.
void add_variants(sound_metadata& meta, std::set<std::string>& named, const std::string& name, u32 count,
                  u32 preset, bool bank)
{
    // The name may already stand as a plain source, which must give way to the bank or chooser.
    // `named` admits a name once, so there is at most one match. Erasing moves the later
    // definitions down by one and leaves positions in meta.masks as they were; demo_sounds records
    // its only mask in its last add_variants call, so no stored position is affected.
    if (!named.insert(name).second)
        for (u32 i = 0; i < meta.definitions.size(); ++i)
            if (meta.definitions[i].name == name)
                meta.definitions.erase(meta.definitions.begin() + i);
    std::vector<std::pair<std::string, float>> items;
    for (u32 n = 1; n <= count; ++n)
        items.push_back({name + "_" + std::to_string(n), 1.0f});
    meta.definitions.push_back(bank ? sound_definition::bank(name, items) : sound_definition::mask(name));
    // Taken right after the push, so it is the position of the new definition. With the chooser at
    // position 40, four new variants get 41 to 44.
    sound_mask_record chooser{u32(meta.definitions.size() - 1), {}};
    for (const auto& item : items) {
        // The position is read before add_source appends, and is right for a variant name that is
        // new to `named`.
        chooser.items.push_back(u32(meta.definitions.size()));
        add_source(meta, named, item.first, preset);
    }
    // A bank already names its sources in its own items, so only a chooser needs an entry in the
    // masks.
    if (!bank)
        meta.masks.push_back(chooser);
}

} // namespace

sound_metadata demo_sounds()
{
    // All presets must exist before the lines below index into them.
    sound_metadata meta = sound_metadata::with_presets();
    // A step is heard some 25 dB below a shot, both on the effects bus.
    meta.presets[preset_steps].bus = effects_bus;
    meta.presets[preset_steps].spl = 90;
    meta.presets[preset_gunshot].bus = effects_bus;
    meta.presets[preset_gunshot].spl = 115;
    meta.presets[preset_hit_bullet].spl = 110;
    std::set<std::string> named;
    const material_library materials = demo_material_library();
    for (const auto& pair : materials.pairs)
        add_source(meta, named, pair.effect.sound, preset_hit_small);
    for (const auto& collection : materials.bullets)
        for (const auto& bullet : collection.descs) {
            add_source(meta, named, bullet.effect.sound, preset_hit_bullet);
            add_source(meta, named, bullet.back_effect.sound, preset_hit_bullet);
        }
    for (const auto& collection : materials.melees)
        for (const auto& melee : collection.descs)
            add_source(meta, named, melee.effect.sound, preset_hit_medium);
    for (const auto& collection : materials.steps)
        for (const auto& step : collection.descs)
            for (const effect_record& effect : step.effects)
                add_source(meta, named, effect.sound, preset_steps);
    // The bullets' whine as they fly by, and the HUD's hit sounds.
    std::stringstream whines(bullet_manager_record().whine_sounds);
    // Splits the comma-separated list. An empty piece is dropped by add_source; spaces around a
    // comma would stay part of the name.
    for (std::string whine; std::getline(whines, whine, ',');)
        add_source(meta, named, whine, preset_hit_bullet);
    for (const hud_sound_entry& entry : demo_hud_config().sounds)
        for (const std::string& variant : entry.variants)
            add_source(meta, named, variant, 0);
    // The rifle's shot draws from a bank of three, the steps on concrete
    // from a chooser of four.
    add_variants(meta, named, demo_rifle_shot_sound, 3, preset_gunshot, true);
    // Has to follow the loops over the materials, so that a plain source they added under this
    // name is replaced and not kept beside the chooser.
    add_variants(meta, named, "step\\concrete", 4, preset_steps, false);
    add_source(meta, named, demo_tone_sound, preset_ambient);
    add_source(meta, named, demo_device_dress_sound, preset_hit_small);
    // The hall's ambience plays as a loop.
    add_source(meta, named, demo_hall_ambience, preset_ambient);
    // Must directly follow the call that appends the hall's source, because back() is simply the
    // last definition.
    meta.definitions.back().using_as_looped = true;
    return meta;
}

} // namespace vfx
