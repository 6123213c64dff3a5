/*
 * Winds a number of seconds up to a target and turns it, or the local clock, into digit captions
 * or dial positions. An owner sets the model and parameters, calls init and then set_time
 * repeatedly; set_time runs wind on the pair filter_time and shown_time, which is all the state a
 * wind-up has besides the active flag. The digital face hands its result to the drawing pass
 * through m_look under a mutex, while the analog face calls virtuals that its derived class fills
 * in.
 */
#include "game/items/timer/timer_face.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/hud_nested.h"
#include "sound/sound_fields.h"
#include "core/math/constants.h"
#include "core/math/matrix4.h"
#include "sound/sound_manager.h"
#include "uRender/front/font.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/window/window.h"

namespace {

// A blink phase lasts this long or more.
constexpr u32 blink_ms = 501;
// The adjustment sound plays as the player's own (the sound manager's
// flags of a sound owned by the listener).
constexpr u32 own_sound_flags = 0x26;

u32 now_ms()
{
    return engine.timing().engine_time();
}

str_shared decimal(u32 value)
{
    char text[12];
    std::snprintf(text, sizeof text, "%u", value);
    return str_shared(text);
}

u32 read_vec4i_colour(u_archive& in, const char* key)
{
    return pack_vec4i_color(in.r_vec4i(0, key));
}

void write_vec4i_colour(u_archive& out, const char* key, u32 colour)
{
    out.w_vec4i(0, key, "vec4i", unpack_vec4i_color(colour));
}

} // namespace

local_clock local_clock::now()
{
    const std::time_t t = std::time(nullptr);
    // localtime_r fills this local struct instead of the C library's shared one, so a call on
    // another thread can't overwrite it.
    std::tm parts{};
    localtime_r(&t, &parts);
    return {u32(parts.tm_hour), u32(std::clamp(parts.tm_min, 0, 59)), u32(std::clamp(parts.tm_sec, 0, 59))};
}

// ---- the shared part ----

void timer_face::load_active(u_archive& in)
{
    // With both values back, a wind-up saved midway goes on from where it was: 0 and 120 on the
    // way to 300 continue at 120. The active flag isn't stored; the next wind sets it.
    filter_time = in.r_u32(0, "_filter_time");
    shown_time = in.r_u32(0, "_adj_time");
}

void timer_face::save_active(u_archive& out) const
{
    out.w_u32(0, "_filter_time", "u32", filter_time);
    out.w_u32(0, "_adj_time", "u32", shown_time);
}

void timer_face::start(const usound::sound& sound, const str_shared& bone_name, const char* face)
{
    active = false;
    // filter_time is left alone, so a wind to that same time finds no distance to cover and shows
    // it at once. A shown time loaded before this call is lost.
    shown_time = none;
    blink_stamp = now_ms();
    adjustment.stop();
    adjustment = sound;
    light_bone = model ? model->find_bone(bone_name) : timer_face_model::none;
    // A face without a model yet has nothing to look the bone up in.
    if (model && light_bone == timer_face_model::none && !m_warned) {
        m_warned = true;
        rlog("! %s: the timer model has no light bone \"%s\"", face, bone_name.c_str());
    }
}

bool timer_face::show_light_bone(bool visible)
{
    if (!model || light_bone == timer_face_model::none || model->bone_shown(light_bone) == visible)
        return false;
    model->show_bone(light_bone, visible);
    return true;
}

// Each call adds the frame's share of the whole distance, so a wind-up that starts at filter_time
// takes about a second: from 0 to 300 with 16 ms steps, 16 * 300 / 1000 = 4.8 is rounded up to 5.
// filter_time holds the start until shown_time arrives; the call after that sets both to the
// target, and further calls return false while time and spend stay the same.
bool timer_face::wind(u32 time, bool spend, u32 step, bool sound, bool from_zero)
{
    if (shown_time == filter_time && filter_time == time && active == spend)
        return false;
    if (filter_time == none) {
        // No filter time was known yet: the distance is measured from 0 and this one step is
        // silent.
        filter_time = 0;
        sound = false;
    }
    active = spend;
    // This test has to come first: none is the largest u32 and would pass the next one, making the
    // face jump to the time instead of counting from 0.
    if (from_zero && shown_time == none) {
        shown_time = 0;
    } else if (shown_time >= time) {
        // A lower time is taken over at once, as when 299 follows 300. Without from_zero a face
        // showing none lands here as well.
        filter_time = shown_time = time;
        return true;
    }
    // A wind-up only runs upward: a filter time at or above the time (a
    // saved pair out of step) would count the face down past 0 and wrap.
    const s32 difference = s32(time - filter_time);
    if (difference <= 0) {
        filter_time = shown_time = time;
        return true;
    }
    // The step stops at the time: a saved pair out of step (or a rounded-up
    // step) would otherwise show more than the filter holds for a frame,
    // and a step past the last u32 would wrap to a small time.
    const u32 room = time - shown_time;
    // Rounding up gives at least 1 for a step above 0, so a short distance can't stall on a
    // fraction. The comparison below is made in floats because converting a float beyond the u32
    // range is undefined.
    const float up = std::ceil(float(step) * float(difference) / 1000.0f);
    shown_time += up < float(room) ? std::min(u32(up), room) : room;
    if (sound)
        play_adjustment();
    return true;
}

void timer_face::play_adjustment()
{
    if (!g_sound || adjustment.definition.expired())
        return;
    // wind asks for the sound at each step; one still playing is left to finish instead of
    // starting over.
    if (adjustment.live())
        return;
    adjustment.stop();
    usound::play_params how;
    how.flags = own_sound_flags;
    how.volume = 1;
    g_sound->play(adjustment, how);
}

// ---- the digital face ----

void player_timer_digital::static_params::load(u_archive& in)
{
    font_size = in.r_fp32(0, "font_size");
    font_name = in.r_str(0, "font_name");
    locator_text = in.r_str(0, "locator_text");
    color = read_vec4i_colour(in, "color");
    color_active = read_vec4i_colour(in, "color_active");
    color_time = read_vec4i_colour(in, "color_time");
    color_vs = read_vec4i_colour(in, "color_vs");
    static const char* const keys[4] = {"locator0", "locator1", "locator2", "locator3"};
    for (int i = 0; i < 4; ++i)
        locators[i] = in.r_str(0, keys[i]);
    light_bone = in.r_str(0, "light_bone");
    snd_adj = r_sound(in, 0, "snd_adj");
}

void player_timer_digital::static_params::save(u_archive& out) const
{
    out.w_fp32(0, "font_size", "fp32", font_size);
    out.w_str(0, "font_name", "stringz", font_name);
    out.w_str(0, "locator_text", "stringz", locator_text);
    write_vec4i_colour(out, "color", color);
    write_vec4i_colour(out, "color_active", color_active);
    write_vec4i_colour(out, "color_time", color_time);
    write_vec4i_colour(out, "color_vs", color_vs);
    static const char* const keys[4] = {"locator0", "locator1", "locator2", "locator3"};
    for (int i = 0; i < 4; ++i)
        out.w_str(0, keys[i], "stringz", locators[i]);
    out.w_str(0, "light_bone", "stringz", light_bone);
    out.w_str(0, "snd_adj", "sound", snd_adj.name());
}

player_timer_digital::player_timer_digital() : m_caption_lock("caption") {}

player_timer_digital::~player_timer_digital() = default;

void player_timer_digital::init()
{
    // Without parameters, a font name or a renderer there is no font, and render_wms then draws
    // nothing.
    m_font = m_params && m_params->font_name.size() && g_render ? g_render->create_font(m_params->font_name) : nullptr;
    m_mode = timer_clock;
    m_blink = false;
    publish_look();
    start(m_params ? m_params->snd_adj : usound::sound(), m_params ? m_params->light_bone : str_shared(),
          "player_timer_digital");
    tell_missing_locators();
}

void player_timer_digital::tell_missing_locators()
{
    if (!model || !m_params || m_locators_told)
        return;
    std::string missing;
    for (const str_shared* name : {&m_params->locators[0], &m_params->locators[1], &m_params->locators[2],
                                   &m_params->locators[3], &m_params->locator_text})
        if (name->size() && model->find_bone(*name) == timer_face_model::none)
            missing += std::string(missing.empty() ? "" : ", ") + "\"" + name->c_str() + "\"";
    if (missing.empty())
        return;
    // Set only when something was missing, so a face that passed is checked again at its next
    // init.
    m_locators_told = true;
    rlog("! player_timer_digital: the timer model has no locator %s; nothing is drawn there", missing.c_str());
}

// The blink phase is brought up to date first, then the captions, and publish_look comes last,
// because the colour and the lit flags depend on the mode, the phase and the wound-up time.
void player_timer_digital::set_time(u32 time, int spend, u32 step, int sound, timer_mode mode)
{
    const bool back_to_clock = mode == timer_clock && m_mode != timer_clock;
    m_mode = mode;
    const u32 now = now_ms();
    bool flipped = false;
    // The subtraction is unsigned: if the engine time falls behind the stamp, the difference is
    // huge and the phase flips at once.
    if (now - blink_stamp >= blink_ms) {
        blink_stamp = now;
        m_blink = !m_blink;
        flipped = true;
    }
    if (mode == timer_clock) {
        // Once per whole blink cycle, and at once when another mode's
        // digits are still shown (else they stay up to a second in the
        // clock's colour).
        if (back_to_clock || (flipped && !m_blink)) {
            const local_clock clock = local_clock::now();
            parse_time(clock.minutes, clock.hours);
        }
    } else {
        (void)wind(time, spend != 0, step, sound != 0, mode == timer_filter);
        // 754 seconds become 34 and 12, shown as 1 2 3 4. In countdown mode a face showing none
        // has jumped straight to the time; only filter mode counts up from 0.
        parse_time(shown_time % 60, shown_time / 60);
    }
    publish_look();
}

void player_timer_digital::publish_look()
{
    const u32 shade = colour();
    const bool digits = digits_shown(), separator = separator_shown();
    threading::scoped_lock<threading::mutex> hold(m_caption_lock);
    m_look.colour = shade;
    m_look.digits = digits;
    m_look.separator = separator;
}

player_timer_digital::look player_timer_digital::published_look() const
{
    // The whole record is copied, so the drawing pass works on one consistent state without
    // holding the lock while it draws.
    threading::scoped_lock<threading::mutex> hold(m_caption_lock);
    return m_look;
}

void player_timer_digital::parse_time(u32 low, u32 high)
{
    // The strings are built outside the lock to keep it short. A low of 5 and a high of 9 give 0 9
    // 0 5; a high of 100 or more puts several digits in the first caption, as 100 / 10 is 10.
    const std::array<str_shared, 4> made = {decimal(high / 10), decimal(high % 10), decimal(low / 10),
                                            decimal(low % 10)};
    threading::scoped_lock<threading::mutex> hold(m_caption_lock);
    m_look.captions = made;
}

std::array<str_shared, 4> player_timer_digital::captions() const
{
    threading::scoped_lock<threading::mutex> hold(m_caption_lock);
    return m_look.captions;
}

u32 player_timer_digital::colour() const
{
    if (!m_params)
        return 0xFFFFFFFF;
    switch (m_mode) {
    case timer_clock: return m_params->color_time;
    case timer_filter: return active ? m_params->color_active : m_params->color;
    case timer_countdown: return m_params->color_vs;
    }
    return m_params->color;
}

bool player_timer_digital::digits_shown() const
{
    // Settled at 45 seconds, the digits go dark in every other phase; at 60 they stay lit.
    // Comparing the two times keeps digits lit that merely pass 45 on the way from 0 to 300.
    return !(m_mode == timer_filter && filter_time == shown_time && shown_time <= 59 && !m_blink);
}

void player_timer_digital::render_wms(const engine_camera& camera, const _matrix& xform, float fov_factor)
{
    if (!m_font || !m_params || !model)
        return;
    const look shown = published_look();
    m_font->set_color(shown.colour);
    m_font->set_sizep(m_params->font_size, false);
    m_font->set_h_alignment(urender::h_center);
    m_font->set_v_alignment(urender::v_center);
    const _matrix text = text_scale(engine.window().width(), engine.window().height());
    const _matrix projection = urender::perspective(fov_factor * camera.fov, camera.aspect, r_near_plane,
                                                    camera.far_distance);
    // The products apply from left to right: model space to world, to view, to the projection.
    const _matrix to_screen = matrix4::mul(xform, matrix4::mul(camera.view_matrix, projection));
    const auto draw = [&](const str_shared& locator, const char* caption) {
        _matrix at;
        // An empty caption and a locator the model lacks are both skipped. The scale stands first
        // in the product, so pixels are scaled before the locator places them.
        if (caption[0] && model->locator_xform(locator, at))
            render_element(matrix4::mul(text, at), caption, to_screen);
    };
    if (shown.digits)
        for (int i = 0; i < 4; ++i)
            draw(m_params->locators[i], shown.captions[i].size() ? shown.captions[i].c_str() : "");
    if (shown.separator)
        draw(m_params->locator_text, ":");
    g_render->switch_to_2d(nullptr);
}

_matrix player_timer_digital::text_scale(u32 width, u32 height)
{
    // The height is raised to 1 before the comparison uses it. A render of 5760 x 1080 passes 3 *
    // 1080 = 3240 and counts as 1920 wide.
    height = std::max(1u, height);
    width = std::max(1u, width >= 3 * height ? width / 3 : width);
    return {{1 / float(width), 0, 0, 0}, {0, -1 / float(height), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
}

void player_timer_digital::render_element(const _matrix& at, const char* text, const _matrix& to_screen)
{
    const _matrix placed = matrix4::mul(at, to_screen);
    m_font->out(0, 0, "%s", text);
    g_render->switch_to_2d(&placed);
    m_font->render(urender::font::rm_normal_z, 0);
}

// ---- the analog face ----

void player_timer_analog::static_params::load(u_archive& in)
{
    light_bone = in.r_str(0, "light_bone");
    snd_adj = r_sound(in, 0, "snd_adj");
}

void player_timer_analog::static_params::save(u_archive& out) const
{
    out.w_str(0, "light_bone", "stringz", light_bone);
    out.w_str(0, "snd_adj", "sound", snd_adj.name());
}

player_timer_analog::hands player_timer_analog::hands_of(u32 seconds, u32 minutes, u32 hours)
{
    // All three hands use a scale of 12 to a turn: 15:45:30 gives 6.0, 9.0 and 3.75. The division
    // seconds / 60 is a whole-number one, so the minute hand moves by full minutes.
    return {float(seconds) * 0.2f, float(minutes + seconds / 60) * 0.2f, float(hours % 12) + float(minutes) / 60.0f};
}

void player_timer_analog::init()
{
    start(m_params ? m_params->snd_adj : usound::sound(), m_params ? m_params->light_bone : str_shared(),
          "player_timer_analog");
}

void player_timer_analog::set_time(u32 time, int spend, u32 step, int sound, timer_mode mode)
{
    (void)mode;
    const u32 now = now_ms();
    // The second test also lets through a call in the same millisecond as the stamp, and one where
    // the engine time has gone back.
    if (now - blink_stamp >= blink_ms || now <= blink_stamp) {
        blink_stamp = now;
        const local_clock clock = local_clock::now();
        apply_world_time(clock.seconds, clock.minutes, clock.hours);
    }
    // A shown time of none counts as 0: the face winds up from there.
    (void)wind(time, spend != 0, step, sound != 0, true);
    apply_filter_time(float(shown_time) / 60.0f);
}
