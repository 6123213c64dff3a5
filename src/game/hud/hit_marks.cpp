/*
 * Keeps a clamped power for the centre mark and a list of timed hits for the markers around it,
 * and turns them into colours, opacities and rotations when drawn. For the mark, activate sets the
 * power and starts the fader, and draw either blends the border table for that power or, once
 * faded, forgets it. For the markers, hit adds or renews an entry, and draw ages the entries
 * against the engine clock, removes expired ones and records what it drew. Both draws return at
 * once while the game UI is off, so nothing is reset or pruned then.
 */
#include "game/hud/hit_marks.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/math/coloranim.h"
#include "game/hud/hud_nested.h"
#include "menu/menu_manager.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/coloranim_library.h"

namespace {

// Below this opacity the centre mark counts as finished.
constexpr float mark_faded = 0.001f;
constexpr float degenerate = 1e-7f;

// The horizontal part (x, z) of a direction, normalised; false when both
// components are too small to give one.
bool horizontal(const _vector& v, _vector& out)
{
    // Without this test a vertical direction would be divided by a length of zero or nearly so.
    if (std::fabs(v.x) < degenerate && std::fabs(v.z) < degenerate)
        return false;
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    out = {v.x / length, 0, v.z / length, 0};
    return true;
}

// Where a marker points: its source as the spatial database last placed it
// (the main thread draws while the source's update moves it), or the hit's
// point for a source never placed (its placed radius still 0).
_vector marked_point(const uobject* source, const _vector& hit_point)
{
    if (!source)
        return hit_point;
    const uspatial::entity::sphere placed = source->entry().placed();
    if (!(placed.radius > 0))
        return hit_point;
    return {placed.center.x, placed.center.y, placed.center.z, 1};
}

} // namespace

// ---- cui_crosshitmark -----------------------------------------------------------------

void cui_crosshitmark::load(u_archive& archive)
{
    cui_base_game_icon::load(archive);
    borders.clear();
    if (auto records = archive.r_array(0, "hit_colors", "rec_%04d"))
        for (auto* record = records->next(); *record; record = records->next()) {
            power_border border;
            border.power = (*record)->r_fp32(0, "hit_power");
            border.color = pack_vec4i_color((*record)->r_vec4i(0, "color"));
            // The icon is optional; a border without one keeps a default item, and apply_borders
            // asks ready() before using it.
            if (u_archive_ptr icon_section = (*record)->do_r_section(0, "icon"))
                border.icon.load(*icon_section);
            borders.push_back(border);
        }
    m_power = 0;
    m_power_frame = unset;
}

void cui_crosshitmark::save(u_archive& archive) const
{
    cui_base_game_icon::save(archive);
    // A border that activate appended at 1.0 is part of the table by now and is written too.
    auto records = archive.w_array(0, "hit_colors", "rec_%04d", u32(borders.size()));
    for (const power_border& border : borders) {
        u_archive& out = **records->next();
        out.w_fp32(0, "hit_power", "fp32", border.power);
        out.w_vec4i(0, "color", "vec4i", unpack_vec4i_color(border.color));
        if (u_archive_ptr icon_section = out.do_w_section(0, "icon", "section"))
            border.icon.save(*icon_section);
    }
}

void cui_crosshitmark::activate(float power)
{
    const u32 frame = engine.frame();
    // Set by the first hit and kept until draw sees the mark faded, so it names the frame in which
    // the mark started.
    if (m_power_frame == unset)
        m_power_frame = frame;
    // Two hits of 0.3 in the starting frame give 0.6; another 0.3 some frames later, with the mark
    // still showing, gives 0.3.
    m_power = m_power_frame == frame ? m_power + power : power;
    if (power < 0)
        m_power = 1.0f;
    ui_fader::activate(false);
    m_power = m_power < 0 ? 0 : m_power > 1 ? 1 : m_power;
    // The table always reaches 1.0; an empty one has nothing to copy.
    if (!borders.empty() && borders.back().power < 1.0f) {
        // The last border is repeated with its colour and icon: a table ending at 0.8 gets a twin
        // at 1.0, so a power of 0.9 finds a segment. The next call sees 1.0 at the end and adds
        // nothing.
        power_border top = borders.back();
        top.power = 1.0f;
        borders.push_back(top);
    }
}

void cui_crosshitmark::apply_borders()
{
    if (borders.empty())
        return;
    const power_border& first = borders.front();
    if (m_power == 0) {
        icon.color = first.color;
        return;
    }
    for (size_t n = 0; n + 1 < borders.size(); ++n) {
        const power_border& low = borders[n];
        const power_border& high = borders[n + 1];
        // A power equal to a shared border belongs to the lower segment, as the first match ends
        // the search.
        if (!(low.power <= m_power && m_power <= high.power))
            continue;
        // This replaces the whole item, colour included, so the blended colour must be written
        // after it.
        if (low.icon.ready())
            icon = low.icon;
        const float span = high.power - low.power;
        // Borders at 0.2 and 0.6 with a power of 0.4 give f = 0.5. Two borders of equal power
        // would divide by zero, hence the 0.
        const float f = span > 0 ? (m_power - low.power) / span : 0;
        icon.color = calculate_interpolate(f, low.color, high.color);
        return;
    }
    // No segment holds the power: the first border's look.
    if (first.icon.ready())
        icon = first.icon;
    icon.color = first.color;
}

void cui_crosshitmark::draw(float, float depth)
{
    if (!is_game_ui_enabled())
        return;
    const float opacity = update();
    if (opacity < mark_faded) {
        // Forgetting the power and the frame lets the next hit start a new mark instead of
        // replacing this one's power.
        m_power = 0;
        m_power_frame = unset;
        return;
    }
    apply_borders();
    icon.draw(opacity, nullptr, depth);
}

// ---- cui_hitmarker --------------------------------------------------------------------

bool cui_hitmarker::load(u_archive& archive)
{
    // Everything is read into locals and taken over after the failure check, so a short section
    // leaves the present settings whole. Starting from a copy keeps the present look when "marker"
    // is absent.
    ui_item marker = *this;
    if (u_archive_ptr section = archive.do_r_section(0, "marker"))
        marker.load(*section);
    const u32 life = archive.r_u32(0, "lifetime");
    const str_shared animation = archive.r_str(0, "color_anim");
    const float position = archive.r_fp32(0, "position_const");
    const float size = archive.r_fp32(0, "size_const");
    const float dead = archive.r_fp32(0, "dead_npc_factor");
    if (archive.failed())
        return false;
    static_cast<ui_item&>(*this) = marker;
    lifetime = life;
    color_anim = animation;
    position_const = position;
    size_const = size;
    dead_npc_factor = dead;
    m_camera_direction = {0, 0, 1, 0};
    return true;
}

void cui_hitmarker::save(u_archive& archive) const
{
    if (u_archive_ptr section = archive.do_w_section(0, "marker", "section"))
        ui_item::save(*section);
    archive.w_u32(0, "lifetime", "u32", lifetime);
    archive.w_str(0, "color_anim", "stringz", color_anim);
    archive.w_fp32(0, "position_const", "fp32", position_const);
    archive.w_fp32(0, "size_const", "fp32", size_const);
    archive.w_fp32(0, "dead_npc_factor", "fp32", dead_npc_factor);
}

void cui_hitmarker::hit(const gtl::weak_ptr<uobject>& source, const _vector& position)
{
    const u32 now = engine.timing().engine_time();
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    uobject* object = source.get();
    for (hit_data& entry : m_hits) {
        // A known source has its time restarted and keeps its single marker, so repeated fire
        // doesn't fill the list.
        if (object ? entry.source.get() == object : false) {
            entry.start = now;
            return;
        }
        if (!object) {
            const float dx = entry.position.x - position.x, dy = entry.position.y - position.y,
                        dz = entry.position.z - position.z;
            // Without a live source, hits are told apart by place: closer than 0.1 (0.01 squared)
            // to a stored position renews that entry.
            if (dx * dx + dy * dy + dz * dz < 0.01f) {
                entry.start = now;
                return;
            }
        }
    }
    if (m_hits.size() >= max_hits)
        return;
    hit_data entry;
    entry.source = source;
    entry.start = now;
    entry.position = position;
    m_hits.push_back(entry);
}

void cui_hitmarker::clear()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    m_hits.clear();
    m_drawn.clear();
}

// Expired entries still count until a draw prunes them.
u32 cui_hitmarker::count()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return u32(m_hits.size());
}

void cui_hitmarker::draw()
{
    draw(engine.camera());
}

void cui_hitmarker::draw(const engine_camera& camera)
{
    if (!is_game_ui_enabled())
        return;
    const u32 now = engine.timing().engine_time();
    const float w = ui_item::screen_width(), h = ui_item::screen_height();
    const coloranim* animation = color_anim.size() ? canim_lib->get_animation(color_anim) : nullptr;
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    m_drawn.clear();
    _vector f;
    // Looking straight up or down gives no horizontal direction; the last good one then stays in
    // use.
    if (horizontal(camera.direction, f))
        m_camera_direction = f;
    f = m_camera_direction;
    // No increment here: erasing moves the next entry to index i, so i advances only past an entry
    // that was kept.
    for (size_t i = 0; i < m_hits.size();) {
        hit_data& entry = m_hits[i];
        uobject* source = entry.source.get();
        // A dead or vanished source scales the lifetime: 2000 ms with a factor of 0.5 ends after
        // 1000 ms.
        const float k = source && source->is_alive() ? 1.0f : dead_npc_factor;
        const float scaled = float(lifetime) * k;
        // Converting a float outside u32's range is undefined, so such a product gives 0, which
        // ends the marker at once.
        const u32 life = scaled > 0 && scaled < 4294967040.0f ? u32(scaled) : 0;
        const u32 age = now - entry.start;
        // Also keeps life above zero for the divisions below.
        if (age >= life) {
            m_hits.erase(m_hits.begin() + std::ptrdiff_t(i));
            continue;
        }
        // No animation: the marker's own colour, fading over its life.
        u32 drawn_colour = color;
        float opacity = 1.0f - float(age) / float(life);
        if (animation && !animation->keys.empty()) {
            // Spreads the keys over the life: with 5 keys, half the life gives t = 2.
            const float t = float(animation->keys.size() - 1) * float(age) / float(life);
            const _vec4<float> c = coloranim_calculate(t, animation->length, animation->keys.begin(),
                                                       animation->keys.end(), animation->smooth_type);
            drawn_colour = pack_fraction_color(c);
            opacity = c.w;
        }
        const _vector point = marked_point(source, entry.position);
        const _vector towards{point.x - camera.position.x, 0, point.z - camera.position.z, 0};
        _vector s;
        if (horizontal(towards, s))
            entry.last_direction = s;
        s = entry.last_direction;
        const float dot = f.x * s.x + f.z * s.z;
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives no
        // number.
        float angle = std::acos(dot < -1 ? -1 : dot > 1 ? 1 : dot);
        // acos doesn't tell left from right; the cross product's sign does. Facing +z, a source at
        // +x gives +90 degrees and one at -x gives -90.
        if (s.x * f.z - s.z * f.x < 0)
            angle = -angle;
        const float cs = std::cos(angle), sn = std::sin(angle);
        _matrix transform;
        transform.i = {cs, sn, 0, 0};
        transform.j = {-sn, cs, 0, 0};
        transform.k = {0, 0, 1, 0};
        transform.c = {w / 2 + sn, h / 2 - cs, 0, 1};
        // ui_item::draw works from the members, so they are changed for the call and put back;
        // otherwise the scaling would build up from marker to marker.
        const ui_rect kept = rect;
        const u32 kept_colour = color;
        color = drawn_colour;
        rect.x = 0;
        // Places the marker above the centre before the transform turns it: at height 768 with
        // position_const 0.5, y is -192.
        rect.y = -(h / 2) * position_const;
        // Sizes refer to a screen 768 high: at 1536, a width of 64 with size_const 1 becomes 128.
        rect.width *= (h / 768.0f) * size_const;
        rect.height *= (h / 768.0f) * size_const;
        ui_item::draw(opacity, nullptr, -1.0f, nullptr, &transform);
        rect = kept;
        color = kept_colour;
        m_drawn.push_back({angle, drawn_colour, opacity});
        ++i;
    }
}
