// The news ticker on a screen object (cui_game_news.h).

#include "game/hud/cui_game_news.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <utility>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/matrix4.h"
#include "core/math/urandom.h"
#include "game/hud/hud_nested.h"
#include "objects/base/uobject.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/services/stable.h"

namespace {

// The hint list's count is 16-bit.
constexpr u32 most_hints = 0xFFFF;
// A design pixel as a zone unit: the zone spans two units a screen width.
constexpr float unit_of_pixel = 2.0f / cui_game_news::design_width;

u32 now() { return engine.timing().engine_time(); }

// Draws 15 bits a step until the draw covers `below` values, as the shuffle
// asks of the primary generator past 0x7FFF.
u32 draw_below(u32 below)
{
    // For 40000 values one draw reaches only 32768, so a second is joined on for 30 bits. The hint
    // list's limit keeps `below` within 0xFFFF, so two draws are enough.
    u32 value = urandom::primary.draw();
    for (u32 reach = 0x8000; reach < below; reach <<= 15)
        value = value << 15 | urandom::primary.draw();
    return value % below;
}

// Whether the text, decoded as the string table maps it, holds a "<".
bool has_markup(const str_shared& stored)
{
    const localization::stable* table = localization::g_stable;
    u_vector<wchar_t> decoded;
    // A stored character takes one byte at least; texts decode to 0x4000
    // characters at most.
    if (!table || !decoded.resize(std::min(stored.size() + 1, 0x4000u)))
        return std::strchr(stored.c_str(), '<') != nullptr;
    // The stored bytes may not be the characters they decode to, so the search for "<" runs on the
    // decoded text; the raw search above only serves when there is no table or no memory.
    table->decode(stored, decoded.data(), decoded.size());
    return std::wcschr(decoded.data(), L'<') != nullptr;
}

// Design pixels to the object's model space (rows: x and y flipped about
// the middle of the 1024 x 768 design screen).
_matrix design_to_model()
{
    // Row vectors, with the shift in the last row: x = 0 goes to 0.5, x = 512 to 0 and x = 1024 to
    // -0.5.
    return {{-1.0f / cui_game_news::design_width, 0, 0, 0},
            {0, -1.0f / cui_game_news::design_height, 0, 0},
            {0, 0, 1, 0},
            {0.5f, 0.5f, 0, 1}};
}

} // namespace

// ---- configuration ------------------------------------------------------------------------------

void cui_game_news::settings::load(u_archive& section)
{
    font_color = pack_vec4i_color(section.r_vec4i(0, "font_color"));
    font_name = section.r_str(0, "font_name");
    font_size = section.r_fp32(0, "font_size");
    max_news = section.r_u32(0, "max_news");
    left_alpha_zone = section.r_fp32(0, "left_alpha_zone");
    right_alpha_zone = section.r_fp32(0, "right_alpha_zone");
    locator_tl = section.r_str(0, "locator_tl");
    locator_br = section.r_str(0, "locator_br");
    locator_center = section.r_str(0, "locator_center");
    text_speed = section.r_fp32(0, "text_speed");
    active_zone = section.r_vec4f(0, "active_zone");
    interval = section.r_fp32(0, "interval");
}

// Writes the keys in the order settings::load reads them; a new field goes into both at the same
// place.
void cui_game_news::settings::save(u_archive& section) const
{
    section.w_vec4i(0, "font_color", "vec4i", unpack_vec4i_color(font_color));
    section.w_str(0, "font_name", "stringz", font_name);
    section.w_fp32(0, "font_size", "fp32", font_size);
    section.w_u32(0, "max_news", "u32", max_news);
    section.w_fp32(0, "left_alpha_zone", "fp32", left_alpha_zone);
    section.w_fp32(0, "right_alpha_zone", "fp32", right_alpha_zone);
    section.w_str(0, "locator_tl", "stringz", locator_tl);
    section.w_str(0, "locator_br", "stringz", locator_br);
    section.w_str(0, "locator_center", "stringz", locator_center);
    section.w_fp32(0, "text_speed", "fp32", text_speed);
    section.w_vec4f(0, "active_zone", "vec4f", active_zone);
    section.w_fp32(0, "interval", "fp32", interval);
}

bool cui_game_news::load(u_archive& section)
{
    // Read into a local first, so a failed section leaves the present settings, font and active
    // state untouched.
    settings read;
    read.load(section);
    if (section.failed())
        return false;
    m_settings = read;
    // Without a renderer or a font name the font is null, and draw then returns at once.
    m_font = g_render && read.font_name.size() ? g_render->create_font(read.font_name) : nullptr;
    m_active.store(false, std::memory_order_release);
    return true;
}

// ---- the game thread ----------------------------------------------------------------------------

void cui_game_news::activate(const gtl::weak_ptr<uobject>& object)
{
    m_object = object;
    m_active.store(true, std::memory_order_release);
    m_time.store(now(), std::memory_order_relaxed);
    m_start_time.store(now(), std::memory_order_relaxed);
    if (uobject* screen = m_object.get()) {
        // draw works from these copies and does not touch the screen object, so they are replaced
        // together under the lock.
        hold locked(m_lock);
        m_transform = screen->xform;
        m_model = screen->model;
    }
    // Called after the block above has let m_lock go, because it takes the lock itself.
    load_hints_as_news();
}

void cui_game_news::deactivate()
{
    // Lowered before the list is emptied, so update, add_news and draw already turn back while the
    // news goes.
    m_active.store(false, std::memory_order_release);
    hold locked(m_lock);
    m_news.clear();
}

void cui_game_news::update()
{
    if (!active())
        return;
    // If the object is gone, the last transform and model stay in use and the time still moves on.
    if (uobject* screen = m_object.get()) {
        hold locked(m_lock);
        m_transform = screen->xform;
        m_model = screen->model;
    }
    // draw scrolls by this stored time and not by the clock, so the text stands still while update
    // is not called.
    m_time.store(now(), std::memory_order_relaxed);
}

void cui_game_news::add_news(const locale& text, const _vec2<float>& position)
{
    if (!active())
        return;
    // News is dropped while the ticker is inactive, and also, without a report, if the list cannot
    // grow.
    hold locked(m_lock);
    (void)m_news.push_back({text, position});
}

void cui_game_news::load_hints_as_news()
{
    u_vector<locale> hints;
    char key[32];
    // Keys count from 1 and the first one not found ends the search: with 1, 2 and 4 present, only
    // 1 and 2 are taken. A hint skipped for its markup does not end it.
    for (u32 n = 1; hints.size() < most_hints; ++n) {
        std::snprintf(key, sizeof key, "general_hint_%u", n);
        locale hint{.key = str_shared(key)};
        // The lookup has to come before `found` is read below.
        const str_shared text = hint.value();
        if (!hint.found)
            break;
        // Markup is never shown.
        if (has_markup(text))
            continue;
        if (!hints.push_back(hint))
            break;
    }
    // Each entry is swapped with one at or before its own place, itself included: k = 2 draws from
    // 0 to 2. That gives every order the same chance, as far as the draws are even.
    for (u32 k = 1; k < hints.size(); ++k)
        std::swap(hints[k], hints[draw_below(k + 1)]);
    // The list was built without the lock, which is held just for the move, so draw does not wait
    // for the string lookups.
    hold locked(m_lock);
    m_hints = std::move(hints);
}

u_vector<locale> cui_game_news::hints() const
{
    hold locked(m_lock);
    return m_hints;
}

u_vector<cui_game_news::news_record> cui_game_news::news() const
{
    hold locked(m_lock);
    return m_news;
}

// ---- the main thread ----------------------------------------------------------------------------

u_vector<cui_game_news::news_record> cui_game_news::take_news_for_draw()
{
    // The hints become news on the first draw that finds the news list empty; news added earlier
    // holds them back. The list is returned as a copy, so the caller can measure and draw its
    // texts without the lock.
    hold locked(m_lock);
    if (m_news.empty() && !m_hints.empty()) {
        // The y of -0.01 puts the line just above the middle: 768 x 0.99 / 2 = 380.16 in design
        // pixels.
        for (const locale& hint : m_hints)
            (void)m_news.push_back({hint, {zone_start(), -0.01f}});
        // Emptied so that the same hints are not added again on a later draw.
        m_hints.release();
        m_time.store(now(), std::memory_order_relaxed);
    }
    return m_news;
}

float cui_game_news::char_opacity(float x, float w) const
{
    // Text enters at the start, on the right, and leaves at the end, on the left. With a zone from
    // 1 to -1 and both alpha zones 0.1, the fades begin at 0.8 and -0.8, so a character at x = 0.9
    // or x = -0.9 has an opacity of 0.5.
    const float start = zone_start(), end = zone_end();
    const float span = std::fabs(start - end);
    const float right_fade = start - m_settings.right_alpha_zone * span;
    const float left_fade = end + m_settings.left_alpha_zone * span;
    if (x > start || x + w < end)
        return 0;
    float opacity = 1;
    if (x >= right_fade)
        opacity = 1 - std::fabs(right_fade - x) / std::fabs(right_fade - start);
    else if (x < left_fade && x + w > end)
        opacity = 1 - std::fabs(left_fade - x) / std::fabs(left_fade - end);
    // Also brings to 0 the negative values of a character partly past the end, and the NaN or
    // infinity that a fade zone of no width gives.
    return opacity > 0.001f ? opacity : 0;
}

void cui_game_news::render_string(urender::font& font, float& x, float y, const char* text) const
{
    const float size = m_settings.font_size;
    const float py = design_height * (y + 1) / 2;
    char one[4];
    // Steps by the bytes each character took, so a multi-byte one stays whole; a result of 0 ends
    // the text.
    for (u32 bytes = localization::stable::extract_char(text, one, sizeof one); bytes;
         text += bytes, bytes = localization::stable::extract_char(text, one, sizeof one)) {
        const float w = font.size_of(one, size) * unit_of_pixel;
        const float opacity = char_opacity(x, w);
        if (opacity > 0) {
            // The fade replaces the alpha of the configured colour: an opacity of 0.5 gives 127
            // whatever font_color holds there.
            const u32 alpha = u32(opacity * 255) << 24;
            font.add(design_width * (x + 1) / 2, py, one, alpha | (m_settings.font_color & 0x00FFFFFF), size);
        }
        // Characters that are not drawn move x as well, or the visible ones would lose their
        // places.
        x += w;
    }
}

void cui_game_news::draw(const engine_camera& camera)
{
    if (!active() || !m_font || !g_render)
        return;
    const u_vector<news_record> news = take_news_for_draw();
    _matrix transform;
    gtl::intrusive_ptr<urender::model> model;
    {
        // A second hold, since take_news_for_draw has already released the lock; the model's
        // counted pointer keeps it alive for the rest of the draw.
        hold locked(m_lock);
        transform = m_transform;
        model = m_model;
    }
    uskeleton::skeleton* skeleton = model ? model->control() : nullptr;
    const uskeleton::skeleton_value* definition =
        skeleton && skeleton->model ? skeleton->model->skeleton.get() : nullptr;
    const u16 centre = definition ? definition->attp_id(m_settings.locator_center) : u16(0xFFFF);
    // A screen without its centre locator has no place to draw on.
    if (centre == 0xFFFF)
        return;
    // Row vectors, so the product reads from left to right: locator to object to world here, then
    // design pixels through all of that to the camera's projection below.
    const _matrix world = matrix4::mul(matrix4::from_43T(skeleton->attp_transform(centre, 0)), transform);
    const _matrix placed = matrix4::mul(matrix4::mul(design_to_model(), world), camera.view_projection);

    urender::font& font = *m_font;
    const bool aligned = font.pixel_alignment();
    font.set_h_alignment(urender::h_left);
    font.set_v_alignment(urender::v_center);
    font.pixel_alignment(false);
    // The design space is square in its pixels; the fonts draw with the
    // window's aspect everywhere else.
    font.use_aspect(false);

    // Added after every text as it is skipped, so the next one begins at or beyond the zone's
    // start and one text at most is inside the zone.
    const float gap = std::fabs(zone_start() - zone_end());
    // Signed, because a restart can set a start time later than the last update: 1000 - 1005 must
    // be -5 and not some four billion.
    const s32 elapsed = s32(m_time.load(std::memory_order_relaxed) - m_start_time.load(std::memory_order_relaxed));
    float x = float(elapsed) * -0.001f * m_settings.text_speed;
    bool shown = false;
    for (const news_record& record : news) {
        const str_shared text = record.text.value();
        const float width = font.size_of(text.c_str(), m_settings.font_size) * unit_of_pixel;
        // Past the zone on the left. With a zone from 1 to -1, a width of 1.5 and an interval of
        // 0.1, x = -3 ends at -1.5, so the next text is tried at -3 + 1.5 + 0.1 + 2 = 0.6.
        if (x + width < zone_end()) {
            x += width + m_settings.interval + gap;
            continue;
        }
        render_string(font, x, record.position.y, text.c_str());
        shown = true;
        break;
    }
    // Every news has scrolled past: the ticker starts over.
    if (!shown)
        m_start_time.store(now(), std::memory_order_relaxed);

    // The characters added above are drawn by render, so the ticker's matrix must be set before it
    // and the plain 2D state brought back after.
    g_render->switch_to_2d(&placed);
    font.render(urender::font::rm_normal, 0);
    g_render->switch_to_2d(nullptr);
    // The font may be shared with other texts, so its pixel alignment goes back to what it was;
    // the aspect is simply turned on, and the two text alignments stay as set here.
    font.pixel_alignment(aligned);
    font.use_aspect(true);
}
