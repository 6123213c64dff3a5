// The loading screen's drawing, render thread, each rendered frame of a
// load: the background quad (whose colour channels are the shader's
// parameters: red the visibility, green the progress, alpha the blink), the
// typewriter, the labels, the status label and the hints, then the
// particle effect; and the plain fade of the menu level's first load.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/log/log.h"
#include "core/math/urandom.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "sound/sound_manager.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

using subtitle_manager::font_id;
using subtitle_manager::text_unit;
using subtitle_manager::text_units;

// Below this resident width the screen stays black.
constexpr u32 black_below_width = 65;
// A visibility under this counts as gone, both for the background and for the menu level's plain
// fade.
constexpr float hidden_below = 0.001f;
constexpr float progress_curve_seconds = 30;
constexpr u32 final_sound_flags = 0x4AA;
constexpr u32 main_loop_flags = 0x4AB;
constexpr float main_loop_fade = 0.1f;
constexpr float status_label_size = 0.035f;
constexpr float hint_line_spacing = 20;
// Bounds the wide buffer on the stack; decode_unit counts no more letters than this for one unit.
constexpr u32 max_typed_letters = 256;

// May be null, so the callers test the font before they set anything on it.
urender::font* font_of(font_id id)
{
    return subtitle_manager::font(id);
}

void render_font(font_id id, int flag)
{
    if (urender::font* font = font_of(id))
        font->render(urender::font::rendermode(0), flag);
}

float unit_range(float x)
{
    return x < 0 ? 0.0f : x > 1 ? 1.0f : x;
}

// The alpha of text colours: x × 255 without rounding.
u32 text_alpha(float x)
{
    // The cast truncates: 0.5 gives 127.5, then 127, so 0x7F000000. The low 24 bits stay zero for
    // the caller to OR a colour in.
    return u32(unit_range(x) * 255) << 24;
}

u32 rgb_of(u32 packed)
{
    // Drops the alpha stored with the colour, which would otherwise mix with the fade's alpha when
    // the two are ORed.
    return packed & 0x00FFFFFFu;
}

u32 resident_width(const urender::texture_ptr& texture)
{
    // A null texture gives 0, which is below black_below_width: a progress map whose texture is
    // absent therefore keeps the screen black.
    u32 width = 0, height = 0, resident = 0;
    if (texture)
        texture->get_bounds(width, height, resident);
    return resident;
}

bool running_level()
{
    return engine.state() == cengine::state_running;
}

float warmup_ratio()
{
    // A zero total gives 0 instead of a division by zero; 3 of 12 gives 0.25.
    return engine.warmup[1] ? float(engine.warmup[0]) / float(engine.warmup[1]) : 0.0f;
}

float screen_height()
{
    // The hint size is divided by this, so a render height of zero falls back to the design
    // height.
    return engine.render_height ? float(engine.render_height) : subtitle_manager::design_height;
}

void draw_unit(const text_unit& unit, const char* text)
{
    // The text goes through "%s" so that a percent sign inside it is printed and not read as a
    // format.
    if (unit.font)
        unit.font->outi(unit.x, unit.y, "%s", text);
}

void draw_units(const text_units& units)
{
    for (const text_unit& unit : units)
        if (unit.text.size() != 0)
            draw_unit(unit, unit.text.c_str());
}

// The unit's text decoded into at most max_typed_letters wide characters;
// the count decoded.
u32 decode_unit(const str_shared& text, wchar_t (&out)[max_typed_letters + 1])
{
    const localization::stable* table = localization::g_stable;
    if (table && !table->cmap().empty()) {
        table->decode(text, out, max_typed_letters + 1);
    } else {
        // Without a character table each byte becomes one wide character. The cast through u8
        // keeps bytes above 127 from turning negative first.
        u32 i = 0;
        for (const char* p = text.c_str(); *p && i < max_typed_letters; ++p)
            out[i++] = wchar_t(u8(*p));
        out[i] = 0;
    }
    // The letters are counted from the decoded buffer, so the typewriter advances by characters
    // and not by the bytes of the stored text.
    u32 count = 0;
    while (count < max_typed_letters && out[count])
        ++count;
    return count;
}

void play_sound(usound::sound& sound, u32 flags, float volume)
{
    usound::play_params params;
    params.flags = flags;
    params.volume = volume;
    g_sound->play(sound, params);
}

} // namespace

// ---- the background ---------------------------------------------------------------

void cgame::draw_loader_quad(u32 color, float param)
{
    const float w = float(engine.render_width);
    const float h = float(engine.render_height);
    // Guards the division while the render height is still zero.
    const float aspect = h > 0 ? w / h : 1.0f;
    // The corners run bottom left, top left, bottom right, top right. All four carry the same
    // aspect, param and colour, so these stay constant across the quad.
    const urender::screen_vertex vertices[4] = {
        {0, h, aspect, param, color, 0, 1},
        {0, 0, aspect, param, color, 0, 0},
        {w, h, aspect, param, color, 1, 1},
        {w, 0, aspect, param, color, 1, 0},
    };
    g_render->draw_screen_quad(mapldr.shader, mapldr.technique, vertices);
}

// Besides drawing the background, this advances the clocks that the text, the hints and the voice
// read, so each call adds the frame's time once more. The clocks move even when there is no
// picture and the quad is skipped.
void cgame::maploader_draw_map(engine_camera&)
{
    if (!loading.begun && engine.state() == cengine::state_quick_loading)
        loading.no_music = 1;
    for (font_id id : {subtitle_manager::font_regular, subtitle_manager::font_typewriter,
                       subtitle_manager::font_symbols, subtitle_manager::font_menu})
        render_font(id, 1);
    // Both are asked again on each call and decide for themselves whether there is something to
    // start.
    if (!loading.no_music) {
        maploader_play_music();
        maploader_play_voice();
    }
    if (!loading.particles_started)
        start_loader_particles();
    subtitle_manager::apply_font_sizes();
    if (loading.menu_level_screen && hud)
        hud->prefetch_menu_textures();

    // frame_gap is set when the frame number jumps, and stays set until maploader_begin resets the
    // state. After frame 10, frames 10 and 11 are no gap, but 13 is one. Hints are drawn only once
    // it is set.
    const u32 serial = engine.frame();
    if (serial - 1 != loading.last_serial_frame && serial != loading.last_serial_frame)
        loading.frame_gap = 1;
    loading.last_serial_frame = serial;

    float dt = float(engine.timing().raw_delta_ms()) / 1000;
    // Runs once per load, as load_done latches the first waiting frame; without the latch the
    // final sound would start again on each frame of the wait. A pending return to the main menu
    // holds it back.
    if (engine.state() == cengine::state_waiting && !loading.load_done &&
        !(xbox_state::instance && xbox_state::instance->need_return_to_mainmenu())) {
        loading.load_done = 1;
        if (loaderdata.final_sound.definition.get())
            play_sound(loaderdata.final_sound, final_sound_flags, 1.0f);
        if (loading.long_menu_screen) {
            // The negative start keeps the long menu screen at full visibility for half a second,
            // since the fade ratio is clamped to 0 until the clock passes zero. With a fade of 1
            // second the screen is gone 1.5 seconds after the load is done.
            loading.screen_time = -0.5f;
            dt = 0;
        }
    }

    const bool has_progress_map = mapldr.progress_map.size() != 0;
    // The screen counts as black until enough of the picture, and of the progress map if there is
    // one, is resident.
    const bool black = g_hack_black_title_screen ||
                       (mapldr.picture.texture && resident_width(mapldr.picture.texture) < black_below_width) ||
                       (has_progress_map && resident_width(mapldr.progress_texture) < black_below_width);
    // The clocks stand still while nothing can be seen, so the fade-in and the typing are not used
    // up behind a black screen. The flag is cleared only after this test, so the first visible
    // frame adds no time either.
    if (loading.first_frames || black)
        dt = 0;
    if (!black)
        loading.first_frames = 0;

    loading.screen_time += dt;
    core.loading_time = loading.screen_time;
    loading.hint_time += dt;
    loading.pulse_time += dt;
    loading.progress_time += dt;
    loading.typing_time += dt;

    const float f = loader_fade_seconds();
    // A hint lives for one fade in, its full time and one fade out: with a fade of 0.5 seconds and
    // hints_time 8000 it is dropped at 9 seconds. The empty text makes choose_hint draw another.
    if (loading.hint_text.value().size() != 0 &&
        loading.hint_time >= 2 * f + float(loaderdata.typewriter.hints_time) / 1000) {
        loading.hint_time = 0;
        loading.hint_text = locale{};
    }

    // The same ramp serves both directions: it is the visibility while the screen comes in, and 1
    // - a is the visibility while it goes out, once screen_time has been restarted.
    const float a = unit_range(loading.screen_time / f);
    float v;
    if ((loading.long_menu_screen && loading.load_done) || running_level()) {
        // In a running level the screen stays as visible as the larger of the two asks: with a
        // warmup ratio of 0.25 and 1 - a at 0.1, x is 0.25. A finished fade alone therefore does
        // not hide it during the warmup.
        const float x = loading.long_menu_screen && loading.load_done
                            ? 1 - a
                            : std::max(warmup_ratio(), 1 - a);
        const bool was_hidden = loading.hidden != 0;
        loading.hidden = x < hidden_below ? 1 : 0;
        v = x;
        // Only the change from visible to hidden releases the music and restarts the two clocks;
        // doing it on each hidden frame would pin them at zero.
        if (loading.hidden && !was_hidden) {
            g_sound->hold_music(false);
            loading.hint_time = 0;
            loading.progress_time = 0;
        }
    } else {
        loading.hidden = 0;
        // The long menu screen has no fade-in and stands at full visibility from its first frame.
        v = loading.long_menu_screen ? 1.0f : a;
    }
    if (!mapldr.picture.texture)
        return;

    const float t = loading.pulse_time;
    // Progress starts after the first fade. With a fade of 0.5 seconds, a pulse_time of 5.5 and a
    // duration of 20000, u is 5 and p is 0.25. A duration of zero gives a full bar at once.
    const float u = t - f;
    float red, green, alpha, param;
    if (has_progress_map) {
        const float p = mapldr.progress_duration ? unit_range(u / (float(mapldr.progress_duration) / 1000)) : 1.0f;
        red = black ? 0 : v;
        green = p;
        // The blink stays at 0 until progress is complete, then swings between 0 and 1. The
        // tolerance avoids an exact float comparison.
        alpha = std::fabs(p - 1) < 0.00001f ? std::sin(-4 * u) * 0.5f + 0.5f : 0;
        // Turns the linear ratio into a curve that starts and ends slowly: c of 0, 0.25, 0.5 and 1
        // give about 0, 0.15, 0.5 and 1.
        const float c = unit_range((loading.progress_time - f) / progress_curve_seconds);
        param = (std::sin((c - 0.5f) * std::numbers::pi_v<float>) + 1) * 0.5f;
    } else {
        // Without a progress map it is green, not red, that goes to 0 on a black screen; green
        // otherwise climbs to 1 within the first fade, and the blink runs from the start.
        red = v;
        green = black ? 0 : unit_range(t / f);
        alpha = 0.5f - 0.5f * std::sin(4 * t - f);
        param = 0;
    }
    draw_loader_quad(color_channel(alpha) << 24 | color_channel(red) << 16 | color_channel(green) << 8, param);
}

// ---- the text -----------------------------------------------------------------------

void cgame::draw_typewriter(float v, bool letter_added)
{
    const typewriter_def& typewriter = loaderdata.typewriter;
    const float c = float(typewriter.click_time) / 1000;
    if (urender::font* font = font_of(subtitle_manager::font_typewriter))
        font->set_color(text_alpha(v) | rgb_of(typewriter.color));

    // The title and the text are walked as one sequence of units. k counts the letters used up so
    // far, and the walk ends when it reaches letters_shown.
    const u32 total = mapldr.title_units.size() + mapldr.text_units.size();
    const auto unit_at = [this](u32 i) -> const text_unit& {
        const u32 titles = mapldr.title_units.size();
        return i < titles ? mapldr.title_units[i] : mapldr.text_units[i - titles];
    };
    u32 k = 0;
    bool reached_last = false;
    for (u32 i = 0; i < total && k < loading.letters_shown; ++i) {
        const text_unit& unit = unit_at(i);
        // An empty unit takes no letters, but it can still be the last one and so end the typing.
        if (unit.text.size() == 0) {
            reached_last = i + 1 == total;
            continue;
        }
        wchar_t wide[max_typed_letters + 1];
        const u32 length = decode_unit(unit.text, wide);
        // Set before the cut below, so the end counts as reached as soon as the last unit shows
        // its first letter.
        reached_last = i + 1 == total;
        // The unit is only partly typed: with 12 letters shown and 10 used up, the text is cut
        // after its second letter.
        if (k + length > loading.letters_shown) {
            wide[loading.letters_shown - k] = 0;
            draw_unit(unit, subtitle_manager::translate_name(wide).c_str());
            k = loading.letters_shown;
            break;
        }
        draw_unit(unit, unit.text.c_str());
        // The title's last line and the text's first are two lines.
        const u32 titles = mapldr.title_units.size();
        // A line break counts as one letter. After a line of 10 letters, the 11th step shows
        // nothing new and adds another click time, so the typewriter pauses before the next line.
        // Units on the same line follow each other without this.
        const bool break_follows =
            i + 1 < total && ((i + 1 == titles) || unit_at(i + 1).line != unit.line);
        if (break_follows && k + length < loading.letters_shown) {
            k += length + 1;
            if (letter_added && k == loading.letters_shown)
                loading.next_letter_time += c;
        } else {
            k += length;
        }
    }

    const bool in_level = running_level();
    // Before the level runs the sounds play at the typewriter's full volume; in the running level
    // they follow the screen's visibility.
    const float visibility = in_level ? v : 1.0f;
    const float volume = visibility * typewriter.volume;
    const float fade_out = (1 - v) * loader_fade_seconds();
    // typing_done latches the end, so the loop is stopped and the final sound started a single
    // time. In a running level the loop is also muted at once instead of being heard through its
    // stop.
    if (!loading.typing_done) {
        if (reached_last) {
            loading.typing_done = 1;
            loaderdata.typewriter.main_loop.stop_deferred(main_loop_fade);
            if (in_level && loaderdata.typewriter.main_loop.feedback)
                loaderdata.typewriter.main_loop.feedback->volume(0);
            play_sound(loaderdata.typewriter.final_sound, final_sound_flags, volume);
            // Needs letter_added as well: the count stays at 1 for several frames, and the loop
            // would start again on each of them.
            if (in_level)
                loaderdata.typewriter.final_sound.stop_deferred(fade_out);
        } else if (letter_added && loading.letters_shown == 1) {
            play_sound(loaderdata.typewriter.main_loop, main_loop_flags, volume);
            if (in_level)
                loaderdata.typewriter.main_loop.stop_deferred(fade_out);
        }
    }
    render_font(subtitle_manager::font_typewriter, 1);
}

void cgame::draw_loading_label(float pulse)
{
    const loading_label_def& label = loaderdata.loading_label;
    const u32 color = text_alpha(pulse) | rgb_of(label.color);
    urender::font* regular = font_of(subtitle_manager::font_regular);
    if (regular) {
        regular->set_color(color);
        regular->set_sizep(label.size, true);
        regular->set_h_alignment(urender::h_left);
    }
    if (urender::font* symbols = font_of(subtitle_manager::font_symbols))
        symbols->set_color(color);
    const locale* text = &loading.loading_text;
    // While a download is awaited, two texts take turns by the parity of pulse_count. The count
    // goes up where the pulse turns from falling to rising, so the texts change while the label is
    // almost transparent.
    if (core.download_wait.load() != 0)
        text = loading.pulse_count % 2 ? &loading.streaming_return_text : &loading.streaming_text;
    text_units units;
    subtitle_manager::get_hint_units(text->value(), regular, label.rect, subtitle_manager::hint_line_spacing(),
                                     label.h_align, urender::v_bottom, units);
    draw_units(units);
}

void cgame::draw_press_any_key_label(float pulse)
{
    const loading_label_def& label = loaderdata.press_any_key_label;
    const u32 alpha = text_alpha(pulse);
    urender::font* regular = font_of(subtitle_manager::font_regular2);
    if (regular) {
        regular->set_color(alpha | rgb_of(label.color));
        regular->set_h_alignment(urender::h_alignment(label.h_align));
        regular->set_v_alignment(urender::v_bottom);
        regular->set_sizep(label.size, true);
    }
    if (urender::font* symbols = font_of(subtitle_manager::font_symbols)) {
        symbols->set_color(alpha | 0x00FFFFFFu);
        symbols->set_h_alignment(urender::h_alignment(label.h_align));
        symbols->set_v_alignment(urender::v_bottom);
        symbols->set_sizep(label.size * 2, true);
    }
    // The keyboard text is the default. A gamepad gets the start button in the menu level and the
    // A button elsewhere, also when there is no level yet.
    const char* key = "$press_any_key_to_continue";
    if (g_input && g_input->gamepad_mode())
        key = g_level && g_level->name() == core.menu_level() ? "$press_start_button_to_continue"
                                                              : "$press_a_button_to_continue";
    text_units units;
    subtitle_manager::get_hint_units(locale{str_shared(key)}.value(), regular, label.rect,
                                     subtitle_manager::hint_line_spacing(), label.h_align, urender::v_bottom, units);
    for (const text_unit& unit : units) {
        if (unit.text.size() == 0 || !unit.font)
            continue;
        // The layout has already applied the label's alignment to the position of each unit, so
        // the unit itself is drawn from its left edge.
        unit.font->set_h_alignment(urender::h_left);
        draw_unit(unit, unit.text.c_str());
    }
}

void cgame::draw_status_label(bool waiting)
{
    // One beat takes about 1.57 seconds, a full turn of the sine at four radians per second.
    const float pulse = std::sin((loading.pulse_time - loader_fade_seconds()) * -4) * 0.5f + 0.5f;
    const bool delayed = engine.mapstate_delayed();
    // A delayed map state outranks the wait: the loading label is shown then, even though the load
    // is done. A plain wait shows the key prompt or nothing at all.
    if (waiting && !delayed) {
        if ((mapldr.press_any_key && !return_to_menu) || loading.long_menu_screen)
            draw_press_any_key_label(pulse);
        return;
    }
    const s32 state = engine.state();
    if (delayed || state == cengine::state_loading || state == cengine::state_quick_loading)
        draw_loading_label(pulse);
}

void cgame::maploader_draw_text(engine_camera&)
{
    const bool waiting = engine.state() == cengine::state_waiting && loading.load_done;
    const float f = loader_fade_seconds();
    // Follows the background's visibility, so that text and picture go out together. The one
    // difference is the long menu screen before its load is done: its picture is at full
    // visibility while the text still fades in.
    const float a = unit_range(loading.screen_time / f);
    float v = a;
    if (loading.long_menu_screen && loading.load_done)
        v = 1 - a;
    else if (running_level())
        v = std::max(warmup_ratio(), 1 - a);

    const float pulse = std::sin((loading.pulse_time - f) * -4) * 0.5f + 0.5f;
    // Counts a beat on the first rising frame only. It must come before draw_status_label, which
    // picks its text by the count.
    if (!loading.pulse_rising && pulse > loading.previous_pulse)
        ++loading.pulse_count;
    loading.pulse_rising = pulse > loading.previous_pulse ? 1 : 0;
    loading.previous_pulse = pulse;

    const typewriter_def& typewriter = loaderdata.typewriter;
    urender::font* typing_font = font_of(subtitle_manager::font_typewriter);
    // Size and alignment are set before the units are laid out, because the layout below works
    // with this font.
    if (typing_font) {
        typing_font->set_sizep(typewriter.size, true);
        typing_font->set_h_alignment(urender::h_left);
        typing_font->set_v_alignment(urender::v_top);
    }
    subtitle_manager::get_subt_units(mapldr.title.value(), typing_font, mapldr.text_screen_rect,
                                     float(typewriter.line_spacing), mapldr.title_units);
    // The text moves below the title only when the title really produced units; otherwise it gets
    // the whole rectangle.
    subtitle_manager::get_subt_units(mapldr.text.value(), typing_font,
                                     mapldr.title_units.empty() ? mapldr.text_screen_rect : mapldr.below_title_rect,
                                     float(typewriter.line_spacing), mapldr.text_units);

    if (!loading.no_music && !mapldr.text_units.empty()) {
        bool letter_added = false;
        // At most one letter is added per call, however long the frame was.
        if (loading.typing_time > loading.next_letter_time) {
            const float c = float(typewriter.click_time) / 1000;
            const float r = float(urandom::primary.draw());
            // The wait is one click time plus a random part. With click_time 100, random_div 2 and
            // r from 0 to 32767, the random part lies between -0.05 and 0.05, so the next letter
            // comes after 0.05 to 0.15 seconds.
            loading.next_letter_time = loading.typing_time + c + ((r / 32767) * 2 * c - c) / typewriter.random_div;
            ++loading.letters_shown;
            letter_added = true;
        }
        if (loading.letters_shown != 0)
            draw_typewriter(v, letter_added);
    }

    urender::font* regular = font_of(subtitle_manager::font_regular);
    for (const maploader_label& label : mapldr.labels) {
        if (regular) {
            regular->set_color(text_alpha(v) | rgb_of(label.color));
            regular->set_sizep(label.font_size, true);
            regular->set_h_alignment(urender::h_left);
            regular->set_v_alignment(urender::v_top);
        }
        draw_units(label.units);
    }
    render_font(subtitle_manager::font_regular, 0);
    if (regular) {
        regular->set_sizei(status_label_size, true);
        regular->set_h_alignment(urender::h_right);
        regular->set_v_alignment(urender::v_bottom);
        regular->out_seti(-0.35f, 0.83f);
    }

    draw_status_label(waiting);
    // Hints belong to quick loads, which set no_music, and to loads where maploader_begin asked
    // for them.
    if (loading.no_music || loading.hints_wanted)
        maploader_draw_hint(v);

    // The font is shared, so the size and alignment set here are put back for its next user.
    if (regular) {
        regular->reset_size();
        regular->set_h_alignment(urender::h_left);
    }
    for (font_id id : {subtitle_manager::font_regular, subtitle_manager::font_regular2,
                       subtitle_manager::font_symbols, subtitle_manager::font_menu})
        render_font(id, 0);
    if (engine.warmup[0] == 1 && !running_level() && loading.hidden)
        mapldr.labels.release();
}

// ---- hints --------------------------------------------------------------------------

bool cgame::choose_hint()
{
    // A hint that was found stays until its time is over. One whose key was not found is replaced
    // by a new draw on the next call.
    if (loading.hint_text.value().size() != 0 && loading.hint_text.found)
        return true;
    const loader_data::quick_load_hint& hints = loaderdata.hints;
    if (hints.count == 0) {
        // This is reached on each frame that wants a hint, so the static flag keeps the log to one
        // line.
        static bool s_reported = false;
        if (!s_reported)
            rlog("!G loader_data: the quick-load hints have a count of 0; no hint is shown");
        s_reported = true;
        return false;
    }
    char key[256];
    // Keys are numbered from 1: with the prefix "tip", a count of 20 and a draw of 47 the key is
    // "tip_8".
    std::snprintf(key, sizeof(key), "%s_%d", hints.prefix.c_str(), int(1 + urandom::game.draw() % hints.count));
    loading.hint_text = locale{str_shared(key)};
    // The value is not used; the lookup is made so that found below speaks for the new key.
    loading.hint_text.value();
    return loading.hint_text.found;
}

void cgame::maploader_draw_hint(float visibility)
{
    if (!loading.frame_gap || !choose_hint())
        return;
    // The hint's own fade is multiplied by the screen's, so a hint in the middle of its time still
    // goes out with the screen.
    const float e = maploader_calc_hint_fade(loading.hint_time, 1) * visibility;
    const typewriter_def& typewriter = loaderdata.typewriter;
    const u32 color = text_alpha(e) | rgb_of(typewriter.color);
    // Makes the size a share of the screen height: 27 on a height of 1080 gives 0.025.
    const float size = typewriter.hint_size / screen_height();
    subtitle_manager::set_hint_fonts(size, 1.3f, color);
    text_units units;
    subtitle_manager::get_hint_units(loading.hint_text.value(), font_of(subtitle_manager::font_regular2),
                                     mapldr.text_screen_rect, hint_line_spacing, urender::h_left, urender::v_bottom,
                                     units);
    draw_units(units);
    subtitle_manager::render_hint_fonts();
}

// ---- particles and the menu level's fade --------------------------------------------------

void cgame::maploader_draw_particles(engine_camera& camera)
{
    if (loaderdata.particles_name.size() == 0)
        return;
    loader_particles.update(camera);
    loader_particles.on_serial();
    u32 count = 0;
    loader_particles.render_single(camera, count);
    // Once the screen is hidden the effect is dropped and may be started anew. The long menu
    // screen is left out because maploader_draw_for_menu_level carries its effect on.
    if (loading.hidden && !loading.long_menu_screen) {
        loader_particles.clear();
        loading.particles_started = 0;
    }
}

void cgame::maploader_draw_for_menu_level(engine_camera& camera)
{
    if (loading.particles_started) {
        loader_particles.update(camera);
        loader_particles.on_serial();
        u32 count = 0;
        loader_particles.render_single(camera, count);
        // The effect is kept until a frame renders none of it, so the particles still alive can
        // run out instead of vanishing.
        if (count == 0) {
            loader_particles.clear();
            loading.particles_started = 0;
        }
    }
    if (!loading.long_menu_screen)
        return;
    float dt = float(engine.timing().raw_delta_ms()) / 1000;
    // The first call after maploader_begin restarts the clock and drops its own frame time, so the
    // fade starts from full visibility.
    if (loading.menu_fade_start) {
        loading.screen_time = 0;
        loading.menu_fade_start = 0;
        dt = 0;
    }
    loading.screen_time += dt;
    const float x = unit_range(1 - loading.screen_time / loader_fade_seconds());
    // The flag ends the fade: below the threshold it becomes 0, and later calls return before the
    // drawing. With a fade of 0.5 seconds, x is 0.75 after 0.125 seconds.
    loading.long_menu_screen = x >= hidden_below ? 1 : 0;
    // The fade travels in the green channel here; red, the visibility of the normal background,
    // stays 0.
    if (mapldr.picture.texture)
        draw_loader_quad(color_channel(x) << 8, 0);
}
