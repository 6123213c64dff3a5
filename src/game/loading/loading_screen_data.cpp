/*
 * Reads and writes the loading screen's descriptions and converts their rectangles and colours
 * between the archive's form and the form held in memory. Each load reads its fields by key, and
 * its save writes them back under the same keys, so a renamed field has to change in both. What is
 * derived from the fields (normalised rectangles, laid-out label heights, textures, the shader) is
 * worked out during load, after the fields it depends on. Base parts are read and written first
 * through explicitly qualified calls. Missing sections and unusable values are logged and replaced
 * by a fallback, and reading goes on.
 */
#include "game/loading/loading_screen_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "sound/sound_fields.h"
#include "uRender/front/font.h"

namespace {

// Normalised y runs from -1 at the top to 1 at the bottom: screen_to_design turns y = 1 into the
// full design height.
constexpr float screen_bottom = 1;
constexpr u32 max_labels = 65535;

// Only the height changes and the top edge stays put: y = 0.9 with h = 0.3 ends at 1.2, so h
// becomes 0.1.
void clip_at_bottom(_vec4<float>& rect)
{
    if (rect.y + rect.w > screen_bottom)
        rect.w = screen_bottom - rect.y;
}

// The section `name` of `archive` read by `load`; a missing one keeps the
// fields it would have set.
template <class Load>
void read_loader_section(u_archive& archive, const char* name, Load load)
{
    // The pointer holds the section open while `load` runs, so `load` must not keep the reference
    // it is given.
    u_archive_ptr section = archive.do_r_section(0, name);
    if (!section) {
        rlog("!G loader_data: no section \"%s\"", name);
        return;
    }
    load(*section);
}

} // namespace

// ---- conversions ---------------------------------------------------------------

_vec4<float> design_to_screen(const _vec4<float>& design)
{
    return subtitle_manager::get_irect(design);
}

// Used for rectangles read from an archive. The cut is not reversible: converting the result back
// gives the shortened height.
_vec4<float> design_to_screen_clipped(const _vec4<float>& design)
{
    _vec4<float> rect = design_to_screen(design);
    clip_at_bottom(rect);
    return rect;
}

// Positions are shifted and scaled, sizes only scaled, since a size has no origin. With a height
// of 768, y = -0.5 gives 0.25 * 768 = 192, and h = 0.5 also gives 192.
_vec4<float> screen_to_design(const _vec4<float>& screen)
{
    using subtitle_manager::design_height;
    using subtitle_manager::design_width;
    return {(screen.x * 0.5f + 0.5f) * design_width, (screen.y * 0.5f + 0.5f) * design_height,
            screen.z * 0.5f * design_width, screen.w * 0.5f * design_height};
}

u32 color_channel(float x)
{
    // Adding 0.5 before truncation rounds to nearest: 0.5 * 255 + 0.5 = 128. The limits are tested
    // while the value is still a float, because converting a negative, too large or NaN float to
    // u32 is undefined.
    const float v = std::trunc(x * 255 + 0.5f);
    // A NaN fails both tests and ends as 0.
    if (v >= 255)
        return 255;
    return v > 0 ? u32(v) : 0;
}

u32 pack_color(const _vec4<float>& color)
{
    // The fourth component is alpha and goes into the top byte: (1, 0.5, 0, 1) packs to
    // 0xFFFF8000.
    return color_channel(color.w) << 24 | color_channel(color.x) << 16 | color_channel(color.y) << 8 |
           color_channel(color.z);
}

// Inverse of pack_color to within a byte's precision. A packed colour survives the round trip: 128
// / 255 * 255 + 0.5 truncates to 128 again.
_vec4<float> unpack_color(u32 packed)
{
    return {float((packed >> 16) & 0xFF) / 255, float((packed >> 8) & 0xFF) / 255, float(packed & 0xFF) / 255,
            float(packed >> 24) / 255};
}

// ---- fields ----------------------------------------------------------------------

void load_sound(usound::sound& sound, u_archive& archive, const char* key)
{
    if (sound.live()) {
        (void)r_sound(archive, 0, key);
        return;
    }
    // From here the sound is known not to be playing. Only the id and the definition are taken
    // from the value read; feedback is cleared instead of copied.
    sound.feedback = nullptr;
    usound::sound read = r_sound(archive, 0, key);
    sound.id = read.id;
    sound.definition = read.definition;
}

void save_sound(const usound::sound& sound, u_archive& archive, const char* key)
{
    archive.w_str(0, key, "sound", sound.name());
}

void load_locale(locale& text, u_archive& archive, const char* key)
{
    // The kind given here is the one save_locale writes, so the two strings have to be changed
    // together.
    archive.r_debug_info_impl(0, key, "choose");
    text.key = archive.r_str(0, key);
}

void save_locale(const locale& text, u_archive& archive, const char* key)
{
    archive.w_str(0, key, "choose", text.key);
}

// ---- the map-loader table's record ----------------------------------------------

void igame::maploader_data::load(u_archive& in)
{
    mp_mode = in.r_u8(0, "mp_mode");
    map_name = in.r_str(0, "map_name");
    name = in.r_str(0, "name");
    load_locale(caption, in, "caption");
    max_players = in.r_u8(0, "max_players");
    opt_players = in.r_u8(0, "opt_players");
    // The flag is held as a byte of exactly 0 or 1; save turns it back into a bool.
    press_any_key = in.r_bool(0, "press_any_key") ? 1 : 0;
}

void igame::maploader_data::save(u_archive& out) const
{
    out.w_u8(0, "mp_mode", "u8", u8(mp_mode));
    out.w_str(0, "map_name", "stringz", map_name);
    out.w_str(0, "name", "stringz", name);
    save_locale(caption, out, "caption");
    out.w_u8(0, "max_players", "u8", max_players);
    out.w_u8(0, "opt_players", "u8", opt_players);
    out.w_bool(0, "press_any_key", "bool", press_any_key != 0);
}

// A strict order by `name`, not by `map_name`, as sorting needs: equal names give false both ways.
// The comparison goes character by character and minds case, so "map10" comes before "map2".
bool igame::maploader_data::less(const maploader_data& a, const maploader_data& b)
{
    return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
}

// ---- labels and the typewriter ---------------------------------------------------

void loading_label_def::load(u_archive& in)
{
    // Only the cut, normalised rectangle is kept, so save converts that one back. A label that
    // reached past the bottom is written with its shortened height.
    rect = design_to_screen_clipped(in.r_vec4f(0, "rect"));
    size = in.r_fp32(0, "size");
    color = pack_color(in.r_color_vec4f(0, "color"));
    h_align = in.r_u8(0, "h_align");
}

void loading_label_def::save(u_archive& out) const
{
    out.w_vec4f(0, "rect", "vec4f", screen_to_design(rect));
    out.w_fp32(0, "size", "fp32", size);
    out.w_color_vec4f(0, "color", "color, vec4f", unpack_color(color));
    out.w_u8(0, "h_align", "u8", h_align);
}

void loading_label::load(u_archive& in)
{
    // The qualified call runs the base version; an unqualified one would be virtual and call this
    // method again.
    loading_label_def::load(in);
    load_locale(text_key, in, "text_key");
}

void loading_label::save(u_archive& out) const
{
    loading_label_def::save(out);
    save_locale(text_key, out, "text_key");
}

void typewriter_def::load(u_archive& in)
{
    load_sound(main_loop, in, "main_loop");
    load_sound(final_sound, in, "final_sound");
    volume = in.r_fp32(0, "volume");
    size = in.r_fp32(0, "size");
    hint_size = in.r_fp32(0, "hint_size");
    color = pack_color(in.r_color_vec4f(0, "color"));
    line_spacing = in.r_u32(0, "line_spacing");
    click_time = in.r_u32(0, "click_time");
    random_div = in.r_fp32(0, "random_div");
    hints_time = in.r_u32(0, "hints_time");
    // The letter pacing divides by it.
    if (random_div == 0) {
        // The replacement is made in the field itself, so a later save writes 1 and the warning
        // does not return for that data.
        rlog("!G loader_data: typewriter \"random_div\" is 0, 1 is used");
        random_div = 1;
    }
}

void typewriter_def::save(u_archive& out) const
{
    save_sound(main_loop, out, "main_loop");
    save_sound(final_sound, out, "final_sound");
    out.w_fp32(0, "volume", "fp32", volume);
    out.w_fp32(0, "size", "fp32", size);
    out.w_fp32(0, "hint_size", "fp32", hint_size);
    out.w_color_vec4f(0, "color", "color, vec4f", unpack_color(color));
    out.w_u32(0, "line_spacing", "u32", line_spacing);
    out.w_u32(0, "click_time", "u32", click_time);
    out.w_fp32(0, "random_div", "fp32", random_div);
    out.w_u32(0, "hints_time", "u32", hints_time);
}

// The sections nest, and each is guarded on its own. Without "typewriter" only the typewriter
// keeps its old values, but without "loading_screen" everything inside it does, the final sound
// included. The key "loading_label" occurs in both outer sections and fills two different members.
void loader_data::load(u_archive& in)
{
    // The lambdas may capture `this` and refer to the outer section because they run before
    // read_loader_section returns.
    read_loader_section(in, "loading_screen", [this](u_archive& screen) {
        read_loader_section(screen, "loading_label", [this](u_archive& s) { loading_label.load(s); });
        read_loader_section(screen, "press_any_key_label", [this](u_archive& s) { press_any_key_label.load(s); });
        read_loader_section(screen, "skip_video_defs", [this](u_archive& s) { skip_video_defs.load(s); });
        read_loader_section(screen, "quick_load_hint", [this](u_archive& s) {
            hints.prefix = s.r_str(0, "prefix");
            hints.count = s.r_u16(0, "count");
        });
        read_loader_section(screen, "typewriter", [this](u_archive& s) { typewriter.load(s); });
        load_sound(final_sound, screen, "final_sound");
    });
    read_loader_section(in, "loadsave_game_label", [this](u_archive& labels) {
        read_loader_section(labels, "loading_label", [this](u_archive& s) { loadsave_label.load(s); });
        read_loader_section(labels, "save_complete_label", [this](u_archive& s) { save_complete_label.load(s); });
    });
}

// ---- a screen description -------------------------------------------------------

void maploader_label::load(u_archive& in)
{
    font_size = in.r_fp32(0, "font_size");
    line_spacing = in.r_u32(0, "line_spacing");
    color = pack_color(in.r_color_vec4f(0, "color"));
    load_locale(text, in, "text");
    // The design rectangle is kept as read beside the screen one, so save writes the original
    // numbers back without loss from clipping or layout.
    rect = in.r_vec4f(0, "rect");
    fade_in = in.r_bool(0, "fade_in") ? 1 : 0;
    screen_rect = design_to_screen_clipped(rect);
    urender::font* font = subtitle_manager::font(subtitle_manager::font_regular);
    // The size has to be set before the text is measured, or the height would be that of whatever
    // size the font had last.
    if (font)
        font->set_sizep(font_size, true);
    // Measuring needs the text, the rectangle, the line spacing and the font size, so it comes
    // after all the reads. A change to one of them later leaves the laid-out height as it was
    // until the next load.
    const _vec2<float> size =
        subtitle_manager::get_subt_units(text.value(), font, screen_rect, float(line_spacing), units);
    screen_rect.w = screen_rect.y + size.y;
}

void maploader_label::save(u_archive& out) const
{
    out.w_fp32(0, "font_size", "fp32", font_size);
    out.w_u32(0, "line_spacing", "u32", line_spacing);
    out.w_color_vec4f(0, "color", "color, vec4f", unpack_color(color));
    save_locale(text, out, "text");
    out.w_vec4f(0, "rect", "vec4f", rect);
    out.w_bool(0, "fade_in", "bool", fade_in != 0);
}

void maploader_picture::load(u_archive& in)
{
    in.r_debug_info_impl(0, "picture", "texture, str_shared");
    picture = in.r_str(0, "picture");
    in.r_debug_info_impl(0, "particles_name", "particles, str_shared");
    particles_name = in.r_str(0, "particles_name");
    // Dropped before the name is tested, so a description without a picture does not keep the
    // texture of the one read before.
    texture = nullptr;
    if (picture.size() != 0)
        urender::create_as_file(texture, picture.c_str());
}

void maploader_data_ex::load(u_archive& in)
{
    igame::maploader_data::load(in);
    fade_time = in.r_u32(0, "fade_time");
    load_sound(music, in, "music");
    music_falloff = in.r_u32(0, "music_falloff");
    music_volume = in.r_fp32(0, "music_volume");
    load_sound(voice, in, "voice");
    voice_delay = in.r_u32(0, "voice_delay");
    voice_falloff = in.r_u32(0, "voice_falloff");
    voice_volume = in.r_fp32(0, "voice_volume");
    load_locale(text, in, "text");
    load_locale(title, in, "title");
    text_delay = in.r_u32(0, "text_delay");
    text_rect = in.r_vec4f(0, "text_rect");
    title_indent = in.r_fp32(0, "title_indent");
    text_screen_rect = design_to_screen_clipped(text_rect);
    // The same rectangle moved down by the title's indent, then cut again. With a design height of
    // 768, y = 600, h = 100 and an indent of 100 give 700 to 800, of which the 68 units above the
    // bottom remain.
    below_title_rect = design_to_screen_clipped({text_rect.x, text_rect.y + title_indent, text_rect.z, text_rect.w});
    in.r_debug_info_impl(0, "progress_map", "texture, str_shared");
    progress_map = in.r_str(0, "progress_map");
    progress_texture = nullptr;
    if (progress_map.size() != 0)
        urender::create_as_file(progress_texture, progress_map.c_str());
    progress_duration = in.r_u32(0, "progress_duration");
    load_labels(in);
    // Emptied first, so that names from an earlier description cannot stay in the list.
    textures.clear();
    in.do_r_str_array(0, "textures", textures, 0);
    picture.load(in);
    // Comes last because the shader's texture list is built from progress_map and the picture's
    // name, both read above.
    make_shader();
}

// The old labels are cleared only once the array is found and its count fits. With no array, or
// with 65536 rows or more, the previous labels stay.
void maploader_data_ex::load_labels(u_archive& in)
{
    auto rows = in.r_array(0, "labels", "rec_%04d");
    if (!rows)
        return;
    if (rows->count() > max_labels) {
        rlog("!G screen description: %u labels are more than a list holds; the labels are kept", rows->count());
        return;
    }
    labels.clear();
    // The iterator always gives a row pointer, and an empty one marks the end. `next` is used only
    // until the following emplace_back, which may move the elements.
    for (auto* row = rows->next(); *row; row = rows->next()) {
        label* next = labels.emplace_back();
        // When the list cannot grow, reading stops, but the labels already read are kept and still
        // go through lift_lowest_label.
        if (!grown(next != nullptr, "screen labels"))
            break;
        next->load(**row);
    }
    lift_lowest_label();
}

// Works in two passes: the first finds the largest overshoot, the second moves all labels up by
// that one amount, so their vertical spacing is kept. Overshoots of 0.1 and 0.25 raise every label
// by 0.25; with no overshoot nothing moves.
void maploader_data_ex::lift_lowest_label()
{
    float lift = 0;
    for (const label& l : labels) {
        const float bottom = l.screen_rect.y + l.screen_rect.w;
        if (bottom > screen_bottom && bottom - screen_bottom > lift)
            lift = bottom - screen_bottom;
    }
    if (lift > 0)
        for (label& l : labels)
            l.screen_rect.y -= lift;
}

void maploader_data_ex::make_shader()
{
    char list[512];
    if (progress_map.size() != 0) {
        // The textures are passed as one string of name=value pairs split by slashes. snprintf
        // cuts a list longer than 511 characters and still ends it with a zero.
        std::snprintf(list, sizeof(list), "t_base=%s/t_bump=%s", picture.picture.c_str(), progress_map.c_str());
        // Set only when there is a progress map, since this technique goes with the second
        // texture.
        technique = str_shared("normal");
    } else {
        std::snprintf(list, sizeof(list), "t_base=%s", picture.picture.c_str());
    }
    urender::create_shader(shader, "loadingscr", list, nullptr, urender::new_variation, "unknown");
}

// Writes only what was read. Screen rectangles, textures and the shader are left out, because load
// derives them again.
void maploader_data_ex::save(u_archive& out) const
{
    igame::maploader_data::save(out);
    out.w_u32(0, "fade_time", "u32", fade_time);
    save_sound(music, out, "music");
    out.w_u32(0, "music_falloff", "u32", music_falloff);
    out.w_fp32(0, "music_volume", "fp32", music_volume);
    save_sound(voice, out, "voice");
    out.w_u32(0, "voice_delay", "u32", voice_delay);
    out.w_u32(0, "voice_falloff", "u32", voice_falloff);
    out.w_fp32(0, "voice_volume", "fp32", voice_volume);
    save_locale(text, out, "text");
    save_locale(title, out, "title");
    out.w_u32(0, "text_delay", "u32", text_delay);
    out.w_vec4f(0, "text_rect", "vec4f", text_rect);
    out.w_fp32(0, "title_indent", "fp32", title_indent);
    out.w_str(0, "progress_map", "texture, str_shared", progress_map);
    out.w_u32(0, "progress_duration", "u32", progress_duration);
    {
        // The block ends the array writer's life before the next field is written.
        auto rows = out.w_array(0, "labels", "rec_%04d", labels.size());
        for (const label& l : labels)
            l.save(**rows->next());
    }
    out.do_w_str_array(0, "textures", "str_array16", textures);
    // The picture's two fields lie directly among the description's own, with no section, which is
    // how maploader_picture::load reads them from the same archive.
    out.w_str(0, "picture", "texture, str_shared", picture.picture);
    out.w_str(0, "particles_name", "particles, str_shared", picture.particles_name);
}

// The null of a full list is handed on, so the caller has to test the result. The new label has no
// laid-out rectangle until its load runs.
maploader_label* maploader_data_ex::add_label()
{
    label* added = labels.emplace_back();
    grown(added != nullptr, "screen labels");
    return added;
}

// An index past the end, or any index on an empty list, is ignored.
void maploader_data_ex::remove_label(u32 index)
{
    if (index < labels.size())
        labels.erase(index);
}
