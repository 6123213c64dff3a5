/*
 * Turns loading screen records into archive bytes: the shared loader data, one map's screen, and
 * the table of screen heads. Each public writer opens an archive through archive_bytes and passes
 * it, or sections and array rows opened from it, down to small helpers that write one record each.
 * The demo builders at the end fill such records, and add_demo_loading_screen runs them through
 * the writers and stores the results as chunks of a configuration file. Keys go out in the order
 * of the statements, so moving a line changes the output.
 */
#include "game_data/loading_screen_writers.h"

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"
#include "level/level_writer.h"

namespace vfx {

namespace {

// The caller chooses `kind`, so one helper serves plain strings, sounds, textures and text keys.
// The text passes through c_str(), so it ends at the first zero character; an empty string still
// writes its key.
void write_string(u_archive& out, const char* name, const char* kind, const std::string& text)
{
    out.w_str(0, name, kind, str_shared(text.c_str()));
}

// Shared by the loading screen's labels and, through write_text_label, by the save and load
// labels, so a key added here appears in all of them.
void write_label_def(u_archive& out, const label_def_record& label)
{
    out.w_vec4f(0, "rect", "vec4f", label.rect);
    out.w_fp32(0, "size", "fp32", label.size);
    out.w_color_vec4f(0, "color", "color, vec4f", label.color);
    out.w_u8(0, "h_align", "u8", label.h_align);
}

void write_typewriter(u_archive& out, const typewriter_record& typewriter)
{
    write_string(out, "main_loop", "sound", typewriter.main_loop);
    write_string(out, "final_sound", "sound", typewriter.final_sound);
    out.w_fp32(0, "volume", "fp32", typewriter.volume);
    out.w_fp32(0, "size", "fp32", typewriter.size);
    out.w_fp32(0, "hint_size", "fp32", typewriter.hint_size);
    out.w_color_vec4f(0, "color", "color, vec4f", typewriter.color);
    out.w_u32(0, "line_spacing", "u32", typewriter.line_spacing);
    out.w_u32(0, "click_time", "u32", typewriter.click_time);
    out.w_fp32(0, "random_div", "fp32", typewriter.random_div);
    out.w_u32(0, "hints_time", "u32", typewriter.hints_time);
}

void write_loading_screen(u_archive& screen, const loader_data_record& record)
{
    // The section's pointer is a temporary that lives to the end of the statement, so the label is
    // fully written before the pointer is released.
    write_label_def(*screen.do_w_section(0, "loading_label", "section"), record.loading_label);
    write_label_def(*screen.do_w_section(0, "press_any_key_label", "section"), record.press_any_key_label);
    write_label_def(*screen.do_w_section(0, "skip_video_defs", "section"), record.skip_video_defs);
    {
        // The braces release the hint section before "typewriter" is opened.
        auto hints = screen.do_w_section(0, "quick_load_hint", "section");
        write_string(*hints, "prefix", "stringz", record.hint_prefix);
        hints->w_u16(0, "count", "u16", record.hint_count);
    }
    write_typewriter(*screen.do_w_section(0, "typewriter", "section"), record.typewriter);
    // This is the screen's own final sound, next to the sections; the typewriter has a separate
    // key of the same name inside its section.
    write_string(screen, "final_sound", "sound", record.final_sound);
}

void write_text_label(u_archive& out, const label_def_record& label, const std::string& text)
{
    write_label_def(out, label);
    write_string(out, "text_key", "choose", text);
}

// Used both for the start of a screen's own file and for a row of the "loader" table. A change
// here alters both outputs together.
void write_head(u_archive& out, const screen_head_record& head)
{
    out.w_u8(0, "mp_mode", "u8", head.mp_mode);
    write_string(out, "map_name", "stringz", head.map_name);
    write_string(out, "name", "stringz", head.name);
    write_string(out, "caption", "choose", head.caption);
    out.w_u8(0, "max_players", "u8", head.max_players);
    out.w_u8(0, "opt_players", "u8", head.opt_players);
    out.w_bool(0, "press_any_key", "bool", head.press_any_key);
}

// Not interchangeable with write_label_def: this record names its size "font_size", holds its own
// text, and has line spacing and a fade instead of an alignment.
void write_screen_label(u_archive& out, const screen_label_record& label)
{
    out.w_fp32(0, "font_size", "fp32", label.font_size);
    out.w_u32(0, "line_spacing", "u32", label.line_spacing);
    out.w_color_vec4f(0, "color", "color, vec4f", label.color);
    write_string(out, "text", "choose", label.text);
    out.w_vec4f(0, "rect", "vec4f", label.rect);
    out.w_bool(0, "fade_in", "bool", label.fade_in);
}

} // namespace

bytes loader_data_file(const loader_data_record& record, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        // Leaving the section out drops the whole of "loading_screen", while "loadsave_game_label"
        // is written either way.
        if (!record.without_loading_screen)
            write_loading_screen(*out.do_w_section(0, "loading_screen", "section"), record);
        // Held in a variable because both labels below are opened inside this one section.
        auto labels = out.do_w_section(0, "loadsave_game_label", "section");
        write_text_label(*labels->do_w_section(0, "loading_label", "section"), record.loadsave_label,
                         record.loadsave_text);
        write_text_label(*labels->do_w_section(0, "save_complete_label", "section"), record.save_complete_label,
                         record.save_complete_text);
    });
}

bytes screen_description(const screen_record& record, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        write_head(out, record.head);
        out.w_u32(0, "fade_time", "u32", record.fade_time);
        write_string(out, "music", "sound", record.music);
        out.w_u32(0, "music_falloff", "u32", record.music_falloff);
        out.w_fp32(0, "music_volume", "fp32", record.music_volume);
        write_string(out, "voice", "sound", record.voice);
        out.w_u32(0, "voice_delay", "u32", record.voice_delay);
        out.w_u32(0, "voice_falloff", "u32", record.voice_falloff);
        out.w_fp32(0, "voice_volume", "fp32", record.voice_volume);
        write_string(out, "text", "choose", record.text);
        write_string(out, "title", "choose", record.title);
        out.w_u32(0, "text_delay", "u32", record.text_delay);
        out.w_vec4f(0, "text_rect", "vec4f", record.text_rect);
        out.w_fp32(0, "title_indent", "fp32", record.title_indent);
        write_string(out, "progress_map", "texture, str_shared", record.progress_map);
        out.w_u32(0, "progress_duration", "u32", record.progress_duration);
        {
            // The number of rows is given before any row is written, so the loop must call next()
            // exactly once for each label. The braces release the array before the keys that
            // follow it. With no labels the array is still written, with a count of 0.
            auto rows = out.w_array(0, "labels", "rec_%04d", u32(record.labels.size()));
            for (const screen_label_record& label : record.labels)
                write_screen_label(**rows->next(), label);
        }
        // The array writer is given a vector of str_shared, so the names are converted into a
        // temporary list first, in the same order.
        u_vector16<str_shared> textures;
        for (const std::string& name : record.textures)
            (void)textures.push_back(str_shared(name.c_str()));
        out.do_w_str_array(0, "textures", "str_array16", textures);
        write_string(out, "picture", "texture, str_shared", record.picture);
        write_string(out, "particles_name", "particles, str_shared", record.particles);
    });
}

bytes maploader_datas_table(const std::vector<screen_head_record>& heads, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        // As with the labels, the count goes first and each head takes one row, in the order of
        // `heads`.
        auto rows = out.w_array(0, "loader", "rec_%04d", u32(heads.size()));
        for (const screen_head_record& head : heads)
            write_head(**rows->next(), head);
    });
}

loader_data_record demo_loader_data()
{
    loader_data_record record;
    // Values follow the struct's field order: rectangle, size, colour, alignment. The rectangle is
    // a left and top corner, then width and height: 700 + 300 = 1000 stays within the 1024 units
    // of width, and 700 + 40 = 740 within the 768 of height.
    record.loading_label = {{700, 700, 300, 40}, 18, {1, 1, 1, 1}, 2};
    // Centred across the screen: 312 + 400 / 2 = 512, half of 1024. A new width needs a new left
    // edge to stay centred.
    record.press_any_key_label = {{312, 700, 400, 40}, 18, {1, 0.8f, 0.4f, 1}, 1};
    record.skip_video_defs = {{312, 700, 400, 40}, 16, {1, 1, 1, 1}, 1};
    record.hint_prefix = "demo_hint";
    record.hint_count = 2;
    record.loadsave_label = {{20, 20, 300, 30}, 16, {1, 1, 1, 1}, 0};
    record.loadsave_text = "$loading";
    record.save_complete_label = {{20, 20, 300, 30}, 16, {1, 1, 1, 1}, 0};
    record.save_complete_text = "$save_complete";
    return record;
}

screen_record demo_screen_000()
{
    screen_record record;
    record.head.map_name = demo_level_name;
    record.head.name = demo_level_name;
    record.head.caption = "$demo_caption";
    record.head.press_any_key = false;
    record.fade_time = 500;
    record.text_rect = {100, 500, 824, 200};
    // Field order again: font size, line spacing, colour, text, rectangle, fade. demo_screen_yard
    // relies on this label being there.
    record.labels.push_back({18, 4, {1, 1, 1, 1}, "$demo_caption", {100, 80, 824, 40}, true});
    return record;
}

screen_record demo_screen_yard()
{
    // Starts from a full copy, so the fade time, the rectangles and the absent key press follow
    // any change made to the first screen.
    screen_record record = demo_screen_000();
    record.head.map_name = demo_yard_level_name;
    record.head.name = demo_yard_level_name;
    record.head.caption = "$demo_yard_caption";
    // The caption is held twice, in the head and in the label, and both must be replaced. front()
    // needs a non-empty list, which the copied screen provides with its one label.
    record.labels.front().text = "$demo_yard_caption";
    return record;
}

void add_demo_loading_screen(chunk_file& config)
{
    // Both screens are built once and used twice, so the heads in the table match those in the
    // screens' own files.
    const screen_record screens[] = {demo_screen_000(), demo_screen_yard()};
    config.chunk(config_chunk_id("content\\scripts\\loader_data.bin"), loader_data_file(demo_loader_data()));
    config.chunk(config_chunk_id("content\\scripts\\maploader_datas.bin"),
                 maploader_datas_table({screens[0].head, screens[1].head}));
    // Each chunk is named after head.name, not map_name, so the names must differ between screens
    // for their chunk paths to differ.
    for (const screen_record& screen : screens)
        config.chunk(config_chunk_id(std::string("content\\scripts\\") + screen.head.name + ".bin"),
                     screen_description(screen));
}

} // namespace vfx
