// The water zone: its water keys and its render job.

#include "game/world/waterzone.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "physics/forms/cform.h"
#include "uRender/front/server.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

u32 now_ms() { return engine.timing().engine_time(); }

bool finite(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// How far a span that began at `start` and lasts `length` has come by
// `now`, 0 to 1 (a span of 0 is over at once).
float progress(u32 now, u32 start, u32 length)
{
    if (length == 0)
        return 1;
    // The unsigned difference stays right when the clock wraps. 250 ms into a span of 1000 gives
    // 0.25, and a `start` later than `now` wraps to a huge difference and counts as over.
    return std::clamp(float(now - start) / float(length), 0.0f, 1.0f);
}

} // namespace

waterzone::waterzone()
{
    render_job = renderable::job::bind<&waterzone::render_water>(this);
    // Kept by every later update of the mask: not one of its variable bits.
    type_flags.fetch_or(query_flag::render_job, std::memory_order_relaxed);
}

void waterzone::load_dynamic(u_archive& in, u16 version)
{
    // Keys, types and order mirror save_dynamic, so a key added to one must be added to the other
    // at the same place.
    uobject_zone::load_dynamic(in, version);
    urender::water_params& p = water.params;
    m_texture_name = in.r_str(0, "texture");
    m_mask_name = in.r_str(0, "mask");
    p.color = in.r_vec4f(0, "color");
    p.opacity_near = in.r_fp32(0, "opacity_near");
    p.opacity_far = in.r_fp32(0, "opacity_far");
    p.cubemap_opacity = in.r_fp32(0, "cubemap_opacity");
    p.fresnel = in.r_fp32(0, "fresnel");
    p.density = in.r_fp32(0, "density");
    p.tile_x = in.r_fp32(0, "tile_x");
    p.tile_y = in.r_fp32(0, "tile_y");
    p.speed = in.r_fp32(0, "speed");
    p.bump_intensity = in.r_fp32(0, "bump_intensity");
    p.distort_intensity = in.r_fp32(0, "distort_intensity");
    p.distort_distant_fade = in.r_fp32(0, "distort_distant_fade");
    p.farplane = in.r_fp32(0, "farplane");
    p.rdist_lim = in.r_fp32(0, "rdist_lim");
    p.transparency_depth = in.r_fp32(0, "transparency_depth");
    p.angle = in.r_fp32(0, "angle");
    p.reflectgeom = in.r_bool(0, "reflectgeom");
    p.reflectplayer = in.r_bool(0, "reflectplayer");
    p.sunshadow = in.r_bool(0, "sunshadow");
    p.envlit = in.r_bool(0, "envlit");
    // Not a key of the archive: each load sets it.
    p.count_hint = 64;
    // The names stay in their members after the textures are made, because save_dynamic writes the
    // names back.
    urender::create_as_file(water.texture, m_texture_name.c_str());
    urender::create_as_file(water.mask, m_mask_name.c_str());
}

void waterzone::save_dynamic(u_archive& out)
{
    uobject_zone::save_dynamic(out);
    const urender::water_params& p = water.params;
    out.w_str(0, "texture", "stringz", m_texture_name);
    out.w_str(0, "mask", "stringz", m_mask_name);
    out.w_vec4f(0, "color", "vec4f", p.color);
    out.w_fp32(0, "opacity_near", "fp32", p.opacity_near);
    out.w_fp32(0, "opacity_far", "fp32", p.opacity_far);
    out.w_fp32(0, "cubemap_opacity", "fp32", p.cubemap_opacity);
    out.w_fp32(0, "fresnel", "fp32", p.fresnel);
    out.w_fp32(0, "density", "fp32", p.density);
    out.w_fp32(0, "tile_x", "fp32", p.tile_x);
    out.w_fp32(0, "tile_y", "fp32", p.tile_y);
    out.w_fp32(0, "speed", "fp32", p.speed);
    out.w_fp32(0, "bump_intensity", "fp32", p.bump_intensity);
    out.w_fp32(0, "distort_intensity", "fp32", p.distort_intensity);
    out.w_fp32(0, "distort_distant_fade", "fp32", p.distort_distant_fade);
    out.w_fp32(0, "farplane", "fp32", p.farplane);
    out.w_fp32(0, "rdist_lim", "fp32", p.rdist_lim);
    out.w_fp32(0, "transparency_depth", "fp32", p.transparency_depth);
    out.w_fp32(0, "angle", "fp32", p.angle);
    out.w_bool(0, "reflectgeom", "bool", p.reflectgeom);
    out.w_bool(0, "reflectplayer", "bool", p.reflectplayer);
    out.w_bool(0, "sunshadow", "bool", p.sunshadow);
    out.w_bool(0, "envlit", "bool", p.envlit);
}

bool waterzone::need_spatial() const { return !(object_flags & object_flag::destroy_requested); }

bool waterzone::extended_bounding_box(_aabb3& box) const
{
    // Without a form there is no extent to give, and `box` keeps what it held.
    if (!cform)
        return false;
    box = cform->compute_bounds();
    return true;
}

_vector waterzone::spatial_sector_point() const
{
    _vec3<float> corners[4];
    if (!surface(corners))
        return uobject_zone::spatial_sector_point();
    constexpr float above = 0.1f;
    // Corners 0 and 2 are diagonal opposites, so their mean is the middle of the face: x of -2 and
    // 6 gives 2.
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2 + above,
            (corners[0].z + corners[2].z) / 2, 0};
}

bool waterzone::surface(_vec3<float> (&corners)[4]) const
{
    icform_shape::shape_list shapes;
    enum_orig_shapes(shapes);
    // Read once for all four corners, so that a move publishing a new place meanwhile cannot tear
    // the face apart.
    const _matrix place = placed();
    for (const icform_shape::shape_def& shape : shapes) {
        // Any shape that is not a sphere is taken as a box.
        if (shape.kind == icform_shape::shape_def::sphere)
            continue;
        // For a box `center` serves as the half extents: (2, 1, 3) gives a face 4 wide in x and 6
        // in z, at height 1 in the shape's own space.
        const _vec3<float>& h = shape.center;
        const _vec3<float> local[4] = {{-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}};
        for (u32 i = 0; i < 4; ++i)
            corners[i] = transform_point(transform_point(local[i], shape.pose), place);
        // Later boxes are ignored, so the order of the shapes in the form decides which one
        // carries the water.
        return true;
    }
    return false;
}

_matrix waterzone::placed() const
{
    // The matrix is copied out under the lock, so a reader gets one whole place and not a mix of
    // two.
    threading::scoped_lock<threading::spin_lock> hold(m_placed_lock);
    return m_placed_set ? m_placed : xform;
}

void waterzone::publish_place(const _matrix& place)
{
    threading::scoped_lock<threading::spin_lock> hold(m_placed_lock);
    m_placed = place;
    m_placed_set = true;
}

// ---- moving ----

void waterzone::set_form_dynamic(bool on)
{
    // Replaces the mode bits alone and keeps the other restrictor flags; the form is then told the
    // same mode so that the two agree.
    restrictor_flags = (restrictor_flags & ~dynamic_mode_mask) |
                       ((on ? mode_dynamic : mode_static) << dynamic_mode_shift);
    if (cform)
        cform->setup_as_dynamic(on);
}

void waterzone::move(const _vec3<float>& offset, u32 time_ms)
{
    // A NaN or an infinity would pass through the end point into the zone's transform.
    if (!finite(offset))
        return;
    set_form_dynamic(true);
    // The start is where the zone stands now, so a call during a move replaces it: the rest of the
    // old slide is dropped, not added.
    m_move.from = {xform.c.x, xform.c.y, xform.c.z};
    m_move.to = {m_move.from.x + offset.x, m_move.from.y + offset.y, m_move.from.z + offset.z};
    m_move_start = now_ms();
    // A move of 0 ms still takes one update to arrive: 1 ms keeps it
    // marked as running until then.
    m_move_time = std::max<u32>(time_ms, 1);
    update_once();
}

void waterzone::update_xform(u32 time, _matrix& out)
{
    if (!moving()) {
        uobject_zone::update_xform(time, out);
        return;
    }
    // From here on the surface's readers take the published place.
    publish_place(out);
    const u32 now = now_ms();
    const float f = progress(now, m_move_start, m_move_time);
    // The base update runs with the mode bits cleared. Dynamic mode comes back once the new
    // position is written, and since the bits are clear by then, an OR is enough to set it.
    restrictor_flags &= ~dynamic_mode_mask;
    uobject_zone::update_xform(time, out);
    // Worked out from the start of the move rather than added up step by step, so uneven frames
    // leave no drift: from y 2 to y 4, 250 of 1000 ms gives 2.5. It must follow the base update,
    // which is handed the same `out`.
    out.c.x = m_move.from.x + (m_move.to.x - m_move.from.x) * f;
    out.c.y = m_move.from.y + (m_move.to.y - m_move.from.y) * f;
    out.c.z = m_move.from.z + (m_move.to.z - m_move.from.z) * f;
    // Published after all three coordinates are written, so readers go from the old place straight
    // to the new one.
    publish_place(out);
    restrictor_flags |= mode_dynamic << dynamic_mode_shift;
    update_shape(false);
    // Tested after the position is written, so the update that ends the move has already put the
    // zone at its end with a progress of 1. Zeroing the time makes moving() false, which also
    // drops the 0x100 from update_type.
    if (now - m_move_start >= m_move_time) {
        m_move_time = 0;
        set_form_dynamic(false);
    }
}

u32 waterzone::update_type() const { return uobject_zone::update_type() | (moving() ? 0x100u : 0u); }

void waterzone::load_active(u_archive& in, u16 version)
{
    uobject_zone::load_active(in, version);
    // Both keys are read even for a zone at rest, because save_active writes them in either case.
    const _vec3<float> left = in.r_vec3f(0, "offset");
    const u32 time_left = in.r_u32(0, "move_time");
    if (in.failed() || time_left == 0)
        return;
    // The rest of the slide starts as a new move from the place the zone has after loading. Saved
    // at y 2.5 on the way to 4 with 750 ms left, it goes on as an offset of 1.5 over 750 ms.
    move(left, time_left);
}

void waterzone::save_active(u_archive& out)
{
    uobject_zone::save_active(out);
    _vec3<float> left = {0, 0, 0};
    u32 time_left = 0;
    const u32 now = now_ms();
    if (moving() && now - m_move_start < m_move_time) {
        // Measured from the present place and not from the move's start, since move() adds the
        // offset to where the zone stands.
        left = {m_move.to.x - xform.c.x, m_move.to.y - xform.c.y, m_move.to.z - xform.c.z};
        time_left = m_move_start + m_move_time - now;
    }
    out.w_vec3f(0, "offset", "vec3f", left);
    out.w_u32(0, "move_time", "u32", time_left);
}

// ---- blending ----

void waterzone::blend_begin(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& dest, u32 time_ms)
{
    uobject* from = source.get();
    uobject* to = dest.get();
    // A refused call returns before any field is written, so a blend already running goes on.
    if (!from || !to || !from->dcast_waterzone() || !to->dcast_waterzone())
        return;
    m_blend_source = source;
    m_blend_dest = dest;
    m_blend_start = now_ms();
    m_blend_time = time_ms;
}

void waterzone::blend_params(urender::water_params& out, const urender::water_params& from,
                             const urender::water_params& to, float t)
{
    // This form gives exactly `a` at 0 and exactly `b` at 1 for finite values.
    auto mix = [t](float a, float b) { return a * (1 - t) + b * t; };
    out.color = {mix(from.color.x, to.color.x), mix(from.color.y, to.color.y), mix(from.color.z, to.color.z),
                 mix(from.color.w, to.color.w)};
    // A new float in water_params is blended only once it is listed here.
    float urender::water_params::*const floats[] = {
        &urender::water_params::opacity_near,     &urender::water_params::opacity_far,
        &urender::water_params::cubemap_opacity,  &urender::water_params::fresnel,
        &urender::water_params::density,          &urender::water_params::tile_x,
        &urender::water_params::tile_y,           &urender::water_params::unused,
        &urender::water_params::speed,            &urender::water_params::bump_intensity,
        &urender::water_params::distort_intensity, &urender::water_params::distort_distant_fade,
        &urender::water_params::farplane,         &urender::water_params::rdist_lim,
        &urender::water_params::transparency_depth,
    };
    for (float urender::water_params::*field : floats)
        out.*field = mix(from.*field, to.*field);
    // Switches have no middle value, so they flip together halfway; a `t` of exactly 0.5 already
    // takes `to`.
    const urender::water_params& switches = t < 0.5f ? from : to;
    out.reflectgeom = switches.reflectgeom;
    out.reflectplayer = switches.reflectplayer;
    out.sunshadow = switches.sunshadow;
    out.envlit = switches.envlit;
}

void waterzone::step_blend()
{
    uobject* source = m_blend_source.get();
    uobject* dest = m_blend_dest.get();
    const waterzone* from = source ? source->dcast_waterzone() : nullptr;
    const waterzone* to = dest ? dest->dcast_waterzone() : nullptr;
    // When either zone goes away during a blend, the look stays as the last step left it.
    if (!from || !to)
        return;
    const u32 now = now_ms();
    // Copies first: the zone may be its own source.
    const urender::water_params a = from->water.params, b = to->water.params;
    blend_params(water.params, a, b, progress(now, m_blend_start, m_blend_time));
    // Tested after the mixing, so the destination's values are fully written before the pointers
    // are dropped. A blend of 0 ms gets them on its first step too.
    if (now - m_blend_start > m_blend_time) {
        m_blend_source.reset();
        m_blend_dest.reset();
    }
}

// ---- drawing ----

void waterzone::render_water()
{
    // Steps before the surface is looked up, so a zone without a box blends as well. Progress
    // comes from the clock, so frames in which the job does not run do not slow the blend.
    step_blend();
    _vec3<float> corners[4];
    const bool drawn = surface(corners);
    // A level without sectors is one space: its sector index is 0.
    const u16 place = g_render->sectors_count() == 0 ? 0 : u16(sector);
    g_render->add_water(drawn ? place : no_sector, corners, water);
}

_vector waterzone::put_on_surface(const gtl::weak_ptr<uobject>& zone, const _vector& p)
{
    uobject* object = zone.get();
    const waterzone* water = object ? object->dcast_waterzone() : nullptr;
    _vec3<float> corners[4];
    if (!water || !water->surface(corners))
        return p;
    // For a tilted surface this is the height at its middle, wherever `p` is: corner heights 1, 1,
    // 3 and 3 give 2. `p` is not tested against the edges, so a point beside the zone is moved
    // too.
    const float top = (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4;
    return {p.x, top, p.z, p.w};
}

u16 waterzone::step_material() const
{
    // The string is made on the first call and kept, while the library is searched on each call.
    static const str_shared water("water");
    return game_material::instance().find(water);
}
